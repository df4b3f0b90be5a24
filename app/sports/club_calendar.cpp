/*
 * Reads a club's schedule reply and writes its coming matches as iCalendar text.
 * buildClubCalendar() filters the matches, passes their free text through calendarText(), and
 * folds the finished lines last, because the octet limit also counts property names and escapes.
 * upcomingClubMatch() is a separate, wider test: it accepts live matches, which the calendar
 * leaves out. The current time is an argument of both, so they never read the clock themselves.
 */
#include "sports/club_calendar.h"

#include "core/state/app_config.h"
#include "core/text/iso_date_time.h"
#include "core/text/json_values.h"
#include "sports/fixture_record.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// A missing or fractional status matches none of the values, so the caller sees it as simply not
// listed.
bool scheduleStatusIs(const QJsonObject &match, std::initializer_list<qint64> values)
{
    const std::optional<qint64> status = jsonWholeNumber(match.value(u"status"_s));
    return status && std::find(values.begin(), values.end(), *status) != values.end();
}

QString calendarHost()
{
    return QUrl(AppConfig::current().publicSiteOrigin).host();
}

} // namespace

QList<QJsonObject> clubScheduleMatches(const QJsonValue &reply)
{
    QList<QJsonObject> matches;
    for (const QJsonValue &item : reply.toObject().value(u"matches"_s).toArray()) {
        if (matches.size() >= clubScheduleMostMatches)
            break;
        if (item.isObject())
            matches.append(item.toObject());
    }
    return matches;
}

// The order of the tests matters. A match with status 0 counts as coming even if its start was
// yesterday, and one with status 7 does not even if its start is tomorrow. Other matches need a
// readable start strictly later than now.
bool upcomingClubMatch(const QJsonObject &match, const QDateTime &now)
{
    if (sportsTrue(match.value(u"isLive"_s)) || scheduleStatusIs(match, {0, 1}))
        return true;
    if (scheduleStatusIs(match, {7}))
        return false;
    const std::optional<QDateTime> start = utcInstant(match.value(u"startUtc"_s));
    return start && *start > now;
}

QString calendarStamp(const QDateTime &instant)
{
    // The Z is a quoted literal, so the conversion must come first: 18:00 at +03:30 is written as
    // 143000Z.
    return instant.toUTC().toString(u"yyyyMMdd'T'HHmmss'Z'"_s);
}

QString calendarText(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'\\':
            escaped += u"\\\\"_s;
            break;
        // A CR LF pair is consumed as one break, so it gives a single escaped newline and not two.
        case u'\r':
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            escaped += u"\\n"_s;
            break;
        case u'\n':
            escaped += u"\\n"_s;
            break;
        case u';':
            escaped += u"\\;"_s;
            break;
        case u',':
            escaped += u"\\,"_s;
            break;
        default:
            // Other control characters have no place in a calendar's text.
            if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F)
                break;
            escaped += c;
        }
    }
    return escaped;
}

QString foldCalendarLine(const QString &line)
{
    QString folded;
    // A fold adds three characters for about every 74, near 4 percent in ASCII text, so a
    // twentieth more room covers it.
    folded.reserve(line.size() + line.size() / 20);
    int octets = 0;
    qsizetype i = 0;
    while (i < line.size()) {
        // One code point: a surrogate pair stays together.
        const bool pair = line.at(i).isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate();
        const QStringView point = QStringView(line).mid(i, pair ? 2 : 1);
        const char32_t code = pair ? QChar::surrogateToUcs4(line.at(i), line.at(i + 1)) : line.at(i).unicode();
        // This is the code point's length in UTF-8, not in QChars; a Persian letter counts as two
        // octets. After 74 octets such a letter would reach 76, so the line breaks before it. The
        // count then restarts at 1 because the leading blank belongs to the new physical line.
        const int size = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (octets + size > 75) {
            folded += u"\r\n "_s;
            octets = 1;
        }
        folded += point;
        octets += size;
        i += point.size();
    }
    return folded;
}

std::optional<QString> buildClubCalendar(const QJsonValue &reply, const QDateTime &now)
{
    QList<QJsonObject> coming;
    for (const QJsonObject &match : clubScheduleMatches(reply)) {
        // A live match is dropped whatever its status. The start check below also guarantees that
        // the later dereference of utcInstant() has a value.
        if (sportsTrue(match.value(u"isLive"_s)) || !scheduleStatusIs(match, {0, 1}))
            continue;
        const std::optional<QDateTime> start = utcInstant(match.value(u"startUtc"_s));
        if (start && *start > now)
            coming.append(match);
    }
    if (coming.isEmpty())
        return std::nullopt;
    const QJsonObject record = reply.toObject();
    const QString sport = jsonTextForm(record.value(u"sport"_s));
    // The sport goes into the UID unescaped, so only a-z is accepted. The pattern ends in \z
    // because $ would also match before a final newline.
    static const QRegularExpression sportForm(u"^[a-z]+\\z"_s);
    const bool sportUsable = sportForm.match(sport).hasMatch();
    QStringList lines{u"BEGIN:VCALENDAR"_s, u"VERSION:2.0"_s, u"PRODID:-//Korvath//Club Calendar//FA"_s, u"CALSCALE:GREGORIAN"_s};
    // One event per match: a repeated id would give two events of one UID.
    QSet<qint64> written;
    for (const QJsonObject &match : std::as_const(coming)) {
        const std::optional<qint64> id = jsonWholeNumber(match.value(u"id"_s));
        if (!id || !sportUsable || written.contains(*id))
            continue;
        written.insert(*id);
        // The UID is built from the sport, the match id and the site's host, so a later export of
        // the same match carries the same one and a calendar can recognise the event. Changing any
        // part of it would make known events look new.
        lines << u"BEGIN:VEVENT"_s
              << u"UID:korvath-"_s + sport + u'-' + QString::number(*id) + u'@' + calendarHost()
              << u"DTSTAMP:"_s + calendarStamp(now)
              << u"DTSTART:"_s + calendarStamp(*utcInstant(match.value(u"startUtc"_s)))
              << u"SUMMARY:"_s + calendarText(jsonTextForm(match.value(u"home"_s))) + u" \u2212 "_s
                    + calendarText(jsonTextForm(match.value(u"away"_s)))
              << u"DESCRIPTION:"_s + calendarText(jsonTextForm(record.value(u"title"_s))) + u"\u061B "_s
                    + calendarText(jsonTextForm(record.value(u"division"_s)))
              << u"END:VEVENT"_s;
    }
    // A calendar without an event is not a valid one (RFC 5545): none is offered.
    if (written.isEmpty())
        return std::nullopt;
    lines << u"END:VCALENDAR"_s;
    QString text;
    for (const QString &line : std::as_const(lines))
        text += foldCalendarLine(line) + u"\r\n"_s;
    return text;
}

} // namespace korvath
