#include "corporate/corporate_resource.h"

#include "admin_console/reply_values.h"
#include "core/text/display_text.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"

#include <array>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

bool corporateValuePresent(const QJsonValue &value)
{
    return !value.isNull() && !value.isUndefined();
}

// A state's word from a table in state order (draft first); "نامشخص" for any other value.
QString corporateStateWord(const QJsonValue &state, const std::array<QString, 4> &words)
{
    const std::optional<CorporateRecordState> known = corporateRecordState(state);
    return known ? words[std::size_t(*known) - 1] : u"نامشخص"_s;
}

} // namespace

bool isFinanceRecordKind(int kind)
{
    return kind >= int(CorporateRecordKind::Accounts) && kind <= int(CorporateRecordKind::Budgets);
}

std::optional<CorporateRecordState> corporateRecordState(const QJsonValue &state)
{
    const std::optional<qint64> number = jsonWholeNumber(state);
    if (!number || *number < 1 || *number > 4)
        return std::nullopt;
    return CorporateRecordState(int(*number));
}

QString corporateRecordStateLabel(const QJsonValue &state)
{
    static const std::array<QString, 4> words{u"پیش‌نویس"_s, u"تأیید شده"_s, u"منتشر شده"_s, u"بایگانی"_s};
    return corporateStateWord(state, words);
}

QString corporatePaperStateLabel(const QJsonValue &state)
{
    static const std::array<QString, 4> words{u"پیش‌نویس"_s, u"تأییدشده"_s, u"منتشرشده"_s, u"بایگانی"_s};
    return corporateStateWord(state, words);
}

QList<ContentField> GovernanceSection::fieldsFor(const ValueMap &values) const
{
    if (fieldsBuilder) {
        QList<ContentField> built = fieldsBuilder(values);
        if (!built.isEmpty())
            return built;
    }
    return fields;
}

QList<ContentField> disclosureFields()
{
    ContentField published{.key = u"published"_s, .label = u"برای انتشار در سایت در نظر گرفته شود"_s, .kind = u"bool"_s};
    ContentField showName{.key = u"showName"_s, .label = u"نمایش نام اشخاص"_s, .kind = u"bool"_s};
    showName.defaultValue = true;
    ContentField showAmount{.key = u"showAmount"_s, .label = u"نمایش مبالغ"_s, .kind = u"bool"_s};
    showAmount.defaultValue = true;
    ContentField summary{.key = u"publicSummary"_s, .label = u"خلاصهٔ قابل انتشار"_s, .kind = u"long"_s, .maxLength = 4000};
    return {published, showName, showAmount, summary};
}

ContentField disclosureField()
{
    ContentField field{.key = u"disclosure"_s, .label = u"نمایش در سایت"_s, .kind = u"object"_s};
    field.fields = disclosureFields();
    return field;
}

QString corporateRecordCaption(const QJsonObject &record, const QString &registerTitle)
{
    const QJsonObject data = record.value(u"data"_s).toObject();
    for (const char *key : {"title", "personNameAtAppointment"}) {
        const QJsonValue value = data.value(QLatin1String(key));
        if (corporateValuePresent(value))
            return shownDigits(replyValueText(value));
    }
    return registerTitle;
}

QList<CorporateFact> corporateSummaryFacts(const QJsonObject &data)
{
    static const QList<std::pair<QString, QString>> amounts{{u"amount"_s, u"مبلغ"_s},
                                                           {u"openingBalance"_s, u"ماندهٔ افتتاحیه"_s},
                                                           {u"monthlyGross"_s, u"حقوق ناخالص"_s},
                                                           {u"plannedAmount"_s, u"بودجه"_s}};
    QList<CorporateFact> facts;
    for (const auto &[key, label] : amounts) {
        const QJsonValue value = data.value(key);
        if (corporateValuePresent(value))
            facts.append({label, persianNumber(replyValueText(value)) + u" ریال"_s});
    }
    for (const char *key : {"openedOn", "recognizedOn", "paidOn"}) {
        const QJsonValue value = data.value(QLatin1String(key));
        if (corporateValuePresent(value))
            facts.append({u"تاریخ"_s, persianDateValue(replyValueText(value))});
    }
    return facts;
}

} // namespace korvath
