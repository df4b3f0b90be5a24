#include "corporate/admin_governance.h"

#include "admin_console/admin_routes.h"
#include "corporate/admin_finance_sections.h"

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
    const char *name; // the operations are "Get" + plural and "Save" + singular
    const char *plural;
    int kind;
    qint64 view, save, confirm;
};

GovernanceSection governanceRegister(const GovernanceRow &row, QList<ContentField> fields,
                                     std::function<QList<ContentField>(const ValueMap &)> builder = {})
{
    GovernanceSection section;
    section.route = u"/panel/corporate/"_s + QLatin1String(row.segment);
    section.title = row.title;
    section.key = QLatin1String(row.key);
    section.listAction = u"Get"_s + QLatin1String(row.plural);
    section.saveAction = u"Save"_s + QLatin1String(row.name);
    section.kind = row.kind;
    section.viewPermission = row.view;
    section.savePermission = row.save;
    section.confirmPermission = row.confirm;
    section.fields = std::move(fields);
    section.fieldsBuilder = std::move(builder);
    return section;
}

QList<GovernanceSection> makeGovernanceRegisters()
{
    return {
        // The governance table.
        governanceRegister({"board-terms", u"دوره‌های هیئت‌مدیره"_s, "terms", "Term", "Terms", 1, 1106, 1107, 1108},
                           governanceSpanFields(u"عنوان دوره"_s)),
        governanceRegister({"appointments", u"سمت‌ها و انتصابات"_s, "appointments", "Appointment", "Appointments", 2, 1106,
                            1107, 1108},
                           appointmentFields()),
        governanceRegister({"elections", u"انتخابات"_s, "elections", "Election", "Elections", 3, 1106, 1107, 1108},
                           electionFields()),
        governanceRegister({"meetings", u"جلسات"_s, "meetings", "Meeting", "Meetings", 4, 1106, 1107, 1108},
                           meetingFields()),
        governanceRegister({"resolutions", u"مصوبات و پیگیری"_s, "resolutions", "Resolution", "Resolutions", 5, 1106,
                            1107, 1108},
                           resolutionFields()),
        // The finance table; all share the confirm permission 1111.
        governanceRegister({"accounts", u"حساب‌ها و صندوق‌ها"_s, "accounts", "Account", "Accounts", 8, 1112, 1113, 1111},
                           accountFields()),
        governanceRegister({"finance-entries", u"درآمد، هزینه و تأمین مالی"_s, "finance", "FinanceEntry",
                            "FinanceEntries", 9, 1109, 1110, 1111},
                           {}, &financeEntryFields),
        governanceRegister({"payments", u"دریافت‌ها و پرداخت‌ها"_s, "payments", "Payment", "Payments", 10, 1109, 1110, 1111},
                           {}, &paymentFields),
        governanceRegister({"projects", u"پروژه‌ها و مراکز هزینه"_s, "projects", "Project", "Projects", 11, 1116, 1117,
                            1111},
                           governanceSpanFields(u"عنوان"_s)),
        governanceRegister({"engagements", u"همکاری‌ها و حقوق"_s, "engagements", "Engagement", "Engagements", 12, 1114,
                            1115, 1111},
                           engagementFields()),
        governanceRegister({"budgets", u"بودجه و پیش‌بینی"_s, "budgets", "Budget", "Budgets", 13, 1116, 1117, 1111}, {},
                           &budgetFields),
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

} // namespace korvath
