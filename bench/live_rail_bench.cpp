// Times one live-score frame of 16 fixtures from its bytes to the home rail on screen: the
// reader's line and JSON, the frame's shape test and conversion, the rail updating its 16 cards
// in place (a moving minute and score on two of them, every other card unchanged), and the
// repaint of the rail. 600 frames after 50 to warm up; median, 95th percentile and worst.
//   bench_live_rail
#include "core/kit/app_fonts.h"
#include "core/kit/theme.h"
#include "core/net/live_score_reader.h"
#include "sports/home_match_rail.h"
#include "sports/home_sports.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

QJsonObject benchFixture(int index, int frame)
{
    const QDate day = QDate::currentDate().addDays(index - 6);
    QJsonObject fixture{{u"fixtureId"_s, 700 + index},
                        {u"predictionMatchId"_s, 900 + index},
                        {u"leagueId"_s, index % 3 ? 6 : 26},
                        {u"league"_s, u"لیگ برتر"_s},
                        {u"round"_s, u"هفتهٔ %1"_s.arg(index + 1)},
                        {u"type"_s, 2},
                        {u"date"_s, day.toString(Qt::ISODate)},
                        {u"time"_s, u"18:30"_s},
                        {u"stadium"_s, u"آزادی"_s},
                        {u"homeTeam"_s, index % 2 ? u"تاروان"_s : u"سپاهان"_s},
                        {u"awayTeam"_s, index % 2 ? u"پرسپولیس"_s : u"تاروان"_s}};
    if (index == 6 || index == 7) {
        fixture.insert(u"isLive"_s, true);
        fixture.insert(u"liveClock"_s, QString::number(10 + frame % 80));
        fixture.insert(u"homeScore"_s, frame / 120);
        fixture.insert(u"awayScore"_s, frame / 200);
    } else if (index < 6) {
        fixture.insert(u"homeScore"_s, index % 3);
        fixture.insert(u"awayScore"_s, 1);
    }
    return fixture;
}

QByteArray benchFrameLine(int frame)
{
    QJsonArray fixtures;
    for (int i = 0; i < 16; ++i)
        fixtures.append(benchFixture(i, frame));
    const QJsonObject body{{u"revision"_s, frame}, {u"fixtures"_s, fixtures}, {u"isStale"_s, false}};
    return "data: " + QJsonDocument(body).toJson(QJsonDocument::Compact) + "\n\n";
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    registerAppFonts();
    ThemeController::instance();

    QWidget window;
    window.resize(460, 740);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(14, 0, 14, 0);
    QList<QJsonObject> first;
    for (int i = 0; i < 16; ++i)
        first.append(benchFixture(i, 0));
    auto *rail = new HomeMatchRail(nullptr, first, false);
    column->addWidget(rail);
    column->addStretch(1);
    window.show();
    QApplication::processEvents();

    constexpr int warmUp = 50;
    constexpr int measured = 600;
    std::vector<QByteArray> lines;
    for (int frame = 1; frame <= warmUp + measured; ++frame)
        lines.push_back(benchFrameLine(frame));

    LiveScoreReader reader;
    std::vector<double> times;
    QElapsedTimer timer;
    for (int frame = 0; frame < warmUp + measured; ++frame) {
        timer.start();
        std::vector<nlohmann::json> values;
        reader.feed(lines[size_t(frame)], values);
        for (const nlohmann::json &value : values) {
            if (!liveFrameRevision(value))
                continue;
            const std::optional<QJsonObject> object = liveFrameObject(value);
            if (object)
                rail->setFixtures(HomeSports::fixturesOf(object->value(u"fixtures"_s)), false);
        }
        rail->repaint();
        const double ms = timer.nsecsElapsed() / 1e6;
        if (frame >= warmUp)
            times.push_back(ms);
        QApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    std::printf("16-fixture frame to the rail on screen, %d frames: median %.2f ms, p95 %.2f ms, worst %.2f ms\n",
                measured, times[times.size() / 2], times[times.size() * 95 / 100], times.back());
    return 0;
}
