// Times one live-score frame of 16 fixtures from its bytes to the home rail on screen: the
// reader's line and JSON, the frame's shape test and conversion, the rail updating its 16 cards
// in place (a moving minute and score on two of them, every other card unchanged), and the
// layout and repaint that the update posts, until nothing is left to do. Against it, the same
// frames drawn by a rail built afresh for each. The two sides alternate in blocks of 60 frames
// over at least seven rounds; each round ends with both rails showing the same pixels.
//   bench_live_rail [rounds, default 7]
#include "core/kit/app_fonts.h"
#include "core/kit/theme.h"
#include "core/net/live_score_reader.h"
#include "core/state/clock.h"
#include "sports/home_match_rail.h"
#include "sports/home_sports.h"

#include "bench_report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <tuple>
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

// Time stands still for the bench (timers still run), so that both rails count down to the
// same kickoff from the same instant.
class StillClock : public SystemClock
{
public:
    QDateTime now() const override { return m_at; }

private:
    QDateTime m_at = QDateTime::currentDateTimeUtc();
};

// What a rail's frame costs until the window has nothing more to do for it.
void settle(QWidget *window)
{
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::sendPostedEvents();
    window->repaint();
}

double percentile(std::vector<double> values, int percent)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, values.size() * size_t(percent) / 100)];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    StillClock still;
    Clock::setCurrent(&still);
    registerAppFonts();
    ThemeController::instance();
    const int rounds = qMax(7, argc > 1 ? QByteArray(argv[1]).toInt() : 7);
    constexpr int framesPerBlock = 60;

    // Two windows alike: one keeps its rail and updates it, the other builds a new one each time.
    auto makeWindow = [] {
        auto *window = new QWidget;
        window->resize(460, 740);
        auto *column = new QVBoxLayout(window);
        column->setContentsMargins(14, 0, 14, 0);
        column->addStretch(1);
        return window;
    };
    QList<QJsonObject> first;
    for (int i = 0; i < 16; ++i)
        first.append(benchFixture(i, 0));
    std::unique_ptr<QWidget> kept(makeWindow());
    auto *rail = new HomeMatchRail(nullptr, first, false);
    static_cast<QVBoxLayout *>(kept->layout())->insertWidget(0, rail);
    kept->show();
    std::unique_ptr<QWidget> fresh(makeWindow());
    fresh->show();
    QPointer<HomeMatchRail> freshRail;
    settle(kept.get());
    settle(fresh.get());

    std::vector<QByteArray> lines;
    for (int frame = 1; frame <= (rounds + 1) * framesPerBlock; ++frame)
        lines.push_back(benchFrameLine(frame));

    LiveScoreReader reader;
    LiveScoreReader freshReader;
    auto frameOf = [](LiveScoreReader &from, const QByteArray &line) {
        std::vector<nlohmann::json> values;
        from.feed(line, values);
        std::optional<QJsonObject> object;
        for (const nlohmann::json &value : values) {
            if (liveFrameRevision(value))
                object = liveFrameObject(value);
        }
        return object;
    };
    auto inPlace = [&](const QByteArray &line) {
        if (const std::optional<QJsonObject> object = frameOf(reader, line))
            rail->setFixtures(HomeSports::fixturesOf(object->value(u"fixtures"_s)), false);
        settle(kept.get());
    };
    auto rebuilt = [&](const QByteArray &line) {
        if (const std::optional<QJsonObject> object = frameOf(freshReader, line)) {
            delete freshRail;
            freshRail = new HomeMatchRail(nullptr, HomeSports::fixturesOf(object->value(u"fixtures"_s)), false);
            static_cast<QVBoxLayout *>(fresh->layout())->insertWidget(0, freshRail);
        }
        settle(fresh.get());
    };

    const QString loadBefore = bench::loadAverage();
    // The first block of each side warms up and is not counted.
    for (int frame = 0; frame < framesPerBlock; ++frame) {
        inPlace(lines[size_t(frame)]);
        rebuilt(lines[size_t(frame)]);
    }
    std::vector<double> updates;
    std::vector<double> builds;
    std::vector<double> updateRounds;
    std::vector<double> buildRounds;
    bool same = true;
    QElapsedTimer timer;
    for (int round = 1; round <= rounds; ++round) {
        const size_t from = size_t(round) * framesPerBlock;
        std::vector<double> block;
        for (size_t frame = from; frame < from + framesPerBlock; ++frame) {
            timer.start();
            inPlace(lines[frame]);
            block.push_back(timer.nsecsElapsed() / 1e6);
        }
        updateRounds.push_back(percentile(block, 50));
        updates.insert(updates.end(), block.begin(), block.end());
        block.clear();
        for (size_t frame = from; frame < from + framesPerBlock; ++frame) {
            timer.start();
            rebuilt(lines[frame]);
            block.push_back(timer.nsecsElapsed() / 1e6);
        }
        buildRounds.push_back(percentile(block, 50));
        builds.insert(builds.end(), block.begin(), block.end());
        // Both rails show the round's last frame alike.
        same = same && freshRail && rail->grab().toImage() == freshRail->grab().toImage();
    }

    std::printf("16-fixture frame to the rail on screen, layout and repaint included; %d rounds of %d frames a side, "
                "interleaved; load average %s before, %s after\n",
                rounds, framesPerBlock, qPrintable(loadBefore), qPrintable(bench::loadAverage()));
    for (const auto &[name, times, medians] : {std::tuple{"updated in place", &updates, &updateRounds},
                                               std::tuple{"built afresh", &builds, &buildRounds}}) {
        std::printf("%-17s median %.2f ms (round medians %.2f-%.2f ms), p95 %.2f ms, worst %.2f ms\n", name,
                    percentile(*times, 50), *std::min_element(medians->begin(), medians->end()),
                    *std::max_element(medians->begin(), medians->end()), percentile(*times, 95), percentile(*times, 100));
    }
    std::printf("%s\n", same ? "both rails showed the same pixels after every round" : "THE RAILS DIFFER");
    kept.reset();
    fresh.reset();
    Clock::setCurrent(nullptr);
    return same ? 0 : 2;
}
