/*
 * Turns loosely typed JSON fields into values the sports widgets can use, giving an empty text,
 * false or no value instead of an error when a field is missing or unsuitable.
 */
#include "sports/fixture_record.h"

#include "core/text/json_values.h"

#include <QRegularExpression>

namespace korvath {

using namespace Qt::StringLiterals;

// The date and time are first put together as if they were UTC, then 12600 seconds are taken off.
// So 2024-05-10 at 18:00 becomes 14:30 UTC, and 01:15 becomes 21:45 UTC on the day before.
std::optional<QDateTime> fixtureKickoff(const QJsonObject &fixture)
{
    if (jsonWholeNumber(fixture.value(u"type"_s)) != 2)
        return std::nullopt;
    // Matches anywhere in the status and in any letter case, so "Postponed", "canceled" and
    // "cancelled" all rule out a kickoff.
    static const QRegularExpression called(u"تعویق|لغو|postpon|cancel"_s, QRegularExpression::CaseInsensitiveOption);
    if (called.match(jsonTextForm(fixture.value(u"status"_s))).hasMatch())
        return std::nullopt;
    // Whatever follows the T is ignored; the hour comes from the separate time field.
    static const QRegularExpression dayForm(u"^(\\d{4})-(\\d{2})-(\\d{2})(?:T|$)"_s);
    static const QRegularExpression timeForm(u"^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\z"_s);
    const QJsonValue date = fixture.value(u"date"_s);
    const QJsonValue time = fixture.value(u"time"_s);
    if (date.isUndefined() || date.isNull() || time.isUndefined() || time.isNull())
        return std::nullopt;
    const QRegularExpressionMatch day = dayForm.match(jsonTextForm(date));
    const QRegularExpressionMatch clock = timeForm.match(jsonTextForm(time));
    if (!day.hasMatch() || !clock.hasMatch())
        return std::nullopt;
    const int year = day.captured(1).toInt();
    const int month = day.captured(2).toInt();
    const int dayOfMonth = day.captured(3).toInt();
    const int hour = clock.captured(1).toInt();
    const int minute = clock.captured(2).toInt();
    const int second = clock.captured(3).toInt(); // 0 when absent
    if (year < 2000 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // The pattern checks digits, not the calendar: 2023-02-29 matches it and is turned away here.
    const QDate calendarDay(year, month, dayOfMonth);
    if (!calendarDay.isValid())
        return std::nullopt;
    // Tehran keeps UTC+03:30 all year.
    return QDateTime(calendarDay, QTime(hour, minute, second), Qt::UTC).addSecs(-12600);
}

bool isClubTeamName(const QString &name)
{
    const QString trimmed = name.trimmed();
    return trimmed == u"تاروان"_s || trimmed == u"تاروان تهران"_s;
}

// Order of keys is order of preference. A null homeScore falls through to homeGoals, but a present
// empty text ends the search.
QString sportsText(const QJsonObject &record, const QStringList &keys)
{
    for (const QString &key : keys) {
        const QJsonValue value = record.value(key);
        if (!value.isUndefined() && !value.isNull())
            return jsonTextForm(value);
    }
    return {};
}

bool sportsTrue(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

std::optional<QUrl> sportsHttpsAddress(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Strict mode makes a malformed address invalid instead of repairing it. QUrl lowercases the
    // scheme, so "HTTPS" passes the comparison too.
    const QUrl address(text, QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != u"https"_s || address.host().isEmpty() || !address.userInfo().isEmpty())
        return std::nullopt;
    return address;
}

std::optional<QUrl> sportsHttpsAddress(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return sportsHttpsAddress(value.toString());
}

} // namespace korvath
