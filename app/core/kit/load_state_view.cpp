/*
 * Shows one form at a time in a single layout: a placeholder while loading, a failure with a retry
 * button, the content, or nothing. The show methods build or take a form and pass it to display(),
 * which swaps it for the old one and keeps the phase, the retry button's tab order and the focus
 * hints in step with it. Asking again for the loading state, or for a failure with the same
 * message, leaves the form on screen as it is.
 */
#include "core/kit/load_state_view.h"

#include "core/kit/content_skeleton.h"
#include "core/kit/error_feedback.h"
#include "core/kit/focus_hints.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/portal_notice.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/text/display_text.h"

#include <QVBoxLayout>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

// A form's items in a column of their own, with its room; with room the column keeps to the top.
QVBoxLayout *formColumn(QWidget *holder, int margin, int spacing, bool centred)
{
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(margin, margin, margin, margin);
    // A negative spacing leaves the layout its default.
    if (spacing >= 0)
        column->setSpacing(spacing);
    if (centred)
        column->addStretch();
    return column;
}

void endColumn(QVBoxLayout *column, int margin, bool centred)
{
    // When centred, this stretch balances the one formColumn() put on top. With only a margin it
    // takes the spare height below, and with neither there is none, so the items get the whole
    // height.
    if (margin > 0 || centred)
        column->addStretch(centred ? 0 : 1);
}

// A form made after the page's other controls would come last in the tab order: its retry goes
// right after the last control that stands before the view.
void keepReadingOrder(QWidget *view, QWidget *retry)
{
    QWidget *before = view->previousInFocusChain();
    // The focus chain is a ring, so the walk ends when it comes back to the view; the step cap
    // bounds it in any case. Widgets inside the view are passed over, as the new form is among
    // them.
    for (int step = 0; before && before != view && step < 10000; ++step) {
        if (!view->isAncestorOf(before) && (before->focusPolicy() & Qt::TabFocus))
            break;
        before = before->previousInFocusChain();
    }
    // The loop may also end without finding a control, so its conditions are checked again;
    // setTabOrder() needs both widgets in one window.
    if (before && before != view && !view->isAncestorOf(before) && before->window() == retry->window())
        QWidget::setTabOrder(before, retry);
}

} // namespace

LoadStateView::LoadStateView(LoadStateLook look, QWidget *parent)
    : QWidget(parent), m_look(std::move(look)), m_layout(new QVBoxLayout(this)), m_hints(new FocusHints(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

QString LoadStateView::retryLabel()
{
    // The default look's label, which a view given its own look may not share.
    return LoadStateLook().retryLabel;
}

void LoadStateView::showLoading()
{
    // Told again (a page that renders often), the placeholder keeps its fade.
    if (m_phase == Phase::Loading)
        return;
    display(Phase::Loading, loadingForm());
}

void LoadStateView::showFailure(const std::optional<QString> &message)
{
    // Rebuilding would replace the retry button, and with it any focus it holds. No message and an
    // empty message count as different.
    if (m_phase == Phase::Failed && m_message == message)
        return;
    m_message = message;
    display(Phase::Failed, failureForm(message));
}

void LoadStateView::showContent(QWidget *content)
{
    // The content becomes the view's: the next different form deletes it, so a caller must not
    // keep it to show again later.
    display(Phase::Content, content);
}

void LoadStateView::clear()
{
    if (m_phase != Phase::Empty)
        display(Phase::Empty, nullptr);
}

QWidget *LoadStateView::loadingForm() const
{
    using Loading = LoadStateLook::Loading;
    const bool three = m_look.loading == Loading::Cards || m_look.loading == Loading::Lines;
    QWidget *form = nullptr;
    if (m_look.loading == Loading::Line || m_look.loading == Loading::Lines)
        form = new LoadingFeedback(m_look.loadingLabel, three);
    else
        form = new ContentSkeleton(m_look.loadingLabel, three);
    // Without margin or centring the form needs no holder and goes into the view's layout
    // directly.
    if (m_look.loadingMargin <= 0 && !m_look.centred)
        return form;
    auto *holder = new QWidget;
    QVBoxLayout *column = formColumn(holder, m_look.loadingMargin, -1, m_look.centred);
    column->addWidget(form);
    endColumn(column, m_look.loadingMargin, m_look.centred);
    return holder;
}

// Also points m_retry at the new button, which display() reads, so it has to run before display()
// does.
QWidget *LoadStateView::failureForm(const std::optional<QString> &message)
{
    auto *retry = new KitButton(m_look.retryVariant, m_look.retryLabel);
    if (!m_look.retryIcon.isEmpty())
        retry->setIconName(m_look.retryIcon);
    connect(retry, &QAbstractButton::clicked, this, &LoadStateView::retryRequested);
    m_retry = retry;
    // A message may be the server's own words.
    const std::optional<QString> shown = message ? std::optional(boundedDisplayText(*message)) : std::nullopt;
    const int margin = m_look.failureMargin;
    if (m_look.failure == LoadStateLook::Failure::Notice) {
        // A notice is made even without a message, with an empty text; the other forms leave the
        // message out altogether.
        auto *notice = new PortalNotice(m_look.failureMark, shown.value_or(QString()), std::nullopt, retry);
        if (margin <= 0 && !m_look.centred)
            return notice;
        auto *holder = new QWidget;
        QVBoxLayout *column = formColumn(holder, margin, -1, m_look.centred);
        column->addWidget(notice);
        endColumn(column, margin, m_look.centred);
        return holder;
    }
    auto *holder = new QWidget;
    QVBoxLayout *column = formColumn(holder, margin, m_look.spacing, m_look.centred);
    if (shown) {
        QWidget *told = nullptr;
        if (m_look.failure == LoadStateLook::Failure::ErrorCard) {
            told = new ErrorFeedback(m_look.failureMark, *shown);
        } else {
            auto *line = new TextBlock(*shown);
            line->setColor([](const Theme &theme) { return theme.colors.error; });
            told = line;
        }
        // The icon belongs to the message: a failure without one shows the retry button alone.
        if (!m_look.failureIcon.isEmpty())
            told = markedAbove(told);
        column->addWidget(told);
    }
    column->addWidget(retry, 0, m_look.retryAlignment);
    endColumn(column, margin, m_look.centred);
    return holder;
}

QWidget *LoadStateView::markedAbove(QWidget *told) const
{
    auto *marked = new QWidget;
    auto *column = new QVBoxLayout(marked);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new IconView(m_look.failureIcon, 34, [](const Theme &theme) { return theme.colors.primary; }), 0,
                      Qt::AlignHCenter);
    column->addWidget(told);
    return marked;
}

void LoadStateView::display(Phase phase, QWidget *shown)
{
    // Any other phase drops the button along with its form; for a failure, failureForm() has
    // already set the new one.
    if (phase != Phase::Failed)
        m_retry = nullptr;
    // A read under way: a focus the form takes with it waits for what comes of it.
    if (phase == Phase::Loading)
        m_hints->awaitContent();
    // The content shown again (showContent(current())) stays: it replaces nothing.
    const bool replaced = m_current != shown;
    if (m_current && replaced) {
        // Deletion waits for the event loop because a click on retry may lead here while that
        // button's signal is still being delivered. Until then the old form has to be out of the
        // layout and hidden, or it would show beside the new one.
        m_layout->removeWidget(m_current);
        m_current->hide();
        m_current->deleteLater();
    }
    m_phase = phase;
    m_current = shown;
    if (shown) {
        if (replaced)
            m_layout->addWidget(shown);
        shown->show();
    }
    // Only after addWidget(), which brings the button into the view's window; before that the
    // window check would fail and the order stay as it was.
    if (m_retry)
        keepReadingOrder(this, m_retry);
    // Comes last, once the new form is in place and shown. Clearing the view settles the hints
    // too, so a wait begun by loading does not outlast it.
    if (phase != Phase::Loading)
        m_hints->settle();
}

} // namespace korvath
