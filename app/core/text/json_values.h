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

// The integer part of a JSON number. Throws std::invalid_argument naming the key when the
// value is not a number or its integer part does not fit in 64 bits.
qint64 jsonIntegerPart(const QJsonValue &value, const char *key);

// A JSON number without a fractional part, within the range a double holds exactly (±2^53);
// none for anything else (texts, fractions, booleans, null).
std::optional<qint64> jsonWholeNumber(const QJsonValue &value);

} // namespace korvath
