/*
 * Shows the published comments of an article and sends new ones through a form. The list is a
 * DataSection: its loader reads a JSON array, its builder turns that into nested CommentView
 * widgets, and a new key makes it load again. A click runs send(), which checks the fields and
 * then starts the coroutine run(); that fetches a proof, submits the comment and reports the
 * outcome as a notice. The flags m_sending and m_locked together decide whether the form can be
 * edited, and setSending() applies them to the widgets. The widget may be destroyed while run() is
 * suspended, so run() touches members after its awaits only once it has checked that the widget
 * still exists.
 */
#include "news/article_comments.h"

#include "core/kit/accessibility.h"
#include "core/kit/data_section.h"
#include "core/kit/focus.h"
#include "core/net/core_endpoints.h"
#include "core/text/json_values.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/length_limit.h"
#include "core/kit/paste_guard.h"
#include "core/text/ordered_json.h"
#include "core/text/whole_characters.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/kit/request_state.h"
#include "core/kit/text_block.h"
#include "core/kit/unsaved_edits.h"
#include "news/news_endpoints.h"

#include <QEvent>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTextEdit>
#include <QVBoxLayout>

#include <stdexcept>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

// Goes into both the request for the list and the new comment; the two have to agree, or a comment
// would be filed under another entity than the one being read.
constexpr int commentEntityType = 1;

const QString receivedText = u"دیدگاه شما دریافت شد و پس از تأیید نمایش داده می‌شود."_s;
const QString lockedText =
    u"نتیجهٔ ارسال دیدگاه روشن نیست و ممکن است ثبت شده باشد؛ برای جلوگیری از ارسال تکراری، فرم تا باز کردن دوبارهٔ صفحه بسته شد."_s;

// Whether a failed create may still have been applied: a PortalFailure that says so, or any
// other error (nothing tells that it did not reach the server).
bool outcomeUnknown(const std::exception_ptr &error)
{
    // The exception behind an exception_ptr can be examined only by rethrowing it. The pointer
    // must not be null, since rethrowing a null one is undefined; run() asks only when its catch
    // block has filled it.
    try {
        std::rethrow_exception(error);
    } catch (const PortalFailure &failure) {
        return failure.outcomeUnknown();
    } catch (...) {
    }
    return true;
}

QString textOf(const QJsonValue &value)
{
    return jsonTextForm(value);
}

// The published comments of an article; a reply that is not a list is refused.
QCoro::Task<QJsonArray> loadComments(PortalClient *client, qint64 articleId)
{
    const QJsonObject body{{u"entityTypeId"_s, commentEntityType}, {u"entityId"_s, articleId}};
    const QJsonValue data = co_await client->read(news::endpoints::comments, body);
    // A null or absent reply counts as an article without comments and gives an empty list, while
    // an object, a string or a number falls through to the throw.
    if (data.isNull() || data.isUndefined())
        co_return QJsonArray();
    if (!data.isArray())
        throw std::runtime_error("comments are not a list");
    co_return data.toArray();
}

QWidget *commentList(const QJsonArray &comments)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Counts the views really added instead of trusting the array's size: an array such as [null,
    // 3] adds none and still gets the message for an empty list.
    int shown = 0;
    for (const QJsonValue &item : comments) {
        // Anything but a comment object cannot be shown as one and is passed over.
        if (!item.isObject())
            continue;
        layout->addWidget(new CommentView(item.toObject(), 0, box));
        ++shown;
    }
    if (shown == 0) {
        auto *empty = new TextBlock(u"هنوز دیدگاهی منتشر نشده است."_s, box);
        empty->setTextStyle(currentTheme().bodyMedium);
        empty->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        layout->addWidget(empty);
    }
    return box;
}

TextBlock *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new TextBlock(text, parent);
    label->setTextStyle(currentTheme().labelMedium);
    label->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    return label;
}

// Starts hidden, and a hidden widget takes no room in a layout, so the form stays compact until
// showError() fills the block.
TextBlock *fieldError(QWidget *parent)
{
    auto *error = new TextBlock(QString(), parent);
    error->setTextStyle(currentTheme().bodySmall);
    error->setColor([](const Theme &theme) { return theme.colors.error; });
    error->hide();
    return error;
}

// An empty message also hides the block, so a field corrected since the last attempt loses both
// its error and the room it took.
void showError(TextBlock *block, const QString &message)
{
    block->setText(message);
    block->setVisible(!message.isEmpty());
}

// The comment field: 3 visible lines at least, growing up to 8 (its length limit is the form's).
class ContentEditor : public GuardedTextEdit
{
public:
    explicit ContentEditor(QWidget *parent = nullptr) : GuardedTextEdit(parent)
    {
        // Only toPlainText() is ever sent, so pasted formatting is dropped on entry rather than
        // shown and then lost.
        setAcceptRichText(false);
        setTabChangesFocus(true);
        setLineWrapMode(QTextEdit::WidgetWidth);
        // A layout asks for the size hint again only after updateGeometry(); without this the
        // field would not grow or shrink with its text.
        connect(this, &QTextEdit::textChanged, this, [this] { updateGeometry(); });
    }

    QSize sizeHint() const override { return QSize(QTextEdit::sizeHint().width(), heightFor(visibleLines())); }
    QSize minimumSizeHint() const override { return QSize(0, heightFor(3)); }

private:
    int chrome() const
    {
        // The frame, padding and border that the sheet puts around the text.
        const int outer = height() - viewport()->height();
        // The measured difference depends on the current geometry, so a lower bound built from the
        // frame width keeps the height from coming out too small when the measurement does.
        return qMax(outer, 2 * frameWidth() + 14);
    }
    int heightFor(int lines) const
    {
        return lines * fontMetrics().lineSpacing() + 2 * qCeil(document()->documentMargin()) + chrome();
    }
    // Divides the text height by the line spacing, rounding up, and holds the result between 3 and
    // 8. With a spacing of 20, a content height of 85 gives (85 + 19) / 20 = 5 lines, 30 gives 2
    // and is raised to 3, and 200 gives 10 and is cut to 8. The spacing is at least 1, so the
    // division can never be by zero.
    int visibleLines() const
    {
        const int spacing = qMax(1, fontMetrics().lineSpacing());
        const int content = qCeil(document()->size().height() - 2 * document()->documentMargin());
        return qBound(3, (content + spacing - 1) / spacing, 8);
    }
};

} // namespace

QString commentNameError(const QString &name)
{
    return name.trimmed().isEmpty() ? u"نام را وارد کنید."_s : QString();
}

QString commentEmailError(const QString &email)
{
    static const QRegularExpression pattern(u"^[^\\s@]+@[^\\s@]+\\.[^\\s@]+\\z"_s,
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(email.trimmed()).hasMatch() ? QString() : u"ایمیل معتبر وارد کنید."_s;
}

QString commentContentError(const QString &content)
{
    return content.trimmed().isEmpty() ? u"دیدگاه را بنویسید."_s : QString();
}

// Builds the whole thread below a comment by constructing a CommentView for each reply with the
// depth raised by one. The layout has to exist before applyIndent(), which sets its margins
// through layout().
CommentView::CommentView(const QJsonObject &comment, int depth, QWidget *parent) : QWidget(parent), m_depth(depth)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    applyIndent();

    auto *author = new TextBlock(textOf(comment.value(u"authorName"_s)), this);
    TextStyle authorStyle = currentTheme().bodyMedium;
    authorStyle.weight = QFont::Bold;
    author->setTextStyle(authorStyle);
    author->setColor([](const Theme &theme) { return theme.colors.primary; });
    layout->addWidget(author);

    auto *content = new TextBlock(textOf(comment.value(u"content"_s)), this);
    content->setTextStyle(currentTheme().bodyMedium);
    layout->addWidget(content);

    // Ends the recursion whatever the data holds: a view at depth 5 still builds replies at depth
    // 6, and those stop here, which leaves levels 0 to 6.
    if (depth >= maxDepth)
        return;
    const QJsonValue replies = comment.value(u"replies"_s);
    if (!replies.isArray())
        return;
    bool first = true;
    for (const QJsonValue &reply : replies.toArray()) {
        if (!reply.isObject())
            continue;
        // The gap is added with the first usable reply, so a comment whose replies are empty or
        // hold no objects gets no stray space.
        if (first) {
            layout->addSpacing(12);
            first = false;
        }
        auto *view = new CommentView(reply.toObject(), depth + 1, this);
        layout->addWidget(view);
        m_replies.append(view);
    }
}

// Each view lies inside its parent's layout, so the indents add up: a reply at depth 3 starts 3 ×
// 14 = 42 further in than the top comment, which has no indent itself.
void CommentView::applyIndent()
{
    // Layout margins are not mirrored: the start side is chosen here.
    const int start = m_depth >= 1 ? indent : 0;
    if (layoutDirection() == Qt::RightToLeft)
        layout()->setContentsMargins(0, 0, start, 16);
    else
        layout()->setContentsMargins(start, 0, 0, 16);
}

void CommentView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The margins set in the constructor fit the direction of that moment; a later change, such as
    // one inherited from a new parent, needs them worked out again.
    if (event->type() == QEvent::LayoutDirectionChange)
        applyIndent();
}

ArticleComments::ArticleComments(PortalClient *client, qint64 articleId, QWidget *parent)
    : QWidget(parent), m_client(client), m_articleId(articleId), m_work(new FocusHints(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *title = new TextBlock(u"دیدگاه‌ها"_s, this);
    title->setTextStyle(TextStyle{20, QFont::Bold, 1.5});
    setAccessibleRole(title, QAccessible::Heading);
    layout->addWidget(title);
    layout->addSpacing(16);

    // The loader captures the client and the id by value and not this widget. The key starts at
    // revision 0 and is changed by run() after each accepted comment.
    m_list = new DataSection(DataSection::Options<QJsonArray>{
                                 .loader = [client, articleId] { return loadComments(client, articleId); },
                                 .builder = [](const QJsonArray &comments) { return commentList(comments); },
                                 .key = QVariant(m_revision),
                             },
                             this);
    layout->addWidget(m_list);
    // Lifts the minimum height that run() sets before a reload. Without this the list could never
    // become shorter than it was before that reload.
    connect(m_list, &DataSection::phaseChanged, this, [this](DataSection::Phase phase) {
        if (phase != DataSection::Phase::Waiting)
            m_list->setMinimumHeight(0);
    });
    layout->addSpacing(24);

    QString startName;
    QString startEmail;
    // The profile only supplies starting values, which can still be edited; without one both
    // fields begin empty.
    if (const std::optional<QJsonObject> &profile = client->profile()) {
        startName = textOf(profile->value(u"displayName"_s));
        startEmail = textOf(profile->value(u"email"_s));
    }

    // Each field keeps to its limit and says so under its message.
    auto addField = [&](const QString &label, QWidget *input, TextBlock *&error, int limit) {
        layout->addWidget(fieldLabel(label, this));
        layout->addSpacing(6);
        layout->addWidget(input);
        // The parameter is a reference to the member pointer, so this assignment is what sets
        // m_nameError, m_emailError and m_contentError, which validate() dereferences.
        error = fieldError(this);
        layout->addWidget(error);
        layout->addWidget((new LengthLimit(input, limit))->note());
    };

    m_name = new QLineEdit(this);
    m_name->setLayoutDirection(Qt::RightToLeft);
    m_name->setText(wholeCharactersLeft(startName, maxName));
    m_name->setAccessibleName(u"نام شما"_s);
    addField(u"نام شما"_s, m_name, m_nameError, maxName);
    layout->addSpacing(12);

    m_email = new QLineEdit(this);
    // An address is written left to right, even in a form whose other fields run right to left.
    m_email->setLayoutDirection(Qt::LeftToRight);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_email->setText(wholeCharactersLeft(startEmail, maxEmail));
    m_email->setAccessibleName(u"ایمیل"_s);
    addField(u"ایمیل"_s, m_email, m_emailError, maxEmail);
    layout->addSpacing(12);

    m_content = new ContentEditor(this);
    m_content->setLayoutDirection(Qt::RightToLeft);
    m_content->setAccessibleName(u"دیدگاه شما"_s);
    addField(u"دیدگاه شما"_s, m_content, m_contentError, maxContent);
    layout->addSpacing(16);

    m_send = new FilledButton(u"ارسال دیدگاه"_s, this);
    connect(m_send, &QAbstractButton::clicked, this, &ArticleComments::send);
    layout->addWidget(m_send);

    m_noticeBox = new QWidget(this);
    auto *noticeLayout = new QVBoxLayout(m_noticeBox);
    noticeLayout->setContentsMargins(0, 12, 0, 0);
    m_noticeText = new TextBlock(QString(), m_noticeBox);
    m_noticeText->setTextStyle(currentTheme().bodyMedium);
    noticeLayout->addWidget(m_noticeText);
    m_noticeBox->hide();
    layout->addWidget(m_noticeBox);

    // A comment written and not sent is lost by leaving the article: leaving asks first.
    m_edits = new UnsavedEdits(this, [this] {
        // All three fields take part, so editing only the name or the email changes this state
        // too. The function dereferences the fields, which therefore have to be created before it
        // can be called.
        return QString(u"comment:"_s + m_name->text() + u'\n' + m_email->text() + u'\n' + m_content->toPlainText()).toUtf8();
    });
}

ArticleComments::~ArticleComments() = default;

QString ArticleComments::nameError() const
{
    // isVisibleTo() tells whether the message itself was hidden, regardless of whether the page is
    // on screen; isVisible() would give false for a shown message in a page not yet displayed.
    return m_nameError->isVisibleTo(this) ? m_nameError->text() : QString();
}

QString ArticleComments::emailError() const
{
    return m_emailError->isVisibleTo(this) ? m_emailError->text() : QString();
}

QString ArticleComments::contentError() const
{
    return m_contentError->isVisibleTo(this) ? m_contentError->text() : QString();
}

// Runs the three checks before deciding anything, so every faulty field gets its message in one
// attempt. refuse() gives true when the send must stop, hence the negation.
bool ArticleComments::validate()
{
    const QString name = commentNameError(m_name->text());
    const QString email = commentEmailError(m_email->text());
    const QString content = commentContentError(m_content->toPlainText());
    showError(m_nameError, name);
    showError(m_emailError, email);
    showError(m_contentError, content);
    FormRefusal refusal;
    refusal.check(m_name, name.isEmpty(), m_nameError);
    refusal.check(m_email, email.isEmpty(), m_emailError);
    refusal.check(m_content, content.isEmpty(), m_contentError);
    return !refusal.refuse();
}

void ArticleComments::send()
{
    // The method is public and can be called without the button, so disabling the button alone
    // would not prevent a second send.
    if (m_sending || m_locked)
        return;
    if (!validate())
        return;
    // Passes the same trimmed texts that the checks judged. The returned task is not kept: a QCoro
    // task starts at once and goes on after its Task object is gone.
    run(m_name->text().trimmed(), m_email->text().trimmed(), m_content->toPlainText().trimmed());
}

// The texts are taken by value because the coroutine outlives the call: references to the caller's
// temporaries would dangle after the first suspension.
QCoro::Task<> ArticleComments::run(QString name, QString email, QString content)
{
    QPointer<ArticleComments> self(this);
    // Local copies, because the code between the two awaits runs even if the widget has been
    // destroyed meanwhile, and reading the members there would touch freed memory.
    PortalClient *client = m_client;
    const qint64 articleId = m_articleId;
    setSending(true);
    setNotice(QString());

    std::exception_ptr error;
    bool created = false;
    bool creating = false;
    try {
        // A new proof for every attempt; its answer travels back as it came.
        const QJsonValue proof = co_await client->submit(core::endpoints::proofChallenge, QJsonObject());
        // The members go in the order the server's contract lists them.
        OrderedJson comment = OrderedJson::object();
        comment["entityId"] = articleId;
        comment["entityTypeId"] = commentEntityType;
        comment["authorName"] = name.toStdString();
        comment["authorEmail"] = email.toStdString();
        comment["content"] = content.toStdString();
        comment["altchaToken"] = toOrderedJson(proof);
        QByteArray text = orderedJsonText(comment);
        // Set just before the submit, so it splits the failures in two: while it is false no
        // comment has left, and the form can open again whatever the error says.
        creating = true;
        co_await client->submitOrdered(news::endpoints::newComment, std::move(text));
        created = true;
    } catch (...) {
        error = std::current_exception();
    }
    // Stands after the handler so that it covers success and failure alike; everything below uses
    // members.
    if (!self)
        co_return;

    if (created) {
        m_content->clear();
        // Sent: nothing typed is left to lose (the name and email stay as they were sent).
        m_edits->reset();
        // The list keeps its height while it loads again: shrinking to the loading view would
        // pull the page up and push the form, with the outcome under it, out of sight.
        m_list->setMinimumHeight(m_list->height());
        // The key has to differ from the last one to cause a load, so it goes from 0 to 1 with the
        // first accepted comment. It changes only after the height has been pinned.
        m_list->setKey(QVariant(++m_revision));
        setNotice(receivedText);
    } else {
        // Only the comment itself can have been taken; a lost proof request changes nothing.
        if (creating && outcomeUnknown(error)) {
            // The comment may have been taken: sending it again could post it twice.
            lock();
            setNotice(lockedText);
        } else {
            // The texts stay in the fields, and the form opens again below for another try.
            setNotice(RequestState::failureMessage(error));
        }
    }
    // After lock() this ends the sending state but leaves the form disabled, because m_locked is
    // already set. The signal comes last, so a listener sees isSending() as false and the notice
    // in place.
    setSending(false);
    Q_EMIT sendFinished();
}

void ArticleComments::setSending(bool sending)
{
    m_sending = sending;
    const bool editable = !sending && !m_locked;
    // The focus waits meanwhile and goes back to the field that had it.
    m_work->setWorking(sending);
    // Qt moves the focus away from a widget that gets disabled, so m_work has to be told before
    // these calls.
    m_name->setEnabled(editable);
    m_email->setEnabled(editable);
    m_content->setEnabled(editable);
    m_send->setEnabled(editable);
    m_send->setText(sending ? u"در حال ارسال…"_s : u"ارسال دیدگاه"_s);
}

void ArticleComments::lock()
{
    m_locked = true;
    // Passes the current value on, so only the enabled state is worked out again; run() gets here
    // while m_sending is still true.
    setSending(m_sending);
}

void ArticleComments::setNotice(const QString &notice)
{
    m_notice = notice;
    m_noticeText->setText(notice);
    m_noticeBox->setVisible(!notice.isEmpty());
    // An empty notice, as set at the start of each send, only clears and hides the box. Otherwise
    // the text is set and the box shown first, so that what is announced and brought into view is
    // already there.
    if (!notice.isEmpty()) {
        makeLiveRegion(m_noticeBox, notice);
        announceLiveRegion(m_noticeBox);
        bringAnswerIntoView(m_noticeBox);
    }
}

} // namespace korvath
