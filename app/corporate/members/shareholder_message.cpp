/*
 * Shows a form for a subject and a body and posts them under a request id that stands for one
 * message. A click runs send, which checks the texts, marks the form busy and starts the deliver
 * coroutine; deliver passes the outcome to finish, and refresh redraws the widget from the flags.
 * Success clears the form and takes a new id. An unknown outcome locks the texts and keeps the id,
 * while a certain refusal unlocks them and keeps the id for as long as the message stays the same.
 */
#include "corporate/members/shareholder_message.h"

#include "core/kit/accessibility.h"
#include "core/kit/form_text_field.h"
#include "core/kit/length_limit.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/request_state.h"
#include "core/kit/text_block.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/net/request_id.h"
#include "core/text/ordered_json.h"
#include "corporate/members/corporate_pages.h"
#include "corporate/members/members_endpoints.h"

#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextBlock>
#include <QVBoxLayout>

#include <stdexcept>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

constexpr int messageFormMinLines = 5;
constexpr int messageFormMaxLines = 12;

} // namespace

ShareholderMessage::ShareholderMessage(PortalClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_requestId(newRequestId())
{
    setObjectName(u"shareholderMessage"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const Theme &theme = currentTheme();
    auto *title = new TextBlock(u"پیام خصوصی سهامدار"_s);
    title->setTextStyle(theme.titleLarge);
    column->addWidget(title);
    auto *line = new TextBlock(u"پیام شما در بخش خصوصی سهامداران برای مسئولان سامانه ارسال می‌شود."_s);
    line->setTextStyle(theme.bodyMedium);
    column->addWidget(line);

    m_subject = new FormTextField(u"موضوع"_s);
    m_subject->setMaxLength(subjectLimit);
    // Both fields count their characters against their limits all along.
    m_subject->lengthLimit()->setCount(LengthLimit::Count::Always);
    m_subject->setTextDirection(Qt::RightToLeft);
    column->addWidget(m_subject);
    m_body = new FormTextField(u"متن پیام"_s, messageFormMinLines);
    m_body->setMaxLength(bodyLimit);
    m_body->lengthLimit()->setCount(LengthLimit::Count::Always);
    m_body->setTextDirection(Qt::RightToLeft);
    column->addWidget(m_body);
    connect(m_subject, &FormTextField::textChanged, this, [this] { markUnsaved(); });
    connect(m_body, &FormTextField::textChanged, this, [this] {
        fitBody();
        markUnsaved();
    });

    m_button = new FilledButton;
    m_button->setObjectName(u"sendMessage"_s);
    connect(m_button, &QAbstractButton::clicked, this, &ShareholderMessage::send);
    column->addWidget(m_button);
    m_noticeBlock = new TextBlock;
    m_noticeBlock->setObjectName(u"messageNotice"_s);
    m_noticeBlock->setTextStyle(theme.bodyMedium);
    column->addWidget(m_noticeBlock);
    column->addStretch(1);
    outer->addWidget(memberScrollArea(content, 22));
    // A message begun is an edit that leaving would lose; the form opens empty.
    m_edits = new UnsavedEdits(this, [this] { return QString(u"message:"_s + m_subject->text() + u'\n' + m_body->text()).toUtf8(); });
    // Nothing has been typed yet, so both are called by hand: the first sets the starting height,
    // the second gives the button its label and hides the empty notice.
    fitBody();
    refresh();
}

QAbstractButton *ShareholderMessage::sendButton() const
{
    return m_button;
}

void ShareholderMessage::send()
{
    // The button is disabled during a send, but this method is public, so a direct call has to be
    // stopped here too.
    if (m_busy)
        return;
    // Trimmed before the checks, so blanks alone count as empty and an added trailing space does
    // not make a refused message a different one.
    const QString subject = m_subject->text().trimmed();
    const QString body = m_body->text().trimmed();
    // Both errors are set before returning, so two empty fields are marked together; an empty
    // string clears an earlier error.
    m_subject->setErrorText(subject.isEmpty() ? u"موضوع را بنویسید."_s : QString());
    m_body->setErrorText(body.isEmpty() ? u"متن پیام را بنویسید."_s : QString());
    if (subject.isEmpty() || body.isEmpty())
        return;
    // A refused message keeps its id only while it is the same message.
    if (m_refused && *m_refused != std::pair{subject, body})
        m_requestId = newRequestId();
    // This attempt decides afresh: finish fills it again after a certain refusal.
    m_refused.reset();
    // The busy state must be in place before deliver is called. A QCoro task starts at once, and
    // with no client it reaches finish before the call returns.
    m_busy = true;
    m_notice.clear();
    m_sending = {subject, body};
    refresh();
    deliver(QPointer<ShareholderMessage>(this), m_client, m_requestId, subject, body);
}

// Static, with its arguments held by value, so the coroutine needs nothing from the widget while
// it waits for the reply.
QCoro::Task<> ShareholderMessage::deliver(QPointer<ShareholderMessage> self, QPointer<PortalClient> client,
                                          QString requestId, QString subject, QString body)
{
    std::exception_ptr error;
    try {
        if (!client)
            throw std::runtime_error("no client");
        OrderedJson sent = OrderedJson::object();
        sent["requestId"] = requestId.toStdString();
        sent["subject"] = subject.toStdString();
        sent["body"] = body.toStdString();
        const QJsonValue reply
            = co_await client->submitOrdered(corporate::members::endpoints::shareholderMessage, orderedJsonText(sent));
        // The server said no: nothing was delivered, and it is sure of that.
        if (reply == QJsonValue(false))
            throw std::runtime_error("refused");
    } catch (...) {
        error = std::current_exception();
    }
    // The widget may have been destroyed during the wait; the outcome is then dropped.
    if (self)
        self->finish(error);
}

void ShareholderMessage::finish(std::exception_ptr error)
{
    if (!error) {
        m_notice = u"پیام خصوصی شما ارسال شد."_s;
        // Emptying the fields brings the edit snapshot back to the one the form opened with.
        m_subject->setText(QString());
        m_body->setText(QString());
        m_requestId = newRequestId();
        m_uncertain = false;
        m_refused.reset();
    } else {
        m_uncertain = false;
        // Stands for errors that are not a PortalFailure, such as the two thrown in deliver; those
        // count as certain.
        QString message = RequestState::generalFailureText();
        try {
            std::rethrow_exception(error);
        } catch (const PortalFailure &failure) {
            m_uncertain = failure.outcomeUnknown();
            message = failure.userMessage();
        } catch (...) {
        }
        // With m_refused left empty, the next send skips the id comparison and goes out under the
        // same id.
        if (m_uncertain)
            message += u" برای بررسی ارسال، همین پیام را دوباره بفرستید."_s;
        else
            m_refused = m_sending;
        m_notice = message;
    }
    m_busy = false;
    markUnsaved();
    refresh();
    // Emitted last, so a listener sees the settled state and may start another send.
    Q_EMIT sendFinished();
}

void ShareholderMessage::refresh()
{
    // While the outcome is unknown the id must keep standing for the same text, so the fields stay
    // locked although the button works.
    const bool editable = !m_busy && !m_uncertain;
    m_subject->input()->setEnabled(editable);
    m_body->input()->setEnabled(editable);
    m_button->setEnabled(!m_busy);
    m_button->setText(m_busy ? u"در حال ارسال…"_s
                             : m_uncertain ? u"بررسی و ارسال دوبارهٔ همین پیام"_s : u"ارسال پیام خصوصی"_s);
    // Announced on a change alone. Since send clears the notice first, the same failure twice in a
    // row is still announced twice.
    const bool changed = m_noticeBlock->text() != m_notice;
    m_noticeBlock->setText(m_notice);
    m_noticeBlock->setVisible(!m_notice.isEmpty());
    if (changed && !m_notice.isEmpty()) {
        makeLiveRegion(m_noticeBlock, m_notice);
        announceLiveRegion(m_noticeBlock);
    }
}

void ShareholderMessage::fitBody()
{
    // From five lines high, growing with the text up to twelve.
    QPlainTextEdit *edit = m_body->textEdit();
    if (!edit)
        return;
    // 3 lines give 5, 8 give 8 and 30 give 12. With 8 lines of 20 pixels, a frame of 1 and a
    // margin of 4, the height below is 160 + 2 + 8 = 170.
    const int lines = std::clamp(int(edit->document()->lineCount()), messageFormMinLines, messageFormMaxLines);
    const int lineHeight = edit->fontMetrics().lineSpacing();
    edit->setFixedHeight(lines * lineHeight + 2 * edit->frameWidth() + int(edit->document()->documentMargin() * 2));
}

void ShareholderMessage::markUnsaved()
{
    // The fields are connected before the tracker is created, so the pointer can still be null.
    if (m_edits)
        m_edits->check();
}

} // namespace korvath
