/*
 * Shows the outcome of an action in one column, ordered as busy line, error, retry button, notice.
 * Showing or hiding a part ends in fit(), which hides the whole widget once no part is wanted.
 * Error and notice widgets are replaced instead of edited, and the last texts are kept so that an
 * unchanged answer is not rebuilt. New widgets find their place from a neighbour's current index,
 * because a replaced one may stay in the column until it is freed.
 */
#include "admin_console/action_answer.h"

#include "core/kit/brand_busy_indicator.h"
#include "core/kit/error_feedback.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/loading_signal.h"
#include "core/kit/status_feedback.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// What shows while an action runs: the small spinner beside its words, rather than
// placeholder cards.
QWidget *busyLine(const QString &words)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    auto *indicator = new BrandBusyIndicator(3, words);
    indicator->setFixedSize(19, 19);
    row->addWidget(indicator, 0, Qt::AlignVCenter);
    auto *text = new TextBlock(words);
    text->setObjectName(u"busyText"_s);
    text->setTextStyle(currentTheme().bodyMedium);
    text->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    row->addWidget(text, 1, Qt::AlignVCenter);
    return line;
}

// Hidden at once and freed later: it may be the sender of the current event.
void dropLater(QWidget *widget)
{
    // Null is accepted so that callers can drop a part that was never made.
    if (!widget)
        return;
    widget->hide();
    widget->deleteLater();
}

} // namespace

QString ActionAnswer::defaultBusyWords()
{
    return u"در حال ثبت عملیات…"_s;
}

QString ActionAnswer::failureTitle()
{
    return u"عملیات انجام نشد"_s;
}

QString ActionAnswer::doneTitle()
{
    return u"عملیات انجام شد"_s;
}

ActionAnswer::ActionAnswer(QWidget *parent) : QWidget(parent), m_busyWords(defaultBusyWords())
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    makeBusyFeedback();
    fit();
}

ErrorFeedback *ActionAnswer::errorFeedback() const
{
    return m_errorFeedback;
}

StatusFeedback *ActionAnswer::noticeFeedback() const
{
    return m_noticeFeedback;
}

void ActionAnswer::makeBusyFeedback()
{
    // Null on the constructor's call. Later, the old widget may still be in the layout when the
    // new one goes in at index 0, above it.
    dropLater(m_busyFeedback);
    m_busyFeedback = new LoadingFeedback(m_busyWords);
    m_busyFeedback->loadingSignal()->setChild(busyLine(m_busyWords));
    m_busyFeedback->setVisible(m_busy);
    m_column->insertWidget(0, m_busyFeedback);
}

void ActionAnswer::setBusyWords(const QString &words)
{
    if (words == m_busyWords)
        return;
    m_busyWords = words;
    makeBusyFeedback();
}

void ActionAnswer::setBusy(bool busy)
{
    m_busy = busy;
    m_busyFeedback->setVisible(busy);
    fit();
}

void ActionAnswer::setError(const std::optional<QString> &text)
{
    // The last test tells an empty text from none. With no error shown, an empty text equals the
    // stored empty string, but has_value() is true while m_errorFeedback is null, so the error is
    // still built.
    if (text.value_or(QString()) == m_shownError && text.has_value() == bool(m_errorFeedback))
        return;
    dropLater(m_errorFeedback);
    m_errorFeedback = nullptr;
    if (text) {
        m_errorFeedback = new ErrorFeedback(failureTitle(), *text);
        // Under the busy words, above the retry and the notice.
        m_column->insertWidget(m_column->indexOf(m_busyFeedback) + 1, m_errorFeedback);
    }
    m_shownError = text.value_or(QString());
    fit();
}

void ActionAnswer::setNotice(const std::optional<QString> &text, const QString &title)
{
    // The title counts too: the same text under a new title makes a new notice.
    if (text.value_or(QString()) == m_shownNotice && title == m_shownNoticeTitle && text.has_value() == bool(m_noticeFeedback))
        return;
    dropLater(m_noticeFeedback);
    m_noticeFeedback = nullptr;
    if (text) {
        m_noticeFeedback = new StatusFeedback(title, *text, FeedbackTone::Success);
        m_column->addWidget(m_noticeFeedback);
    }
    m_shownNotice = text.value_or(QString());
    m_shownNoticeTitle = title;
    fit();
}

QAbstractButton *ActionAnswer::makeRetry(const QString &label)
{
    // Only the first call's label is used; later calls return the same button unchanged.
    if (!m_retry) {
        auto *retry = new TonalButton(label);
        retry->setIconName(u"round/refresh"_s);
        m_retry = retry;
        // After the error, before the notice.
        const int at = m_errorFeedback ? m_column->indexOf(m_errorFeedback) + 1 : m_column->indexOf(m_busyFeedback) + 1;
        m_column->insertWidget(at, m_retry);
        // setRetryShown() may have been called before the button existed, so its remembered choice
        // is applied here.
        m_retry->setVisible(m_retryShown);
    }
    return m_retry;
}

void ActionAnswer::setRetryShown(bool shown)
{
    m_retryShown = shown;
    if (m_retry)
        m_retry->setVisible(shown);
    fit();
}

void ActionAnswer::fit()
{
    // Works from flags and pointers, not from the children's isVisible(): that is false for every
    // child while this widget is hidden, and the widget would then never show again.
    const bool retry = m_retry && m_retryShown;
    setVisible(m_busy || m_errorFeedback || retry || m_noticeFeedback);
}

} // namespace korvath
