// Samples of the sports elements with fixed records (no server): fixture cards, the live
// badge, schedule rows, vote options, the prediction distribution, the match summary and the
// match centre's statistics and results.
#include "gallery_book.h"

#include "sports/club_schedule_row.h"
#include "sports/fixture_card.h"
#include "sports/live_match_clock.h"
#include "sports/match_center_content.h"
#include "sports/match_detail_summary.h"
#include "sports/player_vote_option.h"
#include "sports/prediction_panel.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace korvath::gallery {

namespace {

using namespace Qt::StringLiterals;

// Builds JSON records in memory and feeds them to the sports widgets, so each element can be shown
// without a server. galleryFixture supplies a match placed relative to the present moment, and
// galleryDetails supplies a finished match with fixed dates, statistics and past results. The
// factories in addSportsSamples call these builders themselves, so records are made anew for each
// widget and the relative times are fresh when it is built.
QJsonObject galleryFixture(bool live)
{
    // Adds 12600 seconds, 3 h 30 min, so that the fields read as Tehran wall time, then moves 40
    // minutes back for a live match or 3 days and 2 hours ahead. At 10:00 UTC a live match gets
    // 12:50 and an upcoming one 15:30 three days later. The object is still marked as UTC, so only
    // its date and time fields are meaningful, not the instant.
    const QDateTime tehran = QDateTime::currentDateTimeUtc().addSecs(12600 + (live ? -2400 : 3 * 86400 + 7200));
    QJsonObject fixture{{u"fixtureId"_s, 1},
                        {u"type"_s, 2},
                        {u"league"_s, u"لیگ برتر"_s},
                        {u"date"_s, tehran.date().toString(Qt::ISODate)},
                        {u"time"_s, tehran.time().toString(u"HH:mm"_s)},
                        {u"stadium"_s, u"آزادی"_s},
                        {u"homeTeam"_s, u"تاروان"_s},
                        {u"awayTeam"_s, u"سپاهان"_s}};
    // An upcoming fixture lacks these keys altogether, which is different from a score of 0.
    if (live) {
        fixture.insert(u"isLive"_s, true);
        fixture.insert(u"liveClock"_s, u"45+2"_s);
        fixture.insert(u"homeScore"_s, 1);
        fixture.insert(u"awayScore"_s, 0);
    }
    return fixture;
}

QJsonObject galleryDetails()
{
    // The home scores run 0, 1, 2, 0 against a constant 1, so the list holds a loss, a draw, a win
    // and a loss for the home side.
    QJsonArray recent;
    for (int i = 0; i < 4; ++i)
        recent.append(QJsonObject{{u"id"_s, 40 + i}, {u"home"_s, u"تاروان"_s}, {u"away"_s, u"حریف %1"_s.arg(i + 1)}, {u"homeScore"_s, i % 3},
                                  {u"awayScore"_s, 1}, {u"round"_s, 10 + i}, {u"date"_s, u"2025-03-14"_s}, {u"time"_s, u"18:00"_s},
                                  {u"statusTitle"_s, u"پایان"_s}, {u"stadium"_s, u"آزادی"_s}});
    // Value types vary within the record: round is text here but a number in the recent matches,
    // and statistics hold either formatted text or plain numbers. Code reading it has to accept
    // both. The prematch entry names a player for the home side only.
    return QJsonObject{
        {u"match"_s, QJsonObject{{u"id"_s, 9}, {u"home"_s, u"تاروان"_s}, {u"away"_s, u"پرسپولیس"_s}, {u"homeScore"_s, 2}, {u"awayScore"_s, 1},
                                 {u"round"_s, u"هفتهٔ ۲۰"_s}, {u"date"_s, u"2025-03-14"_s}, {u"time"_s, u"18:30"_s}, {u"statusTitle"_s, u"پایان"_s}}},
        {u"competition"_s, u"لیگ برتر"_s},
        {u"stadium"_s, u"آزادی"_s},
        {u"referee"_s, u"رضا کاظمی"_s},
        {u"stats"_s, QJsonArray{QJsonObject{{u"title"_s, u"مالکیت توپ"_s}, {u"home"_s, u"۵۸٪"_s}, {u"away"_s, u"۴۲٪"_s}},
                                QJsonObject{{u"title"_s, u"شوت"_s}, {u"home"_s, 14}, {u"away"_s, 9}}}},
        {u"prematchStats"_s, QJsonArray{QJsonObject{{u"title"_s, u"گلزن برتر"_s}, {u"home"_s, 14}, {u"homeName"_s, u"آرش نیک‌پور"_s}, {u"away"_s, 8}}}},
        {u"insights"_s, QJsonArray{u"تاروان در ده بازی اخیر خانگی شکست نخورده است."_s}},
        {u"homeRecent"_s, recent},
        {u"awayRecent"_s, recent},
        {u"meetings"_s, recent}};
}

} // namespace

void addSportsSamples(GalleryBook &book)
{
    const QString section = u"ورزش"_s;
    book.add(section, u"Fixture card, live"_s, [] {
        // The current time is passed as a function, so the card can ask for it again and not rely
        // on the moment of construction.
        return new FixtureCard(galleryFixture(true), [] { return QDateTime::currentDateTime(); }, false);
    });
    book.add(section, u"Fixture card, upcoming"_s, [] {
        return new FixtureCard(galleryFixture(false), [] { return QDateTime::currentDateTime(); }, false);
    });
    book.add(section, u"Live badge, current and stale"_s, [] {
        // The third clock has a null text, the case in which no minute is known.
        return column({new LiveMatchClock(u"67"_s, false), new LiveMatchClock(u"67"_s, true), new LiveMatchClock(QString(), false)});
    });
    book.add(section, u"Schedule row"_s, [] {
        // Takes the first recent match, id 40, which ended 0 to 1.
        return new ClubScheduleRow(galleryDetails().value(u"homeRecent"_s).toArray().first().toObject(), [] {});
    });
    book.add(section, u"Vote options"_s, [] {
        // The votes 412, 268 and 20 add up to the total of 700. The last option has neither a
        // number nor a callback, which covers both optional arguments.
        return column({new PlayerVoteOption(u"آرش نیک‌پور"_s, 9, 412, 700, true, [] {}),
                       new PlayerVoteOption(u"کاوه دلاوری"_s, 10, 268, 700, false, [] {}),
                       new PlayerVoteOption(u"نیما اسدی"_s, std::nullopt, 20, 700, false)});
    });
    book.add(section, u"Prediction distribution"_s, [] {
        // The shares 55.5, 20 and 24.5 add up to 100. The static function builds the chart
        // directly, without a PredictionPanel object.
        return PredictionPanel::distribution(
            QJsonObject{{u"homeWinPercent"_s, 55.5}, {u"drawPercent"_s, 20}, {u"awayWinPercent"_s, 24.5}, {u"totalPredictions"_s, 1234}},
            {{1, u"برد تاروان"_s}, {2, u"مساوی"_s}, {3, u"برد سپاهان"_s}});
    });
    book.add(section, u"Match summary"_s, [] {
        const QJsonObject details = galleryDetails();
        return new MatchDetailSummary(details.value(u"match"_s).toObject(), details);
    });
    // This sample and the next differ only in the fourth argument, 0 or 1, and use equal records.
    book.add(section, u"Match centre, statistics"_s, [] { return new MatchCenterContent(nullptr, 6, galleryDetails(), 0, false); });
    book.add(section, u"Match centre, form and results"_s, [] { return new MatchCenterContent(nullptr, 6, galleryDetails(), 1, false); });
}

} // namespace korvath::gallery
