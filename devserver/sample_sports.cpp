// Demo content of the sports area: the club's fixtures from sample/sports/fixtures.json, with
// dates kept around today, PNG crests for teams and competitions, and the live-score timeline:
// one match in play whose minute and score move every few seconds over the event stream, with
// a short outage every few minutes (the stream is cut and both live actions answer 503) so
// that the client's back-off and stale badges can be watched.
#include "dev_event_stream.h"
#include "sample_sports.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace korvath::devserver {

namespace {

// Both the ticker's period and the time one entry of the live clock lasts, so each tick moves the
// match on by about one entry.
constexpr int sportsFrameSeconds = 5;
constexpr int sportsCycleSeconds = 180;
constexpr int sportsOutageFrom = 50;
constexpr int sportsOutageUntil = 62;
constexpr int sportsMostFrameFixtures = 16;

// Reads Latin-1, so it is for keys and plain English only; the Persian texts use QStringLiteral.
QString sportsKey(const char *text)
{
    return QString::fromLatin1(text);
}

// The minutes the live match goes through, then a pause after the final whistle.
QStringList sportsLiveClocks()
{
    // The list has 8 + 3 + 45 + 4 + 4 = 64 entries. At five seconds each the match starts over
    // after 320 seconds.
    QStringList clocks;
    for (int minute = 38; minute <= 45; ++minute)
        clocks.append(QString::number(minute));
    for (int added = 1; added <= 3; ++added)
        clocks.append(QStringLiteral("45+%1").arg(added));
    for (int minute = 46; minute <= 90; ++minute)
        clocks.append(QString::number(minute));
    for (int added = 1; added <= 4; ++added)
        clocks.append(QStringLiteral("90+%1").arg(added));
    // An empty entry means the match is over: resolved() then drops the live mark and the clock
    // for these 20 seconds.
    for (int rest = 0; rest < 4; ++rest)
        clocks.append(QString());
    return clocks;
}

// Works out the state of the matches from the time passed since the first request, so there is no
// score or minute to keep in step. The public methods take m_mutex and the private ones expect it
// held; the mutex is not recursive, so a private helper must not call a public method.
class SportsTimeline
{
public:
    SportsTimeline(QJsonObject leagues, QJsonArray fixtures)
        : m_leagues(std::move(leagues)), m_fixtures(std::move(fixtures)), m_clocks(sportsLiveClocks()),
          m_events(DevEventStream::create())
    {
    }

    // Every fixture as the server lists it now, with pictures on the host the client asked.
    QJsonArray fixtures(const QString &host)
    {
        QMutexLocker lock(&m_mutex);
        // Comes before resolved(), which needs the host for the picture addresses and the start
        // time for the kickoffs.
        remember(host);
        return resolved();
    }

    bool inOutage()
    {
        QMutexLocker lock(&m_mutex);
        // Asking does not start the timeline. Until the first list or frame is requested the
        // elapsed time is 0, which lies outside the outage.
        return outage(elapsed());
    }

    QJsonObject frame(const QString &host)
    {
        QMutexLocker lock(&m_mutex);
        remember(host);
        return currentFrame();
    }

    std::shared_ptr<DevEventStream> events() const { return m_events; }

private:
    void remember(const QString &host)
    {
        // The last host given is kept, because the frames the ticker sends have no request to take
        // one from.
        if (!host.isEmpty())
            m_host = host;
        // The first request starts the timeline; later ones leave the start alone, or the match
        // would jump back.
        if (!m_started.isValid())
            m_started = QDateTime::currentDateTimeUtc();
    }

    qint64 elapsed() const { return m_started.isValid() ? m_started.secsTo(QDateTime::currentDateTimeUtc()) : 0; }
    static bool outage(qint64 seconds)
    {
        // The end is exclusive: 230 seconds is 50 into its cycle and down, 242 is 62 into it and
        // up again.
        const qint64 inCycle = seconds % sportsCycleSeconds;
        return inCycle >= sportsOutageFrom && inCycle < sportsOutageUntil;
    }

    QString picture(const QString &value) const
    {
        // A value such as "logo:team-7" becomes the address of team-7.png on the current host; a
        // value without the prefix passes through unchanged.
        if (!value.startsWith(sportsKey("logo:")))
            return value;
        return QStringLiteral("https://%1/files/sports/%2.png").arg(m_host, value.mid(5));
    }

    // The dates of the sample relative to today in Tehran, the pictures made absolute, and the
    // two matches in play brought to the timeline's minute.
    QJsonArray resolved() const
    {
        const QDateTime started = m_started.isValid() ? m_started : QDateTime::currentDateTimeUtc();
        // Adds 3 hours 30 minutes to a UTC time, so that date() reads as the date in Tehran
        // although the value is still marked UTC.
        const QDateTime tehranNow = QDateTime::currentDateTimeUtc().addSecs(12600);
        // After 325 seconds the index is 65, which wraps to entry 1 of 64, the minute "39".
        const qint64 index = elapsed() / sportsFrameSeconds;
        const QString clock = m_clocks.at(int(index % m_clocks.size()));
        const qint64 playedIndex = index % m_clocks.size();
        QJsonArray list;
        for (const QJsonValue &entry : m_fixtures) {
            QJsonObject fixture = entry.toObject();
            const QJsonObject league = m_leagues.value(QString::number(fixture.value(sportsKey("leagueId")).toInt())).toObject();
            // The league's fields overwrite fixture fields of the same name. They are merged
            // before the loop over the logos, so a logo that comes from the league is resolved
            // too.
            for (auto it = league.begin(); it != league.end(); ++it)
                fixture.insert(it.key(), it.value());
            for (const char *key : {"leagueLogo", "homeTeamLogo", "awayTeamLogo"}) {
                if (fixture.contains(sportsKey(key)))
                    fixture.insert(sportsKey(key), picture(fixture.value(sportsKey(key)).toString()));
            }
            fixture.insert(sportsKey("type"), 2);
            // take() removes the field as it reads it, so the sample's own helper fields do not
            // reach the client. Without an offset the match is today.
            const int offset = fixture.take(sportsKey("dayOffset")).toInt();
            const QString timeline = fixture.take(sportsKey("timeline")).toString();
            QDate day = tehranNow.date().addDays(offset);
            if (timeline == sportsKey("live")) {
                // Kicked off 40 minutes before the timeline started.
                const QDateTime kickoff = started.addSecs(12600 - 40 * 60);
                // The day follows the kickoff, not today: a timeline started at 00:10 in Tehran
                // has its kickoff at 23:30 the day before.
                day = kickoff.date();
                fixture.insert(sportsKey("time"), kickoff.time().toString(QStringLiteral("HH:mm")));
                int home = 0;
                int away = 0;
                // The score is counted anew from the first entry each time. It is 1–0 from "43",
                // 1–1 from "58" and 2–1 from "71", stays so through the pause, and returns to 0–0
                // when the clocks start over.
                for (qint64 i = 0; i <= playedIndex && i < m_clocks.size(); ++i) {
                    const QString at = m_clocks.at(int(i));
                    home += at == sportsKey("43") || at == sportsKey("71") ? 1 : 0;
                    away += at == sportsKey("58") ? 1 : 0;
                }
                fixture.insert(sportsKey("homeScore"), home);
                fixture.insert(sportsKey("awayScore"), away);
                const bool playing = !clock.isEmpty();
                fixture.insert(sportsKey("isLive"), playing);
                fixture.insert(sportsKey("status"), playing ? QStringLiteral("در جریان") : QStringLiteral("پایان"));
                if (playing)
                    fixture.insert(sportsKey("liveClock"), clock);
            } else if (timeline == sportsKey("stale")) {
                // The youth side's match, whose minute the provider stopped confirming.
                const QDateTime kickoff = started.addSecs(12600 - 20 * 60);
                day = kickoff.date();
                fixture.insert(sportsKey("time"), kickoff.time().toString(QStringLiteral("HH:mm")));
                fixture.insert(sportsKey("isLive"), true);
                // A fixed minute that does not follow the elapsed time; liveStale tells the client
                // so.
                fixture.insert(sportsKey("liveClock"), sportsKey("19"));
                fixture.insert(sportsKey("liveStale"), true);
                fixture.insert(sportsKey("status"), QStringLiteral("در جریان"));
                fixture.insert(sportsKey("homeScore"), 0);
                fixture.insert(sportsKey("awayScore"), 0);
            }
            // Written after the branches, since both matches in play replace the day.
            fixture.insert(sportsKey("date"), day.toString(Qt::ISODate));
            list.append(fixture);
        }
        return list;
    }

    QJsonObject currentFrame() const
    {
        const QJsonArray all = resolved();
        // A frame holds at most 16: the ones nearest to today.
        QJsonArray latest;
        // Takes the end of the list in the sample's order: of 20 fixtures it starts at 4, and of
        // 10 the qMax keeps it at 0.
        for (qsizetype i = qMax<qsizetype>(0, all.size() - sportsMostFrameFixtures); i < all.size(); ++i)
            latest.append(all.at(i));
        // The revision starts at 1 and keeps growing when the clocks wrap and during an outage;
        // after 12 seconds it is 3.
        return QJsonObject{{sportsKey("revision"), 1 + elapsed() / sportsFrameSeconds},
                           {sportsKey("fixtures"), latest},
                           {sportsKey("isStale"), false}};
    }

public:
    // On the server's thread, every few seconds once a client has connected.
    void tick()
    {
        QMutexLocker lock(&m_mutex);
        const bool down = outage(elapsed());
        // The stream is cut once, on the first tick that finds the outage. Later ticks within it
        // send nothing, and the first tick after it sends frames again.
        if (down && !m_down)
            m_events->cut();
        else if (!down)
            m_events->sendFrame(currentFrame());
        m_down = down;
    }

private:
    QMutex m_mutex;
    QJsonObject m_leagues;
    QJsonArray m_fixtures;
    QStringList m_clocks;
    std::shared_ptr<DevEventStream> m_events;
    QDateTime m_started;
    QString m_host = QStringLiteral("127.0.0.1");
    bool m_down = false;
};

DevReply sportsUnavailable()
{
    return DevReply::raw(503, "live scores are catching up", "text/plain");
}

} // namespace

bool installSportsSamples(SampleApi &api, QString *error)
{
    const auto sample = api.readSample(sportsKey("sports/fixtures.json"), error);
    if (!sample)
        return false;
    const QJsonObject root = sample->object();
    if (!root.value(sportsKey("fixtures")).isArray() || !root.value(sportsKey("leagues")).isObject()) {
        // The caller may pass no error string.
        if (error)
            *error = sportsKey("sports/fixtures.json has the wrong shape");
        return false;
    }
    auto timeline = std::make_shared<SportsTimeline>(root.value(sportsKey("leagues")).toObject(),
                                                     root.value(sportsKey("fixtures")).toArray());
    // The timeline owns the stream and the stream owns the ticker, so a shared pointer in the
    // ticker would form a ring that is never freed.
    const std::weak_ptr<SportsTimeline> weak = timeline;
    timeline->events()->setTicker(sportsFrameSeconds * 1000, [weak] {
        if (const std::shared_ptr<SportsTimeline> alive = weak.lock())
            alive->tick();
    });
    auto host = [](const RecordedRequest &request) { return QString::fromLatin1(request.header("Host")); };

    // The handlers' copies of the pointer keep the timeline alive. This list is answered during an
    // outage as well; only the two live actions refuse.
    api.addAction(sportsKey("Fixture/GetFootballFixtures"), [timeline, host](const RecordedRequest &request) {
        return DevReply::json(timeline->fixtures(host(request)));
    });
    api.addAction(sportsKey("Fixture/GetLiveScore"), [timeline, host](const RecordedRequest &request) {
        if (timeline->inOutage())
            return sportsUnavailable();
        return DevReply::json(timeline->frame(host(request)));
    });
    api.addAction(sportsKey("Fixture/LiveEvents"), [timeline, host](const RecordedRequest &request) {
        if (timeline->inOutage())
            return sportsUnavailable();
        // The current frame goes out with the reply, so a new client need not wait for the next
        // tick.
        const QJsonObject first = timeline->frame(host(request));
        // In the event stream format retry asks the client to wait three seconds before
        // reconnecting, a line starting with a colon is a comment, and the blank line ends the
        // event. The JSON is compact because a line break inside it would split the data field.
        return DevReply::eventStream(timeline->events(),
                                     "retry: 3000\n: live scores\ndata: " + QJsonDocument(first).toJson(QJsonDocument::Compact) + "\n\n");
    });
    // Gives the other samples the same list, so their matches agree with the timeline on dates and
    // scores.
    const SportsFixtures listed = [timeline](const QString &host) { return timeline->fixtures(host); };
    return installSportsMatchSamples(api, listed, error) && installSportsTablesSamples(api, listed, error);
}

} // namespace korvath::devserver
