#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <array>
#include <optional>
#include <type_traits>

namespace korvath {

// Solar month names, Farvardin first.
const std::array<QString, 12> &solarMonthNames();

// Arithmetic arguments go through QVariant so that int, qint64 and double all pick one
// unambiguous overload and a double is never truncated on the way.
template <typename T>
concept PersianArithmetic = std::is_arithmetic_v<T> && !std::is_same_v<T, char>
    && !std::is_same_v<T, signed char> && !std::is_same_v<T, unsigned char>;

// ASCII digits 0-9 become Persian digits; everything else, Arabic-Indic digits included,
// is left alone.
QString persianDigits(const QString &text);
QString persianDigits(const QVariant &value);
template <PersianArithmetic T>
QString persianDigits(T value) { return persianDigits(QVariant::fromValue(value)); }

// Groups the integer part by three with ASCII commas when the text is a plain number, then
// Persian digits. Any other text only has its digits changed.
QString persianNumber(const QString &text);
QString persianNumber(const QVariant &value);
template <PersianArithmetic T>
QString persianNumber(T value) { return persianNumber(QVariant::fromValue(value)); }

// "day month-name year" in the Solar calendar, Persian digits, from the value's own fields.
// Meant for years from 1601 on; an invalid value gives empty text.
QString persianDate(QDate date);
QString persianDate(const QDateTime &dateTime);

// The Solar date of an ISO-8601 date or date-time text; zoned instants are shown in Tehran
// time. Anything that is not a usable date comes back as its text in Persian digits.
QString persianDateValue(const QString &text);
QString persianDateValue(const QVariant &value);

// "1403/1" -> "month-name year"; anything else -> the text in Persian digits.
QString persianMonth(const QString &text);

namespace persian_detail {

// The text a value shows before any Persian treatment: strings as they are, integers in
// decimal, doubles in their shortest round-trip form without exponent, bools as
// "true"/"false", null or invalid as empty text.
QString valueText(const QVariant &value);

struct SolarDate
{
    qint64 year = 0;
    int monthIndex = 0; // 0 = Farvardin
    int day = 0;
};

// Tehran's fixed offset for zoned instants; Iran keeps no daylight saving.
constexpr qint64 tehranOffsetSeconds = 12600;

// The day count the Solar conversion starts from; consecutive Gregorian days give
// consecutive counts.
qint64 solarDayCount(qint64 year, int month, int day);
SolarDate solarFromDayCount(qint64 dayCount);

// An optional sign then ASCII digits; anything else is no integer.
std::optional<qint64> integerValue(QStringView text);

} // namespace persian_detail

} // namespace korvath
