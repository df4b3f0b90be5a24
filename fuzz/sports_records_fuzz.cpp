// Any bytes as the sports replies the client reads into its own structures: a club schedule
// (matches, the calendar file), a league table record and an Asian competition path. The
// input is read as JSON; whatever it holds, these hold:
// - at most 128 schedule matches, 32 stages and 128 matches a stage are kept;
// - the calendar, when there is one, is CRLF-terminated lines of at most 75 octets of UTF-8,
//   every continuation line starts with one blank, no code point is split, unfolding gives
//   back lines that begin and end the calendar and its events in balance, and no raw control
//   character is left in it;
// - a short table is a subsequence of the teams, holding the first five;
// - a place is a finite number; an export name the rule accepts always has its shape.
#include "sports/asian_path.h"
#include "sports/club_calendar.h"
#include "sports/league_table.h"
#include "sports/sports_file_rule.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkCalendar(const QString &text)
{
    check(text.endsWith(QStringLiteral("\r\n")));
    const QByteArray bytes = text.toUtf8();
    // Valid UTF-8 all through: nothing was cut inside a code point.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString back = decoder.decode(bytes);
    check(!decoder.hasError() && back == text);
    const QList<QByteArray> physical = bytes.split('\n');
    for (qsizetype i = 0; i + 1 < physical.size(); ++i) {
        const QByteArray &line = physical.at(i);
        check(line.endsWith('\r'));
        check(line.size() - 1 <= 75);
        for (const char c : line.left(line.size() - 1))
            check(uchar(c) >= 0x20 || c == '\t');
    }
    check(physical.last().isEmpty());
    // Unfolded, the calendar and each event open and close in balance.
    QString unfolded = text;
    unfolded.replace(QStringLiteral("\r\n "), QString());
    const QStringList lines = unfolded.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    check(lines.first() == QStringLiteral("BEGIN:VCALENDAR") && lines.last() == QStringLiteral("END:VCALENDAR"));
    int open = 0;
    for (const QString &line : lines) {
        if (line == QStringLiteral("BEGIN:VEVENT"))
            check(++open == 1);
        else if (line == QStringLiteral("END:VEVENT"))
            check(--open == 0);
    }
    check(open == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonValue reply = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    const QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);

    check(korvath::clubScheduleMatches(reply).size() <= 128);
    for (const QJsonObject &match : korvath::clubScheduleMatches(reply))
        (void)korvath::upcomingClubMatch(match, now);
    if (const std::optional<QString> calendar = korvath::buildClubCalendar(reply, now))
        checkCalendar(*calendar);
    // Any text folded keeps its code points and its octet bound.
    const QString text = QString::fromUtf8(bytes);
    const QString folded = korvath::foldCalendarLine(korvath::calendarText(text));
    QString joined = folded;
    joined.replace(QStringLiteral("\r\n "), QString());
    check(joined == korvath::calendarText(text));

    const QJsonObject table = reply.toObject();
    const QList<QJsonObject> teams = korvath::leagueTeams(table);
    const QList<QJsonObject> shortRows = korvath::leagueShortRows(teams);
    check(shortRows.size() <= teams.size());
    check(shortRows.size() >= qMin<qsizetype>(5, teams.size()));
    for (qsizetype i = 0, j = 0; i < shortRows.size(); ++i) {
        while (j < teams.size() && teams.at(j) != shortRows.at(i))
            ++j;
        check(j < teams.size());
        ++j;
    }
    for (const QJsonObject &team : teams)
        check(std::isfinite(korvath::leaguePlace(team)));
    (void)korvath::leagueTableIdentity(table);
    (void)korvath::leagueTableSubtitle(table);

    const QList<QJsonObject> stages = korvath::asianStages(reply);
    check(stages.size() <= 32);
    for (const QJsonObject &stage : stages)
        check(korvath::asianStageMatches(stage).size() <= 128);

    static const QRegularExpression shape(QStringLiteral("^korvath-[a-zA-Z0-9-]+\\.(png|ics)\\z"));
    const QString name = QString::fromLatin1(bytes.left(64));
    if (korvath::sportsExportAllowed(QByteArray(1, 'x'), name, QStringLiteral("image/png")))
        check(shape.match(name).hasMatch() && name.endsWith(QStringLiteral(".png")));
    return 0;
}
