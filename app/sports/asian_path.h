#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>

namespace korvath {

// Reading the path of an Asian competition (sports::endpoints::asianCompetitionPath).

inline constexpr int asianMostStages = 32;
inline constexpr int asianMostMatches = 128;

// The reply's stages: the first 32 objects of "stages".
QList<QJsonObject> asianStages(const QJsonValue &reply);
// A stage's matches: the first 128 objects of "matches".
QList<QJsonObject> asianStageMatches(const QJsonObject &stage);
// A match as its row reads it: "homeScore"/"awayScore" from "homeGoals"/"awayGoals" (absent
// goals give no score, whatever the match held under those keys).
QJsonObject asianRowMatch(const QJsonObject &match);
// The short list: the first four and every later match of the club ("taravan" true).
QList<QJsonObject> asianShortMatches(const QList<QJsonObject> &matches);

} // namespace korvath
