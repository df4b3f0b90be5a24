#include "system_admin/admin_security.h"

#include "admin_console/admin_fact.h"
#include "admin_console/list_pager.h"
#include "admin_console/list_reply.h"
#include "admin_console/page_closing.h"
#include "admin_console/security_actions.h"
#include "admin_console/security_expansion.h"
#include "admin_console/security_record_header.h"
#include "admin_console/reply_values.h"
#include "admin_console/security_solar_field.h"
#include "core/kit/card_surface.h"
#include "core/kit/chip.h"
#include "core/kit/dialog_service.h"
#include "core/kit/flow_layout.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/text/account_form_values.h"
#include "core/text/json_values.h"
#include "core/text/ordered_json.h"
#include "core/text/persian_format.h"
#include "system_admin/admin_security_editors.h"
#include "system_admin/security_log_details.h"
#include "system_admin/security_logging_tools.h"
#include "system_admin/security_rows.h"
#include "system_admin/temporary_password_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>
#include <tuple>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QString securityListFailure = u"اطلاعات دریافت نشد. اتصال و دسترسی را بررسی کنید."_s;

bool securityListAbsent(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined();
}

QueryItems securityListQuery(const QHash<QString, FormTextField *> &filters, const QStringList &keys)
{
    QueryItems items;
    for (const QString &key : keys) {
        const QString text = filters.contains(key) ? filters.value(key)->text().trimmed() : QString();
        if (!text.isEmpty())
            items.append({key, text});
    }
    return items;
}

// A load that has nothing to do.
QCoro::Task<> securityNothing()
{
    co_return;
}

KitButton *securityListAction(KitButton *button, const QString &icon)
{
    button->setIconName(icon);
    return button;
}

} // namespace

const QStringList &AdminSecurityPage::logLevels()
{
    static const QStringList levels{u"Information"_s, u"Warning"_s, u"Error"_s, u"Fatal"_s, u"Debug"_s, u"Trace"_s};
    return levels;
}

AdminSecurityPage::AdminSecurityPage(PortalClient *client, SecuritySection section, QWidget *parent)
    : ConsolePage(client, securitySectionTitle(section), parent), m_section(section)
{
    m_search = forBody(new FormTextField(searchLabel()));
    m_search->setTextDirection(Qt::RightToLeft);
    m_search->setMaxLength(200);
    if (m_section == SecuritySection::Users) {
        makeFilter(u"name"_s, u"نام"_s, false, false);
        makeFilter(u"family"_s, u"نام خانوادگی"_s, false, false);
        makeFilter(u"nationalCode"_s, u"کد ملی"_s, true, true);
        makeFilter(u"mobile"_s, u"شماره موبایل"_s, true, true);
    } else if (m_section == SecuritySection::Logs) {
        makeFilter(u"correlationId"_s, u"شناسه پیگیری"_s, false, true);
        makeFilter(u"traceId"_s, u"شناسه ردگیری"_s, false, true);
        makeFilter(u"userId"_s, u"شناسه کاربر"_s, true, true);
        makeFilter(u"ipAddress"_s, u"آدرس IP"_s, false, true);
        makeFilter(u"source"_s, u"منبع"_s, false, false);
        makeFilter(u"category"_s, u"دسته"_s, false, false);
        m_dates.insert(u"startDate"_s, forBody(new SecuritySolarField(u"از تاریخ"_s)));
        m_dates.insert(u"endDate"_s, forBody(new SecuritySolarField(u"تا تاریخ"_s)));
    }
    setRetry([this] { load(); });
    start();
}

AdminSecurityPage::~AdminSecurityPage() = default;

QString AdminSecurityPage::searchLabel() const
{
    switch (m_section) {
    case SecuritySection::Users:
        return u"جست‌وجوی نام کاربری"_s;
    case SecuritySection::Roles:
        return u"جست‌وجوی نقش"_s;
    case SecuritySection::Sessions:
        return u"جست‌وجوی نام کاربری نشست"_s;
    case SecuritySection::Logs:
        return u"جست‌وجوی متن رویداد"_s;
    }
    return {};
}

FormTextField *AdminSecurityPage::makeFilter(const QString &key, const QString &label, bool digits, bool ltr)
{
    auto *field = forBody(new FormTextField(label));
    field->setTextDirection(ltr ? Qt::LeftToRight : Qt::RightToLeft);
    if (digits) {
        field->setInputHints(Qt::ImhDigitsOnly);
        AccountDigitsFormatter::attach(field->lineEdit());
    }
    field->setMaxLength(200);
    connect(field->lineEdit(), &QLineEdit::returnPressed, this, &AdminSecurityPage::applyFilters);
    m_filters.insert(key, field);
    return field;
}

void AdminSecurityPage::load()
{
    reload();
}

QCoro::Task<> AdminSecurityPage::reload()
{
    if (isBusy())
        return securityNothing();
    // The filter panel folds with every load; its texts and the level stay.
    if (m_filterPanel && m_filterPanel->isExpanded())
        m_filterPanel->toggle();
    QPointer<PortalClient> client(api());
    const QString needle = m_search->text().trimmed();
    const QString index = QString::number(m_pageIndex);
    const QString size = QString::number(pageSize);
    std::function<QCoro::Task<QJsonValue>()> read;
    switch (m_section) {
    case SecuritySection::Users: {
        QueryItems query{{u"pageIndex"_s, index}, {u"pageCount"_s, size}, {u"userName"_s, needle}};
        query += securityListQuery(m_filters, {u"name"_s, u"family"_s, u"mobile"_s, u"nationalCode"_s});
        read = [client, query]() -> QCoro::Task<QJsonValue> {
            if (!client)
                throw PortalFailure(securityListFailure);
            const QString action = u"User/GetAll"_s;
            co_return co_await client->read(action, true, std::nullopt, query);
        };
        break;
    }
    case SecuritySection::Roles: {
        const QueryItems query{{u"pageIndex"_s, index}, {u"pageCount"_s, size}, {u"title"_s, needle}};
        read = [client, query]() -> QCoro::Task<QJsonValue> {
            if (!client)
                throw PortalFailure(securityListFailure);
            const QString action = u"Role/GetAll"_s;
            co_return co_await client->read(action, true, std::nullopt, query);
        };
        break;
    }
    case SecuritySection::Sessions: {
        const QueryItems query{{u"page"_s, QString::number(m_pageIndex + 1)}, {u"pageSize"_s, size}, {u"search"_s, needle}};
        read = [client, query]() -> QCoro::Task<QJsonValue> {
            if (!client)
                throw PortalFailure(securityListFailure);
            const QString action = u"SessionAdministration/GetActive"_s;
            co_return co_await client->read(action, true, std::nullopt, query);
        };
        break;
    }
    case SecuritySection::Logs: {
        SecurityLogQuery query;
        query.pageIndex = m_pageIndex;
        query.message = needle;
        query.level = m_level;
        for (auto field = m_filters.cbegin(); field != m_filters.cend(); ++field)
            query.filters.insert(field.key(), field.value()->text());
        for (auto field = m_dates.cbegin(); field != m_dates.cend(); ++field)
            query.filters.insert(field.key(), field.value()->text());
        read = [client, query]() -> QCoro::Task<QJsonValue> {
            if (!client)
                throw PortalFailure(securityListFailure);
            // Built here, so a filter that cannot be sent fails the load like a refusal.
            const QByteArray body = orderedJsonText(securityLogBody(query));
            const QString action = u"Logging/GetAllLogs"_s;
            co_return co_await client->readOrdered(action, body);
        };
        break;
    }
    }
    const std::function<void(const QJsonValue &)> apply = [this](const QJsonValue &reply) {
        ListPage page = readListReply(reply);
        m_rows = std::move(page.rows);
        m_total = page.total;
    };
    return runLoad(read, apply, securityListFailure, true);
}

QAbstractButton *AdminSecurityPage::previousButton() const
{
    return m_pager->previousButton();
}

QAbstractButton *AdminSecurityPage::nextButton() const
{
    return m_pager->nextButton();
}

TextBlock *AdminSecurityPage::pageText() const
{
    return m_pager->pageNumber();
}

void AdminSecurityPage::search()
{
    m_pageIndex = 0;
    load();
}

void AdminSecurityPage::applyFilters()
{
    m_pageIndex = 0;
    load();
}

void AdminSecurityPage::previousPage()
{
    if (m_pageIndex < 1)
        return;
    --m_pageIndex;
    load();
}

void AdminSecurityPage::nextPage()
{
    if (!listHasNext(m_pageIndex + 1, pageSize, m_total))
        return;
    ++m_pageIndex;
    load();
}

void AdminSecurityPage::setLevel(std::optional<QString> level)
{
    m_level = std::move(level);
    for (qsizetype i = 0; i < m_levelChips.size(); ++i)
        m_levelChips.at(i)->setChecked(i == 0 ? !m_level : m_level == logLevels().at(i - 1));
}

QString AdminSecurityPage::rowTitle(const QJsonObject &row) const
{
    QString key;
    switch (m_section) {
    case SecuritySection::Roles:
        key = u"title"_s;
        break;
    case SecuritySection::Logs:
        key = u"message"_s;
        break;
    default:
        key = u"fullName"_s;
        break;
    }
    const QJsonValue value = row.value(key);
    return replyText(securityListAbsent(value) ? row.value(u"userName"_s) : value);
}

QWidget *AdminSecurityPage::createBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    if (m_section == SecuritySection::Logs) {
        auto *tools = securityListAction(new TonalButton(u"سلامت ثبت رویداد و پاک‌سازی"_s), u"round/monitor_heart"_s);
        m_tools = tools;
        connect(tools, &QAbstractButton::clicked, this, [this] { openLoggingTools(); });
        column->addWidget(tools);
    }
    if (m_section == SecuritySection::Users || m_section == SecuritySection::Roles) {
        const QString label = m_section == SecuritySection::Users ? u"افزودن کاربر"_s : u"افزودن نقش"_s;
        auto *add = securityListAction(new FilledButton(label), u"round/add"_s);
        m_add = add;
        connect(add, &QAbstractButton::clicked, this, [this] { edit(std::nullopt); });
        column->addWidget(add);
    }

    auto *searchRow = new QHBoxLayout;
    auto *searchButton = new IconButton(u"round/search"_s, u"جست‌وجو"_s);
    connect(searchButton, &QAbstractButton::clicked, this, &AdminSecurityPage::search);
    connect(m_search->lineEdit(), &QLineEdit::returnPressed, this, &AdminSecurityPage::search);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(searchButton, 0, Qt::AlignBottom);
    column->addLayout(searchRow);

    if (m_section == SecuritySection::Users || m_section == SecuritySection::Logs) {
        auto *title = new TextBlock(u"فیلترهای بیشتر"_s);
        title->setAccessibleName(title->text());
        title->setColor([](const Theme &theme) { return theme.colors.onPrimaryContainer; });
        m_filterPanel = new SecurityExpansion(title, {filterPanelContent()}, false);
        column->addWidget(m_filterPanel);
    }

    auto *countRow = new QHBoxLayout;
    m_count = new TextBlock;
    TextStyle semiBold = currentTheme().bodyMedium;
    semiBold.weight = QFont::DemiBold;
    m_count->setTextStyle(semiBold);
    auto *refresh = securityListAction(new TonalButton(u"به‌روزرسانی"_s), u"round/refresh"_s);
    refresh->setMinimumHeight(48);
    refresh->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_refresh = refresh;
    connect(refresh, &QAbstractButton::clicked, this, [this] { load(); });
    countRow->addWidget(m_count, 1);
    countRow->addWidget(refresh);
    column->addLayout(countRow);

    m_empty = new CardSurface(new TextBlock(u"موردی مطابق جست‌وجو پیدا نشد."_s));
    column->addWidget(m_empty);
    m_cardColumn = new QVBoxLayout;
    m_cardColumn->setContentsMargins(0, 0, 0, 0);
    m_cardColumn->setSpacing(0);
    column->addLayout(m_cardColumn);

    m_pager = new ListPager(PagerLook::pageWords());
    connect(m_pager, &ListPager::previousRequested, this, &AdminSecurityPage::previousPage);
    connect(m_pager, &ListPager::nextRequested, this, &AdminSecurityPage::nextPage);
    column->addWidget(m_pager);
    return body;
}

QWidget *AdminSecurityPage::filterPanelContent()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (m_section == SecuritySection::Users) {
        for (const char *key : {"name", "family", "nationalCode", "mobile"})
            column->addWidget(m_filters.value(QLatin1String(key)));
    } else {
        auto *levels = new QWidget;
        auto *flow = new FlowLayout(levels, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        const QStringList labels{u"همه"_s, u"اطلاعات"_s, u"هشدار"_s, u"خطا"_s, u"بحرانی"_s, u"اشکال‌زدایی"_s, u"ردیابی"_s};
        for (qsizetype i = 0; i < labels.size(); ++i) {
            auto *chip = new Chip(labels.at(i));
            chip->setCheckable(true);
            const std::optional<QString> value = i == 0 ? std::nullopt : std::optional(logLevels().at(i - 1));
            connect(chip, &QAbstractButton::clicked, this, [this, value] { setLevel(value); });
            flow->addWidget(chip);
            m_levelChips.append(chip);
        }
        column->addWidget(levels);
        for (const char *key : {"correlationId", "traceId", "userId", "ipAddress", "source", "category"})
            column->addWidget(m_filters.value(QLatin1String(key)));
        column->addWidget(m_dates.value(u"startDate"_s));
        column->addWidget(m_dates.value(u"endDate"_s));
        setLevel(m_level);
    }
    auto *apply = securityListAction(new FilledButton(u"اعمال فیلترها"_s), u"round/filter_list"_s);
    connect(apply, &QAbstractButton::clicked, this, &AdminSecurityPage::applyFilters);
    column->addWidget(apply);
    return content;
}

void AdminSecurityPage::refreshBody()
{
    if (m_add) {
        const qint64 adding = m_section == SecuritySection::Users ? 1003 : 1008;
        m_add->setVisible(allows(adding));
    }
    m_count->setText(persianNumber(m_total) + u" مورد"_s);
    m_pager->showPage(m_pageIndex + 1, pageSize, m_total);
    m_empty->setVisible(!error() && m_rows.isEmpty());

    for (QWidget *old : std::as_const(m_cards)) {
        m_cardColumn->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_cards.clear();
    for (const QJsonObject &row : std::as_const(m_rows)) {
        QWidget *rowCard = card(row);
        m_cardColumn->addWidget(rowCard);
        m_cards.append(rowCard);
    }
}

} // namespace korvath
