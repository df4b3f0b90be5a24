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

QString securitySectionTitle(SecuritySection section)
{
    switch (section) {
    case SecuritySection::Users:
        return u"کاربران"_s;
    case SecuritySection::Roles:
        return u"نقش‌ها"_s;
    case SecuritySection::Sessions:
        return u"نشست‌های فعال"_s;
    case SecuritySection::Logs:
        return u"گزارش‌های سیستم"_s;
    }
    return {};
}

qint64 securitySectionPermission(SecuritySection section)
{
    switch (section) {
    case SecuritySection::Users:
        return 1002;
    case SecuritySection::Roles:
        return 1007;
    case SecuritySection::Sessions:
        return 1082;
    case SecuritySection::Logs:
        return 1000;
    }
    return 1000;
}

std::optional<SecuritySection> securitySectionOf(const QString &key)
{
    if (key == u"users"_s)
        return SecuritySection::Users;
    if (key == u"roles"_s)
        return SecuritySection::Roles;
    if (key == u"sessions"_s)
        return SecuritySection::Sessions;
    if (key == u"logs"_s)
        return SecuritySection::Logs;
    return std::nullopt;
}

const QStringList &AdminSecurityPage::logLevels()
{
    static const QStringList levels{u"Information"_s, u"Warning"_s, u"Error"_s, u"Fatal"_s, u"Debug"_s, u"Trace"_s};
    return levels;
}

AdminSecurityPage::AdminSecurityPage(PortalClient *client, SecuritySection section, QWidget *parent)
    : ConsolePage(client, securitySectionTitle(section), parent), m_section(section)
{
    m_search = new FormTextField(searchLabel());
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
        m_dates.insert(u"startDate"_s, new SecuritySolarField(u"از تاریخ"_s));
        m_dates.insert(u"endDate"_s, new SecuritySolarField(u"تا تاریخ"_s));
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
    auto *field = new FormTextField(label);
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

QWidget *AdminSecurityPage::card(const QJsonObject &row)
{
    auto *surface = new CardSurface;
    QString icon;
    std::optional<QString> subtitle;
    std::optional<bool> active;
    std::optional<int> lines;
    switch (m_section) {
    case SecuritySection::Users:
        icon = u"round/person"_s;
        subtitle = replyText(row.value(u"userName"_s));
        active = row.value(u"isActive"_s) == QJsonValue(true);
        break;
    case SecuritySection::Roles:
        icon = u"outlined/shield"_s;
        break;
    case SecuritySection::Sessions:
        icon = u"round/devices"_s;
        break;
    case SecuritySection::Logs:
        icon = u"round/receipt"_s;
        lines = 3;
        break;
    }
    surface->column()->addWidget(new SecurityRecordHeader(rowTitle(row), icon, subtitle, active, lines));

    switch (m_section) {
    case SecuritySection::Users: {
        const QList<std::tuple<QString, QString, bool>> facts{{u"roles"_s, u"نقش‌ها"_s, false},
                                                              {u"mobile"_s, u"موبایل"_s, true},
                                                              {u"nationalCode"_s, u"کد ملی"_s, true},
                                                              {u"creationSourceTitle"_s, u"روش ثبت‌نام"_s, false}};
        // Absent, null or empty facts are left out; roles read as one joined text.
        for (const auto &[key, label, ltr] : facts) {
            if (AdminFact *fact = presentFact(label, row.value(key), ltr))
                surface->column()->addWidget(fact);
        }
        break;
    }
    case SecuritySection::Sessions:
        surface->column()->addWidget(securityFact(u"نام کاربری"_s, row.value(u"userName"_s), true));
        surface->column()->addWidget(securityFact(u"مرورگر / دستگاه"_s, row.value(u"browser"_s)));
        surface->column()->addWidget(securityFact(u"آدرس IP"_s, row.value(u"ipAddress"_s), true));
        surface->column()->addWidget(new AdminFact(u"شروع نشست"_s, replyDate(row.value(u"startedAtUtc"_s))));
        surface->column()->addWidget(new AdminFact(u"پایان اعتبار"_s, replyDate(row.value(u"expiresAtUtc"_s))));
        break;
    case SecuritySection::Logs:
        surface->column()->addWidget(new AdminFact(
            u"سطح / دسته"_s, replyText(row.value(u"level"_s)) + u" • "_s + replyText(row.value(u"category"_s))));
        surface->column()->addWidget(new AdminFact(u"زمان رویداد"_s, replyDate(row.value(u"timeStamp"_s))));
        break;
    case SecuritySection::Roles:
        break;
    }
    const QList<QAbstractButton *> buttons = rowButtons(row);
    if (!buttons.isEmpty())
        surface->column()->addWidget(new SecurityActions(buttons, m_section == SecuritySection::Users));
    return surface;
}

QList<QAbstractButton *> AdminSecurityPage::rowButtons(const QJsonObject &row)
{
    QList<QAbstractButton *> buttons;
    const bool uncertain = isUncertain();
    const bool shown = row.value(u"showInList"_s) != QJsonValue(false);
    auto add = [&](KitButton *button, const QString &icon, bool enabled, std::function<void()> run) {
        button->setIconName(icon);
        button->setEnabled(enabled);
        connect(button, &QAbstractButton::clicked, this, std::move(run));
        buttons.append(button);
    };
    const bool users = m_section == SecuritySection::Users;
    const bool roles = m_section == SecuritySection::Roles;
    if ((users && allows(1004)) || (roles && allows(1009) && shown))
        add(new TonalButton(u"ویرایش"_s), u"round/edit"_s, true, [this, row] { edit(row); });
    if (users && allows(1004)) {
        const QString label = row.value(u"isActive"_s) == QJsonValue(true) ? u"غیرفعال کردن"_s : u"فعال کردن"_s;
        add(new TonalButton(label), u"round/power_settings_new"_s, !uncertain, [this, row] { action(u"status"_s, row); });
    }
    if (users && allows(1006))
        add(new TonalButton(u"بازنشانی رمز"_s), u"round/key"_s, !uncertain, [this, row] { action(u"reset"_s, row); });
    if ((users && allows(1005)) || (roles && allows(1010) && shown)) {
        auto *remove = new TonalButton(u"حذف"_s);
        remove->setDestructive(true);
        add(remove, u"round/delete"_s, !uncertain, [this, row] { action(u"delete"_s, row); });
    }
    if (m_section == SecuritySection::Sessions && allows(1083) && row.value(u"canRevoke"_s) == QJsonValue(true))
        add(new TonalButton(u"پایان نشست"_s), u"round/logout"_s, !uncertain, [this, row] { action(u"revoke"_s, row); });
    if (m_section == SecuritySection::Logs)
        add(new TonalButton(u"جزئیات رویداد"_s), u"round/manage_search"_s, true, [this, row] { details(row); });
    return buttons;
}

QAbstractButton *AdminSecurityPage::cardButton(QWidget *card, const QString &text)
{
    for (QAbstractButton *button : card->findChildren<QAbstractButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

QCoro::Task<bool> AdminSecurityPage::accountUnchanged(QJsonObject row, bool *failed)
{
    // "User/ChangeStatus" names no target state: it is held back when the account is seen in
    // another state than the row shows. The reply need not carry the state; without it the
    // change goes as it would without the re-read.
    *failed = true;
    const std::optional<qint64> id = jsonWholeNumber(row.value(u"id"_s));
    QPointer<PortalClient> client(api());
    if (!id || !client)
        co_return false;
    const QString path = u"User/Get"_s;
    const QueryItems query{{u"id"_s, QString::number(*id)}};
    QJsonValue reply;
    try {
        reply = co_await client->read(path, true, std::nullopt, query);
    } catch (...) {
        co_return false;
    }
    if (!reply.isObject())
        co_return false;
    const QJsonObject account = reply.toObject();
    if (jsonWholeNumber(account.value(u"id"_s)) != id)
        co_return false;
    *failed = false;
    const QJsonValue active = account.value(u"isActive"_s);
    if (!active.isBool())
        co_return true;
    co_return active.toBool() == (row.value(u"isActive"_s) == QJsonValue(true));
}

QCoro::Task<> AdminSecurityPage::action(QString kind, QJsonObject row)
{
    const bool users = m_section == SecuritySection::Users;
    qint64 needed = 0;
    if (kind == u"revoke"_s && m_section == SecuritySection::Sessions)
        needed = 1083;
    else if (kind == u"status"_s && users)
        needed = 1004;
    else if (kind == u"reset"_s && users)
        needed = 1006;
    else if (kind == u"delete"_s && (users || m_section == SecuritySection::Roles))
        needed = users ? 1005 : 1010;
    if (needed == 0 || !allows(needed) || isBusy() || isUncertain())
        co_return;
    if (kind == u"revoke"_s && row.value(u"canRevoke"_s) != QJsonValue(true))
        co_return;
    // Account and role actions name their record by a whole-number id.
    const std::optional<qint64> id = jsonWholeNumber(row.value(u"id"_s));
    if (kind != u"revoke"_s && !id)
        co_return;

    QString title;
    if (kind == u"revoke"_s)
        title = u"پایان دادن به نشست"_s;
    else if (kind == u"status"_s)
        title = u"تغییر وضعیت کاربر"_s;
    else if (kind == u"reset"_s)
        title = u"بازنشانی رمز عبور"_s;
    else
        title = u"حذف "_s + (users ? u"کاربر"_s : u"نقش"_s);
    const QString consequence = kind == u"reset"_s ? u"رمز قبلی باطل می‌شود و رمز موقت فقط همین‌جا نمایش داده خواهد شد."_s
                                                   : u"این عملیات روی حساب یا دسترسی واقعی اثر می‌گذارد."_s;
    QPointer<AdminSecurityPage> self(this);
    const QString question = rowTitle(row) + u'\n' + consequence;
    const bool confirmed = co_await confirm(title, question);
    if (!self || !confirmed || !allowed())
        co_return;

    if (kind == u"status"_s) {
        beginAction();
        bool failed = false;
        const bool unchanged = co_await accountUnchanged(row, &failed);
        if (!self)
            co_return;
        setBusy(false);
        if (!allowed()) {
            rebuild();
            co_return;
        }
        if (failed) {
            setError(failedMessage());
            rebuild();
            co_return;
        }
        if (!unchanged) {
            co_await reload();
            if (self && !error()) {
                setError(u"وضعیت این حساب در این فاصله تغییر کرده است؛ فهرست دوباره خوانده شد و تغییری ارسال نشد."_s);
                rebuild();
            }
            co_return;
        }
    }

    QString path;
    QJsonObject body;
    if (kind == u"revoke"_s) {
        path = u"SessionAdministration/Revoke"_s;
        body = {{u"id"_s, row.value(u"id"_s)}, {u"userId"_s, row.value(u"userId"_s)}};
    } else if (kind == u"status"_s) {
        path = u"User/ChangeStatus"_s;
        body = {{u"id"_s, *id}};
    } else if (kind == u"reset"_s) {
        path = u"User/ResetUserPassword"_s;
        body = {{u"userId"_s, *id}};
    } else {
        path = (users ? u"User"_s : u"Role"_s) + u"/Delete"_s;
        body = {{u"id"_s, *id}};
    }
    auto password = std::make_shared<QString>();
    Success keep;
    if (kind == u"reset"_s) {
        keep = then([password](const QJsonValue &data) {
            if (data.isString())
                *password = data.toString();
        });
    }
    const bool done = co_await mutate(needed, path, body, keep);
    if (!self || !done || !allowed())
        co_return;
    if (kind != u"reset"_s) {
        load();
        co_return;
    }
    if (password->isEmpty()) {
        setError(u"رمز موقت در پاسخ موجود نیست. بازنشانی را بدون بررسی تکرار نکنید."_s);
        rebuild();
        co_return;
    }
    QString shown;
    shown.swap(*password);
    co_await showTemporaryPassword(std::move(shown));
    if (self && allowed())
        load();
}

QCoro::Task<> AdminSecurityPage::showTemporaryPassword(QString password)
{
    // The dialog keeps the only copy from here on.
    auto *dialog = new TemporaryPasswordDialog(std::move(password));
    QPointer<TemporaryPasswordDialog> guard(dialog);
    co_await DialogService::current().show(this, dialog);
    delete guard.data();
}

QCoro::Task<> AdminSecurityPage::edit(std::optional<QJsonObject> row)
{
    const bool users = m_section == SecuritySection::Users;
    if (!users && m_section != SecuritySection::Roles)
        co_return;
    const qint64 needed = users ? (row ? 1004 : 1003) : (row ? 1009 : 1008);
    if (!allows(needed) || isBusy())
        co_return;
    std::optional<qint64> id;
    if (row) {
        id = jsonWholeNumber(row->value(u"id"_s));
        if (!id)
            co_return;
    }
    auto *editor = new SecurityIdentityEditor(api(), users, id);
    auto saved = std::make_shared<bool>(false);
    connect(editor, &SecurityIdentityEditor::saved, editor, [saved] { *saved = true; });
    QPointer<AdminSecurityPage> self(this);
    const QString route = (users ? u"/panel/security/user"_s : u"/panel/security/role"_s) + u"/edit"_s;
    co_await pushAndWait(this, editor, route);
    if (self && *saved && allowed())
        load();
}

QCoro::Task<> AdminSecurityPage::details(QJsonObject row)
{
    if (m_section != SecuritySection::Logs || !allowed() || isBusy())
        co_return;
    const std::optional<qint64> id = jsonWholeNumber(row.value(u"id"_s));
    if (!id)
        co_return;
    auto *page = new SecurityLogDetails(api(), *id);
    const QString route = u"/panel/security/logging/all-logs/details"_s;
    co_await pushAndWait(this, page, route);
}

QCoro::Task<> AdminSecurityPage::openLoggingTools()
{
    if (m_section != SecuritySection::Logs || !allowed() || isBusy())
        co_return;
    QPointer<AdminSecurityPage> self(this);
    auto *page = new SecurityLoggingTools(api());
    const QString route = u"/panel/security/logging/tools"_s;
    co_await pushAndWait(this, page, route);
    if (self && allowed())
        load();
}

} // namespace korvath
