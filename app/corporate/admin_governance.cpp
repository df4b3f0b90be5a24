#include "corporate/admin_governance.h"

#include "admin_console/admin_fact.h"
#include "admin_console/admin_routes.h"
#include "admin_console/admin_sheet.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_report_page.h"
#include "admin_console/lookup_sheet.h"
#include "admin_console/page_closing.h"
#include "admin_console/reply_values.h"
#include "core/net/permissions.h"
#include "corporate/admin_finance_sections.h"
#include "corporate/corporate_action_grid.h"
#include "corporate/corporate_command_page.h"
#include "corporate/corporate_endpoints.h"
#include "corporate/governance_action_page.h"
#include "corporate/governance_editor.h"
#include "core/kit/card_surface.h"
#include "core/kit/chip.h"
#include "core/kit/flow_layout.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "core/text/persian_format.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

using GovernanceChoices = QList<QPair<qint64, QString>>;

ContentField governanceText(const QString &key, const QString &label, bool required, int maxLength)
{
    return ContentField{.key = key, .label = label, .required = required, .maxLength = maxLength};
}

ContentField governanceLong(const QString &key, const QString &label, int maxLength)
{
    return ContentField{.key = key, .label = label, .kind = u"long"_s, .maxLength = maxLength};
}

ContentField governanceDate(const QString &key, const QString &label, bool required)
{
    return ContentField{.key = key, .label = label, .kind = u"dateOnly"_s, .required = required};
}

ContentField governancePicker(const QString &key, const QString &label, const QString &lookup, bool required)
{
    return ContentField{.key = key, .label = label, .kind = u"corporate:"_s + lookup, .required = required};
}

ContentField governanceChoice(const QString &key, const QString &label, GovernanceChoices choices, qint64 defaultValue)
{
    ContentField field{.key = key, .label = label, .kind = u"choice"_s};
    field.choices = std::move(choices);
    field.defaultValue = defaultValue;
    return field;
}

ContentField governanceNotes()
{
    return governanceLong(u"notes"_s, u"یادداشت داخلی"_s, 10000);
}

ContentField governanceRole()
{
    return governanceChoice(u"role"_s, u"سمت"_s, governanceRoles(), 4);
}

ContentField governanceTitle(const QString &label)
{
    return governanceText(u"title"_s, label, true, 200);
}

// A titled span of time: board terms and projects.
QList<ContentField> governanceSpanFields(const QString &titleLabel)
{
    return {governanceTitle(titleLabel), governanceDate(u"startsOn"_s, u"تاریخ شروع"_s, true),
            governanceDate(u"endsOn"_s, u"تاریخ پایان"_s, false), governanceNotes(), disclosureField()};
}

QList<ContentField> appointmentFields()
{
    return {governancePicker(u"shareholderId"_s, u"انتخاب شخص"_s, u"people"_s, true),
            governancePicker(u"termId"_s, u"دورهٔ هیئت‌مدیره"_s, u"terms"_s, false),
            governancePicker(u"electionId"_s, u"انتخابات منبع"_s, u"elections"_s, false),
            governanceRole(),
            governanceDate(u"startsOn"_s, u"تاریخ شروع"_s, true),
            governanceDate(u"endsOn"_s, u"تاریخ پایان"_s, false),
            governanceNotes(),
            disclosureField()};
}

QList<ContentField> electionFields()
{
    ContentField candidates{.key = u"candidates"_s, .label = u"نامزدها"_s, .kind = u"collection"_s, .required = true};
    candidates.fields = {governancePicker(u"shareholderId"_s, u"انتخاب شخص"_s, u"people"_s, true),
                         ContentField{.key = u"surveyOptionId"_s, .label = u"شناسهٔ گزینهٔ منبع"_s, .kind = u"number"_s},
                         ContentField{.key = u"weightedVotes"_s, .label = u"رأی وزنی ثبت‌شده"_s, .kind = u"number"_s},
                         ContentField{.key = u"voteCount"_s, .label = u"تعداد رأی"_s, .kind = u"number"_s},
                         ContentField{.key = u"selected"_s, .label = u"منتخب"_s, .kind = u"bool"_s},
                         governanceRole()};
    return {governanceTitle(u"عنوان انتخابات"_s),
            governancePicker(u"termId"_s, u"دورهٔ هیئت‌مدیره"_s, u"terms"_s, true),
            governanceDate(u"heldOn"_s, u"تاریخ انتخابات"_s, true),
            governancePicker(u"surveyId"_s, u"پرسش‌نامهٔ منبع؛ اختیاری"_s, u"surveys"_s, false),
            governanceChoice(u"resultBasis"_s, u"مبنای نتیجه"_s, {{1, u"تعداد رأی"_s}, {2, u"رأی وزنی"_s}}, 2),
            governanceText(u"voteBasis"_s, u"شرح مبنای رأی"_s, false, 1000),
            governanceLong(u"confirmationSource"_s, u"مرجع تأیید نتیجه"_s, 4000),
            candidates,
            disclosureField()};
}

QList<ContentField> meetingFields()
{
    ContentField attendees{.key = u"attendees"_s, .label = u"حاضران"_s, .kind = u"collection"_s};
    ContentField present{.key = u"present"_s, .label = u"حاضر"_s, .kind = u"bool"_s};
    present.defaultValue = true;
    attendees.fields = {governancePicker(u"shareholderId"_s, u"انتخاب شخص"_s, u"people"_s, true), present,
                        governanceText(u"roleAtMeeting"_s, u"سمت در جلسه"_s, false, 300)};
    return {governanceTitle(u"عنوان جلسه"_s),
            governancePicker(u"termId"_s, u"دورهٔ هیئت‌مدیره"_s, u"terms"_s, false),
            governanceDate(u"heldOn"_s, u"تاریخ جلسه"_s, true),
            governanceChoice(u"meetingKind"_s, u"نوع جلسه"_s,
                             {{1, u"هیئت‌مدیره"_s}, {2, u"مجمع"_s}, {3, u"اجرایی"_s}}, 1),
            governanceLong(u"agenda"_s, u"دستور جلسه"_s, 10000),
            governanceLong(u"minutes"_s, u"صورت‌جلسهٔ داخلی"_s, 30000),
            attendees,
            disclosureField()};
}

QList<ContentField> resolutionFields()
{
    return {governancePicker(u"meetingId"_s, u"جلسهٔ منبع"_s, u"meetings"_s, true),
            governanceText(u"title"_s, u"عنوان مصوبه"_s, true, 300),
            governanceLong(u"details"_s, u"شرح داخلی"_s, 10000),
            governancePicker(u"assigneeId"_s, u"مسئول اجرا"_s, u"people"_s, false),
            governanceDate(u"adoptedOn"_s, u"تاریخ تصویب"_s, true),
            governanceDate(u"dueOn"_s, u"مهلت اجرا"_s, false),
            governanceChoice(u"progress"_s, u"وضعیت پیگیری"_s,
                             {{1, u"شروع نشده"_s}, {2, u"در حال اجرا"_s}, {3, u"انجام شده"_s}, {4, u"متوقف"_s}}, 1),
            disclosureField()};
}

QList<ContentField> accountFields()
{
    ContentField balance{.key = u"openingBalance"_s,
                         .label = u"ماندهٔ افتتاحیه؛ ریال"_s,
                         .kind = u"signedMoney"_s,
                         .required = true,
                         .maxLength = 19};
    balance.defaultValue = u"0"_s;
    return {governanceText(u"title"_s, u"عنوان"_s, true, 200),
            governanceChoice(u"accountKind"_s, u"نوع حساب"_s, {{1, u"بانک"_s}, {2, u"صندوق"_s}, {3, u"کیف پول"_s}}, 1),
            governanceText(u"institution"_s, u"بانک یا مؤسسه"_s, false, 400),
            ContentField{.key = u"accountNumber"_s, .label = u"شمارهٔ حساب"_s, .kind = u"digits"_s, .maxLength = 100},
            ContentField{.key = u"iban"_s, .label = u"شبای ایران"_s, .kind = u"iban"_s, .maxLength = 26},
            governanceDate(u"openedOn"_s, u"تاریخ ماندهٔ افتتاحیه"_s, true),
            balance,
            governanceNotes(),
            disclosureField()};
}

QList<ContentField> engagementFields()
{
    ContentField gross{.key = u"monthlyGross"_s,
                       .label = u"حقوق ناخالص ماهانه؛ ریال"_s,
                       .kind = u"money"_s,
                       .required = true,
                       .maxLength = 18};
    gross.defaultValue = u"0"_s;
    return {governanceText(u"title"_s, u"عنوان"_s, true, 200),
            governancePicker(u"shareholderId"_s, u"همکار"_s, u"people"_s, true),
            governancePicker(u"projectId"_s, u"پروژه / مرکز هزینه"_s, u"projects"_s, false),
            governanceDate(u"startsOn"_s, u"تاریخ شروع"_s, true),
            governanceDate(u"endsOn"_s, u"تاریخ پایان"_s, false),
            gross,
            governanceNotes(),
            disclosureField()};
}

struct GovernanceRow
{
    const char *segment;
    QString title;
    const char *key;
    const Endpoint &listEndpoint;
    const Endpoint &saveEndpoint;
    int kind;
    qint64 view, save, confirm;
};

GovernanceSection governanceRegister(const GovernanceRow &row, QList<ContentField> fields,
                                     std::function<QList<ContentField>(const ValueMap &)> builder = {})
{
    return GovernanceSection{.route = u"/panel/corporate/"_s + QLatin1String(row.segment),
                             .title = row.title,
                             .key = QLatin1String(row.key),
                             .list = row.listEndpoint,
                             .save = row.saveEndpoint,
                             .kind = row.kind,
                             .viewPermission = row.view,
                             .savePermission = row.save,
                             .confirmPermission = row.confirm,
                             .fields = std::move(fields),
                             .fieldsBuilder = std::move(builder)};
}

QList<GovernanceSection> makeGovernanceRegisters()
{
    namespace endpoints = corporate::endpoints;
    return {
        // The governance table.
        governanceRegister({"board-terms", u"دوره‌های هیئت‌مدیره"_s, "terms", endpoints::boardTerms, endpoints::saveBoardTerm, 1,
                            Permission::governanceView, Permission::governanceSave, Permission::governanceConfirm},
                           governanceSpanFields(u"عنوان دوره"_s)),
        governanceRegister({"appointments", u"سمت‌ها و انتصابات"_s, "appointments", endpoints::appointments,
                            endpoints::saveAppointment, 2, Permission::governanceView, Permission::governanceSave,
                            Permission::governanceConfirm},
                           appointmentFields()),
        governanceRegister({"elections", u"انتخابات"_s, "elections", endpoints::elections, endpoints::saveElection, 3,
                            Permission::governanceView, Permission::governanceSave, Permission::governanceConfirm},
                           electionFields()),
        governanceRegister({"meetings", u"جلسات"_s, "meetings", endpoints::meetings, endpoints::saveMeeting, 4,
                            Permission::governanceView, Permission::governanceSave, Permission::governanceConfirm},
                           meetingFields()),
        governanceRegister({"resolutions", u"مصوبات و پیگیری"_s, "resolutions", endpoints::resolutions,
                            endpoints::saveResolution, 5, Permission::governanceView, Permission::governanceSave,
                            Permission::governanceConfirm},
                           resolutionFields()),
        // The finance table; all share one confirm permission.
        governanceRegister({"accounts", u"حساب‌ها و صندوق‌ها"_s, "accounts", endpoints::accounts, endpoints::saveAccount, 8,
                            Permission::financeAccountsView, Permission::financeAccountsSave, Permission::financeConfirm},
                           accountFields()),
        governanceRegister({"finance-entries", u"درآمد، هزینه و تأمین مالی"_s, "finance", endpoints::financeEntries,
                            endpoints::saveFinanceEntry, 9, Permission::financeEntriesView, Permission::financeEntriesSave,
                            Permission::financeConfirm},
                           {}, &financeEntryFields),
        governanceRegister({"payments", u"دریافت‌ها و پرداخت‌ها"_s, "payments", endpoints::payments, endpoints::savePayment, 10,
                            Permission::financeEntriesView, Permission::financeEntriesSave, Permission::financeConfirm},
                           {}, &paymentFields),
        governanceRegister({"projects", u"پروژه‌ها و مراکز هزینه"_s, "projects", endpoints::projects, endpoints::saveProject, 11,
                            Permission::projectsView, Permission::projectsSave, Permission::financeConfirm},
                           governanceSpanFields(u"عنوان"_s)),
        governanceRegister({"engagements", u"همکاری‌ها و حقوق"_s, "engagements", endpoints::engagements,
                            endpoints::saveEngagement, 12, Permission::engagementsView, Permission::engagementsSave,
                            Permission::financeConfirm},
                           engagementFields()),
        governanceRegister({"budgets", u"بودجه و پیش‌بینی"_s, "budgets", endpoints::budgets, endpoints::saveBudget, 13,
                            Permission::projectsView, Permission::projectsSave, Permission::financeConfirm},
                           {}, &budgetFields),
    };
}

} // namespace

const QList<QPair<qint64, QString>> &governanceRoles()
{
    static const QList<QPair<qint64, QString>> roles{
        {1, u"مدیرعامل"_s},          {2, u"رئیس هیئت‌مدیره"_s}, {3, u"نایب‌رئیس"_s},   {4, u"عضو اصلی"_s},
        {5, u"عضو علی‌البدل"_s},     {6, u"بازرس اصلی"_s},      {7, u"بازرس علی‌البدل"_s}, {8, u"مدیرمسئول"_s},
        {9, u"سردبیر"_s},            {10, u"مسئول مالی"_s},     {11, u"دبیر"_s},       {12, u"نمایندهٔ مجاز"_s},
        {13, u"همکار"_s}};
    return roles;
}

const QList<GovernanceSection> &governanceRegisters()
{
    static const QList<GovernanceSection> registers = makeGovernanceRegisters();
    return registers;
}

const GovernanceSection *governanceSectionOfKey(const QString &routeKey)
{
    const QString route = u"/panel/corporate/"_s + routeKey;
    for (const GovernanceSection &section : governanceRegisters()) {
        if (section.route == route)
            return &section;
    }
    return nullptr;
}

const GovernanceSection *governanceSectionOfRoute(const QString &route)
{
    const std::optional<QString> key = governanceSection(route);
    return key ? governanceSectionOfKey(*key) : nullptr;
}

void registerGovernancePages()
{
    for (const GovernanceSection &section : governanceRegisters()) {
        registerAdminPage(section.route, {section.viewPermission},
                          [&section](PortalClient *client, const QString &) -> QWidget * {
                              return new AdminGovernancePage(client, section);
                          });
    }
}

// ---- the register list ----

QString AdminGovernancePage::failureText()
{
    return u"فهرست دریافت نشد. دوباره تلاش کنید."_s;
}

QString AdminGovernancePage::emptyText()
{
    return u"رکوردی در این بازه وجود ندارد."_s;
}

QString AdminGovernancePage::rangeErrorText()
{
    return u"تاریخ پایان باید پس از تاریخ آغاز باشد."_s;
}

AdminGovernancePage::AdminGovernancePage(PortalClient *client, GovernanceSection section, QWidget *parent)
    : CorporateListPage(client, section.title,
                         CorporateListShape::forRegister(failureText(), emptyText()), parent),
      m_section(std::move(section))
{
    start();
}

bool AdminGovernancePage::filtersActive() const
{
    return m_stateFilter.has_value() || !m_from.isEmpty() || !m_to.isEmpty();
}

std::function<QCoro::Task<QJsonValue>()> AdminGovernancePage::pageRead()
{
    QueryItems query{{u"page"_s, QString::number(page())}, {u"pageSize"_s, QString::number(pageSize)}};
    if (m_stateFilter)
        query.append({u"state"_s, QString::number(*m_stateFilter)});
    for (const auto &[key, text] : {std::pair{u"from"_s, m_from}, std::pair{u"to"_s, m_to}}) {
        if (!text.isEmpty())
            query.append({key, text.left(text.indexOf(u'T') < 0 ? text.size() : text.indexOf(u'T'))});
    }
    QPointer<PortalClient> client = api();
    const Endpoint list = m_section.list;
    return [client, list, query]() -> QCoro::Task<QJsonValue> {
        if (!client)
            throw std::runtime_error("no client");
        co_return co_await client->read(list, query);
    };
}

ListPage AdminGovernancePage::readPage(const QJsonValue &data)
{
    return readListReply(data, ListItems::AbsentMeansNone);
}

QCoro::Task<> AdminGovernancePage::openFilters()
{
    if (!allows(permission()) || isBusy())
        co_return;
    auto working = std::make_shared<std::optional<int>>(m_stateFilter);
    ValueMap range;
    range.insert(u"from"_s, ContentValue(QJsonValue(m_from)));
    range.insert(u"to"_s, ContentValue(QJsonValue(m_to)));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(AdminSheet::formMargins());
    column->setSpacing(12);
    auto *chips = new QWidget;
    chips->setObjectName(u"stateChips"_s);
    auto *flow = new FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    QList<QPair<std::optional<int>, Chip *>> choices;
    choices.append({std::nullopt, new Chip(u"همه"_s)});
    for (int state = 1; state <= 4; ++state)
        choices.append({state, new Chip(corporateRecordStateLabel(QJsonValue(state)))});
    auto showChosen = [choices, working] {
        for (const auto &[state, chip] : choices)
            chip->setChecked(state == *working);
    };
    for (const auto &[state, chip] : choices) {
        chip->setCheckable(true);
        flow->addWidget(chip);
        connect(chip, &QAbstractButton::clicked, chips, [working, state = state, showChosen] {
            *working = state;
            showChosen();
        });
    }
    showChosen();
    column->addWidget(chips);
    column->addWidget(new ContentFields(api(),
                                        {ContentField{.key = u"from"_s, .label = u"از تاریخ"_s, .kind = u"dateOnly"_s},
                                         ContentField{.key = u"to"_s, .label = u"تا تاریخ"_s, .kind = u"dateOnly"_s}},
                                        range, true));
    auto *apply = new FilledButton(u"اعمال فیلتر"_s);
    apply->setIconName(u"round/check"_s);
    apply->setObjectName(u"applyFilters"_s);
    column->addWidget(apply);
    // The sheet is taller than its filters: the spare space goes below them.
    column->addStretch(1);
    // The sheet's own "انصراف" (and Escape) close it without applying.
    auto *sheet = new AdminSheet(u"فیلتر رکوردها"_s, body, 0.9);
    connect(apply, &QAbstractButton::clicked, sheet, &QDialog::accept);
    QPointer<AdminGovernancePage> self(this);
    const int answer = co_await showAdminSheet(this, sheet);
    if (!self || answer != QDialog::Accepted || !allows(permission()))
        co_return;
    auto textOf = [&range](const QString &key) {
        const QJsonValue value = range.value(key).scalar();
        return value.isString() ? value.toString() : QString();
    };
    const QString from = textOf(u"from"_s);
    const QString to = textOf(u"to"_s);
    const std::optional<QDateTime> start = governanceDateTime(QJsonValue(from));
    const std::optional<QDateTime> end = governanceDateTime(QJsonValue(to));
    if (start && end && *end < *start) {
        setError(rangeErrorText());
        rebuild();
        co_return;
    }
    m_stateFilter = *working;
    m_from = from;
    m_to = to;
    setPage(1);
    reload();
}

QCoro::Task<> AdminGovernancePage::edit(std::optional<QJsonObject> row)
{
    if (!allows(permission()) || isBusy() || (!row && !allows(m_section.savePermission)))
        co_return;
    QPointer<AdminGovernancePage> self(this);
    QWidget *editor = new GovernanceEditor(api(), m_section, std::move(row));
    co_await pushAndWait(this, editor, m_section.route + u"/record"_s);
    if (self && allows(permission()))
        self->reload();
}

QCoro::Task<> AdminGovernancePage::action(QJsonObject row, QString name)
{
    if (!allows(permission()) || isBusy())
        co_return;
    QPointer<AdminGovernancePage> self(this);
    QWidget *page = new GovernanceActionPage(api(), m_section, std::move(row), std::move(name));
    co_await pushAndWait(this, page, m_section.route + u"/action"_s);
    if (self && allows(permission()))
        self->reload();
}

QCoro::Task<> AdminGovernancePage::history(QJsonObject row)
{
    if (!allows(Permission::recordHistory) || isBusy())
        co_return;
    const QueryItems query{{u"kind"_s, QString::number(m_section.kind)},
                           {u"id"_s, replyValueText(row.value(u"id"_s))},
                           {u"page"_s, u"1"_s},
                           {u"pageSize"_s, u"20"_s}};
    QWidget *page = new ContentReportPage(api(), u"تاریخچهٔ تغییرات"_s, ContentReport{corporate::endpoints::recordHistory},
                                          Permission::recordHistory, query);
    co_await pushAndWait(this, page, m_section.route + u"/history"_s);
}

QCoro::Task<> AdminGovernancePage::payroll()
{
    if (m_section.kind != int(CorporateRecordKind::Engagements) || !allows(Permission::financeEntriesSave) || isBusy())
        co_return;
    co_await CorporateCommandPage::run(this, api(), payrollCommand());
}

QList<GovernanceRowAction> AdminGovernancePage::rowActions(const QJsonObject &row)
{
    return governanceRowActions(row.value(u"state"_s), GovernanceGrants{.confirm = allows(m_section.confirmPermission),
                                                                        .publish = allows(Permission::recordsPublish),
                                                                        .history = allows(Permission::recordHistory)});
}

QWidget *AdminGovernancePage::createBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *add = new FilledButton(u"افزودن پیش‌نویس"_s);
    add->setIconName(u"round/add"_s);
    m_new = add;
    connect(add, &QAbstractButton::clicked, this, [this] { edit(std::nullopt); });
    column->addWidget(add);

    auto *payrollButton = new TonalButton(u"تولید حقوق ماهانه"_s);
    payrollButton->setIconName(u"round/payments"_s);
    m_payroll = payrollButton;
    connect(payrollButton, &QAbstractButton::clicked, this, [this] { payroll(); });
    column->addWidget(payrollButton);

    auto *filter = new TonalButton(u"فیلترها"_s);
    filter->setIconName(u"round/tune"_s);
    m_filter = filter;
    connect(filter, &QAbstractButton::clicked, this, [this] { openFilters(); });
    column->addWidget(filter);

    auto *countRow = new QWidget;
    auto *countLayout = new QHBoxLayout(countRow);
    countLayout->setContentsMargins(0, 0, 0, 0);
    m_count = new TextBlock;
    countLayout->addWidget(m_count, 1);
    auto *refresh = new TonalButton(u"تازه‌سازی"_s);
    refresh->setIconName(u"round/refresh"_s);
    m_refresh = refresh;
    connect(refresh, &QAbstractButton::clicked, this, [this] { reload(); });
    countLayout->addWidget(refresh);
    column->addWidget(countRow);

    column->addWidget(createRowList());
    column->addWidget(createPager());
    return body;
}

void AdminGovernancePage::refreshBody()
{
    m_new->setVisible(allows(m_section.savePermission));
    m_new->setEnabled(!isBusy());
    m_payroll->setVisible(m_section.kind == int(CorporateRecordKind::Engagements) && allows(Permission::financeEntriesSave));
    m_payroll->setEnabled(!isBusy());
    m_filter->setText(filtersActive() ? u"فیلترها • فعال"_s : u"فیلترها"_s);
    m_filter->setEnabled(!isBusy());
    m_refresh->setEnabled(!isBusy());
    m_count->setText(persianNumber(total()) + u" رکورد"_s);
    refreshList();
}

QWidget *AdminGovernancePage::rowCard(const QJsonObject &row)
{
    const QJsonObject data = row.value(u"data"_s).toObject();
    auto *card = new CardSurface;
    auto *caption = new TextBlock(corporateRecordCaption(row, m_section.title));
    caption->setTextStyle(currentTheme().titleSmall);
    card->column()->addWidget(caption);
    card->column()->addWidget(new AdminFact(u"وضعیت"_s, corporateRecordStateLabel(row.value(u"state"_s))));
    for (const CorporateFact &fact : corporateSummaryFacts(data))
        card->column()->addWidget(new AdminFact(fact.label, fact.value));
    // A date the record leaves null has no row.
    for (const auto &[key, label] : {std::pair{u"heldOn"_s, u"تاریخ"_s}, std::pair{u"startsOn"_s, u"شروع"_s}}) {
        if (const QJsonValue value = data.value(key); !value.isNull() && !value.isUndefined())
            card->column()->addWidget(new AdminFact(label, persianDateValue(replyValueText(value))));
    }
    QList<QAbstractButton *> buttons;
    for (const GovernanceRowAction rowAction : rowActions(row)) {
        KitButton *button = nullptr;
        const QString label = governanceRowActionLabel(rowAction);
        switch (rowAction) {
        case GovernanceRowAction::Details:
            button = new TonalButton(label);
            button->setIconName(u"round/visibility"_s);
            connect(button, &QAbstractButton::clicked, this, [this, row] { edit(row); });
            break;
        case GovernanceRowAction::Confirm:
            button = new FilledButton(label);
            button->setIconName(u"round/verified"_s);
            connect(button, &QAbstractButton::clicked, this, [this, row] { action(row, u"confirm"_s); });
            break;
        case GovernanceRowAction::Publish:
            button = new FilledButton(label);
            button->setIconName(u"round/publish"_s);
            connect(button, &QAbstractButton::clicked, this, [this, row] { action(row, u"publish"_s); });
            break;
        case GovernanceRowAction::Change:
            button = new TonalButton(label);
            button->setIconName(u"round/edit_note"_s);
            connect(button, &QAbstractButton::clicked, this, [this, row] { action(row, u"change"_s); });
            break;
        case GovernanceRowAction::Disclosure:
            button = new TonalButton(label);
            button->setIconName(u"round/public"_s);
            connect(button, &QAbstractButton::clicked, this, [this, row] { action(row, u"disclosure"_s); });
            break;
        case GovernanceRowAction::History:
            button = new TonalButton(label);
            button->setIconName(u"round/history"_s);
            connect(button, &QAbstractButton::clicked, this, [this, row] { history(row); });
            break;
        }
        button->setObjectName(u"rowAction"_s);
        buttons.append(rowButton(button));
    }
    card->column()->addWidget(new CorporateActionGrid(buttons));
    return card;
}

} // namespace korvath
