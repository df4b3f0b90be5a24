/*
 * Reads JSON values as text or as 64-bit integers. Three of the integer readers share integerPart,
 * which takes a stored integer exactly and converts a double only after checking that it fits;
 * each then decides what happens outside its range: throw, give none or take the nearest bound.
 * jsonWholeNumber goes its own way, since it refuses fractions instead of cutting them.
 */
#include "core/text/json_values.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

namespace korvath {

namespace {

// 2^63: doubles in [-2^63, 2^63) convert to qint64 without overflow.
constexpr double kInt64Bound = 9223372036854775808.0;

// A whole number kept exactly by the parser (Qt holds JSON integers that fit in 64 bits as
// integers, larger ones and fractions as doubles).
std::optional<qint64> exactInteger(const QJsonValue &value)
{
    // QJsonValue reports integers and fractions alike as type Double; the CBOR form tells a stored
    // integer from a double.
    const QCborValue cbor = QCborValue::fromJsonValue(value);
    if (cbor.isInteger())
        return cbor.toInteger();
    return std::nullopt;
}

std::optional<qint64> truncatedDouble(double number)
{
    if (!std::isfinite(number))
        return std::nullopt;
    const double whole = std::trunc(number);
    if (whole < -kInt64Bound || whole >= kInt64Bound)
        return std::nullopt;
    return static_cast<qint64>(whole);
}

// The integer part of a JSON number in 64 bits; none for anything else.
std::optional<qint64> integerPart(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // The stored integer comes first because a double would round it past 2^53: 9007199254740993
    // would read as 9007199254740992.
    if (const std::optional<qint64> integer = exactInteger(value))
        return integer;
    return truncatedDouble(value.toDouble());
}

} // namespace

QString jsonTextForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        if (const auto integer = exactInteger(value))
            return QString::number(*integer);
        const double number = value.toDouble();
        // A whole double inside 64 bits is written without an exponent; 1e300 does not fit and
        // falls through to the shortest form, and 1.5 skips this step.
        if (std::trunc(number) == number) {
            if (const auto whole = truncatedDouble(number))
                return QString::number(*whole);
        }
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

QString jsonMemberString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

QString jsonMemberText(const QJsonObject &object, const QString &key, const QString &absent)
{
    const QJsonValue value = object.value(key);
    // An empty text is a present value and comes back empty, not as absent.
    if (value.isUndefined() || value.isNull())
        return absent;
    return jsonTextForm(value);
}

qint64 jsonIntegerPart(const QJsonValue &value, const char *key)
{
    if (!value.isDouble())
        throw std::invalid_argument(std::string("\"") + key + "\" is not a number");
    if (const std::optional<qint64> part = integerPart(value))
        return *part;
    throw std::invalid_argument(std::string("\"") + key + "\" is out of range");
}

std::optional<qint64> jsonIntegerPartWithin(const QJsonValue &value, qint64 lowest, qint64 highest)
{
    const std::optional<qint64> part = integerPart(value);
    // The range is checked after the fraction is cut, so -0.5 passes a lowest of 0 and reads as 0.
    if (!part || *part < lowest || *part > highest)
        return std::nullopt;
    return part;
}

std::optional<qint64> jsonClampedInteger(const QJsonValue &value, qint64 lowest, qint64 highest)
{
    // NaN has to stop here: it compares false with 0 and would read as highest below.
    if (!value.isDouble() || std::isnan(value.toDouble()))
        return std::nullopt;
    // std::clamp needs lowest to be no greater than highest.
    if (const std::optional<qint64> part = integerPart(value))
        return std::clamp(*part, lowest, highest);
    // Past 64 bits, or infinite.
    return value.toDouble() < 0 ? lowest : highest;
}

std::optional<qint64> jsonWholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 2.0 gives 2 and 2.5 gives none, where jsonIntegerPartWithin would give 2. The limit check
    // keeps the cast below within qint64.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > double(jsonExactLimit))
        return std::nullopt;
    return static_cast<qint64>(number);
}

} // namespace korvath
