#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace korvath {

// Reading the sports records the server sends (fixtures, schedule matches, tables…): every key
// is optional, texts are read through their text form, only the JSON boolean true counts as
// true, and a picture address is used only when it is https with a host and no user
// information.

// The kickoff of a fixture record as a UTC instant: only for "type" 2 (2.0 counts), not for a
// postponed or cancelled "status", from a Tehran-local "date" (YYYY-MM-DD, optionally followed
// by "T…", year 2000 on, a real day) and "time" (H:MM, HH:MM or HH:MM:SS). Pure.
std::optional<QDateTime> fixtureKickoff(const QJsonObject &fixture);

// Whether a team name names the club ("تاروان" or "تاروان تهران", blanks around allowed).
bool isClubTeamName(const QString &name);

// The text form of the first of the keys whose value is present and not null; empty when none.
QString sportsText(const QJsonObject &record, const QStringList &keys);
// Whether the value is the JSON boolean true.
bool sportsTrue(const QJsonValue &value);
// A usable https picture address, or none (anything but a text is none too).
std::optional<QUrl> sportsHttpsAddress(const QJsonValue &value);
std::optional<QUrl> sportsHttpsAddress(const QString &text);

} // namespace korvath
