#include "corporate/corporate_financial_summary.h"

#include "admin_console/reply_values.h"
#include "core/text/display_text.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"

#include <QJsonArray>

#include <cmath>
#include <utility>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

using SummaryLabels = QList<std::pair<QString, QString>>;

const SummaryLabels &summaryTotals()
{
    static const SummaryLabels totals{
        {u"income"_s, u"درآمد شناسایی‌شده"_s},
        {u"expense"_s, u"هزینهٔ شناسایی‌شده"_s},
        {u"operatingDifference"_s, u"اختلاف عملیاتی"_s},
        {u"cashCapital"_s, u"سرمایهٔ نقدی"_s},
        {u"nonCashCapital"_s, u"سرمایهٔ غیرنقدی"_s},
        {u"fundingDebt"_s, u"تأمین مالی بدهی"_s},
        {u"cashIn"_s, u"دریافت وجه"_s},
        {u"cashOut"_s, u"پرداخت وجه"_s},
        {u"netCash"_s, u"خالص جریان نقد"_s},
        {u"outstandingIncome"_s, u"مطالبات پایان بازه"_s},
        {u"outstandingExpense"_s, u"بدهی هزینه‌ها"_s},
    };
    return totals;
}

const SummaryLabels &summaryTables()
{
    static const SummaryLabels tables{
        {u"months"_s, u"روند ماهانه"_s},
        {u"categories"_s, u"طبقه‌بندی درآمد و هزینه"_s},
        {u"payroll"_s, u"حقوق و همکاری‌ها"_s},
        {u"projects"_s, u"پروژه‌ها"_s},
    };
    return tables;
}

const SummaryLabels &summaryAmounts()
{
    static const SummaryLabels amounts{
        {u"amount"_s, u"مبلغ"_s},
        {u"income"_s, u"درآمد"_s},
        {u"expense"_s, u"هزینه"_s},
        {u"recorded"_s, u"ثبت‌شده"_s},
        {u"planned"_s, u"برنامه‌ریزی‌شده"_s},
        {u"variance"_s, u"اختلاف"_s},
    };
    return amounts;
}

QString summaryKindLabel(int kind)
{
    switch (kind) {
    case 1: return u"درآمد"_s;
    case 2: return u"هزینه"_s;
    case 3: return u"آوردهٔ نقدی"_s;
    case 4: return u"آوردهٔ غیرنقدی / مطالبات"_s;
    case 5: return u"وام و بدهی"_s;
    default: return QString();
    }
}

QString summaryCategoryLabel(int kind, int category)
{
    static const QList<std::pair<int, QList<std::pair<int, QString>>>> categories{
        {1, {{1, u"اسپانسر و تبلیغات"_s}, {2, u"سایت و پلتفرم‌ها"_s}, {3, u"همکاری تجاری"_s}, {4, u"فعالیت مازاد"_s}}},
        {2, {{10, u"حقوق و حق‌الزحمه"_s}, {11, u"تولید محتوا"_s}, {12, u"زیرساخت و تجهیزات"_s}, {13, u"بازاریابی"_s},
             {14, u"حقوقی و ثبتی"_s}, {15, u"اداری و عمومی"_s}, {16, u"سایر هزینه‌ها"_s}}},
        {3, {{21, u"پذیره‌نویسی و افزایش سرمایه"_s}, {22, u"سایر آوردهٔ نقدی"_s}}},
        {4, {{23, u"آورده از مطالبات"_s}, {24, u"آوردهٔ غیرنقدی"_s}}},
        {5, {{25, u"وام یا بدهی"_s}}},
    };
    for (const auto &[listed, labels] : categories) {
        if (listed != kind)
            continue;
        for (const auto &[code, label] : labels) {
            if (code == category)
                return label;
        }
    }
    return u"سایر"_s;
}

// A whole-number code; anything else is no code (0 is none of the tables' codes).
int summaryCode(const QJsonValue &value)
{
    const std::optional<qint64> code = jsonWholeNumber(value);
    return code && std::abs(*code) < 1000000000 ? int(*code) : 0;
}

QString summaryAmount(const QJsonValue &value)
{
    return persianNumber(replyValueText(value)) + u" ریال"_s;
}

} // namespace

QString financialRowTitle(const QJsonObject &row)
{
    if (row.contains(u"name"_s))
        return shownDigits(replyValueText(row.value(u"name"_s)));
    if (row.contains(u"month"_s))
        return shownDigits(replyValueText(row.value(u"month"_s)));
    const int kind = summaryCode(row.value(u"kind"_s));
    return summaryKindLabel(kind) + u" · "_s + summaryCategoryLabel(kind, summaryCode(row.value(u"category"_s)));
}

QList<FinancialSummaryCard> financialSummaryCards(const QJsonObject &summary)
{
    QList<FinancialSummaryCard> cards;
    FinancialSummaryCard totals;
    totals.heading = u"خلاصهٔ مالی"_s;
    totals.facts.append({u"از تاریخ"_s, persianDateValue(replyValueText(summary.value(u"from"_s)))});
    totals.facts.append({u"تا تاریخ"_s, persianDateValue(replyValueText(summary.value(u"to"_s)))});
    totals.facts.append({u"مبنای گزارش"_s, summary.value(u"basis"_s) == QJsonValue(u"approved-records"_s)
                                                ? u"رکوردهای تأییدشده"_s
                                                : u"رکوردهای قابل انتشار"_s});
    for (const auto &[key, label] : summaryTotals()) {
        const QJsonValue value = summary.value(key);
        totals.facts.append({label, value.isUndefined() || value.isNull() ? u"داده‌ای ثبت نشده"_s : summaryAmount(value)});
    }
    for (const auto &[key, label] : {std::pair{u"entryCount"_s, u"تعداد اسناد"_s}, std::pair{u"paymentCount"_s, u"تعداد پرداخت‌ها"_s}}) {
        const QJsonValue value = summary.value(key);
        totals.facts.append({label, value.isDouble() ? persianNumber(replyValueText(value)) : u"—"_s});
    }
    cards.append(totals);

    for (const auto &[key, heading] : summaryTables()) {
        FinancialSummaryCard table;
        table.heading = heading;
        for (const QJsonValue &item : summary.value(key).toArray()) {
            if (!item.isObject())
                continue;
            const QJsonObject row = item.toObject();
            FinancialSummaryRow shown{financialRowTitle(row), {}};
            for (const auto &[amountKey, label] : summaryAmounts()) {
                if (!row.contains(amountKey))
                    continue;
                const QJsonValue value = row.value(amountKey);
                shown.facts.append({label, value.isNull() ? u"—"_s : summaryAmount(value)});
            }
            table.rows.append(shown);
        }
        table.empty = table.rows.isEmpty();
        cards.append(table);
    }
    return cards;
}

} // namespace korvath
