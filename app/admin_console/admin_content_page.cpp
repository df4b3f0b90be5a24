#include "admin_console/admin_content_page.h"

#include "admin_console/action_answer.h"
#include "admin_console/admin_console_endpoints.h"
#include "admin_console/admin_fact.h"
#include "admin_console/content_edit_page.h"
#include "admin_console/content_report.h"
#include "admin_console/content_report_page.h"
#include "admin_console/list_pager.h"
#include "admin_console/list_reply.h"
#include "admin_console/page_closing.h"
#include "admin_console/reply_values.h"
#include "admin_console/survey_questions_page.h"
#include "core/kit/card_surface.h"
#include "core/kit/flow_layout.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/permissions.h"
#include "core/net/portal_failure.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "core/kit/form_text_field.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

QString listValueText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : replyValueText(value);
}

KitButton *listButton(KitButton *button, const QString &icon = {})
{
    if (!icon.isEmpty())
        button->setIconName(icon);
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return button;
}

} // namespace

AdminContentPage::AdminContentPage(PortalClient *client, const ContentResource &resource, QWidget *parent)
    : ConsolePage(client, resource.title, parent), m_resource(resource)
{
    setRetry([this] { load(); });
    start();
}

AdminContentPage::~AdminContentPage() = default;

QString AdminContentPage::searchKey() const
{
    return m_resource.searchKey;
}

void AdminContentPage::load()
{
    const QString needle = m_search ? m_search->text().trimmed() : QString();
    const QueryItems query{{u"pageIndex"_s, QString::number(m_pageIndex)},
                           {u"pageCount"_s, QString::number(pageSize)},
                           {searchKey(), needle}};
    QPointer<PortalClient> client(api());
    const Endpoint list = *m_resource.list;
    runLoad(
        [client, list, query]() -> QCoro::Task<QJsonValue> {
            if (!client)
                throw PortalFailure(invalidReplyText());
            co_return co_await client->read(list, query);
        },
        [this](const QJsonValue &reply) { apply(reply); }, u"فهرست دریافت نشد؛ دوباره تلاش کنید."_s, true);
}

void AdminContentPage::apply(const QJsonValue &reply)
{
    QList<QJsonObject> rows = contentRows(reply);
    qint64 total = rows.size();
    if (!m_resource.searchedHere.isEmpty()) {
        // The server sends every record: the page filters and pages them itself.
        const QString needle = m_search ? m_search->text().trimmed() : QString();
        QList<QJsonObject> kept;
        for (const QJsonObject &row : std::as_const(rows)) {
            QStringList texts;
            for (const QString &key : m_resource.searchedHere)
                texts.append(listValueText(row.value(key)));
            if (texts.join(u' ').contains(needle))
                kept.append(row);
        }
        total = kept.size();
        rows = kept.mid(qsizetype(m_pageIndex) * pageSize, pageSize);
    } else if (reply.isObject() && reply.toObject().contains(u"totalCount"_s)) {
        const std::optional<qint64> count = listCount(reply.toObject().value(u"totalCount"_s));
        if (!count)
            throw PortalFailure(invalidReplyText());
        total = *count;
    }
    m_rows = rows;
    m_total = total;
}

void AdminContentPage::search()
{
    m_pageIndex = 0;
    load();
}

void AdminContentPage::previousPage()
{
    if (m_pageIndex < 1)
        return;
    --m_pageIndex;
    load();
}

QAbstractButton *AdminContentPage::previousButton() const
{
    return m_pager->previousButton();
}

QAbstractButton *AdminContentPage::nextButton() const
{
    return m_pager->nextButton();
}

void AdminContentPage::nextPage()
{
    if (!listHasNext(m_pageIndex + 1, pageSize, m_total))
        return;
    ++m_pageIndex;
    load();
}

QWidget *AdminContentPage::createBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *add = new FilledButton(u"افزودن"_s);
    add->setIconName(u"round/add"_s);
    m_add = add;
    connect(add, &QAbstractButton::clicked, this, [this] { edit(std::nullopt); });
    column->addWidget(add);

    auto *searchRow = new QHBoxLayout;
    m_search = new FormTextField(u"جست‌وجو"_s);
    m_search->setTextDirection(Qt::RightToLeft);
    auto *searchButton = new IconButton(u"round/search"_s, u"جست‌وجو"_s);
    connect(searchButton, &QAbstractButton::clicked, this, &AdminContentPage::search);
    connect(m_search->lineEdit(), &QLineEdit::returnPressed, this, &AdminContentPage::search);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(searchButton, 0, Qt::AlignBottom);
    column->addLayout(searchRow);

    auto *countRow = new QHBoxLayout;
    m_count = new TextBlock;
    auto *refresh = listButton(new TonalButton(u"تازه‌سازی"_s), u"round/refresh"_s);
    m_refresh = refresh;
    connect(refresh, &QAbstractButton::clicked, this, [this] { load(); });
    countRow->addWidget(m_count, 1);
    countRow->addWidget(refresh);
    column->addLayout(countRow);

    m_cardColumn = new QVBoxLayout;
    m_cardColumn->setContentsMargins(0, 0, 0, 0);
    m_cardColumn->setSpacing(0);
    column->addLayout(m_cardColumn);

    m_pager = new ListPager;
    connect(m_pager, &ListPager::previousRequested, this, &AdminContentPage::previousPage);
    connect(m_pager, &ListPager::nextRequested, this, &AdminContentPage::nextPage);
    column->addWidget(m_pager);
    return body;
}

void AdminContentPage::refreshBody()
{
    const bool busy = isBusy();
    m_add->setVisible(m_resource.createPermission > 0 && allows(m_resource.createPermission));
    m_add->setEnabled(!busy);
    m_refresh->setEnabled(!busy);
    m_count->setText(persianNumber(m_total) + u" مورد"_s);
    m_pager->showPage(m_pageIndex + 1, pageSize, m_total);

    for (QWidget *old : std::as_const(m_cards)) {
        m_cardColumn->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_cards.clear();
    if (m_rows.isEmpty()) {
        auto *empty = new CardSurface(new TextBlock(u"موردی ثبت نشده است."_s));
        m_cardColumn->addWidget(empty);
        m_cards.append(empty);
        return;
    }
    for (const QJsonObject &row : std::as_const(m_rows)) {
        QWidget *rowCard = card(row);
        m_cardColumn->addWidget(rowCard);
        // Shown now, not a turn later as the layout would: the list keeps its height, and its
        // place, while its cards are made anew.
        rowCard->show();
        m_cards.append(rowCard);
    }
}

QString AdminContentPage::headline(const QJsonObject &row)
{
    for (const char *key : {"title", "name", "content", "comment"}) {
        const QJsonValue value = row.value(QLatin1String(key));
        if (!value.isNull() && !value.isUndefined())
            return listValueText(value);
    }
    return u"دیدگاه"_s;
}

QString AdminContentPage::statusText(const QJsonValue &status)
{
    if (status == QJsonValue(1))
        return u"در انتظار / پیش‌نویس"_s;
    if (status == QJsonValue(2))
        return u"تأیید / انتشار"_s;
    if (status == QJsonValue(3))
        return u"رد / بایگانی"_s;
    return listValueText(status);
}

QAbstractButton *AdminContentPage::cardButton(QWidget *card, const QString &text)
{
    for (QAbstractButton *button : card->findChildren<QAbstractButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

QWidget *AdminContentPage::card(const QJsonObject &row)
{
    auto *surface = new CardSurface;
    auto *title = new TextBlock(headline(row));
    TextStyle style = currentTheme().titleSmall;
    style.weight = QFont::Bold;
    title->setTextStyle(style);
    surface->column()->addWidget(title);
    if (row.value(u"isActive"_s).isBool())
        surface->column()->addWidget(new AdminFact(u"وضعیت"_s, row.value(u"isActive"_s).toBool() ? u"فعال"_s : u"غیرفعال"_s));
    if (row.contains(u"status"_s))
        surface->column()->addWidget(new AdminFact(u"وضعیت"_s, statusText(row.value(u"status"_s))));
    if (const std::optional<ContentRowFact> &fact = m_resource.rowFact)
        surface->column()->addWidget(new AdminFact(fact->label, fact->text(row), fact->leftToRight));

    const bool busy = isBusy();
    auto *buttons = new QWidget;
    auto *flow = new FlowLayout(buttons, 8, 12);
    flow->setContentsMargins(0, 4, 0, 0);
    auto addButton = [flow](KitButton *button, bool enabled) {
        button->setEnabled(enabled);
        flow->addWidget(listButton(button));
        return button;
    };
    QPointer<AdminContentPage> self(this);
    // A change made from the row is answered in the row.
    const QString key = listValueText(row.value(u"id"_s));
    if (m_resource.moderated && allows(Permission::commentsModerate)) {
        for (const auto &choice : {std::pair{2, u"تأیید"_s}, std::pair{3, u"رد"_s}}) {
            KitButton *button = addButton(new TonalButton(choice.second), !busy);
            const int status = choice.first;
            actAtRow(button, key, [this, row, status] { changeStatus(row, status); });
        }
    }
    if (m_resource.update && allows(m_resource.editPermission)) {
        KitButton *button = addButton(new FilledButton(u"ویرایش"_s), !busy);
        button->setIconName(u"round/edit"_s);
        connect(button, &QAbstractButton::clicked, this, [this, row] { edit(row); });
    }
    if (m_resource.deletePermission > 0 && allows(m_resource.deletePermission)) {
        KitButton *button = addButton(new TonalButton(u"حذف"_s), !busy);
        button->setIconName(u"round/delete"_s);
        actAtRow(button, key, [this, row] { remove(row); });
    }
    const QString &id = key;
    if (m_resource.surveyRows) {
        if (allows(Permission::surveysEdit)) {
            connect(addButton(new TonalButton(u"پرسش‌ها"_s), true), &QAbstractButton::clicked, this, [this, row] { openQuestions(row); });
            actAtRow(addButton(new TonalButton(u"قفل / بازکردن"_s), !busy), key, [this, row] { toggleLock(row); });
        }
        if (allows(Permission::surveyResponses))
            connect(addButton(new TonalButton(u"پاسخ‌ها"_s), true), &QAbstractButton::clicked, this, [this, id] {
                report(u"پاسخ‌ها"_s, admin_console::reports::surveyResponses, Permission::surveyResponses,
                       {{u"surveyId"_s, id}, {u"pageIndex"_s, u"0"_s}, {u"pageCount"_s, u"20"_s}});
            });
        if (allows(Permission::surveyReport))
            connect(addButton(new TonalButton(u"گزارش"_s), true), &QAbstractButton::clicked, this, [this, id] {
                report(u"گزارش"_s, admin_console::reports::surveyReport, Permission::surveyReport, {{u"surveyId"_s, id}});
            });
    }
    if (m_resource.formRows && allows(Permission::formSubmissions))
        connect(addButton(new TonalButton(u"پاسخ‌ها"_s), true), &QAbstractButton::clicked, this, [this, id] {
            report(u"پاسخ‌های فرم"_s, admin_console::reports::formSubmissions, Permission::formSubmissions,
                   {{u"dynamicFormId"_s, id}, {u"pageIndex"_s, u"0"_s}, {u"pageCount"_s, u"20"_s}});
        });
    if (flow->count() > 0)
        surface->column()->addWidget(buttons);
    else
        delete buttons;
    surface->column()->addWidget(makeRowAnswer(key));
    return surface;
}

QCoro::Task<> AdminContentPage::edit(std::optional<QJsonObject> record)
{
    const qint64 needed = record ? m_resource.editPermission : m_resource.createPermission;
    // A resource that offers no such write (the comments) has nothing to edit.
    if (!(record ? m_resource.update : m_resource.create) || !allows(needed))
        co_return;
    std::optional<qint64> id;
    if (record) {
        id = jsonWholeNumber(record->value(u"id"_s));
        // A record the edit page could never match is not opened.
        if (!id)
            co_return;
    }
    QPointer<AdminContentPage> self(this);
    const QString route = m_resource.route + u"/edit"_s;
    co_await pushAndWait(this, new ContentEditPage(api(), m_resource, id), route);
    if (self && allows(m_resource.viewPermission))
        load();
}

QCoro::Task<> AdminContentPage::remove(QJsonObject record)
{
    if (!m_resource.remove || !allows(m_resource.deletePermission) || isBusy() || isUncertain())
        co_return;
    QPointer<AdminContentPage> self(this);
    QJsonValue caption = record.value(u"title"_s);
    if (caption.isNull() || caption.isUndefined())
        caption = record.value(u"name"_s);
    const QString named = caption.isNull() || caption.isUndefined() ? QString() : listValueText(caption);
    const QString question = u"«"_s + named + u"» حذف شود؟"_s;
    const QString heading = u"حذف "_s + m_resource.title;
    const bool confirmed = co_await confirm(heading, question);
    if (!self || !confirmed || !allows(m_resource.deletePermission))
        co_return;
    // Deleted by DELETE with the id in the query (the calling codes): not a guarded write.
    if (m_resource.remove->method() == Endpoint::Method::Delete) {
        beginRowAction();
        try {
            const QueryItems query{{u"id"_s, listValueText(record.value(u"id"_s))}};
            co_await api()->deleteResource(*m_resource.remove, query);
            if (self && allows(m_resource.viewPermission)) {
                setBusy(false);
                keepPlaceOfLastWrite();
                load();
            }
        } catch (...) {
            // Whatever went wrong, the code may be gone: only a fresh list can tell.
            if (self) {
                setUncertain(true);
                setError(u"نتیجهٔ حذف مشخص نیست؛ ابتدا فهرست را تازه کنید."_s);
            }
        }
        if (self) {
            setBusy(false);
            rebuild();
        }
        co_return;
    }
    QJsonObject body{{u"id"_s, record.value(u"id"_s)}};
    const QJsonValue version = record.value(u"rowVersion"_s);
    if (!version.isNull() && !version.isUndefined())
        body.insert(u"rowVersion"_s, version);
    Success reload = reloadInPlace();
    co_await mutate(m_resource.deletePermission, *m_resource.remove, body, reload);
}

ConsolePage::Success AdminContentPage::reloadInPlace()
{
    QPointer<AdminContentPage> self(this);
    return then([self](const QJsonValue &) {
        if (!self)
            return;
        // Read again where the user left the list.
        self->keepPlaceOfLastWrite();
        self->load();
    });
}

QCoro::Task<> AdminContentPage::changeStatus(QJsonObject row, int status)
{
    const QJsonObject body{{u"id"_s, row.value(u"id"_s)}, {u"status"_s, status}};
    Success reload = reloadInPlace();
    co_await mutate(Permission::commentsModerate, admin_console::endpoints::moderateComment, body, reload);
}

QCoro::Task<> AdminContentPage::toggleLock(QJsonObject row)
{
    const QJsonObject body{{u"id"_s, row.value(u"id"_s)}};
    Success reload = reloadInPlace();
    co_await mutate(Permission::surveysEdit, admin_console::endpoints::toggleSurveyLock, body, reload);
}

QCoro::Task<> AdminContentPage::openQuestions(QJsonObject row)
{
    const std::optional<qint64> id = jsonWholeNumber(row.value(u"id"_s));
    if (!id || !allows(Permission::surveysEdit))
        co_return;
    const QString route = m_resource.route + u"/questions"_s;
    co_await pushAndWait(this, new SurveyQuestionsPage(api(), *id), route);
}

void AdminContentPage::report(const QString &title, const ContentReport &report, qint64 permission, const QueryItems &query)
{
    if (!allows(permission))
        return;
    pushAndWait(this, new ContentReportPage(api(), title, report, permission, query), m_resource.route + u"/report"_s);
}

} // namespace korvath
