/*
 * Turns a JSON form definition into a working contact form, checks the answers and sends them. The
 * constructor either shows a notice for a definition it cannot handle or lets buildCard() make one
 * FieldView per field. Typed text lives in the text widgets, while choices and switches are kept
 * in m_choices under the field's id; valueOf() and values() join the two. Edits run check() on
 * their field, and send() checks all fields before it waits for the client. The flags m_sending,
 * m_sent and m_blocked hold the progress, and refresh() brings the widgets in line with them, so
 * it must follow a change of any flag.
 */
#include "news/native_contact_form.h"

#include "core/kit/busy_button_label.h"
#include "core/kit/chip.h"
#include "core/kit/field_message.h"
#include "core/kit/flow_layout.h"
#include "core/kit/focus.h"
#include "core/kit/leading_text.h"
#include "core/kit/rounded_surface.h"
#include "core/text/json_values.h"
#include "core/kit/kit_buttons.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/kit/portal_notice.h"
#include "core/kit/switch_button.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/unsaved_edits.h"
#include "core/kit/form_text_field.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QString requiredText = u"این بخش را تکمیل کنید."_s;

// A missing or unusable order counts as 0, so such a field comes before those numbered from 1 and
// after negative ones. Clamping to the range of int first makes the cast lossless.
int orderOf(const QJsonObject &field)
{
    return int(jsonClampedInteger(field.value(u"order"_s), std::numeric_limits<int>::min(), std::numeric_limits<int>::max())
                   .value_or(0));
}

bool isRequired(const QJsonObject &field)
{
    // Just the JSON boolean true counts; the string "true" or the number 1 leaves the field
    // optional.
    return field.value(u"isRequired"_s) == QJsonValue(true);
}

// The result is 1 to 7, or 0 for anything else. supported() refuses a form with a 0 in it, so the
// casts to Kind elsewhere work on known numbers once a form is built.
int kindOf(const QJsonObject &field)
{
    const std::optional<qint64> kind = jsonWholeNumber(field.value(u"fieldType"_s));
    return kind && *kind >= 1 && *kind <= 7 ? int(*kind) : 0;
}

// The id is the key of m_choices and of the lookups by field. The fallback of 0 is not reached in
// a built form, because supported() has already asked for a whole-number id.
qint64 idOf(const QJsonObject &field)
{
    return jsonWholeNumber(field.value(u"id"_s)).value_or(0);
}

// A choice chip without the check mark: the selected colours alone show the choice.
class ChoiceChip : public Chip
{
public:
    using Chip::Chip;

    QSize sizeHint() const override
    {
        // The extra 32 is the 16 on either side that paintEvent() takes off again before drawing
        // the text.
        return QSize(lineWidth(font(), text()) + 32, 32);
    }
    // Matching the size hint keeps a layout from squeezing the chip below its text.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBox(painter);
        painter.setPen(foregroundColor());
        painter.setFont(font());
        const QRect textRect = rect().adjusted(16, 0, -16, 0);
        painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine,
                         fittedLine(font(), text(), textRect.width()));
    }
};

// The error box above the button: error-container colours, corner radius 10, 12 inside.
class ErrorBox : public RoundedSurface
{
public:
    // Adding the text to the layout makes it a child of the box. The form keeps its own pointer to
    // it and changes the message through that.
    explicit ErrorBox(TextBlock *text)
        : RoundedSurface({.fill = [](const Theme &theme) { return theme.colors.errorContainer; }, .radius = 10, .inset = 0})
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(text);
        TextStyle style = currentTheme().bodyMedium;
        style.lineHeight = 1.8;
        text->setTextStyle(style);
        text->setColor([](const Theme &theme) { return theme.colors.onErrorContainer; });
    }
};

} // namespace

// The limit is applied in the order received, before sorting, so a late entry with a low order
// does not push out an earlier one. Entries that are not objects are skipped and use up no place.
QList<QJsonObject> NativeContactForm::shownFields(const QJsonObject &definition)
{
    QList<QJsonObject> fields;
    const QJsonArray entries = definition.value(u"fields"_s).toArray();
    for (const QJsonValue &entry : entries) {
        if (!entry.isObject())
            continue;
        fields.append(entry.toObject());
        if (fields.size() == mostFields)
            break;
    }
    // Stability matters for equal orders: fields with orders 2, none, 2 and 1 come out as none, 1,
    // first 2, second 2.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const QJsonObject &a, const QJsonObject &b) { return orderOf(a) < orderOf(b); });
    return fields;
}

bool NativeContactForm::supported(const QJsonObject &definition)
{
    const QList<QJsonObject> fields = shownFields(definition);
    // The raw array is measured as well, because shownFields() has already cut its list and could
    // not reveal that there were too many entries.
    if (fields.isEmpty() || definition.value(u"fields"_s).toArray().size() > mostFields)
        return false;
    // One field with an unknown kind or without an id rules out the whole form; it is not shown
    // with that field left out.
    return std::all_of(fields.cbegin(), fields.cend(), [](const QJsonObject &field) {
        return jsonWholeNumber(field.value(u"id"_s)).has_value() && kindOf(field) != 0;
    });
}

int NativeContactForm::characterLimit(const QJsonObject &field)
{
    // The fallback applies when maxLength is missing, not a number, or not above zero: longestText
    // for long text and 200 for the other kinds. The closing qBound keeps the result between 1 and
    // longestText whatever was given.
    const int fallback = kindOf(field) == int(Kind::LongText) ? longestText : 200;
    const QJsonValue given = field.value(u"maxLength"_s);
    int limit = fallback;
    if (given.isDouble() && given.toDouble() > 0)
        limit = int(jsonClampedInteger(given, 0, longestText).value_or(fallback));
    return qBound(1, limit, longestText);
}

QString NativeContactForm::filterInput(int kind, const QString &text)
{
    // Other kinds pass through untouched, so Persian digits inside ordinary text stay as they were
    // typed.
    if (kind != int(Kind::Mobile) && kind != int(Kind::Number))
        return text;
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        // Persian digits (U+06F0 to U+06F9) and Arabic-Indic ones (U+0660 to U+0669) become ASCII,
        // since the mobile pattern in validate() accepts nothing else. U+06F5 is 5 past the start
        // of its range and so becomes '5'.
        if (unit >= 0x06F0 && unit <= 0x06F9)
            c = QChar(u'0' + (unit - 0x06F0));
        else if (unit >= 0x0660 && unit <= 0x0669)
            c = QChar(u'0' + (unit - 0x0660));
        const bool digit = c >= u'0' && c <= u'9';
        // This looks at single characters, not their position: "12+3" gets through here and is
        // turned down later by validate().
        const bool allowed = digit || c == u'+' || (kind == int(Kind::Number) && (c == u'.' || c == u'-'));
        if (allowed)
            kept.append(c);
    }
    return kept;
}

// Gives the message to show, or none when the value is acceptable. The required test comes first;
// format checks then apply to whatever was entered, required or not.
std::optional<QString> NativeContactForm::validate(const QJsonObject &field, const QString &value)
{
    const int kind = kindOf(field);
    if (isRequired(field)) {
        if (value.trimmed().isEmpty())
            return requiredText;
        // A switch turned off holds "false", which is not empty, so the test above would accept
        // it. A required switch has to be on.
        if (kind == int(Kind::Switch) && value != u"true"_s)
            return requiredText;
    }
    // An optional field may stay empty. A value made of spaces is not empty and still faces the
    // format check, though a required field has refused it above.
    if (value.isEmpty())
        return std::nullopt;
    switch (Kind(kind)) {
    case Kind::Email: {
        // \z, not $: "$" would also accept a value that ends in a line break.
        static const QRegularExpression email(u"^[^\\s@]+@[^\\s@]+\\.[^\\s@]+\\z"_s,
                                              QRegularExpression::UseUnicodePropertiesOption);
        if (!email.match(value).hasMatch())
            return u"ایمیل معتبر وارد کنید."_s;
        break;
    }
    case Kind::Mobile: {
        // An optional leading plus and then 7 to 15 ASCII digits: "+1234567" passes, "123456" is
        // one digit short.
        static const QRegularExpression mobile(u"^\\+?[0-9]{7,15}\\z"_s);
        if (!mobile.match(value).hasMatch())
            return u"شمارهٔ موبایل معتبر وارد کنید."_s;
        break;
    }
    case Kind::Number: {
        bool ok = false;
        value.toDouble(&ok);
        if (!ok)
            return u"عدد معتبر وارد کنید."_s;
        break;
    }
    default:
        break;
    }
    return std::nullopt;
}

QString NativeContactForm::doNotResendText()
{
    return u"نتیجهٔ ارسال تأیید نشد؛ برای جلوگیری از پیام تکراری، دوباره ارسال نکنید."_s;
}

NativeContactForm::NativeContactForm(PortalClient *client, QJsonObject definition, QWidget *parent)
    : QWidget(parent), m_client(client), m_definition(std::move(definition)), m_root(new QVBoxLayout(this))
{
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_fields = shownFields(m_definition);
    // This path builds no card and no edit guard. refresh() and send() both return early without a
    // card, so the notice is all the form ever shows.
    if (!supported(m_definition)) {
        showNotice(new PortalNotice(u"round/info"_s, u"این نسخه از فرم پشتیبانی نمی‌کند"_s,
                                    u"لطفاً از ایمیل رسانه استفاده کنید."_s));
        return;
    }
    // The order counts: refresh() sets the state of the widgets made here, and the edit guard's
    // snapshot reads m_views, which is filled here too.
    buildCard();
    // Signing in or out elsewhere can change waitsForSignIn(), so the form is brought up to date
    // whenever the client reports a change. Without a client the form is still built, but send()
    // does nothing.
    if (client)
        connect(client, &PortalGateway::changed, this, &NativeContactForm::refresh);
    refresh();
    // A message written and not sent is lost by leaving the page.
    m_edits = new UnsavedEdits(this, [this] { return editSnapshot(); });
}

NativeContactForm::~NativeContactForm() = default;

bool NativeContactForm::waitsForSignIn() const
{
    // A missing client counts as signed out, so a form that demands a login then stays disabled.
    return m_definition.value(u"requireLogin"_s) == QJsonValue(true) && !(m_client && m_client->signedIn());
}

bool NativeContactForm::inputsEnabled() const
{
    // m_sent is not asked for here, because refresh() replaces the card with a notice before it
    // gets to this question.
    return !m_sending && !m_blocked && !waitsForSignIn();
}

void NativeContactForm::buildCard()
{
    m_card = new RoundedSurface(outlinedLook(14));
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    const QJsonValue titleValue = m_definition.value(u"title"_s);
    // The default title stands in for a value that is not a string; an empty string is taken as
    // given.
    auto *title = new TextBlock(titleValue.isString() ? titleValue.toString() : u"پیام به رسانه"_s);
    title->setTextStyle(TextStyle{18, QFont::ExtraBold, 1.5});
    column->addWidget(title);

    const QString description = jsonTextForm(m_definition.value(u"description"_s));
    if (!description.trimmed().isEmpty()) {
        column->addSpacing(8);
        auto *text = new TextBlock(description);
        TextStyle style = currentTheme().bodyMedium;
        style.lineHeight = 1.8;
        text->setTextStyle(style);
        text->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
        column->addWidget(text);
    }
    column->addSpacing(18);

    m_signInLine = new TextBlock(u"برای ارسال این فرم، از بخش پروفایل وارد حساب شوید."_s);
    m_signInLine->setTextStyle(currentTheme().bodyMedium);
    m_signInLine->setColor([](const Theme &theme) { return theme.colors.primary; });
    // The gap below the line is a margin of this row, so hiding the row removes the gap along with
    // the text.
    m_signInRow = new QWidget;
    auto *signInLayout = new QVBoxLayout(m_signInRow);
    signInLayout->setContentsMargins(0, 0, 0, 16);
    signInLayout->addWidget(m_signInLine);
    column->addWidget(m_signInRow);

    m_views.reserve(m_fields.size());
    for (const QJsonObject &field : std::as_const(m_fields)) {
        FieldView view;
        view.field = field;
        view.kind = kindOf(field);
        m_views.append(view);
    }
    // A second pass over the stored entries, because buildField() writes the widgets it makes into
    // the view it is given. Filling the local copy after the append would leave the entry in
    // m_views without them.
    for (FieldView &view : m_views) {
        view.widget = buildField(view);
        column->addWidget(view.widget);
        column->addSpacing(16);
    }

    m_errorText = new TextBlock;
    m_errorBox = new ErrorBox(m_errorText);
    m_errorBox->hide();
    column->addWidget(m_errorBox);
    column->addSpacing(12);

    m_send = new FilledButton(u"ارسال پیام"_s);
    m_send->setIconName(u"round/send"_s);
    column->addWidget(m_send);
    // The returned task is dropped and nobody awaits it, so send() has to turn a failed request
    // into a message itself.
    connect(m_send, &QAbstractButton::clicked, this, [this] { send(); });

    m_root->addWidget(m_card);
}

QWidget *NativeContactForm::buildField(FieldView &view)
{
    if (view.kind == int(Kind::Choice))
        return buildChoice(view);
    if (view.kind == int(Kind::Switch))
        return buildSwitch(view);

    const QJsonObject &field = view.field;
    const QString label = jsonTextForm(field.value(u"label"_s)) + (isRequired(field) ? u" *"_s : QString());
    auto *text = new FormTextField(label, view.kind == int(Kind::LongText) ? 5 : 1);
    const QJsonValue placeholder = field.value(u"placeholder"_s);
    if (placeholder.isString())
        text->setPlaceholder(placeholder.toString());
    // The length is enforced while typing; validate() has no check for it.
    text->setMaxLength(characterLimit(field));
    switch (Kind(view.kind)) {
    case Kind::Email:
        text->setTextDirection(Qt::LeftToRight);
        text->setInputHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
        break;
    case Kind::Mobile:
        text->setTextDirection(Qt::LeftToRight);
        text->setInputHints(Qt::ImhDialableCharactersOnly);
        // Input hints merely advise the on-screen keyboard and do not hold back pasted text, so
        // the filter does the real restricting.
        text->setInputFilter([](const QString &typed) { return filterInput(int(Kind::Mobile), typed); });
        break;
    case Kind::Number:
        text->setTextDirection(Qt::LeftToRight);
        text->setInputHints(Qt::ImhFormattedNumbersOnly);
        text->setInputFilter([](const QString &typed) { return filterInput(int(Kind::Number), typed); });
        break;
    case Kind::LongText:
        text->setTextDirection(Qt::RightToLeft);
        text->setInputHints(Qt::ImhMultiLine);
        break;
    default:
        text->setTextDirection(Qt::RightToLeft);
        break;
    }
    view.text = text;
    const qint64 id = idOf(field);
    // The handler keeps the id and finds the view again when it runs, rather than holding on to a
    // reference into m_views. Checking on each change lets a message appear or go away as the
    // reader types.
    connect(text, &FormTextField::textChanged, this, [this, id] {
        for (FieldView &candidate : m_views) {
            if (idOf(candidate.field) == id && candidate.text)
                check(candidate);
        }
    });
    return text;
}

QWidget *NativeContactForm::buildChoice(FieldView &view)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *label = new TextBlock(jsonTextForm(view.field.value(u"label"_s)));
    TextStyle style = currentTheme().bodyMedium;
    style.weight = QFont::Bold;
    label->setTextStyle(style);
    column->addWidget(label);
    column->addSpacing(8);

    auto *chipsBox = new QWidget;
    auto *flow = new FlowLayout(chipsBox, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    const qint64 id = idOf(view.field);
    const QJsonArray options = view.field.value(u"options"_s).toArray();
    // Options past mostChoices get no chip. The text of an option is both the chip's label and the
    // answer that is sent.
    for (qsizetype i = 0; i < options.size() && i < mostChoices; ++i) {
        const QString value = jsonTextForm(options.at(i));
        auto *chip = new ChoiceChip(value, chipsBox);
        flow->addWidget(chip);
        view.chips.append(chip);
        // Clicking the selected chip unselects it, and the empty string then takes the answer
        // back.
        connect(chip, &QAbstractButton::clicked, this, [this, id, value](bool selected) {
            choose(id, selected ? value : QString());
        });
    }
    column->addWidget(chipsBox);
    view.message = fieldMessageLine();
    column->addWidget(view.message);
    return box;
}

QWidget *NativeContactForm::buildSwitch(FieldView &view)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    const QString label = jsonTextForm(view.field.value(u"label"_s));
    auto *title = new TextBlock(label);
    title->setTextStyle(currentTheme().bodyLarge);
    row->addWidget(title, 1, Qt::AlignVCenter);
    view.toggle = new SwitchButton(label);
    row->addWidget(view.toggle, 0, Qt::AlignVCenter);
    column->addLayout(row);
    const qint64 id = idOf(view.field);
    // Listening to clicked and not toggled matters: choose() calls setChecked(), which emits
    // toggled but not clicked, so the handler is not entered again.
    connect(view.toggle, &QAbstractButton::clicked, this,
            [this, id](bool on) { choose(id, on ? u"true"_s : u"false"_s); });
    view.message = fieldMessageLine();
    column->addWidget(view.message);
    return box;
}

// The single way into m_choices for chips and switches. The value is stored before check() runs,
// as check() reads it back through valueOf().
void NativeContactForm::choose(qint64 fieldId, const QString &value)
{
    m_choices.insert(fieldId, value);
    for (FieldView &view : m_views) {
        if (idOf(view.field) != fieldId)
            continue;
        // Makes the chips exclusive: picking one unchecks those with another text. An empty value
        // clears them all, even a chip whose own text is empty.
        for (Chip *chip : std::as_const(view.chips))
            chip->setChecked(!value.isEmpty() && chip->text() == value);
        if (view.toggle)
            view.toggle->setChecked(value == u"true"_s);
        check(view);
    }
}

QString NativeContactForm::valueOf(const FieldView &view) const
{
    if (view.text)
        return view.text->text();
    // A choice or switch not yet touched has no entry and reads as empty, so an untouched switch
    // differs from one turned back off, which holds "false".
    return m_choices.value(idOf(view.field));
}

// Shows or clears the message as well as giving the verdict, so calling it just to ask changes
// what the reader sees.
bool NativeContactForm::check(FieldView &view)
{
    const std::optional<QString> message = validate(view.field, valueOf(view));
    showMessage(view, message);
    return !message;
}

void NativeContactForm::showMessage(FieldView &view, const std::optional<QString> &message)
{
    if (view.text) {
        view.text->setErrorText(message.value_or(QString()));
    } else if (view.message) {
        // Read before setVisible() below, so that it is true just when the message first appears
        // and the page does not scroll on later changes. isHidden() tells of the line itself,
        // whereas isVisible() would also be false under a hidden parent.
        const bool shown = message && view.message->isHidden();
        view.message->setText(message.value_or(QString()));
        view.message->setVisible(message.has_value());
        // A choice taken back at the reader's control says so where they are.
        if (shown && view.widget && view.widget->isAncestorOf(QApplication::focusWidget()))
            bringAnswerIntoView(view.message);
    }
}

// Null means either an unknown id or a field that is not a text field.
FormTextField *NativeContactForm::textField(qint64 fieldId) const
{
    for (const FieldView &view : m_views) {
        if (idOf(view.field) == fieldId)
            return view.text;
    }
    return nullptr;
}

QList<Chip *> NativeContactForm::chips(qint64 fieldId) const
{
    for (const FieldView &view : m_views) {
        if (idOf(view.field) == fieldId)
            return view.chips;
    }
    return {};
}

SwitchButton *NativeContactForm::switchButton(qint64 fieldId) const
{
    for (const FieldView &view : m_views) {
        if (idOf(view.field) == fieldId)
            return view.toggle;
    }
    return nullptr;
}

QString NativeContactForm::fieldMessage(qint64 fieldId) const
{
    for (const FieldView &view : m_views) {
        if (idOf(view.field) != fieldId)
            continue;
        if (view.text)
            return view.text->errorText();
        // isVisibleTo() asks whether the line would show if the card did, so the answer also holds
        // while the page is off screen.
        return view.message && view.message->isVisibleTo(m_card) ? view.message->text() : QString();
    }
    return QString();
}

QByteArray NativeContactForm::editSnapshot() const
{
    // As the form opened: a switch turned back off is as untouched, though it sends "false".
    QJsonArray values = this->values();
    // values() adds one entry per view in the same order, so one index serves both lists.
    for (qsizetype at = 0; at < m_views.size() && at < values.size(); ++at) {
        if (!m_views.at(at).toggle)
            continue;
        QJsonObject value = values.at(at).toObject();
        if (value.value(u"value"_s) == QJsonValue(u"false"_s))
            value.insert(u"value"_s, QString());
        // toObject() gave a copy, so the changed object has to be put back into the array.
        values[at] = value;
    }
    return QJsonDocument(values).toJson(QJsonDocument::Compact);
}

// Each field gets an entry, even an empty one, with its id passed on as received. Text is trimmed
// here but not in valueOf(), so spaces around an answer are seen by validate() and left out of
// what is sent and of the edit snapshot.
QJsonArray NativeContactForm::values() const
{
    QJsonArray values;
    for (const FieldView &view : m_views) {
        QJsonObject value;
        value.insert(u"dynamicFormFieldId"_s, view.field.value(u"id"_s));
        value.insert(u"value"_s, view.text ? view.text->text().trimmed() : m_choices.value(idOf(view.field)));
        values.append(value);
    }
    return values;
}

QCoro::Task<> NativeContactForm::send()
{
    // m_sending is set before the first wait, so a second click during a send ends here. m_sent
    // and m_blocked are not lifted once set, which allows no further send from this form.
    if (m_sending || m_sent || m_blocked || !m_card || !m_client)
        co_return;
    FormRefusal refusal;
    // The loop goes through all the fields without stopping at the first bad one, so the reader
    // sees all the messages at once.
    for (FieldView &view : m_views)
        refusal.check(view.widget, check(view));
    if (refusal.refuse())
        co_return;

    // The form can be destroyed while the request is under way. Each way out of the wait, normal
    // or by exception, tests this pointer before it touches a member.
    QPointer<NativeContactForm> self(this);
    const std::optional<qint64> formId = jsonWholeNumber(m_definition.value(u"id"_s));
    const QJsonArray answers = values();
    const bool requiresSignIn = m_definition.value(u"requireLogin"_s) == QJsonValue(true);
    m_sending = true;
    m_error.clear();
    refresh();
    try {
        co_await m_client->sendContactForm(formId.value_or(0), answers, requiresSignIn);
        if (!self)
            co_return;
        // Accepted is final even when the account changed meanwhile: a form left filled and
        // enabled would invite sending the same message again.
        m_sent = true;
        for (FieldView &view : m_views) {
            if (view.text)
                view.text->setText(QString());
        }
        m_choices.clear();
        // Comes after the fields and choices are emptied, so a snapshot taken from here on is that
        // of a cleared form, and the sent message no longer counts as unsaved.
        m_edits->reset();
    } catch (const PortalFailure &failure) {
        if (!self)
            co_return;
        // A failure with a known outcome leaves the form filled and enabled for another try. When
        // the message may have arrived, the form is locked instead.
        m_blocked = failure.outcomeUnknown();
        m_error = m_blocked ? doNotResendText() : failure.userMessage();
    } catch (...) {
        if (!self)
            co_return;
        // Any other exception says nothing about whether the message got through, so it is handled
        // like an unknown outcome.
        m_blocked = true;
        m_error = doNotResendText();
    }
    // Cleared before refresh(), because inputsEnabled() and the busy label both depend on it.
    m_sending = false;
    refresh();
}

void NativeContactForm::showNotice(PortalNotice *notice)
{
    // An earlier notice is removed through the event loop, so this may be called while that notice
    // is still handling an event.
    if (m_notice)
        m_notice->deleteLater();
    m_notice = notice;
    m_root->addWidget(notice);
}

// Works from the current flags alone and can be repeated at will; the client's signal may call it
// at any time, even during a send.
void NativeContactForm::refresh()
{
    if (!m_card)
        return;
    if (m_sent) {
        // The notice is made on the first pass after success; later calls find it in place and
        // leave it alone.
        if (!m_notice) {
            const QJsonValue success = m_definition.value(u"successMessage"_s);
            m_card->hide();
            showNotice(new PortalNotice(u"round/check_circle"_s, u"پیام شما ثبت شد"_s,
                                        success.isString() ? success.toString() : u"از همراهی شما سپاسگزاریم."_s));
        }
        return;
    }
    const bool enabled = inputsEnabled();
    for (const FieldView &view : std::as_const(m_views))
        view.widget->setEnabled(enabled);
    m_signInRow->setVisible(waitsForSignIn());
    m_errorText->setText(m_error);
    m_errorBox->setVisible(!m_error.isEmpty());
    m_send->setEnabled(enabled);
    // The button's content is tested so that the busy label is made once per send, even if
    // refresh() runs again meanwhile, and is taken off once when the send ends.
    if (m_sending && !m_send->content())
        m_send->setContent(new BusyButtonLabel(u"در حال ارسال پیام"_s));
    else if (!m_sending && m_send->content())
        m_send->setContent(nullptr);
}

} // namespace korvath
