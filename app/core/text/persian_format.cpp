/*
 * Formats digits, numbers and dates for Persian display. A date text goes through parseIso to a
 * Gregorian day, solarDayCount turns that day into a running day number, and solarFromDayCount
 * splits the number into Solar year, month and day. Values in a QVariant are first turned into
 * text by valueText and then take the same path as text. Text that is not of the expected form is
 * not an error: it comes back with its ASCII digits made Persian and everything else unchanged.
 */
#include "core/text/persian_format.h"

#include <QMetaType>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

constexpr char16_t persianZero = u'\u06F0';

// Days before each month in a common year; solarDayCount adds the leap day itself.
constexpr int daysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Floor division keeps the calendar arithmetic meaningful for dates before its epoch instead
// of running into negative indices; for the years it is meant for both forms agree.
constexpr qint64 floorDiv(qint64 a, qint64 b)
{
    // C++ division cuts toward zero, so -1 / 4 is 0; a remainder with operands of different signs
    // calls for one less, here -1.
    const qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

constexpr qint64 floorMod(qint64 a, qint64 b)
{
    return a - floorDiv(a, b) * b;
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

void appendPersianDigits(QString &out, QStringView text)
{
    for (const QChar c : text)
        out.append(isAsciiDigit(c) ? QChar(char16_t(persianZero + (c.unicode() - u'0'))) : c);
}

// Reads exactly `count` ASCII digits at `pos`.
std::optional<int> readDigits(QStringView text, qsizetype &pos, int count)
{
    if (pos + count > text.size())
        return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[pos + i];
        if (!isAsciiDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    pos += count;
    return value;
}

bool consume(QStringView text, qsizetype &pos, char16_t c)
{
    if (pos < text.size() && text[pos] == QChar(c)) {
        ++pos;
        return true;
    }
    return false;
}

// zoned tells a time at "Z" from one without a zone, since both have an offset of 0.
struct IsoValue
{
    QDate date;
    bool zoned = false;
    qint64 secondsOfDay = 0;
    qint64 offsetSeconds = 0;
};

// YYYY-MM-DD, optionally followed by "T"/space and HH:MM[:SS[.fraction]] with an optional
// "Z" or +-HH[:MM] / +-HHMM. Fields out of range make the text unusable rather than roll over.
std::optional<IsoValue> parseIso(QStringView text)
{
    qsizetype pos = 0;
    const auto year = readDigits(text, pos, 4);
    if (!year || !consume(text, pos, u'-'))
        return std::nullopt;
    const auto month = readDigits(text, pos, 2);
    if (!month || !consume(text, pos, u'-'))
        return std::nullopt;
    const auto day = readDigits(text, pos, 2);
    if (!day || !QDate::isValid(*year, *month, *day))
        return std::nullopt;

    IsoValue result;
    result.date = QDate(*year, *month, *day);
    if (pos == text.size())
        return result;

    if (!consume(text, pos, u'T') && !consume(text, pos, u't') && !consume(text, pos, u' '))
        return std::nullopt;
    const auto hour = readDigits(text, pos, 2);
    // The hour alone is not enough: minutes are required, so "2024-03-20T10" is refused.
    if (!hour || *hour > 23 || !consume(text, pos, u':'))
        return std::nullopt;
    const auto minute = readDigits(text, pos, 2);
    if (!minute || *minute > 59)
        return std::nullopt;
    int second = 0;
    if (consume(text, pos, u':')) {
        const auto s = readDigits(text, pos, 2);
        if (!s || *s > 59)
            return std::nullopt;
        second = *s;
        if (consume(text, pos, u'.')) {
            const qsizetype fractionStart = pos;
            // The fraction is only checked for having a digit; its value is dropped because whole
            // seconds are enough to find the day.
            while (pos < text.size() && isAsciiDigit(text[pos]))
                ++pos;
            if (pos == fractionStart)
                return std::nullopt;
        }
    }
    result.secondsOfDay = qint64(*hour) * 3600 + qint64(*minute) * 60 + second;

    if (pos == text.size())
        return result;
    if (consume(text, pos, u'Z') || consume(text, pos, u'z')) {
        result.zoned = true;
    } else if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        const int sign = text[pos] == u'-' ? -1 : 1;
        ++pos;
        const auto offsetHours = readDigits(text, pos, 2);
        if (!offsetHours || *offsetHours > 23)
            return std::nullopt;
        int offsetMinutes = 0;
        if (pos < text.size()) {
            consume(text, pos, u':');
            const auto m = readDigits(text, pos, 2);
            if (!m || *m > 59)
                return std::nullopt;
            offsetMinutes = *m;
        }
        result.zoned = true;
        result.offsetSeconds = sign * (qint64(*offsetHours) * 3600 + qint64(offsetMinutes) * 60);
    }
    if (pos != text.size())
        return std::nullopt;
    return result;
}

} // namespace

const std::array<QString, 12> &solarMonthNames()
{
    static const std::array<QString, 12> names = {
        u"فروردین"_s, u"اردیبهشت"_s, u"خرداد"_s, u"تیر"_s, u"مرداد"_s, u"شهریور"_s,
        u"مهر"_s, u"آبان"_s, u"آذر"_s, u"دی"_s, u"بهمن"_s, u"اسفند"_s,
    };
    return names;
}

namespace persian_detail {

QString valueText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return {};
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
        // The 'f' format writes no exponent, so persianNumber can group the digits of a value such
        // as 1e15.
        return QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    default:
        return value.toString();
    }
}

// Numbers the days so that day 0 is the first day of Solar year 979, the start solarFromDayCount
// expects. The month indexes a table and must be 1 to 12. 2024-03-20 gives 154863.
qint64 solarDayCount(qint64 year, int month, int day)
{
    const qint64 gy = year - 1600;
    // From March on, a leap day of the same year has passed, so the leap years are counted up to
    // and including this one.
    const qint64 gy2 = month > 2 ? gy + 1 : gy;
    return 365 * gy + floorDiv(gy2 + 3, 4) - floorDiv(gy2 + 99, 100) + floorDiv(gy2 + 399, 400)
        - 80 + day + daysBeforeMonth[month - 1];
}

// Divides the day number by ever shorter cycles: 33 years with 8 leap days hold 12053 days, and
// four years hold 1461. Day 154863 is 12 cycles and 10227 days, which is 7 groups of four years
// and 0 days, so the result is day 1 of month index 0 in 979 + 396 + 28 = 1403.
SolarDate solarFromDayCount(qint64 days)
{
    qint64 jy = 979 + 33 * floorDiv(days, 12053);
    days = floorMod(days, 12053);
    jy += 4 * (days / 1461);
    days %= 1461;
    // The first year of a group has 366 days, numbers 0 to 365; the years after it have 365, hence
    // the shift by one.
    if (days > 365) {
        jy += (days - 1) / 365;
        days = (days - 1) % 365;
    }
    SolarDate result;
    result.year = jy;
    // Six months of 31 days take 186 days; the rest is cut into months of 30, and day 365 lands on
    // the 30th of the last month.
    if (days < 186) {
        result.monthIndex = int(days / 31);
        result.day = int(days % 31) + 1;
    } else {
        result.monthIndex = 6 + int((days - 186) / 30);
        result.day = int((days - 186) % 30) + 1;
    }
    return result;
}

// Saturates far beyond any range the callers check.
std::optional<qint64> integerValue(QStringView text)
{
    qsizetype pos = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        pos = 1;
    }
    if (pos == text.size())
        return std::nullopt;
    constexpr qint64 saturation = Q_INT64_C(1000000000000);
    qint64 value = 0;
    for (; pos < text.size(); ++pos) {
        if (!isAsciiDigit(text[pos]))
            return std::nullopt;
        // Capping at every step keeps value * 10 far from overflow, however long the text is.
        value = qMin(saturation, value * 10 + (text[pos].unicode() - u'0'));
    }
    return negative ? -value : value;
}

} // namespace persian_detail

QString persianDigits(const QString &text)
{
    const auto firstDigit = std::find_if(text.cbegin(), text.cend(), isAsciiDigit);
    if (firstDigit == text.cend())
        return text;
    QString out;
    out.reserve(text.size());
    appendPersianDigits(out, text);
    return out;
}

QString persianDigits(const QVariant &value)
{
    return persianDigits(persian_detail::valueText(value));
}

QString persianNumber(const QString &text)
{
    const qsizetype dot = text.indexOf(u'.');
    const QStringView integerPart = QStringView(text).left(dot < 0 ? text.size() : dot);
    const qsizetype digitsStart = integerPart.startsWith(u'-') ? 1 : 0;
    const qsizetype digitCount = integerPart.size() - digitsStart;
    bool plain = digitCount > 0;
    for (qsizetype i = digitsStart; plain && i < integerPart.size(); ++i)
        plain = isAsciiDigit(integerPart[i]);
    // Three digits need no separator, and an integer part that is not all digits, such as "12a4",
    // only has its digits replaced.
    if (!plain || digitCount <= 3)
        return persianDigits(text);

    QString out;
    out.reserve(text.size() + digitCount / 3);
    if (digitsStart)
        out.append(u'-');
    for (qsizetype i = 0; i < digitCount; ++i) {
        appendPersianDigits(out, integerPart.sliced(digitsStart + i, 1));
        // In "-1234567.89" a comma follows the digits with 6 and 3 still to come, giving
        // -1,234,567.89 in Persian digits.
        const qsizetype following = digitCount - 1 - i;
        if (following > 0 && following % 3 == 0)
            out.append(u',');
    }
    appendPersianDigits(out, QStringView(text).sliced(integerPart.size()));
    return out;
}

QString persianNumber(const QVariant &value)
{
    return persianNumber(persian_detail::valueText(value));
}

QString persianDate(QDate date)
{
    if (!date.isValid())
        return {};
    const auto solar = persian_detail::solarFromDayCount(
        persian_detail::solarDayCount(date.year(), date.month(), date.day()));
    QString out;
    out.reserve(24);
    appendPersianDigits(out, QString::number(solar.day));
    out.append(u' ');
    out.append(solarMonthNames()[solar.monthIndex]);
    out.append(u' ');
    appendPersianDigits(out, QString::number(solar.year));
    return out;
}

QString persianDate(const QDateTime &dateTime)
{
    // Takes the day in the time's own zone; nothing is converted to Tehran time here.
    return persianDate(dateTime.date());
}

QString persianDateValue(const QString &text)
{
    const auto parsed = parseIso(text);
    if (!parsed)
        return persianDigits(text);
    if (!parsed->zoned) {
        // A value without a zone is already Tehran wall-clock time.
        if (parsed->date.year() < 1601)
            return persianDigits(text);
        return persianDate(parsed->date);
    }
    // Can be negative or past a full day, which floorDiv turns into a day before or after:
    // 01:00+03:30 gives 3600 - 12600 = -9000, the day before in UTC.
    const qint64 utcSeconds = parsed->secondsOfDay - parsed->offsetSeconds;
    if (parsed->date.addDays(floorDiv(utcSeconds, 86400)).year() < 1601)
        return persianDigits(text);
    // 2024-03-19T21:00Z gives 75600 + 12600 = 88200 seconds, one day on, so it shows 20 March, the
    // first day of 1403.
    const qint64 tehranSeconds = utcSeconds + persian_detail::tehranOffsetSeconds;
    return persianDate(parsed->date.addDays(floorDiv(tehranSeconds, 86400)));
}

QString persianDateValue(const QVariant &value)
{
    return persianDateValue(persian_detail::valueText(value));
}

QString persianMonth(const QString &text)
{
    const qsizetype slash = text.indexOf(u'/');
    // Exactly one slash is required, so a full date such as "1403/02/11" keeps its form.
    if (slash >= 0 && text.indexOf(u'/', slash + 1) < 0) {
        const auto month = persian_detail::integerValue(QStringView(text).sliced(slash + 1));
        if (month && *month >= 1 && *month <= 12) {
            // A copy of the table's name, so appending leaves the table unchanged. "1403/2"
            // becomes the second month's name and 1403 in Persian digits.
            QString out = solarMonthNames()[*month - 1];
            out.append(u' ');
            appendPersianDigits(out, QStringView(text).left(slash));
            return out;
        }
    }
    return persianDigits(text);
}

} // namespace korvath
