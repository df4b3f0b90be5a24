#include "admin_console/entry_announcement_editor.h"

#include "admin_console/action_answer.h"
#include "admin_console/admin_console_endpoints.h"
#include "admin_console/content_form_plugs.h"
#include "admin_console/editor_footer.h"
#include "admin_console/page_closing.h"
#include "admin_console/reply_values.h"
#include "admin_console/section_heading.h"
#include "core/kit/dialog_service.h"
#include "core/kit/focus.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/kit_dialog.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/request_state.h"
#include "core/kit/solar_date_field.h"
#include "core/kit/switch_button.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/time_picker.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/account_binding.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/net/request_id.h"
#include "core/state/time_limit.h"
#include "core/text/account_form_values.h"
#include "core/text/json_values.h"
#include "core/text/ordered_json.h"
#include "core/text/persian_format.h"
#include "news/entry_message_dialog.h"
#include "core/kit/form_text_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimeZone>
#include <QVBoxLayout>

#include <stdexcept>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<> submitAnnouncementInto(QPointer<PortalClient> client, Endpoint endpoint, QByteArray body,
                                     std::shared_ptr<QJsonValue> out)
{
    if (!client)
        throw std::runtime_error("client gone");
    *out = co_await client->submitOrdered(endpoint, body);
}

// The request, given up after 20 seconds.
QCoro::Task<QJsonValue> submitAnnouncement(QPointer<PortalClient> client, Endpoint endpoint, QByteArray body)
{
    auto reply = std::make_shared<QJsonValue>();
    const bool inTime = co_await finishesWithin([&] { return submitAnnouncementInto(client, endpoint, body, reply); },
                                                std::chrono::seconds(20));
    if (!inTime)
        throw std::runtime_error("announcement request timed out");
    co_return *reply;
}

QDateTime editorLocalMoment(const QJsonValue &value, const QDateTime &fallback)
{
    const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return parsed.isValid() ? parsed.toLocalTime() : fallback;
}

qint64 editorInteger(const QJsonValue &value, qint64 fallback)
{
    return jsonWholeNumber(value).value_or(fallback);
}

QComboBox *editorChoices(const QList<QPair<int, QString>> &items, int current)
{
    auto *box = new QComboBox;
    for (const auto &[value, label] : items)
        box->addItem(label, value);
    const int index = box->findData(current);
    box->setCurrentIndex(index >= 0 ? index : 0);
    return box;
}

QWidget *labelled(const QString &label, QWidget *field)
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *caption = new TextBlock(label);
    caption->setTextStyle(currentTheme().labelLarge);
    caption->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    column->addWidget(caption);
    column->addWidget(field);
    field->setAccessibleName(label);
    return holder;
}

} // namespace

QString EntryAnnouncementEditor::utcText(const QString &dateText, QTime time)
{
    const QDateTime parsed = QDateTime::fromString(dateText, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return {};
    const QDateTime local(parsed.date(), QTime(time.hour(), time.minute()), Qt::LocalTime);
    return local.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u"Z"_s;
}

EntryAnnouncementEditor::EntryAnnouncementEditor(PortalClient *client, std::optional<QJsonObject> record, QWidget *parent)
    : QWidget(parent), m_client(client), m_record(std::move(record)), m_account(new AccountBinding(client, this)),
      m_saved(std::make_shared<bool>(false)),
      // The portal's words for a failure; the request id makes a repeat safe.
      m_write({.owner = this, .show = [this] { refresh(); }},
              {.words = [](const GuardedWrite::Failure &failure) { return failure.said.value_or(RequestState::generalFailureText()); },
               .uncertainty = GuardedWrite::Uncertainty::Never})
{
    const QDateTime now = m_client ? m_client->now() : QDateTime::currentDateTime();
    const QJsonObject values = m_record.value_or(QJsonObject());
    const QDateTime start = editorLocalMoment(values.value(u"startsUtc"_s), now.toLocalTime());
    const QDateTime end = editorLocalMoment(values.value(u"endsUtc"_s), now.toLocalTime().addSecs(24 * 3600));
    m_startTime = QTime(start.time().hour(), start.time().minute());
    m_endTime = QTime(end.time().hour(), end.time().minute());
    m_html = values.value(u"html"_s).isString() ? values.value(u"html"_s).toString() : QString();

    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(16, 16, 16, 24);
    m_column->setSpacing(14);

    m_title = new FormTextField(u"عنوان پیام"_s);
    m_title->setMaxLength(200);
    m_title->setText(values.value(u"title"_s).isString() ? values.value(u"title"_s).toString() : QString());
    m_column->addWidget(m_title);
    addWindow(start, end);
    addDisplayChoices(values);
    addContent();
    addFooter();
    m_column->addStretch(1);

    auto *scroll = PortalPageChrome::pageScroll();
    scroll->setWidget(body);
    PortalPageChrome::pageFrame(this, m_record ? u"ویرایش پیام هنگام ورود"_s : u"افزودن پیام هنگام ورود"_s, scroll,
                                {.patternedBar = false});
    refresh();
    m_edits = new UnsavedEdits(this, [this]() -> QByteArray {
        // The texts as typed: a priority of "07" differs from "7" to the one who typed it.
        QJsonObject form = this->body();
        form.insert(u"title"_s, m_title->text());
        form.insert(u"priority"_s, priorityText());
        return QJsonDocument(form).toJson(QJsonDocument::Compact);
    });
}

void EntryAnnouncementEditor::addWindow(const QDateTime &start, const QDateTime &end)
{
    m_start = new SolarDateField(u"تاریخ شروع"_s, SolarDateFieldOptions{.solarText = false, .required = true});
    m_start->setText(start.toString(Qt::ISODate));
    m_column->addWidget(m_start);
    auto *startButton = new TextButton;
    startButton->setIconName(u"round/schedule"_s);
    m_startButton = startButton;
    connect(startButton, &QAbstractButton::clicked, this, [this] { pickTime(true); });
    m_column->addWidget(startButton, 0, Qt::AlignLeading);

    m_end = new SolarDateField(u"تاریخ پایان"_s, SolarDateFieldOptions{.solarText = false, .required = true});
    m_end->setText(end.toString(Qt::ISODate));
    m_column->addWidget(m_end);
    auto *endButton = new TextButton;
    endButton->setIconName(u"round/schedule"_s);
    m_endButton = endButton;
    connect(endButton, &QAbstractButton::clicked, this, [this] { pickTime(false); });
    m_column->addWidget(endButton, 0, Qt::AlignLeading);
}

void EntryAnnouncementEditor::addDisplayChoices(const QJsonObject &values)
{
    m_target = editorChoices({{1, u"سایت"_s}, {2, u"اپلیکیشن"_s}, {3, u"سایت و اپلیکیشن"_s}},
                             int(editorInteger(values.value(u"platforms"_s), 3)));
    m_column->addWidget(labelled(u"مقصد نمایش"_s, m_target));
    m_size = editorChoices({{1, u"کوچک"_s}, {2, u"متوسط"_s}, {3, u"بزرگ"_s}}, int(editorInteger(values.value(u"size"_s), 2)));
    m_column->addWidget(labelled(u"اندازه مدال"_s, m_size));

    auto *onceRow = new QHBoxLayout;
    auto *onceTexts = new QVBoxLayout;
    onceTexts->addWidget(new TextBlock(u"فقط یک‌بار نمایش داده شود"_s));
    auto *explanation = new TextBlock(u"در حالت خاموش، تا انتخاب «دیگر نمایش نده» تکرار می‌شود."_s);
    explanation->setTextStyle(currentTheme().bodySmall);
    explanation->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    onceTexts->addWidget(explanation);
    m_once = new SwitchButton(u"فقط یک‌بار نمایش داده شود"_s);
    m_once->setChecked(values.value(u"showOnce"_s).isBool() ? values.value(u"showOnce"_s).toBool() : true);
    onceRow->addLayout(onceTexts, 1);
    onceRow->addWidget(m_once, 0, Qt::AlignVCenter);
    m_column->addLayout(onceRow);

    m_priority = new FormTextField(u"اولویت ۰ تا ۱۰۰"_s);
    m_priority->setTextDirection(Qt::LeftToRight);
    m_priority->setInputHints(Qt::ImhDigitsOnly);
    // Shown in Persian digits, however typed; read back as ASCII.
    m_priority->setInputFilter([](const QString &text) { return persianDigits(accountDigits(text)); });
    m_priority->setText(persianDigits(editorInteger(values.value(u"priority"_s), 0)));
    m_column->addWidget(m_priority);
}

void EntryAnnouncementEditor::addContent()
{
    m_column->addWidget(new SectionHeading(u"محتوای پیام"_s));
    if (const auto &maker = contentFormPlugs().richEditor) {
        QPointer<EntryAnnouncementEditor> self(this);
        RichEditorRequest request;
        request.client = m_client;
        request.html = m_html;
        request.allowImages = m_client && m_client->adminAllows(Permission::mediaView);
        request.onHtml = [self](const QString &html) {
            if (self)
                self->m_html = html;
        };
        m_rich = maker(request);
        m_column->addWidget(m_rich);
    } else {
        auto *note = new TextBlock(u"ویرایشگر متن در این نسخه در دسترس نیست؛ محتوای فعلی بدون تغییر می‌ماند."_s);
        note->setTextStyle(currentTheme().bodySmall);
        m_column->addWidget(note);
    }
}

void EntryAnnouncementEditor::addFooter()
{
    // The save and the preview are answered by them, at the footer.
    m_footer = new EditorFooter(u"ذخیره"_s, u"round/save"_s, QString());
    m_footer->answer()->setBusyWords(u"در حال انجام عملیات…"_s);
    m_save = m_footer->mainButton();
    connect(m_footer, &EditorFooter::mainClicked, this, [this] { this->save(false); });
    auto *preview = new OutlinedButton(u"پیش‌نمایش"_s);
    preview->setIconName(u"round/visibility"_s);
    m_footer->addButton(preview);
    connect(preview, &QAbstractButton::clicked, this, [this] { this->save(true); });
    m_column->addWidget(m_footer);
}

EntryAnnouncementEditor::~EntryAnnouncementEditor() = default;

QAbstractButton *EntryAnnouncementEditor::saveButton() const
{
    return m_save;
}

void EntryAnnouncementEditor::setStartTime(QTime time)
{
    m_startTime = time;
    refresh();
    m_edits->check();
}

void EntryAnnouncementEditor::setEndTime(QTime time)
{
    m_endTime = time;
    refresh();
    m_edits->check();
}

QString EntryAnnouncementEditor::priorityText() const
{
    return accountDigits(m_priority->text());
}

QString EntryAnnouncementEditor::timeText(QTime time)
{
    return persianDigits(time.toString(u"HH:mm"_s));
}

bool EntryAnnouncementEditor::permitted() const
{
    return m_account->holds()
        && m_client->adminAllows(m_record ? Permission::announcementsEdit : Permission::announcementsAdd);
}

void EntryAnnouncementEditor::refresh()
{
    m_startButton->setText(u"ساعت شروع: "_s + timeText(m_startTime));
    m_endButton->setText(u"ساعت پایان: "_s + timeText(m_endTime));
    for (QWidget *input : {static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_start), static_cast<QWidget *>(m_end),
                           static_cast<QWidget *>(m_startButton), static_cast<QWidget *>(m_endButton),
                           static_cast<QWidget *>(m_target), static_cast<QWidget *>(m_size), static_cast<QWidget *>(m_once),
                           static_cast<QWidget *>(m_priority)})
        input->setEnabled(!isBusy());
    if (m_rich)
        m_rich->setEnabled(!isBusy());
    m_footer->setState(isBusy(), true);
    m_footer->answer()->setBusy(isBusy());
    m_footer->answer()->setError(error());
}

QCoro::Task<> EntryAnnouncementEditor::pickTime(bool start)
{
    if (isBusy())
        co_return;
    auto *dialog = new TimePicker(start ? u"ساعت شروع"_s : u"ساعت پایان"_s, start ? m_startTime : m_endTime);
    QPointer<EntryAnnouncementEditor> self(this);
    std::optional<QTime> picked;
    co_await DialogService::current().showOnce(this, dialog, [dialog, &picked](int answer) {
        if (answer == QDialog::Accepted)
            picked = dialog->time();
    });
    if (!self || !picked)
        co_return;
    if (start)
        m_startTime = *picked;
    else
        m_endTime = *picked;
    refresh();
    m_edits->check();
}

QWidget *EntryAnnouncementEditor::firstInvalid()
{
    QList<QWidget *> invalid;
    if (m_title->text().trimmed().isEmpty()) {
        m_title->setErrorText(u"عنوان را وارد کنید."_s);
        invalid.append(m_title);
    } else {
        m_title->setErrorText(QString());
    }
    if (!m_start->validate())
        invalid.append(m_start);
    if (!m_end->validate())
        invalid.append(m_end);
    bool ok = false;
    const int priority = priorityText().toInt(&ok);
    static const QRegularExpression asciiDigits(u"^[0-9]+\\z"_s);
    if (!ok || priority < 0 || priority > 100 || !asciiDigits.match(priorityText()).hasMatch()) {
        m_priority->setErrorText(u"عدد ۰ تا ۱۰۰ وارد کنید."_s);
        invalid.append(m_priority);
    } else {
        m_priority->setErrorText(QString());
    }
    return invalid.value(0);
}

QJsonObject EntryAnnouncementEditor::body() const
{
    const QJsonObject values = m_record.value_or(QJsonObject());
    bool ok = false;
    const int priority = priorityText().toInt(&ok);
    return QJsonObject{{u"id"_s, m_record ? values.value(u"id"_s) : QJsonValue(0)},
                       {u"rowVersion"_s, m_record ? values.value(u"rowVersion"_s) : QJsonValue(QString())},
                       {u"title"_s, m_title->text().trimmed()},
                       {u"html"_s, m_html},
                       {u"startsUtc"_s, utcText(m_start->text(), m_startTime)},
                       {u"endsUtc"_s, utcText(m_end->text(), m_endTime)},
                       {u"platforms"_s, m_target->currentData().isValid() ? m_target->currentData().toInt() : 3},
                       {u"size"_s, m_size->currentData().isValid() ? m_size->currentData().toInt() : 2},
                       {u"priority"_s, ok ? priority : 0},
                       {u"showOnce"_s, m_once->isChecked()}};
}

QCoro::Task<> EntryAnnouncementEditor::save(bool preview)
{
    if (isBusy())
        co_return;
    if (QWidget *invalid = firstInvalid()) {
        refuseAt(invalid);
        co_return;
    }
    // The page belongs to the session it was opened for, and to the permission that opened it.
    if (!permitted()) {
        m_write.setError(u"دسترسی به این بخش فعال نیست."_s);
        refresh();
        co_return;
    }
    const QJsonObject values = body();
    const QDateTime starts = QDateTime::fromString(values.value(u"startsUtc"_s).toString(), Qt::ISODateWithMs);
    const QDateTime ends = QDateTime::fromString(values.value(u"endsUtc"_s).toString(), Qt::ISODateWithMs);
    if (!starts.isValid() || !ends.isValid() || ends <= starts) {
        // Nothing goes out: the end is what to change.
        m_write.setError(u"پایان باید پس از شروع باشد."_s);
        refresh();
        refuseAt(m_end);
        co_return;
    }
    // One id for one request: renewed when anything changed since it was sent, and for a save
    // that follows a preview.
    if (m_requestId.isEmpty() || !m_sentBody || *m_sentBody != values || (m_sentPreview && !preview))
        m_requestId = newRequestId();
    m_sentBody = values;
    m_sentPreview = preview;
    OrderedJson ordered = OrderedJson::object();
    for (const char *key : {"id", "requestId", "rowVersion", "title", "html", "startsUtc", "endsUtc", "platforms", "size",
                            "priority", "showOnce"}) {
        const QString name = QLatin1String(key);
        ordered[key] = name == u"requestId"_s ? OrderedJson(m_requestId.toStdString()) : toOrderedJson(values.value(name));
    }
    namespace endpoints = admin_console::endpoints;
    const Endpoint &write
        = preview ? endpoints::previewAnnouncement : (m_record ? endpoints::updateAnnouncement : endpoints::createAnnouncement);
    // Named, not made in the awaiting expression: g++ 12 destroys such temporaries twice.
    GuardedWrite::Send send = notingOutcome(this, [client = QPointer<PortalClient>(m_client), write, text = orderedJsonText(ordered)] {
        return submitAnnouncement(client, write, text);
    });
    GuardedWrite::Success answered = [this, preview](QJsonValue reply) -> QCoro::Task<> {
        if (preview) {
            auto *dialog = new EntryMessageDialog(m_client, replyObject(reply), true);
            co_await DialogService::current().showOnce(this, dialog);
            co_return;
        }
        *m_saved = true;
        m_write.setBusy(false);
        m_edits->reset();
        closePage(this);
    };
    QCoro::Task<bool> writing = m_write.run([this] { return permitted(); }, std::move(send), std::move(answered));
    co_await writing;
}

} // namespace korvath
