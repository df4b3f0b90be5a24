/*
 * Describes the metric record form as data and turns record codes into labels and numbers. One
 * channel table feeds both metricFields, which filters it into the choices of the monthly or daily
 * form, and metricChannelLabel, which looks a stored code up, so the form and the lists show the
 * same names. metricKeys likewise fixes the order in which the figures are appended. The tables
 * are function statics, built on first use and then shared by reference.
 */
#include "corporate/corporate_metric_fields.h"

#include "admin_console/reply_values.h"
#include "core/text/json_values.h"
#include "core/text/persian_format.h"
#include "corporate/corporate_resource.h"

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QList<QPair<qint64, QString>> &metricChannels()
{
    // The codes are the numbers matched against a record's channel value, so a label may change
    // freely but a code may not. The order here is the order of the choices.
    static const QList<QPair<qint64, QString>> channels{
        {1, u"سایت"_s},   {2, u"آپارات"_s}, {3, u"اینستاگرام"_s}, {4, u"یوتیوب"_s},          {5, u"تلگرام"_s},
        {6, u"بله"_s},    {7, u"روبیکا"_s}, {8, u"ایکس"_s},       {9, u"سایر رسانه‌ها"_s},
    };
    return channels;
}

} // namespace

const std::array<MetricKey, 9> &metricKeys()
{
    static const std::array<MetricKey, 9> keys{{
        {"contentCount", u"تعداد محتوا"_s},
        {"views", u"بازدید"_s},
        {"likes", u"پسند"_s},
        {"comments", u"دیدگاه"_s},
        {"shares", u"بازنشر"_s},
        {"replies", u"پاسخ"_s},
        {"followersAtEnd", u"تعداد دنبال‌کنندگان"_s},
        {"uniqueAudience", u"مخاطب یکتا"_s},
        {"producedSeconds", u"مدت تولید به ثانیه"_s},
    }};
    return keys;
}

int metricState(const QJsonObject &record)
{
    // The bound keeps the narrowing to int in range: 999999 is kept, while 1000000, like a value
    // that yields no whole number, becomes 0.
    const std::optional<qint64> state = jsonWholeNumber(record.value(u"state"_s));
    return state && std::abs(*state) < 1000000 ? int(*state) : 0;
}

QString metricChannelLabel(const QJsonValue &code)
{
    // Compared as a double, so 3.5 matches no channel instead of being cut to 3.
    const double number = code.toDouble(0);
    if (code.isDouble()) {
        for (const auto &[value, label] : metricChannels()) {
            if (number == double(value))
                return label;
        }
    }
    return u"رسانه"_s;
}

QList<ContentField> metricFields(bool monthly)
{
    QList<ContentField> fields;
    ContentField channel{.key = u"channel"_s, .label = u"رسانه"_s, .kind = u"choice"_s};
    for (const auto &choice : metricChannels()) {
        // Monthly keeps codes 3 and 4; daily keeps 2 to 9.
        if (monthly ? (choice.first == 3 || choice.first == 4) : choice.first != 1)
            channel.choices.append(choice);
    }
    // The default has to be among the choices kept above, hence one per form.
    channel.defaultValue = monthly ? 3 : 2;
    fields.append(channel);
    if (monthly) {
        fields.append(ContentField{.key = u"year"_s, .label = u"سال شمسی"_s, .kind = u"number"_s, .required = true, .maxLength = 4});
        ContentField month{.key = u"month"_s, .label = u"ماه شمسی"_s, .kind = u"choice"_s, .required = true};
        // Months are numbered from 1 while the names are indexed from 0.
        for (qsizetype index = 0; index < qsizetype(solarMonthNames().size()); ++index)
            month.choices.append({index + 1, solarMonthNames().at(index)});
        fields.append(month);
    } else {
        fields.append(ContentField{.key = u"from"_s, .label = u"روز مشاهده"_s, .kind = u"dateOnly"_s, .required = true});
    }
    fields.append(ContentField{.key = u"source"_s, .label = u"منبع آمار"_s, .required = true, .maxLength = 200});
    for (const MetricKey &metric : metricKeys()) {
        const QString key = QLatin1String(metric.key);
        fields.append(ContentField{.key = key,
                                   .label = metric.label,
                                   .kind = u"money"_s,
                                   .required = !monthly && key == u"followersAtEnd"_s,
                                   .maxLength = 18});
    }
    fields.append(ContentField{.key = u"notes"_s, .label = u"یادداشت داخلی"_s, .kind = u"long"_s, .maxLength = 10000});
    fields.append(disclosureField());
    return fields;
}

} // namespace korvath
