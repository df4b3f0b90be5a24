#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace korvath {

// The matches of a schedule reply (sports::endpoints::clubSchedule): its first 128 map items.
inline constexpr int clubScheduleMostMatches = 128;
QList<QJsonObject> clubScheduleMatches(const QJsonValue &reply);
// Whether a match is still to come: live, status 0 or 1, or (unless status 7) a start
// ("startUtc", zone-less read as UTC) after now.
bool upcomingClubMatch(const QJsonObject &match, const QDateTime &now);
// The iCalendar text (RFC 5545: escaped, folded at 75 octets, CRLF) of the coming matches that
// qualify, one event per match id; none when no event remains (no coming match, a sport key
// that is not lower-case letters, no whole-number id).
std::optional<QString> buildClubCalendar(const QJsonValue &reply, const QDateTime &now);
// A text value as a calendar writes it: backslash, line breaks, ";" and "," escaped; other
// control characters left out.
QString calendarText(const QString &text);
// One content line folded: CRLF and a blank before any code point that would take the physical
// line past 75 octets of UTF-8.
QString foldCalendarLine(const QString &line);
// An instant in the calendar's UTC form, 20250301T143000Z.
QString calendarStamp(const QDateTime &instant);

} // namespace korvath
