#include "corporate/admin_finance_sections.h"

#include "corporate/corporate_resource.h"
#include "core/text/json_values.h"

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

using FinanceChoices = QList<QPair<qint64, QString>>;

// A whole number of the map, else the fallback.
qint64 financeNumber(const ValueMap &values, const QString &key, qint64 fallback)
{
    return jsonWholeNumber(values.value(key).scalar()).value_or(fallback);
}

const FinanceChoices &financeCategories(qint64 kind)
{
    static const FinanceChoices income{
        {1, u"اسپانسر و تبلیغات"_s}, {2, u"سایت و پلتفرم‌ها"_s}, {3, u"همکاری تجاری"_s}, {4, u"فعالیت مازاد"_s}};
    static const FinanceChoices expense{{10, u"حقوق و حق‌الزحمه"_s}, {11, u"تولید محتوا"_s},
                                        {12, u"زیرساخت و تجهیزات"_s}, {13, u"بازاریابی"_s},
                                        {14, u"حقوقی و ثبتی"_s},      {15, u"اداری و عمومی"_s},
                                        {16, u"سایر هزینه‌ها"_s}};
    static const FinanceChoices cash{{21, u"پذیره‌نویسی و افزایش سرمایه"_s}, {22, u"سایر آوردهٔ نقدی"_s}};
    static const FinanceChoices nonCash{{23, u"آورده از مطالبات"_s}, {24, u"آوردهٔ غیرنقدی"_s}};
    static const FinanceChoices loan{{25, u"وام یا بدهی"_s}};
    switch (kind) {
    case 2:
        return expense;
    case 3:
        return cash;
    case 4:
        return nonCash;
    case 5:
        return loan;
    default:
        return income;
    }
}

ContentField financeTitleField()
{
    return ContentField{.key = u"title"_s, .label = u"عنوان"_s, .required = true, .maxLength = 200};
}

ContentField financeAmountField(const QString &key, const QString &label, bool withZero)
{
    ContentField field{.key = key, .label = label, .kind = u"money"_s, .required = true, .maxLength = 18};
    if (withZero)
        field.defaultValue = u"0"_s;
    return field;
}

ContentField financeDateField(const QString &key, const QString &label, bool required)
{
    return ContentField{.key = key, .label = label, .kind = u"dateOnly"_s, .required = required};
}

ContentField financeProjectField()
{
    return ContentField{.key = u"projectId"_s, .label = u"پروژه / مرکز هزینه"_s, .kind = u"corporate:projects"_s};
}

ContentField financeNotesField()
{
    return ContentField{.key = u"notes"_s, .label = u"یادداشت داخلی"_s, .kind = u"long"_s, .maxLength = 10000};
}

ContentField financeKindField(const QString &label, FinanceChoices choices)
{
    ContentField field{.key = u"kind"_s, .label = label, .kind = u"choice"_s};
    field.choices = std::move(choices);
    field.defaultValue = 1;
    return field;
}

} // namespace

ContentField governanceCategoryField(const ValueMap &values)
{
    ContentField field{.key = u"category"_s, .label = u"طبقه‌بندی"_s, .kind = u"choice"_s};
    field.choices = financeCategories(financeNumber(values, u"kind"_s, 1));
    field.defaultValue = 1;
    return field;
}

QList<ContentField> financeEntryFields(const ValueMap &values)
{
    const qint64 kind = financeNumber(values, u"kind"_s, 1);
    const std::optional<qint64> category = jsonWholeNumber(values.value(u"category"_s).scalar());
    const bool counterpartyRequired = kind != 2 || category == 10;
    return {financeTitleField(),
            financeKindField(u"نوع ثبت مالی"_s, {{1, u"درآمد"_s},
                                                 {2, u"هزینه"_s},
                                                 {3, u"آوردهٔ نقدی"_s},
                                                 {4, u"آوردهٔ غیرنقدی / مطالبات"_s},
                                                 {5, u"وام و بدهی"_s}}),
            governanceCategoryField(values),
            financeAmountField(u"amount"_s, u"مبلغ؛ ریال"_s, false),
            financeDateField(u"recognizedOn"_s, u"تاریخ تحقق / تعلق"_s, true),
            financeDateField(u"dueOn"_s, u"سررسید"_s, false),
            ContentField{.key = u"shareholderId"_s,
                         .label = u"طرف عملیات"_s,
                         .kind = u"corporate:parties"_s,
                         .required = counterpartyRequired},
            financeProjectField(),
            financeNotesField(),
            disclosureField()};
}

QList<ContentField> paymentFields(const ValueMap &values)
{
    const qint64 movement = financeNumber(values, u"kind"_s, 1);
    QList<ContentField> fields{
        financeTitleField(),
        financeKindField(u"نوع جابه‌جایی"_s, {{1, u"دریافت"_s}, {2, u"پرداخت"_s}, {3, u"انتقال داخلی"_s}}),
        financeAmountField(u"amount"_s, u"مبلغ؛ ریال"_s, false),
        financeDateField(u"paidOn"_s, u"تاریخ واقعی جابه‌جایی"_s, true)};
    if (movement != 3) {
        fields.append(ContentField{.key = u"entryId"_s,
                                   .label = u"ثبت مالی تأییدشده"_s,
                                   .kind = movement == 2 ? u"corporate:entriesOut"_s : u"corporate:entries"_s,
                                   .required = true});
    }
    if (movement != 1) {
        fields.append(ContentField{
            .key = u"fromAccountId"_s, .label = u"حساب مبدأ"_s, .kind = u"corporate:accounts"_s, .required = true});
    }
    if (movement != 2) {
        fields.append(ContentField{
            .key = u"toAccountId"_s, .label = u"حساب مقصد"_s, .kind = u"corporate:accounts"_s, .required = true});
    }
    fields.append(ContentField{.key = u"reference"_s, .label = u"شناسهٔ تراکنش / حواله"_s, .kind = u"ltr"_s});
    fields.append(financeNotesField());
    fields.append(disclosureField());
    return fields;
}

QList<ContentField> budgetFields(const ValueMap &values)
{
    return {financeTitleField(),
            ContentField{.key = u"fiscalYear"_s,
                         .label = u"سال شمسی آغاز سال مالی"_s,
                         .kind = u"number"_s,
                         .required = true,
                         .maxLength = 4},
            ContentField{.key = u"fiscalMonth"_s,
                         .label = u"ماه دوره؛ صفر برای بودجهٔ سالانه"_s,
                         .kind = u"number"_s,
                         .required = true,
                         .maxLength = 2},
            financeKindField(u"نوع بودجه"_s, {{1, u"درآمد"_s}, {2, u"هزینه"_s}}),
            governanceCategoryField(values),
            financeAmountField(u"plannedAmount"_s, u"مبلغ پیش‌بینی؛ ریال"_s, true),
            financeProjectField(),
            financeNotesField(),
            disclosureField()};
}

} // namespace korvath
