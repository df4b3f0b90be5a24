#include "admin_console/reply_values.h"

#include "core/net/portal_failure.h"
#include "core/text/persian_format.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLocale>
#include <QTimeZone>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

QString decimalText(double number)
{
    // Whole numbers without a fraction, others in their shortest exact form.
    if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.007199254740992e15)
        return QString::number(qint64(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

QString scalarText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double:
        return value.toVariant().typeId() == QMetaType::LongLong ? QString::number(value.toInteger())
                                                                 : decimalText(value.toDouble());
    default:
        return u"null"_s;
    }
}

} // namespace

const QString &invalidReplyText()
{
    static const QString text = u"پاسخ سرور معتبر نیست."_s;
    return text;
}

QJsonObject replyObject(const QJsonValue &value)
{
    if (!value.isObject())
        throw PortalFailure(invalidReplyText());
    return value.toObject();
}

QList<QJsonObject> replyRows(const QJsonValue &value)
{
    if (!value.isArray())
        throw PortalFailure(invalidReplyText());
    const QJsonArray array = value.toArray();
    QList<QJsonObject> rows;
    rows.reserve(array.size());
    for (const QJsonValue &item : array) {
        if (!item.isObject())
            throw PortalFailure(invalidReplyText());
        rows.append(item.toObject());
    }
    return rows;
}

QString replyValueText(const QJsonValue &value)
{
    if (value.isArray()) {
        QStringList items;
        for (const QJsonValue &item : value.toArray())
            items.append(replyValueText(item));
        return u"["_s + items.join(u", "_s) + u"]"_s;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QStringList pairs;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            pairs.append(it.key() + u": "_s + replyValueText(it.value()));
        return u"{"_s + pairs.join(u", "_s) + u"}"_s;
    }
    return scalarText(value);
}

QString replyText(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return u"—"_s;
    const QString text = replyValueText(value);
    return text.isEmpty() ? u"—"_s : text;
}

std::optional<QString> replyFactText(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    if (value.isArray()) {
        QStringList items;
        for (const QJsonValue &item : value.toArray()) {
            if (const std::optional<QString> text = replyFactText(item))
                items.append(*text);
        }
        if (items.isEmpty())
            return std::nullopt;
        return items.join(u"، "_s);
    }
    const QString text = replyValueText(value);
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

QString replyDate(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined() || value.isArray() || value.isObject())
        return u"—"_s;
    const QString text = scalarText(value).trimmed();
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid())
        return u"—"_s;
    if (moment.timeSpec() == Qt::LocalTime)
        moment = QDateTime(moment.date(), moment.time(), QTimeZone(int(persian_detail::tehranOffsetSeconds)));
    const QDateTime tehran = moment.toUTC().addSecs(persian_detail::tehranOffsetSeconds);
    const QTime time = tehran.time();
    return persianDate(tehran.date()) + u" • "_s
        + persianDigits(u"%1:%2:%3"_s.arg(time.hour(), 2, 10, QChar(u'0'))
                            .arg(time.minute(), 2, 10, QChar(u'0'))
                            .arg(time.second(), 2, 10, QChar(u'0')));
}

} // namespace korvath
