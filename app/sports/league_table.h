#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>


namespace korvath {

// Reading the league table records of sports::endpoints::leagueTables (one competition's
// standings) and their team records.

// The table's identity: the text of "key", else "leagueId", "division" and "group" joined
// by ":" (an absent one as the same placeholder every time).
QString leagueTableIdentity(const QJsonObject &table);
// "division" and "group", those present and not blank, joined by " · ".
QString leagueTableSubtitle(const QJsonObject &table);
// The team records of "teams" that are objects, in order.
QList<QJsonObject> leagueTeams(const QJsonObject &table);
// The short table: the first five, then every later team of the club ("taravan" true, or a
// name containing "تاروان").
QList<QJsonObject> leagueShortRows(const QList<QJsonObject> &teams);
// A team's place as a number: "rank" trimmed, read as a whole or decimal number; 0 when
// missing or unreadable.
double leaguePlace(const QJsonObject &team);
// Whether the row is the club's: its "taravan" when that is a yes/no, else the club's name.
bool isLeagueClubRow(const QJsonObject &team);
// The display name: the first of the keys present, as text.
QString leagueTeamName(const QJsonObject &team, bool nameFirst);

} // namespace korvath
