// Demo content of the sports tab: the club's competitions in five sports with their tables
// (sample/sports/tables.json; the standings are made up the same way on every run), the paths
// of the two Asian competitions, and each competition's schedule: football's from the sample
// fixtures, the other sports' made up around today.
#include "sample_sports.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <memory>

namespace korvath::devserver {

namespace {

// Reads the bytes as Latin-1, so it suits only the ASCII keys and messages passed here; the
// Persian texts need QStringLiteral, because each UTF-8 byte would otherwise become a character of
// its own.
QString tablesKey(const char *text)
{
    return QString::fromLatin1(text);
}

// Turns a text into a repeatable number from 0 to 255: the first MD5 byte of the text with the
// salt's digits appended. Callers reduce it with a modulus, and different salts draw separate
// values for the same team.
int tablesSeed(const QString &text, int salt)
{
    const QByteArray hash = QCryptographicHash::hash((text + QString::number(salt)).toUtf8(), QCryptographicHash::Md5);
    // The cast matters where char is signed: a byte above 127 would turn negative, and so would
    // the goals and scores taken from it by modulus.
    return quint8(hash.at(0));
}

// Compares whole names, so a third spelling of the club in the tables would count as an opponent
// in madeUpMatches and lose its flag in the other replies.
bool tablesIsClub(const QString &name)
{
    return name == QStringLiteral("تاروان") || name == QStringLiteral("تاروان تهران");
}

// Answers the three sports actions from one parsed tables object, keyed by sport, with an array of
// competitions under each key. The methods are const and work out every reply afresh, so dates
// follow the current day while seeded numbers stay the same.
class SportsTablesSamples
{
public:
    SportsTablesSamples(QJsonObject tables, SportsFixtures fixtures) : m_tables(std::move(tables)), m_fixtures(std::move(fixtures)) {}

    // Builds the tables of one sport in file order. A sport that is no key of the file fails,
    // while a known sport with an empty array succeeds with no tables.
    DevReply leagueTables(const RecordedRequest &request) const
    {
        const QString sport = request.jsonBody().value(tablesKey("sport")).toString();
        if (!m_tables.contains(sport))
            return DevReply::failure(QStringLiteral("رشتهٔ ورزشی شناخته نشد."));
        QJsonArray tables;
        for (const QJsonValue &entry : m_tables.value(sport).toArray())
            tables.append(standings(entry.toObject(), host(request)));
        return DevReply::json(QJsonObject{{tablesKey("tables"), tables}});
    }

    DevReply asianPath(const RecordedRequest &request) const
    {
        // A missing or non-numeric leagueId reads as 0 and is turned away by the check below.
        const int league = request.jsonBody().value(tablesKey("leagueId")).toInt();
        if (league != 26 && league != 380)
            return DevReply::failure(QStringLiteral("این رقابت مسیر آسیایی ندارد."));
        const QJsonObject table = tableOf(league);
        QStringList teams;
        for (const QJsonValue &team : table.value(tablesKey("teams")).toArray())
            teams.append(team.toString());
        const QDate today = QDate::currentDate();
        QJsonArray stages;
        // The number of names sets the number of stages, and the last name is the stage sent
        // without matches, so adding a name also gives the former last stage its matches.
        const QStringList names = league == 26
            ? QStringList{QStringLiteral("مرحلهٔ گروهی"), QStringLiteral("یک‌هشتم نهایی"), QStringLiteral("یک‌چهارم نهایی"), QStringLiteral("نیمه‌نهایی")}
            : QStringList{QStringLiteral("مرحلهٔ گروهی"), QStringLiteral("یک‌هشتم نهایی")};
        for (int s = 0; s < names.size(); ++s) {
            QJsonArray matches;
            // Later stages have fewer matches; the last one is not drawn yet.
            const int count = s == names.size() - 1 ? 0 : qMax(2, 10 - 3 * s);
            // League 26 gets 10, 7, 4 and 0 matches in its four stages, league 380 gets 10 and 0.
            // The undrawn stage is still sent, with an empty list.
            for (int m = 0; m < count; ++m) {
                // The two indexes lie 1 + 2s apart before wrapping, so 1, 3 or 5 in the stages
                // that have matches; home and away differ as long as the team count divides none
                // of these. For s = 1 and m = 0 they are 1 and 4.
                const QString home = teams.at((m * 2 + s) % teams.size());
                const QString away = teams.at((m * 2 + 1 + s * 3) % teams.size());
                // The first stage is over completely, later ones by half: of 7 matches, 0 to 2 are
                // played and 3 to 6 are to come.
                const bool played = s == 0 || m < count / 2;
                // Played days run from 40 to 19 days ago, upcoming ones start at least 9 days
                // ahead, so date and status agree. More stages would push the played dates towards
                // today, at 10 days per stage.
                const QDate day = today.addDays(played ? -40 + s * 10 + m : 5 + m * 2);
                // The id leaves 20 numbers per stage and 100 per league; a stage with more matches
                // would run into the next stage's ids.
                QJsonObject match{{tablesKey("id"), 80000 + league * 100 + s * 20 + m},
                                  {tablesKey("home"), home},
                                  {tablesKey("away"), away},
                                  {tablesKey("homeLogo"), logo(home, host(request))},
                                  {tablesKey("awayLogo"), logo(away, host(request))},
                                  {tablesKey("round"), names.at(s)},
                                  {tablesKey("date"), QString(day.toString(Qt::ISODate) + QStringLiteral("T20:30:00"))},
                                  {tablesKey("time"), QStringLiteral("20:30")},
                                  {tablesKey("stadium"), QStringLiteral("اعلام نشده")},
                                  {tablesKey("statusTitle"), played ? QStringLiteral("پایان") : QStringLiteral("در انتظار")},
                                  {tablesKey("taravan"), tablesIsClub(home) || tablesIsClub(away)}};
                if (played) {
                    // Goals are sent only for played matches: 0 to 3 at home, 0 to 2 away.
                    // Swapping the names gives the away side its own draw, and the stage as salt
                    // lets a repeated pairing end differently.
                    match.insert(tablesKey("homeGoals"), tablesSeed(home + away, s) % 4);
                    match.insert(tablesKey("awayGoals"), tablesSeed(away + home, s) % 3);
                }
                matches.append(match);
            }
            stages.append(QJsonObject{{tablesKey("name"), names.at(s)}, {tablesKey("matches"), matches}});
        }
        // The second competition's path is still being gathered.
        return DevReply::json(QJsonObject{{tablesKey("stages"), stages}, {tablesKey("incomplete"), league == 380}});
    }

    // The league id alone finds the competition, in whichever sport it stands; the sport sent
    // chooses between the sample fixtures and made-up matches and is echoed back.
    DevReply schedule(const RecordedRequest &request) const
    {
        const QJsonObject body = request.jsonBody();
        const QString sport = body.value(tablesKey("sport")).toString();
        const int league = body.value(tablesKey("leagueId")).toInt();
        const QJsonObject table = tableOf(league);
        // tableOf answers an unknown id with an empty object, so emptiness is the test for not
        // found.
        if (table.isEmpty())
            return DevReply::failure(QStringLiteral("رقابت پیدا نشد."));
        QJsonArray matches = sport == tablesKey("football") ? footballMatches(league, host(request)) : madeUpMatches(table, host(request));
        return DevReply::json(QJsonObject{{tablesKey("matches"), matches},
                                          {tablesKey("incomplete"), false},
                                          {tablesKey("sport"), sport},
                                          {tablesKey("title"), table.value(tablesKey("title"))},
                                          {tablesKey("division"), QJsonValue(table.value(tablesKey("division")).toString(table.value(tablesKey("group")).toString()))}});
    }

private:
    // Image links are built on the host the client itself asked for, including a port if it sent
    // one, so they lead back to the address it already reaches; without the header the loopback
    // address stands in.
    static QString host(const RecordedRequest &request)
    {
        const QString sent = QString::fromLatin1(request.header("Host"));
        return sent.isEmpty() ? QStringLiteral("127.0.0.1") : sent;
    }

    // The number depends on the name alone, from 300 to 555, so a team keeps its logo in every
    // reply, though two teams can share one.
    static QString logo(const QString &team, const QString &host)
    {
        return QStringLiteral("https://%1/files/sports/team-%2.png").arg(host).arg(tablesSeed(team, 9) + 300);
    }

    // Searches every sport and takes the first hit, so league ids have to be unique across the
    // whole file, not just within a sport.
    QJsonObject tableOf(int league) const
    {
        for (auto it = m_tables.constBegin(); it != m_tables.constEnd(); ++it) {
            for (const QJsonValue &entry : it.value().toArray()) {
                if (entry.toObject().value(tablesKey("leagueId")).toInt() == league)
                    return entry.toObject();
            }
        }
        return {};
    }

    // A table with made-up standings, best first; the top flight of football says which row is
    // the club's, the others leave it to the name.
    QJsonObject standings(const QJsonObject &entry, const QString &host) const
    {
        // Marks a competition counted in sets: it has no draws, and its rows carry set totals
        // instead of goals.
        const bool sets = entry.value(tablesKey("sets")).toBool();
        const int league = entry.value(tablesKey("leagueId")).toInt();
        const QJsonArray names = entry.value(tablesKey("teams")).toArray();
        struct Row
        {
            QString name;
            int wins, draws, losses, scored, conceded;
        };
        QList<Row> rows;
        // Every team has played equally often: 16 teams give 24 matches, and 7 or fewer give the
        // minimum of 6.
        const int played = qMax(6, int(names.size()) * 2 - 8);
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString name = names.at(i).toString();
            const int strength = int(names.size() - i);
            // Teams listed earlier in the file are stronger. With 16 teams and 24 matches the
            // first gets 16 * 24 / 18 = 21 wins and the last 1, plus 0 or 1 from the seed.
            // Multiplying before dividing matters, as strength / 18 alone would always be 0.
            const int wins = qMin(played, strength * played / int(names.size() + 2) + tablesSeed(name, 1) % 2);
            // Draws are capped by the matches not won, which keeps the losses computed below from
            // going negative.
            const int draws = sets ? 0 : qMin(played - wins, tablesSeed(name, 2) % 4);
            // Both goal counts follow the results: two per win and one per draw scored, two per
            // loss and one per draw conceded, plus a small seeded extra. With 24 played, 10 wins
            // and 3 draws, conceded starts at 14 * 2 - 3 = 25.
            rows.append({name, wins, draws, played - wins - draws, wins * 2 + draws + tablesSeed(name, 3) % 5,
                         (played - wins) * 2 - draws + tablesSeed(name, 4) % 4});
        }
        // The seeded extras can lift a team past its neighbour, so ranks are taken after sorting.
        // Equal points keep the file's order; goal difference plays no part.
        std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
            return a.wins * 3 + a.draws > b.wins * 3 + b.draws;
        });
        QJsonArray teams;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Row &row = rows.at(i);
            // The id comes from the sorted position, not the team, and each league has 50 numbers
            // before it reaches the next league's.
            QJsonObject team{{tablesKey("id"), 1000 + league * 50 + int(i)},
                             {tablesKey("rank"), int(i + 1)},
                             {tablesKey("name"), row.name},
                             {tablesKey("teamName"), row.name},
                             {tablesKey("played"), played},
                             {tablesKey("wins"), row.wins},
                             {tablesKey("losses"), row.losses}};
            if (sets) {
                // A win counts three sets and a loss one; sets lost are three per loss and one per
                // two wins. So 10 wins and 4 losses give 34 to 17.
                team.insert(tablesKey("setWins"), row.wins * 3 + row.losses);
                team.insert(tablesKey("setLosses"), row.losses * 3 + row.wins / 2);
                team.insert(tablesKey("points"), row.wins * 3);
            } else {
                team.insert(tablesKey("draws"), row.draws);
                team.insert(tablesKey("goalsFor"), row.scored);
                team.insert(tablesKey("goalsAgainst"), row.conceded);
                team.insert(tablesKey("goalDifference"), row.scored - row.conceded);
                // Uses the same weights as the sort above; change both together, or ranks and
                // points will disagree.
                team.insert(tablesKey("points"), row.wins * 3 + row.draws);
            }
            if (league == 6)
                team.insert(tablesKey("taravan"), tablesIsClub(row.name));
            teams.append(team);
        }
        QJsonObject table{{tablesKey("leagueId"), league},
                          {tablesKey("title"), entry.value(tablesKey("title"))},
                          {tablesKey("logoUrl"), QStringLiteral("https://%1/files/sports/%2.png").arg(host, entry.value(tablesKey("logo")).toString())},
                          {tablesKey("teams"), teams}};
        // Copied only if the entry has them, so an absent key stays absent in the reply.
        for (const char *key : {"division", "group"}) {
            if (entry.contains(tablesKey(key)))
                table.insert(tablesKey(key), entry.value(tablesKey(key)));
        }
        return table;
    }

    // The league's fixtures of the sample list as schedule matches.
    QJsonArray footballMatches(int league, const QString &host) const
    {
        QJsonArray matches;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The fixtures are fetched anew on each request. Those without a predictionMatchId are
        // dropped, since that value becomes the match id.
        for (const QJsonValue &entry : m_fixtures(host)) {
            const QJsonObject fixture = entry.toObject();
            if (fixture.value(tablesKey("leagueId")).toInt() != league || !fixture.contains(tablesKey("predictionMatchId")))
                continue;
            const QDate day = QDate::fromString(fixture.value(tablesKey("date")).toString(), Qt::ISODate);
            const QTime time = QTime::fromString(fixture.value(tablesKey("time")).toString(), QStringLiteral("HH:mm"));
            QJsonObject match{{tablesKey("id"), fixture.value(tablesKey("predictionMatchId"))},
                              {tablesKey("home"), fixture.value(tablesKey("homeTeam"))},
                              {tablesKey("away"), fixture.value(tablesKey("awayTeam"))},
                              {tablesKey("homeLogo"), fixture.value(tablesKey("homeTeamLogo"))},
                              {tablesKey("awayLogo"), fixture.value(tablesKey("awayTeamLogo"))},
                              {tablesKey("round"), fixture.value(tablesKey("round"))},
                              {tablesKey("time"), fixture.value(tablesKey("time"))},
                              {tablesKey("stadium"), fixture.value(tablesKey("stadium"))}};
            if (day.isValid() && time.isValid()) {
                // Fixture times are local, three and a half hours ahead of UTC: 20:00 becomes
                // 16:30, and 02:00 falls on the previous UTC day. The date field below keeps the
                // local clock time.
                const QDateTime kickoff = QDateTime(day, time, Qt::UTC).addSecs(-12600);
                match.insert(tablesKey("startUtc"), kickoff.toString(Qt::ISODate));
                match.insert(tablesKey("date"), QString(day.toString(Qt::ISODate) + u'T' + time.toString(QStringLiteral("HH:mm:ss"))));
                const bool live = fixture.value(tablesKey("isLive")).toBool();
                match.insert(tablesKey("isLive"), live);
                // The live flag wins over the clock; otherwise a kickoff still ahead gives 0 and a
                // past one 7. The title below repeats the same choice and must stay in step.
                match.insert(tablesKey("status"), live ? 1 : kickoff > now ? 0 : 7);
                match.insert(tablesKey("statusTitle"), live ? QStringLiteral("در جریان") : kickoff > now ? QStringLiteral("در انتظار") : QStringLiteral("پایان"));
            } else {
                // Without a valid date and time the raw date is passed on, and startUtc and isLive
                // are left out.
                match.insert(tablesKey("date"), fixture.value(tablesKey("date")));
                match.insert(tablesKey("status"), 0);
                match.insert(tablesKey("statusTitle"), QStringLiteral("زمان اعلام نشده"));
            }
            for (const char *key : {"homeScore", "awayScore"}) {
                if (fixture.contains(tablesKey(key)))
                    match.insert(tablesKey(key), fixture.value(tablesKey(key)));
            }
            matches.append(match);
        }
        return matches;
    }

    // Every other team of the table once at home: the earlier half played, the rest to come.
    QJsonArray madeUpMatches(const QJsonObject &table, const QString &host) const
    {
        const QJsonArray names = table.value(tablesKey("teams")).toArray();
        const int league = table.value(tablesKey("leagueId")).toInt();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QJsonArray matches;
        int round = 0;
        for (const QJsonValue &name : names) {
            const QString other = name.toString();
            if (tablesIsClub(other))
                continue;
            // Counted after the club is skipped, so rounds are numbered without a gap wherever the
            // club stands in the list.
            ++round;
            const bool home = round % 2 == 1;
            const QString homeTeam = home ? QStringLiteral("تاروان") : other;
            const QString awayTeam = home ? other : QStringLiteral("تاروان");
            // Rounds lie 6 days apart around today. With 12 teams, the club among them, round 1 is
            // 30 days ago, round 6 today and round 11 in 30 days; today's match counts as played
            // once 14:00 UTC has passed.
            const QDateTime kickoff = QDateTime(now.date().addDays((round - int(names.size()) / 2) * 6), QTime(14, 0), Qt::UTC);
            const bool played = kickoff < now;
            QJsonObject match{{tablesKey("id"), 90000 + league * 100 + round},
                              {tablesKey("home"), homeTeam},
                              {tablesKey("away"), awayTeam},
                              {tablesKey("homeLogo"), logo(homeTeam, host)},
                              {tablesKey("awayLogo"), logo(awayTeam, host)},
                              {tablesKey("round"), QStringLiteral("هفتهٔ %1").arg(round)},
                              {tablesKey("startUtc"), kickoff.toString(Qt::ISODate)},
                              {tablesKey("date"), kickoff.addSecs(12600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
                              {tablesKey("time"), kickoff.addSecs(12600).toString(QStringLiteral("HH:mm"))},
                              {tablesKey("stadium"), QStringLiteral("سالن ۱۲ هزار نفری آزادی")},
                              {tablesKey("status"), played ? 7 : 0},
                              {tablesKey("statusTitle"), played ? QStringLiteral("پایان") : QStringLiteral("در انتظار")}};
            if (played) {
                // Scores run from 60 to 99. The round as salt varies the club's score from week to
                // week, yet repeats it on every request.
                match.insert(tablesKey("homeScore"), 60 + tablesSeed(homeTeam, round) % 40);
                match.insert(tablesKey("awayScore"), 60 + tablesSeed(awayTeam, round) % 40);
            }
            matches.append(match);
        }
        return matches;
    }

    QJsonObject m_tables;
    // Called with the host to get the sample fixtures; only football schedules use it.
    SportsFixtures m_fixtures;
};

} // namespace

// Reads and checks the file before registering anything, so a failure returns false with none of
// the three actions added.
bool installSportsTablesSamples(SampleApi &api, SportsFixtures fixtures, QString *error)
{
    const auto tables = api.readSample(tablesKey("sports/tables.json"), error);
    if (!tables)
        return false;
    if (!tables->isObject()) {
        // The caller may pass no error string, hence the check before writing.
        if (error)
            *error = tablesKey("sports/tables.json has the wrong shape");
        return false;
    }
    // Each handler holds its own copy of the shared pointer, which keeps the samples alive after
    // this function returns, for as long as a handler exists.
    auto samples = std::make_shared<SportsTablesSamples>(tables->object(), std::move(fixtures));
    api.addAction(tablesKey("Fixture/GetClubLeagueTables"), [samples](const RecordedRequest &request) { return samples->leagueTables(request); });
    api.addAction(tablesKey("Fixture/GetAsianCompetitionPath"), [samples](const RecordedRequest &request) { return samples->asianPath(request); });
    api.addAction(tablesKey("Fixture/GetClubSchedule"), [samples](const RecordedRequest &request) { return samples->schedule(request); });
    return true;
}

} // namespace korvath::devserver
