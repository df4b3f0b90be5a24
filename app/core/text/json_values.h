#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace korvath {

// The text form of a JSON value as the records read it: a text as it is, a number as its
// JSON text (whole numbers without a fraction), "true"/"false", a list or object as its
// compact JSON text, and empty text for null or an absent key.
QString jsonTextForm(const QJsonValue &value);

// An object's member when it is a JSON text; empty text for any other value and for none.
QString jsonMemberString(const QJsonObject &object, const QString &key);
// An object's member in its text form (see jsonTextForm), or `absent` when it is missing or null.
QString jsonMemberText(const QJsonObject &object, const QString &key, const QString &absent = QString());

// The readers of a number from outside: each gives an integer that fits its type, or none, and
// none of them casts a double that does not fit (undefined behaviour, and on x86 the type's
// lowest value). A number is read by one of them before it becomes an integer anywhere.

// ±2^53: every whole number within it a double holds exactly, and no other.
inline constexpr qint64 jsonExactLimit = 9007199254740992;

// The integer part of a JSON number. Throws std::invalid_argument naming the key when the
// value is not a number or its integer part does not fit in 64 bits.
qint64 jsonIntegerPart(const QJsonValue &value, const char *key);

// The integer part of a JSON number when it lies from `lowest` to `highest`, the field's own
// range (an int's, a count's from 0, a length's); none for anything else: a text, a boolean,
// null, a number past the range (1e300, 2^63).
std::optional<qint64> jsonIntegerPartWithin(const QJsonValue &value, qint64 lowest = -jsonExactLimit,
                                            qint64 highest = jsonExactLimit);

// The integer part of a JSON number brought within `lowest` to `highest`: a number past them
// (1e300) reads as the nearest; none for anything that is no number.
std::optional<qint64> jsonClampedInteger(const QJsonValue &value, qint64 lowest, qint64 highest);

// A JSON number without a fractional part, within the range a double holds exactly (±2^53);
// none for anything else (texts, fractions, booleans, null).
std::optional<qint64> jsonWholeNumber(const QJsonValue &value);

} // namespace korvath
