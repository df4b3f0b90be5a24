/*
 * Reads ISO 8601 text in two stages. isoFields scans the text from left to right with an
 * IsoScanner and gives the date, time and optional zone offset as written; the three public
 * readers then turn those fields into an instant. They differ in what a missing zone means: local
 * time for parseIsoDateTime, Tehran time for tehranInstant and UTC for utcInstant. Text left over
 * after the last field makes the whole text unusable.
 */
#include "core/text/iso_date_time.h"

#include "core/text/json_values.h"
#include "core/text/persian_format.h"

#include <QDate>
#include <QTime>

namespace korvath {

namespace {

// Keeps a reference to the text, so the text must outlive the scanner. A failed take or number
// leaves the position where it was, which lets callers try one form after another.
class IsoScanner
{
public:
    explicit IsoScanner(const QString &text) : m_text(text) {}

    bool atEnd() const { return m_pos == m_text.size(); }
    char16_t peek(qsizetype ahead = 0) const
    {
        // Reading past the end gives the null character, which matches no digit or separator, so
        // callers need no bounds check.
        return m_pos + ahead < m_text.size() ? m_text.at(m_pos + ahead).unicode() : u'\0';
    }
    bool take(char16_t c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }
    bool digitAhead(qsizetype ahead = 0) const
    {
        const char16_t c = peek(ahead);
        return c >= u'0' && c <= u'9';
    }
    // Exactly `count` ASCII digits.
    std::optional<int> number(int count)
    {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            if (!digitAhead(i))
                return std::nullopt;
            value = value * 10 + (peek(i) - u'0');
        }
        m_pos += count;
        return value;
    }
    // One or more digits; the value of the first three as milliseconds.
    std::optional<int> fractionMilliseconds()
    {
        if (!digitAhead())
            return std::nullopt;
        // Missing places count as zeros and later digits are dropped without rounding: ".5" gives
        // 500 and ".1239" gives 123.
        int millis = 0;
        for (int i = 0; i < 3; ++i) {
            millis *= 10;
            if (digitAhead()) {
                millis += peek() - u'0';
                ++m_pos;
            }
        }
        while (digitAhead())
            ++m_pos;
        return millis;
    }

private:
    const QString &m_text;
    qsizetype m_pos = 0;
};

// Seconds ahead of UTC, or none when the zone is malformed.
std::optional<int> isoZoneOffset(IsoScanner &in)
{
    if (in.take(u'Z') || in.take(u'z'))
        return 0;
    const char16_t sign = in.peek();
    if (sign != u'+' && sign != u'-')
        return std::nullopt;
    in.take(sign);
    const auto hours = in.number(2);
    if (!hours || *hours > 23)
        return std::nullopt;
    int minutes = 0;
    // Minutes may be missing, so "+03" is complete, but a colon with nothing after it fails.
    if (!in.atEnd()) {
        in.take(u':');
        const auto parsed = in.number(2);
        if (!parsed || *parsed > 59)
            return std::nullopt;
        minutes = *parsed;
    }
    // For "+03:30" this is (3 * 60 + 30) * 60 = 12600 seconds.
    const int offset = (*hours * 60 + minutes) * 60;
    return sign == u'-' ? -offset : offset;
}

// The fields of an ISO 8601 text and its zone's offset, none when it names no zone.
struct IsoFields
{
    QDate date;
    QTime time;
    std::optional<int> offset;
};

std::optional<IsoFields> isoFields(const QString &text)
{
    IsoScanner in(text);
    const auto year = in.number(4);
    if (!year)
        return std::nullopt;
    // The first hyphen settles the form: with it the second is required, so "2024-0102" is
    // refused, while "20240102" is read without either.
    const bool extendedDate = in.take(u'-');
    const auto month = in.number(2);
    if (!month || (extendedDate && !in.take(u'-')))
        return std::nullopt;
    const auto day = in.number(2);
    if (!day)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;

    int hour = 0, minute = 0, second = 0, millis = 0;
    std::optional<int> offset;
    if (!in.atEnd()) {
        if (!in.take(u'T') && !in.take(u't') && !in.take(u' '))
            return std::nullopt;
        const auto h = in.number(2);
        if (!h)
            return std::nullopt;
        hour = *h;
        // The first colon decides for the seconds as well: after "10:30", bare digits are not read
        // as seconds but reach the zone reader, which refuses them.
        const bool extendedTime = in.peek() == u':';
        if (extendedTime ? in.take(u':') : in.digitAhead()) {
            const auto m = in.number(2);
            if (!m)
                return std::nullopt;
            minute = *m;
            if (extendedTime ? in.take(u':') : in.digitAhead()) {
                const auto s = in.number(2);
                if (!s)
                    return std::nullopt;
                second = *s;
                if (in.take(u'.') || in.take(u',')) {
                    const auto fraction = in.fractionMilliseconds();
                    if (!fraction)
                        return std::nullopt;
                    millis = *fraction;
                }
            }
        }
        if (!in.atEnd()) {
            offset = isoZoneOffset(in);
            if (!offset || !in.atEnd())
                return std::nullopt;
        }
    }
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return IsoFields{date, QTime(hour, minute, second, millis), offset};
}

} // namespace

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    const std::optional<IsoFields> fields = isoFields(text);
    if (!fields)
        return std::nullopt;
    // A zone ahead of UTC is subtracted: 10:00+03:30 is 06:30 UTC.
    if (fields->offset)
        return QDateTime(fields->date, fields->time, Qt::UTC).addSecs(-*fields->offset);
    // A wall-clock time the local zone skips (a daylight-saving gap) is not a date.
    const QDateTime local(fields->date, fields->time, Qt::LocalTime);
    if (!local.isValid() || local.time() != fields->time)
        return std::nullopt;
    return local;
}

std::optional<QDateTime> tehranInstant(const QJsonValue &value)
{
    const std::optional<IsoFields> fields = isoFields(jsonTextForm(value).trimmed());
    if (!fields)
        return std::nullopt;
    const qint64 offset = fields->offset ? *fields->offset : persian_detail::tehranOffsetSeconds;
    // Without a zone, 2024-01-01T00:00 becomes 2023-12-31T20:30 UTC.
    return QDateTime(fields->date, fields->time, Qt::UTC).addSecs(-offset);
}

std::optional<QDateTime> utcInstant(const QJsonValue &value)
{
    const QString text = jsonTextForm(value).trimmed();
    const std::optional<QDateTime> at = parseIsoDateTime(text);
    // parseIsoDateTime gives UTC only for text that names a zone, so this also tells whether there
    // was one.
    if (at && at->timeSpec() == Qt::UTC)
        return at;
    // Without a zone the fields are UTC, as the key says, not the device's local time.
    if (const std::optional<QDateTime> zoned = parseIsoDateTime(text + u'Z'))
        return zoned;
    // Only a bare date gets here, because a zone is accepted only after a time and "2024-01-01Z"
    // fails; its midnight is taken as UTC.
    if (at)
        return QDateTime(at->date(), at->time(), Qt::UTC);
    return std::nullopt;
}

} // namespace korvath
