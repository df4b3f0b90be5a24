// Demo content of the match centre, the best-player vote and its invitation, result
// predictions and the match preview, built around the sample fixtures: any club match of the
// list answers its details, made from sample/sports/match_centre.json. Votes and predictions
// are remembered for the run and checked the way the portal checks them: the prediction
// identity must come as the header (and, on votes, as "browserId" too); votes carry the session
// exactly when a member is signed in (a token, when sent, must be valid), predictions never;
// a prediction's "altchaToken" must be a challenge issued here, sent back unchanged, once.
#include "sample_sports.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

#include <cmath>
#include <memory>
#include <optional>

namespace korvath::devserver {

namespace {

QString matchKey(const char *text)
{
    return QString::fromLatin1(text);
}

// JSON numbers are doubles. Up to 2^53 each whole number has its own double; larger ones are
// refused, as are fractions and numbers sent as text: 12 is taken, 12.5 and "12" are not.
std::optional<qint64> matchWhole(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}

// The kickoff of a listed fixture: its Tehran date and time.
std::optional<QDateTime> matchKickoff(const QJsonObject &fixture)
{
    // Only the first ten characters are read, so a date followed by a time is accepted as well.
    const QDate day = QDate::fromString(fixture.value(matchKey("date")).toString().left(10), Qt::ISODate);
    const QTime time = QTime::fromString(fixture.value(matchKey("time")).toString(), QStringLiteral("H:mm"));
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    // The Tehran time is first labelled UTC and then moved back 3 hours 30 minutes: 18:30 becomes
    // 15:00 UTC. Both steps are needed before it can be compared with currentDateTimeUtc().
    return QDateTime(day, time, Qt::UTC).addSecs(-12600);
}

// A number from 0 to 255 that is the same for the same text and salt in each run, which qHash does
// not promise. Different salts give one text several unrelated numbers.
int matchSeed(const QString &text, int salt)
{
    const QByteArray hash = QCryptographicHash::hash((text + QString::number(salt)).toUtf8(), QCryptographicHash::Md5);
    return quint8(hash.at(0));
}

// Answers from three sources: the fixture list, asked anew for each request that needs it, the
// sample data, which does not change after construction, and the votes and predictions of this
// run. m_mutex guards only the last two maps. The fixtures are fetched before it is taken, so it
// is never held while the fixture list takes its own lock.
class SportsMatchSamples
{
public:
    SportsMatchSamples(SampleApi &api, SportsFixtures fixtures, QJsonObject data, QJsonArray posts)
        : m_api(api), m_fixtures(std::move(fixtures)), m_data(std::move(data)), m_posts(std::move(posts))
    {
    }

    DevReply clubMatch(const RecordedRequest &request)
    {
        const QJsonObject body = request.jsonBody();
        const std::optional<qint64> match = matchWhole(body.value(matchKey("matchId")));
        const std::optional<QJsonObject> fixture = match ? fixtureOf(*match, host(request)) : std::nullopt;
        // The match id alone is not enough: the league sent must be the fixture's own.
        if (!fixture || matchWhole(body.value(matchKey("leagueId"))) != matchWhole(fixture->value(matchKey("leagueId"))))
            return DevReply::failure(QStringLiteral("مسابقه پیدا نشد."));
        return DevReply::json(details(*fixture, host(request)));
    }

    DevReply invitation(const RecordedRequest &request)
    {
        // The latest finished league match of the last five days opens the vote.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The list need not be sorted; one pass keeps the latest kickoff that passes the filter.
        std::optional<QJsonObject> chosen;
        for (const QJsonValue &entry : m_fixtures(host(request))) {
            const QJsonObject fixture = entry.toObject();
            const std::optional<QDateTime> kickoff = matchKickoff(fixture);
            // A score that is present on a match no longer live marks it as finished. The kickoff
            // is tested for a value before it is read.
            if (!fixture.contains(matchKey("predictionMatchId")) || !kickoff || !fixture.contains(matchKey("homeScore"))
                || fixture.value(matchKey("isLive")).toBool() || *kickoff > now || kickoff->daysTo(now) > 5)
                continue;
            // Only fixtures that passed the filter are stored in chosen, so its kickoff has a
            // value here.
            if (!chosen || *matchKickoff(*chosen) < *kickoff)
                chosen = fixture;
        }
        // Having no vote open is an ordinary answer, so it is null and not a failure.
        if (!chosen)
            return DevReply::json(QJsonValue::Null);
        // The id handed out is predictionMatchId, the one fixtureOf() looks for when the vote
        // comes back.
        return DevReply::json(QJsonObject{{matchKey("matchId"), chosen->value(matchKey("predictionMatchId"))},
                                          {matchKey("leagueId"), chosen->value(matchKey("leagueId"))},
                                          {matchKey("closesUtc"), voteCloses(*chosen).toString(Qt::ISODate)},
                                          {matchKey("home"), chosen->value(matchKey("homeTeam"))},
                                          {matchKey("away"), chosen->value(matchKey("awayTeam"))}});
    }

    // Reading and casting share the checks of device, session and match, so both work with the
    // same voter name.
    DevReply votes(const RecordedRequest &request, bool casting)
    {
        const QJsonObject body = request.jsonBody();
        const QString device = QString::fromLatin1(request.header("X-Prediction-Client"));
        // The header and the body must carry the same identity; its length is the only thing
        // checked about its form.
        if (device.size() != 36 || body.value(matchKey("browserId")).toString() != device)
            return DevReply::failure(QStringLiteral("شناسهٔ مرورگر معتبر نیست."));
        // The prefix keeps the two kinds of voter apart: a member whose name equals a device
        // identity is still another voter.
        QString voter = QStringLiteral("device:") + device;
        if (request.hasHeader("Authorization")) {
            std::optional<DevTokens::Claims> claims;
            // A session that is refused ends the request. It does not fall back to the device, or
            // a member with an expired token would vote as a guest.
            if (const std::optional<DevReply> refused = m_api.tokens().authorize(request, std::nullopt, &claims))
                return *refused;
            voter = QStringLiteral("member:") + claims->userName;
        }
        const std::optional<qint64> match = matchWhole(body.value(matchKey("matchId")));
        const std::optional<QJsonObject> fixture = match ? fixtureOf(*match, host(request)) : std::nullopt;
        if (!fixture)
            return DevReply::failure(QStringLiteral("مسابقه پیدا نشد."));
        // Reading only reports this, so the client can ask for a login beforehand; casting
        // enforces it below.
        const bool requireLogin = matchWhole(fixture->value(matchKey("leagueId"))) == 26;
        QMutexLocker lock(&m_mutex);
        // The brackets create an empty entry even for a read. The fixture check above limits that
        // to listed matches. The reference is used only while the lock is held.
        QHash<QString, qint64> &cast = m_votes[*match];
        if (casting) {
            const std::optional<qint64> player = matchWhole(body.value(matchKey("playerId")));
            bool known = false;
            // Testing player first matters: two empty optionals compare equal, so a missing
            // playerId would otherwise match a candidate without a whole id.
            for (const QJsonValue &candidate : m_data.value(matchKey("players")).toArray())
                known = known || (player && matchWhole(candidate.toObject().value(matchKey("id"))) == player);
            if (!known)
                return DevReply::failure(QStringLiteral("بازیکن انتخاب‌شده در فهرست این بازی نیست."));
            if (requireLogin && !voter.startsWith(QStringLiteral("member:")))
                return DevReply::failure(QStringLiteral("برای رأی دادن وارد حساب شوید."));
            if (QDateTime::currentDateTimeUtc() >= voteCloses(*fixture))
                return DevReply::failure(QStringLiteral("مهلت رأی‌گیری پایان یافته است."));
            // The test and the insert happen under one lock, so two votes sent at once by one
            // voter cannot both count.
            if (cast.contains(voter))
                return DevReply::failure(QStringLiteral("رأی شما برای این بازی قبلاً ثبت شده است."));
            cast.insert(voter, *player);
            return DevReply::json(true);
        }
        // Starts from the sample's counts and adds this run's votes: 12 in the sample and two cast
        // here give 14. A player missing from the sample starts at 0.
        QHash<qint64, qint64> tallies;
        for (const QJsonValue &item : m_data.value(matchKey("voteCounts")).toArray())
            tallies[qint64(item.toObject().value(matchKey("playerId")).toDouble())] += qint64(item.toObject().value(matchKey("count")).toDouble());
        for (const qint64 player : std::as_const(cast))
            tallies[player] += 1;
        // QHash has no fixed order, so the order of the counts carries no meaning.
        QJsonArray counts;
        for (auto it = tallies.constBegin(); it != tallies.constEnd(); ++it)
            counts.append(QJsonObject{{matchKey("playerId"), it.key()}, {matchKey("count"), it.value()}});
        // Looked up under the current voter name: someone who voted as a guest and then signed in
        // sees null here.
        const QJsonValue mine = cast.contains(voter) ? QJsonValue(cast.value(voter)) : QJsonValue(QJsonValue::Null);
        return DevReply::json(QJsonObject{{matchKey("myPlayerId"), mine}, {matchKey("requireLogin"), requireLogin}, {matchKey("counts"), counts}});
    }

    DevReply myPrediction(const RecordedRequest &request)
    {
        // The mere presence of the header is refused, whether or not the token is valid, because
        // predictions are tied to the device alone.
        if (request.hasHeader("Authorization"))
            return DevReply::failure(QStringLiteral("پیش‌بینی بدون حساب کاربری ثبت می‌شود."));
        const QString device = QString::fromLatin1(request.header("X-Prediction-Client"));
        if (device.size() != 36)
            return DevReply::failure(QStringLiteral("شناسهٔ پیش‌بینی معتبر نیست."));
        // The id stays text, since m_predictions is keyed by the text predict() received.
        const QString match = request.query.queryItemValue(matchKey("MatchId"));
        QMutexLocker lock(&m_mutex);
        const auto predicted = m_predictions.value(match).constFind(device);
        if (predicted == m_predictions.value(match).constEnd())
            return DevReply::json(QJsonValue::Null);
        return DevReply::json(*predicted);
    }

    DevReply predictionStats(const RecordedRequest &request)
    {
        const QString match = request.query.queryItemValue(matchKey("MatchId"));
        const QJsonObject base = m_data.value(matchKey("predictionCounts")).toObject();
        // A count missing from the sample is 0. The spread below multiplies each by 0.5 to 1.5
        // according to the match's seed, so 40 becomes something from 20 to 60 and stays there on
        // each call.
        double counts[3] = {base.value(matchKey("home")).toDouble(), base.value(matchKey("draw")).toDouble(),
                            base.value(matchKey("away")).toDouble()};
        // Each match gets its own spread of the sample's counts.
        for (int i = 0; i < 3; ++i)
            counts[i] = std::round(counts[i] * (0.5 + matchSeed(match, i) / 255.0));
        {
            // The block ends the lock as soon as the predictions are counted.
            QMutexLocker lock(&m_mutex);
            // Options 1, 2 and 3 are home, draw and away, stored at 0, 1 and 2. predict() lets no
            // other value into the map, which keeps the index in range.
            for (const int option : m_predictions.value(match))
                counts[option - 1] += 1;
        }
        const double total = counts[0] + counts[1] + counts[2];
        // Rounds to a tenth of a percent: 1 of 3 gives 333 and then 33.3. Each share is rounded
        // alone, so three equal ones add up to 99.9. With no predictions the shares are 0 instead
        // of a division by zero.
        auto percent = [total](double count) { return total > 0 ? std::round(count * 1000 / total) / 10 : 0.0; };
        return DevReply::json(QJsonObject{{matchKey("homeWinPercent"), percent(counts[0])},
                                          {matchKey("drawPercent"), percent(counts[1])},
                                          {matchKey("awayWinPercent"), percent(counts[2])},
                                          {matchKey("totalPredictions"), total}});
    }

    DevReply predict(const RecordedRequest &request)
    {
        if (request.hasHeader("Authorization"))
            return DevReply::failure(QStringLiteral("پیش‌بینی بدون حساب کاربری ثبت می‌شود."));
        const QString device = QString::fromLatin1(request.header("X-Prediction-Client"));
        if (device.size() != 36)
            return DevReply::failure(QStringLiteral("شناسهٔ پیش‌بینی معتبر نیست."));
        const QJsonObject body = request.jsonBody();
        const QJsonValue match = body.value(matchKey("matchId"));
        const std::optional<qint64> option = matchWhole(body.value(matchKey("prediction")));
        // The match id must be text here, while votes send it as a number. Exactly three fields
        // are allowed, the third being the token read next, so a body with a browserId added is
        // refused.
        if (!match.isString() || !option || *option < 1 || *option > 3 || body.size() != 3)
            return DevReply::failure(QStringLiteral("درخواست پیش‌بینی معتبر نیست."));
        const QJsonValue token = body.value(matchKey("altchaToken"));
        // The token is taken after the checks of form, so a malformed request does not use it up,
        // and before the match is looked up, so a prediction that is refused later needs a new
        // challenge.
        if (!token.isString() || !m_api.takeUnchangedChallenge(token.toString()))
            return DevReply::failure(QStringLiteral("تأیید امنیتی پیش‌بینی انجام نشد؛ دوباره تلاش کنید."));
        bool number = false;
        const qint64 matchId = match.toString().toLongLong(&number);
        const std::optional<QJsonObject> fixture = number ? fixtureOf(matchId, host(request)) : std::nullopt;
        const std::optional<QDateTime> kickoff = fixture ? matchKickoff(*fixture) : std::nullopt;
        // Predictions close at kickoff itself. An unknown match, or one without a readable date
        // and time, gets the same answer.
        if (!kickoff || *kickoff <= QDateTime::currentDateTimeUtc())
            return DevReply::failure(QStringLiteral("مهلت پیش‌بینی پایان یافته است."));
        QMutexLocker lock(&m_mutex);
        // Checked and stored under one lock, so a device has at most one prediction for a match
        // even when two requests arrive together. A stored prediction is not replaced.
        if (m_predictions[match.toString()].contains(device))
            return DevReply::failure(QStringLiteral("پیش‌بینی شما برای این مسابقه قبلاً ثبت شده است."));
        m_predictions[match.toString()].insert(device, int(*option));
        return DevReply::json(true);
    }

    DevReply preview(const RecordedRequest &request)
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The opposite choice to invitation(): the earliest kickoff still ahead. Of two at the
        // same time the first listed stays.
        std::optional<QJsonObject> next;
        for (const QJsonValue &entry : m_fixtures(host(request))) {
            const QJsonObject fixture = entry.toObject();
            const std::optional<QDateTime> kickoff = matchKickoff(fixture);
            // The Persian word looked for in the status means postponement; such a match is passed
            // over even if its old date is still ahead.
            if (!fixture.contains(matchKey("predictionMatchId")) || !kickoff || *kickoff <= now
                || fixture.value(matchKey("status")).toString().contains(QStringLiteral("تعویق")))
                continue;
            if (!next || *matchKickoff(*next) > *kickoff)
                next = fixture;
        }
        // Without a match ahead the client gets only this flag and none of the other fields.
        if (!next)
            return DevReply::json(QJsonObject{{matchKey("available"), false}});
        // The table and the notes are the sample's own and the same whichever match comes next.
        const QJsonObject sample = m_data.value(matchKey("preview")).toObject();
        QJsonArray news;
        // Takes the first four posts in file order, without sorting them by date.
        for (qsizetype i = 0; i < m_posts.size() && news.size() < 4; ++i) {
            QJsonObject post = m_posts.at(i).toObject();
            // Works on a copy: the date moves to the name the preview uses and the full text is
            // left out, while m_posts stays as it was read.
            post.insert(matchKey("published"), post.take(matchKey("publishDate")));
            post.remove(matchKey("content"));
            news.append(post);
        }
        // details() is also what clubMatch() answers with, so the preview and the match centre
        // show the same record.
        return DevReply::json(QJsonObject{{matchKey("available"), true},
                                          {matchKey("providerUnavailable"), false},
                                          {matchKey("statisticsUnavailable"), false},
                                          {matchKey("fixture"), *next},
                                          {matchKey("details"), details(*next, host(request))},
                                          {matchKey("table"), sample.value(matchKey("table"))},
                                          {matchKey("notes"), sample.value(matchKey("notes"))},
                                          {matchKey("latestNews"), news}});
    }

private:
    static QString host(const RecordedRequest &request)
    {
        const QString sent = QString::fromLatin1(request.header("Host"));
        // Without a Host header the picture addresses point at the local machine.
        return sent.isEmpty() ? QStringLiteral("127.0.0.1") : sent;
    }

    // Searches by predictionMatchId. A fixture without one yields an empty optional, which never
    // equals a number, so it cannot be found. The result is a copy, which stays as it is while the
    // live match moves on.
    std::optional<QJsonObject> fixtureOf(qint64 matchId, const QString &host) const
    {
        for (const QJsonValue &entry : m_fixtures(host)) {
            if (matchWhole(entry.toObject().value(matchKey("predictionMatchId"))) == matchId)
                return entry.toObject();
        }
        return std::nullopt;
    }

    // Votes stay open for five days after kickoff.
    static QDateTime voteCloses(const QJsonObject &fixture)
    {
        // Without a readable kickoff the five days count from now.
        return matchKickoff(fixture).value_or(QDateTime::currentDateTimeUtc()).addDays(5);
    }

    qint64 teamId(const QString &name) const
    {
        // A team the sample does not list gets a number from 900 to 1155 made from its name, the
        // same on each call.
        return qint64(m_data.value(matchKey("teams")).toObject().value(name).toDouble(900 + matchSeed(name, 0)));
    }

    QString teamLogo(const QString &name, const QString &host) const
    {
        return QStringLiteral("https://%1/files/sports/team-%2.png").arg(host).arg(teamId(name));
    }

    // A team's recent results (or the meetings of two teams), newest first, made up the same
    // way on every call.
    QJsonArray results(const QString &team, const QString &against, const QDate &before, int count, const QString &host) const
    {
        // Used only when no single opponent is given; the loop then goes round this list, so with
        // 5 opponents the sixth result is against the first again.
        const QJsonArray opponents = m_data.value(matchKey("opponents")).toArray();
        QJsonArray list;
        for (int i = 0; i < count; ++i) {
            const QString other = against.isEmpty() ? opponents.at(i % opponents.size()).toString() : against;
            // An even seed puts the team at home. The salt is the index, so the venue can change
            // between meetings of the same two teams.
            const bool atHome = (matchSeed(team + other, i) % 2) == 0;
            const QString home = atHome ? team : other;
            const QString away = atHome ? other : team;
            // Goes back a week for each result and up to two days more: 7, 15, 23 and then 28 days
            // before the given date. The steps stay positive, which keeps the list newest first.
            const QDate day = before.addDays(-7 * (i + 1) - i % 3);
            // The id joins the team's seed and the index: seed 12 and index 3 give 71203. The
            // index has two digits to itself, enough for the 14 results asked for at most. Home
            // scores run from 0 to 3, away scores from 0 to 2, and the round counts down from 22.
            list.append(QJsonObject{{matchKey("id"), 70000 + matchSeed(team, i) * 100 + i},
                                    {matchKey("home"), home},
                                    {matchKey("away"), away},
                                    {matchKey("homeLogo"), teamLogo(home, host)},
                                    {matchKey("awayLogo"), teamLogo(away, host)},
                                    {matchKey("homeScore"), matchSeed(home, i) % 4},
                                    {matchKey("awayScore"), matchSeed(away, i + 7) % 3},
                                    {matchKey("round"), QStringLiteral("هفتهٔ %1").arg(22 - i % 20)},
                                    {matchKey("date"), day.toString(Qt::ISODate)},
                                    {matchKey("time"), QStringLiteral("18:00")},
                                    {matchKey("status"), 7},
                                    {matchKey("statusTitle"), QStringLiteral("پایان")}});
        }
        return list;
    }

    QJsonObject details(const QJsonObject &fixture, const QString &host) const
    {
        const QString home = fixture.value(matchKey("homeTeam")).toString();
        const QString away = fixture.value(matchKey("awayTeam")).toString();
        // A score in the fixture is the sign that the match has begun; the list leaves it out
        // before that.
        const bool started = fixture.contains(matchKey("homeScore"));
        // The fixture's own logos and status win. The defaults apply only where it has none: a
        // logo made from the team's id, and a status saying the match has yet to start.
        QJsonObject match{{matchKey("id"), fixture.value(matchKey("predictionMatchId"))},
                          {matchKey("home"), home},
                          {matchKey("away"), away},
                          {matchKey("homeId"), teamId(home)},
                          {matchKey("awayId"), teamId(away)},
                          {matchKey("homeLogo"), fixture.value(matchKey("homeTeamLogo")).toString(teamLogo(home, host))},
                          {matchKey("awayLogo"), fixture.value(matchKey("awayTeamLogo")).toString(teamLogo(away, host))},
                          {matchKey("round"), fixture.value(matchKey("round"))},
                          {matchKey("date"), fixture.value(matchKey("date"))},
                          {matchKey("time"), fixture.value(matchKey("time"))},
                          {matchKey("isLive"), fixture.value(matchKey("isLive")).toBool()},
                          {matchKey("statusTitle"), fixture.value(matchKey("status")).toString(QStringLiteral("در انتظار شروع"))}};
        // Before the start the score fields are absent, not zero, so the client can tell that from
        // 0–0.
        if (started) {
            match.insert(matchKey("homeScore"), fixture.value(matchKey("homeScore")));
            match.insert(matchKey("awayScore"), fixture.value(matchKey("awayScore")));
        }
        const QJsonArray referees = m_data.value(matchKey("referees")).toArray();
        const QDate day = QDate::fromString(fixture.value(matchKey("date")).toString().left(10), Qt::ISODate);
        // The referee is chosen by the two names, so the same pairing keeps the same one.
        // Statistics are an empty list until the match starts. Recent results and meetings are
        // dated back from the match day, not from today, so they lie before the match.
        QJsonObject record{{matchKey("match"), match},
                           {matchKey("competition"), fixture.value(matchKey("league"))},
                           {matchKey("stadium"), fixture.value(matchKey("stadium"))},
                           {matchKey("referee"), referees.at(matchSeed(home + away, 1) % referees.size())},
                           {matchKey("players"), m_data.value(matchKey("players"))},
                           {matchKey("voteClosesUtc"), voteCloses(fixture).toString(Qt::ISODate)},
                           {matchKey("stats"), started ? m_data.value(matchKey("stats")) : QJsonArray()},
                           {matchKey("prematchStats"), m_data.value(matchKey("prematchStats"))},
                           {matchKey("insights"), m_data.value(matchKey("insights"))},
                           {matchKey("homeRecent"), results(home, QString(), day, 14, host)},
                           {matchKey("awayRecent"), results(away, QString(), day, 14, host)},
                           {matchKey("meetings"), results(home, away, day, 5, host)}};
        return record;
    }

    // Held by reference for its tokens and challenges, so the API must outlive this object.
    SampleApi &m_api;
    SportsFixtures m_fixtures;
    QJsonObject m_data;
    QJsonArray m_posts;
    QMutex m_mutex;
    QHash<qint64, QHash<QString, qint64>> m_votes;      // match → voter → player
    QHash<QString, QHash<QString, int>> m_predictions;  // match → installation → option
};

} // namespace

bool installSportsMatchSamples(SampleApi &api, SportsFixtures fixtures, QString *error)
{
    const auto data = api.readSample(matchKey("sports/match_centre.json"), error);
    const auto posts = api.readSample(matchKey("posts.json"), error);
    // Both files are needed: the posts supply the news of the preview.
    if (!data || !posts)
        return false;
    if (!data->isObject() || !posts->isArray()) {
        if (error)
            *error = matchKey("sports/match_centre.json has the wrong shape");
        return false;
    }
    // The actions share this one object, so a vote cast through one shows in the counts of
    // another. It lives as long as one of the handlers that hold it.
    auto samples = std::make_shared<SportsMatchSamples>(api, std::move(fixtures), data->object(), posts->array());
    api.addAction(matchKey("Fixture/GetClubMatch"), [samples](const RecordedRequest &request) { return samples->clubMatch(request); });
    api.addAction(matchKey("Fixture/GetPlayerVoteInvitation"),
                  [samples](const RecordedRequest &request) { return samples->invitation(request); });
    // The flag is the only difference from the next action: false reads the counts, true casts a
    // vote.
    api.addAction(matchKey("MatchPlayerVote/GetVotes"), [samples](const RecordedRequest &request) { return samples->votes(request, false); });
    api.addAction(matchKey("MatchPlayerVote/VoteMatchPlayer"),
                  [samples](const RecordedRequest &request) { return samples->votes(request, true); });
    api.addAction(matchKey("MatchPrediction/GetMyPrediction"),
                  [samples](const RecordedRequest &request) { return samples->myPrediction(request); });
    api.addAction(matchKey("MatchPrediction/GetMatchPredictionStat"),
                  [samples](const RecordedRequest &request) { return samples->predictionStats(request); });
    api.addAction(matchKey("MatchPrediction/Predict"), [samples](const RecordedRequest &request) { return samples->predict(request); });
    api.addAction(matchKey("MatchPreview/GetNext"), [samples](const RecordedRequest &request) { return samples->preview(request); });
    return true;
}

} // namespace korvath::devserver
