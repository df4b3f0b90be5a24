#include "sports/league_table.h"

#include "core/text/json_values.h"
#include "sports/fixture_record.h"

#include <QJsonArray>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

QString leagueTableIdentity(const QJsonObject &table)
{
    const QJsonValue key = table.value(u"key"_s);
    if (!key.isUndefined() && !key.isNull())
        return jsonTextForm(key);
    // An absent part counts the same every time, and unlike any text the server sends.
    const QString absent = u"\u2205"_s;
    return jsonMemberText(table, u"leagueId"_s, absent) + u':' + jsonMemberText(table, u"division"_s, absent) + u':'
           + jsonMemberText(table, u"group"_s, absent);
}

QString leagueTableSubtitle(const QJsonObject &table)
{
    QStringList parts;
    for (const QString &key : {u"division"_s, u"group"_s}) {
        const QJsonValue value = table.value(key);
        if (value.isUndefined() || value.isNull())
            continue;
        const QString text = jsonTextForm(value).trimmed();
        if (!text.isEmpty())
            parts.append(text);
    }
    return parts.join(u" · "_s);
}

QList<QJsonObject> leagueTeams(const QJsonObject &table)
{
    QList<QJsonObject> teams;
    for (const QJsonValue &team : table.value(u"teams"_s).toArray()) {
        if (team.isObject())
            teams.append(team.toObject());
    }
    return teams;
}

QString leagueTeamName(const QJsonObject &team, bool nameFirst)
{
    return nameFirst ? sportsText(team, {u"name"_s, u"teamName"_s}) : sportsText(team, {u"teamName"_s, u"name"_s});
}

QList<QJsonObject> leagueShortRows(const QList<QJsonObject> &teams)
{
    QList<QJsonObject> rows;
    for (int i = 0; i < teams.size(); ++i) {
        const QJsonObject &team = teams.at(i);
        if (i < 5 || sportsTrue(team.value(u"taravan"_s)) || leagueTeamName(team, true).contains(u"تاروان"_s))
            rows.append(team);
    }
    return rows;
}

double leaguePlace(const QJsonObject &team)
{
    const QString text = jsonTextForm(team.value(u"rank"_s)).trimmed();
    bool ok = false;
    const qlonglong whole = text.toLongLong(&ok);
    if (ok)
        return double(whole);
    const double decimal = text.toDouble(&ok);
    return ok && std::isfinite(decimal) ? decimal : 0;
}

bool isLeagueClubRow(const QJsonObject &team)
{
    const QJsonValue flag = team.value(u"taravan"_s);
    if (flag.isBool())
        return flag.toBool();
    return isClubTeamName(leagueTeamName(team, false));
}

} // namespace korvath
