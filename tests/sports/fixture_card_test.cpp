// Fixture records and their cards: the kickoff rule and the club's name, the live badge, the
// logistics lines, the countdown on the fake clock, the card and the schedule row.
#include "sports/club_schedule_row.h"
#include "sports/club_team_name.h"
#include "sports/fixture_card.h"
#include "sports/fixture_record.h"
#include "sports/live_match_clock.h"
#include "sports/match_countdown.h"
#include "sports/match_logistics.h"
#include "sports/team_emblem.h"

#include "core/kit/text_block.h"
#include "core/state/app_lifecycle.h"
#include "core/state/motion.h"

#include "portal_fixture.h"
#include "test_main.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

QJsonObject kicking(const QString &date, const QString &time, const QJsonValue &type = 2, const QJsonValue &status = {})
{
    QJsonObject fixture{{u"type"_s, type}, {u"date"_s, date}, {u"time"_s, time}};
    if (!status.isUndefined())
        fixture.insert(u"status"_s, status);
    return fixture;
}

QDateTime utc(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODate);
}

} // namespace

class FixtureCardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void kickoff_data();
    void kickoff();
    void clubName_data();
    void clubName();
    void clubNameStars_data();
    void clubNameStars();
    void liveBadge_data();
    void liveBadge();
    void pulseFollowsMotionAndVisibility();
    void logistics_data();
    void logistics();
    void countdown();
    void countdownPausesUnlessResumed();
    void cardScore_data();
    void cardScore();
    void cardParts();
    void cardEmblems_data();
    void cardEmblems();
    void cardCountdownOnlyBeforeKickoff_data();
    void cardCountdownOnlyBeforeKickoff();
    void cardUpdatesInPlace();
    void cardSurvivesOddRecords();
    void scheduleRow_data();
    void scheduleRow();
    void scheduleRowTaps();

private:
    std::unique_ptr<PortalFixture> m_fixture;
};

void FixtureCardTest::initTestCase()
{
    QApplication::setLayoutDirection(Qt::RightToLeft);
}

void FixtureCardTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    Motion::instance().setReduced(true);
    AppLifecycle::instance().setState(LifecycleState::Resumed);
}

void FixtureCardTest::cleanup()
{
    m_fixture.reset();
    Motion::instance().setReduced(true);
    AppLifecycle::instance().setState(LifecycleState::Resumed);
}

void FixtureCardTest::kickoff_data()
{
    QTest::addColumn<QJsonObject>("fixture");
    QTest::addColumn<QDateTime>("expected"); // invalid for none

    const QString day = u"2025-03-14"_s;
    QTest::newRow("18:30") << kicking(day, u"18:30"_s) << utc(u"2025-03-14T15:00:00Z"_s);
    QTest::newRow("9:05") << kicking(day, u"9:05"_s) << utc(u"2025-03-14T05:35:00Z"_s);
    QTest::newRow("18:30:45") << kicking(day, u"18:30:45"_s) << utc(u"2025-03-14T15:00:45Z"_s);
    QTest::newRow("early hours fall on the day before") << kicking(day, u"01:00"_s) << utc(u"2025-03-13T21:30:00Z"_s);
    QTest::newRow("leading blank") << kicking(day, u" 18:30"_s) << QDateTime();
    QTest::newRow("hour 24") << kicking(day, u"24:00"_s) << QDateTime();
    QTest::newRow("minute 60") << kicking(day, u"18:60"_s) << QDateTime();
    QTest::newRow("second 60") << kicking(day, u"18:30:60"_s) << QDateTime();
    QTest::newRow("date with a time") << kicking(u"2025-03-14T00:00:00"_s, u"18:30"_s) << utc(u"2025-03-14T15:00:00Z"_s);
    QTest::newRow("day first") << kicking(u"14/03/2025"_s, u"18:30"_s) << QDateTime();
    QTest::newRow("30 February") << kicking(u"2025-02-30"_s, u"18:30"_s) << QDateTime();
    QTest::newRow("month 13") << kicking(u"2025-13-01"_s, u"18:30"_s) << QDateTime();
    QTest::newRow("1999") << kicking(u"1999-12-31"_s, u"18:30"_s) << QDateTime();
    QTest::newRow("date followed by more") << kicking(u"2025-03-14 18:00"_s, u"18:30"_s) << QDateTime();
    QTest::newRow("Postponed") << kicking(day, u"18:30"_s, 2, u"Postponed"_s) << QDateTime();
    QTest::newRow("CANCELLED") << kicking(day, u"18:30"_s, 2, u"CANCELLED"_s) << QDateTime();
    QTest::newRow("with لغو") << kicking(day, u"18:30"_s, 2, u"بازی لغو شد"_s) << QDateTime();
    QTest::newRow("تعویق") << kicking(day, u"18:30"_s, 2, u"به تعویق افتاد"_s) << QDateTime();
    QTest::newRow("finished") << kicking(day, u"18:30"_s, 2, u"پایان"_s) << utc(u"2025-03-14T15:00:00Z"_s);
    QTest::newRow("type 1") << kicking(day, u"18:30"_s, 1) << QDateTime();
    QJsonObject untyped = kicking(day, u"18:30"_s);
    untyped.remove(u"type"_s);
    QTest::newRow("no type") << untyped << QDateTime();
    QTest::newRow("type as text") << kicking(day, u"18:30"_s, u"2"_s) << QDateTime();
    QTest::newRow("type 2.0") << kicking(day, u"18:30"_s, 2.0) << utc(u"2025-03-14T15:00:00Z"_s);
    QJsonObject timeless = kicking(day, u"18:30"_s);
    timeless.remove(u"time"_s);
    QTest::newRow("no time") << timeless << QDateTime();
}

void FixtureCardTest::kickoff()
{
    QFETCH(QJsonObject, fixture);
    QFETCH(QDateTime, expected);
    const std::optional<QDateTime> at = fixtureKickoff(fixture);
    QCOMPARE(at.has_value(), expected.isValid());
    if (at) {
        QCOMPARE(*at, expected);
        QCOMPARE(at->timeSpec(), Qt::UTC);
    }
}

void FixtureCardTest::clubName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("club");
    QTest::newRow("blanks around") << u" تاروان "_s << true;
    QTest::newRow("with the city") << u"تاروان تهران"_s << true;
    QTest::newRow("another word") << u"تاروان X"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("another team") << u"پرسپولیس"_s << false;
}

void FixtureCardTest::clubName()
{
    QFETCH(QString, name);
    QFETCH(bool, club);
    QCOMPARE(isClubTeamName(name), club);
}

void FixtureCardTest::clubNameStars_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<bool>>("flag");
    QTest::addColumn<bool>("stars");
    QTest::newRow("club by name") << u"تاروان"_s << std::optional<bool>() << true;
    QTest::newRow("club, flag false") << u"تاروان"_s << std::optional<bool>(false) << false;
    QTest::newRow("other, flag true") << u"استقلال"_s << std::optional<bool>(true) << true;
    QTest::newRow("other by name") << u"استقلال"_s << std::optional<bool>() << false;
}

void FixtureCardTest::clubNameStars()
{
    QFETCH(QString, name);
    QFETCH(std::optional<bool>, flag);
    QFETCH(bool, stars);
    ClubTeamName view(name, flag);
    QCOMPARE(view.isClub(), stars);
    QCOMPARE(bool(view.findChild<QWidget *>(u"club-stars"_s)), stars);
    QCOMPARE(view.textBlock()->text(), name);
    QCOMPARE(view.accessibleName(), stars ? name + u"، دو ستاره"_s : name);
}

void FixtureCardTest::liveBadge_data()
{
    QTest::addColumn<QString>("clock");
    QTest::addColumn<bool>("stale");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("pulse");

    QTest::newRow("45+2") << u"45+2"_s << false << u"۴۵+۲"_s << u"دقیقهٔ 45+2، زنده"_s << true;
    QTest::newRow("45+2 stale") << u"45+2"_s << true << u"۴۵+۲"_s << u"آخرین دقیقهٔ تأییدشده: 45+2"_s << false;
    QTest::newRow("no clock") << QString() << false << u"زنده"_s << u"زنده"_s << false;
    QTest::newRow("minutes and seconds") << u" 67:05 "_s << false << u"۶۷:۰۵"_s << u"دقیقهٔ 67:05، زنده"_s << true;
    QTest::newRow("words") << u"بین دو نیمه"_s << false << u"بین دو نیمه"_s << u"بین دو نیمه"_s << false;
    QTest::newRow("four digits") << u"1234"_s << false << u"۱۲۳۴"_s << u"1234"_s << false;
    QTest::newRow("a bare plus") << u"90+"_s << false << u"۹۰+"_s << u"دقیقهٔ 90+، زنده"_s << true;
}

void FixtureCardTest::liveBadge()
{
    QFETCH(QString, clock);
    QFETCH(bool, stale);
    QFETCH(QString, shown);
    QFETCH(QString, label);
    QFETCH(bool, pulse);
    Motion::instance().setReduced(false);
    LiveMatchClock badge(clock, stale);
    badge.show();
    QCOMPARE(badge.shownText(), shown);
    QCOMPARE(badge.accessibleName(), label);
    QCOMPARE(badge.isPulsing(), pulse);
    QCOMPARE(badge.color(), QColor::fromRgba(stale ? LiveMatchClock::staleColor : LiveMatchClock::currentColor));
    QCOMPARE(badge.showsLiveWord(), pulse);
    QVERIFY(!badge.grab().isNull());
}

void FixtureCardTest::pulseFollowsMotionAndVisibility()
{
    LiveMatchClock badge(u"45+2"_s, false);
    badge.show();
    QVERIFY(!badge.isPulsing()); // motion is reduced
    Motion::instance().setReduced(false);
    QVERIFY(badge.isPulsing());
    badge.setValues(u"45+2"_s, true);
    QVERIFY(!badge.isPulsing());
    QCOMPARE(badge.accessibleName(), u"آخرین دقیقهٔ تأییدشده: 45+2"_s);
    badge.setValues(u"46"_s, false);
    QVERIFY(badge.isPulsing());
    badge.hide();
    QVERIFY(!badge.isPulsing());
}

void FixtureCardTest::logistics_data()
{
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("stadium");

    QTest::newRow("time and stadium") << QJsonObject{{u"time"_s, u"18:30"_s}, {u"stadium"_s, u" آزادی "_s}} << u"۱۸:۳۰"_s
                                      << u"آزادی"_s;
    QTest::newRow("stadium not announced") << QJsonObject{{u"time"_s, u"18:30"_s}, {u"stadium"_s, u"اعلام نشده"_s}}
                                           << u"۱۸:۳۰"_s << QString();
    QTest::newRow("empty time") << QJsonObject{{u"time"_s, u"  "_s}} << u"اعلام نشده"_s << QString();
    QTest::newRow("time as a number") << QJsonObject{{u"time"_s, 18}} << u"۱۸"_s << QString();
}

void FixtureCardTest::logistics()
{
    QFETCH(QJsonObject, record);
    QFETCH(QString, time);
    QFETCH(QString, stadium);
    MatchLogistics view(record);
    QCOMPARE(view.timeText(), time);
    QCOMPARE(view.timeLine()->accessibleName(), u"شروع بازی: "_s + time);
    QCOMPARE(view.stadium(), stadium);
    QCOMPARE(view.stadiumLine()->isHidden(), stadium.isEmpty());
    if (!stadium.isEmpty())
        QCOMPARE(view.stadiumLine()->toolTip(), u"ورزشگاه: "_s + stadium);
}

void FixtureCardTest::countdown()
{
    FakeClock &clock = m_fixture->clock;
    const QDateTime kickoff = clock.now().addDays(1).addSecs(2 * 3600).addMSecs(200);
    MatchCountdown view(kickoff, [&clock] { return clock.now().toLocalTime(); });
    QCOMPARE(view.cells(), (QStringList{u"۰۱"_s, u"۰۲"_s, u"۰۰"_s, u"۰۱"_s}));
    QVERIFY(view.isTicking());
    clock.advance(std::chrono::seconds(1));
    QCOMPARE(view.cells(), (QStringList{u"۰۱"_s, u"۰۲"_s, u"۰۰"_s, u"۰۰"_s}));
    clock.advance(std::chrono::hours(26));
    QVERIFY(view.cells().isEmpty());
    QVERIFY(!view.isTicking());
    QCOMPARE(view.heightForWidth(300), 0);
    // A new instant starts it again; the same one changes nothing.
    view.setKickoff(clock.now().addSecs(90));
    QCOMPARE(view.cells(), (QStringList{u"۰۰"_s, u"۰۰"_s, u"۰۱"_s, u"۳۰"_s}));
    QVERIFY(view.isTicking());
    // Cells wrap when the width is short, all four always shown.
    QVERIFY(view.heightForWidth(100) > view.heightForWidth(400));
}

void FixtureCardTest::countdownPausesUnlessResumed()
{
    FakeClock &clock = m_fixture->clock;
    MatchCountdown view(clock.now().addSecs(3600), [&clock] { return clock.now(); });
    AppLifecycle::instance().setState(LifecycleState::Hidden);
    QVERIFY(!view.isTicking());
    clock.advance(std::chrono::seconds(10));
    QCOMPARE(view.cells().last(), u"۰۰"_s); // the last value stays
    AppLifecycle::instance().setState(LifecycleState::Resumed);
    QVERIFY(view.isTicking());
    QCOMPARE(view.cells(), (QStringList{u"۰۰"_s, u"۰۰"_s, u"۵۹"_s, u"۵۰"_s}));
    // A countdown made while in the background does not tick until the return.
    AppLifecycle::instance().setState(LifecycleState::Inactive);
    MatchCountdown later(clock.now().addSecs(60), [&clock] { return clock.now(); });
    QVERIFY(!later.isTicking());
}

void FixtureCardTest::cardScore_data()
{
    QTest::addColumn<QJsonObject>("fixture");
    QTest::addColumn<QString>("score");
    QTest::newRow("both") << QJsonObject{{u"homeScore"_s, 2}, {u"awayScore"_s, 1}} << u"۲ : ۱"_s;
    QTest::newRow("home 0, no away") << QJsonObject{{u"homeScore"_s, 0}} << u"۰ : —"_s;
    QTest::newRow("neither") << QJsonObject{{u"awayScore"_s, 3}} << u"—"_s;
    QTest::newRow("goals keys") << QJsonObject{{u"homeGoals"_s, 1}, {u"awayGoals"_s, 4}} << u"۱ : ۴"_s;
    QTest::newRow("null score counts as absent") << QJsonObject{{u"homeScore"_s, QJsonValue::Null}, {u"homeGoals"_s, 5}}
                                                 << u"۵ : —"_s;
}

void FixtureCardTest::cardScore()
{
    QFETCH(QJsonObject, fixture);
    QFETCH(QString, score);
    FixtureCard card(fixture, [] { return QDateTime::currentDateTime(); }, false);
    QCOMPARE(card.scoreText(), score);
    // The home value stands on the right in the right-to-left layout.
    card.resize(360, card.sizeHint().height());
    card.show();
    auto *home = card.findChild<QLabel *>(u"score-home"_s);
    auto *away = card.findChild<QLabel *>(u"score-away"_s);
    QVERIFY(home && away);
    if (!away->isHidden())
        QVERIFY(home->mapTo(&card, QPoint()).x() > away->mapTo(&card, QPoint()).x());
}

void FixtureCardTest::cardParts()
{
    const QJsonObject fixture{{u"league"_s, u"لیگ برتر"_s},
                              {u"round"_s, u"هفتهٔ ۲۰"_s},
                              {u"homeTeam"_s, u"تاروان"_s},
                              {u"away"_s, u"سپاهان"_s},
                              {u"date"_s, u"2025-03-14"_s},
                              {u"time"_s, u"18:30"_s},
                              {u"stadium"_s, u"آزادی"_s},
                              {u"isLive"_s, true},
                              {u"liveClock"_s, u"45+2"_s},
                              {u"leagueLogo"_s, u"http://127.0.0.1/league.png"_s}};
    FixtureCard card(fixture, [] { return QDateTime::currentDateTime(); }, false);
    QCOMPARE(card.competitionText(), u"لیگ برتر"_s);
    QCOMPARE(card.homeName(), u"تاروان"_s);
    QCOMPARE(card.awayName(), u"سپاهان"_s);
    QCOMPARE(card.dateText(), u"۲۴ اسفند ۱۴۰۳"_s);
    QVERIFY(card.liveClock());
    QCOMPARE(card.liveClock()->accessibleName(), u"دقیقهٔ 45+2، زنده"_s);
    QVERIFY(!card.leagueLogo()); // not https
    QCOMPARE(card.logistics()->stadium(), u"آزادی"_s);
    // The card's stale flag greys the badge; so does the fixture's own.
    FixtureCard staleCard(fixture, [] { return QDateTime::currentDateTime(); }, true);
    QVERIFY(staleCard.liveClock()->isStale());
    QJsonObject ownStale = fixture;
    ownStale.insert(u"liveStale"_s, true);
    FixtureCard own(ownStale, [] { return QDateTime::currentDateTime(); }, false);
    QVERIFY(own.liveClock()->isStale());
    // Only the boolean true is live.
    QJsonObject textLive = fixture;
    textLive.insert(u"isLive"_s, u"true"_s);
    textLive.remove(u"league"_s);
    FixtureCard notLive(textLive, [] { return QDateTime::currentDateTime(); }, false);
    QVERIFY(!notLive.liveClock());
    QCOMPARE(notLive.competitionText(), u"هفتهٔ ۲۰"_s);
}

void FixtureCardTest::cardEmblems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QJsonValue>("logo");
    QTest::addColumn<int>("kind");
    QTest::newRow("club with a logo address") << u"تاروان"_s << QJsonValue(u"https://127.0.0.1/x.png"_s) << int(TeamEmblem::Kind::Club);
    QTest::newRow("https logo") << u"سپاهان"_s << QJsonValue(u"https://127.0.0.1/x.png"_s) << int(TeamEmblem::Kind::Logo);
    QTest::newRow("http logo") << u"سپاهان"_s << QJsonValue(u"http://127.0.0.1/x.png"_s) << int(TeamEmblem::Kind::Shield);
    QTest::newRow("user information") << u"سپاهان"_s << QJsonValue(u"https://u:p@127.0.0.1/x.png"_s) << int(TeamEmblem::Kind::Shield);
    QTest::newRow("no host") << u"سپاهان"_s << QJsonValue(u"https:///x.png"_s) << int(TeamEmblem::Kind::Shield);
    QTest::newRow("not text") << u"سپاهان"_s << QJsonValue(7) << int(TeamEmblem::Kind::Shield);
    QTest::newRow("null") << u"سپاهان"_s << QJsonValue(QJsonValue::Null) << int(TeamEmblem::Kind::Shield);
}

void FixtureCardTest::cardEmblems()
{
    QFETCH(QString, name);
    QFETCH(QJsonValue, logo);
    QFETCH(int, kind);
    FixtureCard card(QJsonObject{{u"homeTeam"_s, name}, {u"homeTeamLogo"_s, logo}}, [] { return QDateTime::currentDateTime(); }, false);
    QCOMPARE(int(card.homeEmblem()->kind()), kind);
    QCOMPARE(int(card.awayEmblem()->kind()), int(TeamEmblem::Kind::Shield));
}

void FixtureCardTest::cardCountdownOnlyBeforeKickoff_data()
{
    QTest::addColumn<qint64>("aheadSeconds");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("shown");
    QTest::newRow("ahead") << qint64(3 * 86400) << QString() << true;
    QTest::newRow("past") << qint64(-3600) << QString() << false;
    QTest::newRow("postponed") << qint64(3 * 86400) << u"Postponed"_s << false;
}

void FixtureCardTest::cardCountdownOnlyBeforeKickoff()
{
    QFETCH(qint64, aheadSeconds);
    QFETCH(QString, status);
    QFETCH(bool, shown);
    FakeClock &clock = m_fixture->clock;
    // The fixture's Tehran date and time of an instant.
    const QDateTime tehran = clock.now().addSecs(aheadSeconds + 12600);
    const QJsonObject fixture{{u"type"_s, 2},
                              {u"status"_s, status},
                              {u"date"_s, tehran.date().toString(Qt::ISODate)},
                              {u"time"_s, tehran.time().toString(u"HH:mm:ss"_s)}};
    FixtureCard card(fixture, [&clock] { return clock.now().toLocalTime(); }, false);
    QCOMPARE(bool(card.countdown()) && !card.countdown()->cells().isEmpty(), shown);
}

void FixtureCardTest::cardUpdatesInPlace()
{
    FakeClock &clock = m_fixture->clock;
    const QDateTime tehran = clock.now().addSecs(7200 + 12600);
    QJsonObject fixture{{u"type"_s, 2},
                        {u"date"_s, tehran.date().toString(Qt::ISODate)},
                        {u"time"_s, tehran.time().toString(u"HH:mm:ss"_s)},
                        {u"homeTeam"_s, u"تاروان"_s},
                        {u"awayTeam"_s, u"سپاهان"_s},
                        {u"isLive"_s, true},
                        {u"liveClock"_s, u"10"_s}};
    FixtureCard card(fixture, [&clock] { return clock.now(); }, false);
    LiveMatchClock *badge = card.liveClock();
    MatchCountdown *countdown = card.countdown();
    TeamEmblem *emblem = card.awayEmblem();
    fixture.insert(u"liveClock"_s, u"11"_s);
    fixture.insert(u"homeScore"_s, 1);
    card.setFixture(fixture, true);
    QCOMPARE(card.liveClock(), badge);
    QCOMPARE(badge->clockText(), u"11"_s);
    QVERIFY(badge->isStale());
    QCOMPARE(card.countdown(), countdown);
    QCOMPARE(card.awayEmblem(), emblem);
    QCOMPARE(card.scoreText(), u"۱ : —"_s);
    fixture.insert(u"isLive"_s, false);
    fixture.insert(u"awayTeam"_s, u"ذوب آهن"_s);
    card.setFixture(fixture, false);
    QVERIFY(!card.liveClock());
    QVERIFY(card.awayEmblem() != emblem);
    QCOMPARE(card.awayName(), u"ذوب آهن"_s);
    // Live again: a badge of its own in the card, not the one taken out.
    fixture.insert(u"isLive"_s, true);
    card.setFixture(fixture, false);
    QVERIFY(card.liveClock());
    QVERIFY(card.liveClock() != badge);
    QVERIFY(card.isAncestorOf(card.liveClock()));
}

void FixtureCardTest::cardSurvivesOddRecords()
{
    const QList<QJsonObject> odd{
        {},
        QJsonObject{{u"homeTeam"_s, QJsonArray{1, 2}}, {u"date"_s, 5}, {u"time"_s, QJsonObject()}},
        QJsonObject{{u"isLive"_s, true}, {u"liveClock"_s, QJsonValue::Null}, {u"leagueLogo"_s, u"https://"_s}},
        QJsonObject{{u"homeScore"_s, u"x"_s}, {u"stadium"_s, QString(5000, u'ب')}, {u"date"_s, u"garbage"_s}},
    };
    for (const QJsonObject &fixture : odd) {
        FixtureCard card(fixture, [] { return QDateTime::currentDateTime(); }, false);
        card.resize(300, card.heightForWidth(300) > 0 ? card.heightForWidth(300) : 400);
        QVERIFY(!card.grab().isNull());
    }
}

void FixtureCardTest::scheduleRow_data()
{
    QTest::addColumn<QJsonObject>("match");
    QTest::addColumn<QString>("score");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("status");

    const QJsonObject base{{u"home"_s, u"تاروان"_s}, {u"away"_s, u"سپاهان"_s}, {u"round"_s, 12}, {u"statusTitle"_s, u"پایان"_s}};
    QJsonObject both = base;
    both.insert(u"homeScore"_s, 2);
    both.insert(u"awayScore"_s, 1);
    both.insert(u"date"_s, u"2025-03-14T18:30:00"_s);
    QTest::newRow("both scores") << both << u"۱ : ۲"_s << u"تاروان 2، سپاهان 1"_s << u"۲۴ اسفند ۱۴۰۳"_s << u"پایان"_s;
    QJsonObject one = base;
    one.insert(u"homeScore"_s, 2);
    QTest::newRow("one missing") << one << u"—"_s << u"نتیجه اعلام نشده"_s << u"زمان اعلام نشده"_s << u"پایان"_s;
    QJsonObject text = base;
    text.insert(u"homeScore"_s, u"2"_s);
    text.insert(u"awayScore"_s, 1);
    text.insert(u"date"_s, QString());
    text.insert(u"isLive"_s, true);
    QTest::newRow("score as text, live") << text << u"—"_s << u"نتیجه اعلام نشده"_s << u"زمان اعلام نشده"_s << u"زنده"_s;
}

void FixtureCardTest::scheduleRow()
{
    QFETCH(QJsonObject, match);
    QFETCH(QString, score);
    QFETCH(QString, label);
    QFETCH(QString, date);
    QFETCH(QString, status);
    ClubScheduleRow row(match);
    QCOMPARE(row.scoreText(), score);
    QCOMPARE(row.scoreLabel(), label);
    QCOMPARE(row.dateText(), date);
    QCOMPARE(row.statusText(), status);
    QCOMPARE(row.roundText(), u"۱۲"_s);
    QVERIFY(!row.isTappable());
    QVERIFY(!row.findChild<QWidget *>(u"schedule-chevron"_s));
}

void FixtureCardTest::scheduleRowTaps()
{
    int taps = 0;
    ClubScheduleRow row(QJsonObject{{u"home"_s, u"الف"_s}}, [&taps] { ++taps; });
    row.resize(360, row.sizeHint().height());
    row.show();
    QVERIFY(row.findChild<QWidget *>(u"schedule-chevron"_s));
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(taps, 1);
    row.setFocus();
    QTest::keyClick(&row, Qt::Key_Return);
    QTest::keyClick(&row, Qt::Key_Space);
    QCOMPARE(taps, 3);
    // A key held down taps once, and a key with a modifier not at all.
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&row, &held);
    QTest::keyClick(&row, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(taps, 3);
}

KORVATH_TEST_MAIN(FixtureCardTest)
#include "fixture_card_test.moc"
