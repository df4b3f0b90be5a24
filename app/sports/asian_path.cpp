/*
 * Turns a competition's reply into bounded lists of stages and matches and prepares a match for
 * its row. A missing key or a value of the wrong type yields an empty list, since Qt's toObject()
 * and toArray() then return empty ones.
 */
#include "sports/asian_path.h"

#include "sports/fixture_record.h"

#include <QJsonArray>

namespace korvath {

using namespace Qt::StringLiterals;

QList<QJsonObject> asianStages(const QJsonValue &reply)
{
    QList<QJsonObject> stages;
    for (const QJsonValue &stage : reply.toObject().value(u"stages"_s).toArray()) {
        // The limit counts kept objects, so skipped entries of other types do not use up places.
        if (stages.size() >= asianMostStages)
            break;
        if (stage.isObject())
            stages.append(stage.toObject());
    }
    return stages;
}

QList<QJsonObject> asianStageMatches(const QJsonObject &stage)
{
    QList<QJsonObject> matches;
    for (const QJsonValue &match : stage.value(u"matches"_s).toArray()) {
        if (matches.size() >= asianMostMatches)
            break;
        if (match.isObject())
            matches.append(match.toObject());
    }
    return matches;
}

QJsonObject asianRowMatch(const QJsonObject &match)
{
    QJsonObject row = match;
    row.remove(u"homeScore"_s);
    row.remove(u"awayScore"_s);
    // A goal that is present but null is copied as null, which ClubScheduleRow does not count as a
    // score.
    if (match.contains(u"homeGoals"_s))
        row.insert(u"homeScore"_s, match.value(u"homeGoals"_s));
    if (match.contains(u"awayGoals"_s))
        row.insert(u"awayScore"_s, match.value(u"awayGoals"_s));
    return row;
}

QList<QJsonObject> asianShortMatches(const QList<QJsonObject> &matches)
{
    QList<QJsonObject> listed;
    for (int i = 0; i < matches.size(); ++i) {
        // With six matches and the club in the second and last, the result is the first four and
        // the sixth: order is kept and nothing is listed twice.
        if (i < 4 || sportsTrue(matches.at(i).value(u"taravan"_s)))
            listed.append(matches.at(i));
    }
    return listed;
}

} // namespace korvath
