// A server that trickles its replies cannot cut the client off: the sports pages waiting on it
// say so, and once the server answers again a retry reaches it and the tables show. The
// stand-in trickles in real time; the fake clock moves a second for each piece of every trickle.
#include "sports/competition_tables.h"
#include "sports/sports_page.h"

#include "core/kit/data_section.h"
#include "core/kit/request_state.h"

#include "portal_fixture.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;

class SportsPageTrickleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pageComesBackWithTheServer();
};

void SportsPageTrickleTest::pageComesBackWithTheServer()
{
    PortalFixture fixture;
    const QString tablesPath = PortalFixture::api(u"Fixture/GetClubLeagueTables"_s);
    const QJsonObject team{{u"rank"_s, 1}, {u"teamName"_s, u"تاروان"_s}, {u"played"_s, 10}, {u"points"_s, 20},
                           {u"taravan"_s, true}};
    const QJsonObject tables{{u"tables"_s, QJsonArray{QJsonObject{{u"leagueId"_s, 6},
                                                                 {u"title"_s, u"لیگ برتر"_s},
                                                                 {u"division"_s, u"دستهٔ یک"_s},
                                                                 {u"teams"_s, QJsonArray{team}}}}}};
    auto healthy = std::make_shared<std::atomic<bool>>(false);
    fixture.server.route("POST", tablesPath, [healthy, tables](const devserver::RecordedRequest &) {
        // A byte every 20 ms: far longer than the test.
        return healthy->load() ? DevReply::json(tables) : DevReply::ofSize(100000).withTrickle(20);
    });

    // As many pages as the connections the client keeps to one server.
    constexpr int held = 6;
    std::vector<std::unique_ptr<SportsPage>> pages;
    for (int i = 0; i < held; ++i)
        pages.push_back(std::make_unique<SportsPage>(fixture.client.get()));
    SportsPage *page = pages.front().get();
    page->resize(460, 740);
    page->show();
    KORVATH_TRY_COMPARE(fixture.server.requestCount(tablesPath), held);

    for (int second = 1; second <= 35; ++second) {
        KORVATH_TRY_VERIFY(fixture.server.trickledPieces() >= held * second || fixture.server.closedConnectionCount() == held);
        fixture.clock.advance(std::chrono::seconds(1));
    }
    // Every page has said that the server did not answer in time.
    for (const auto &waiting : pages) {
        KORVATH_TRY_COMPARE(waiting->section()->phase(), DataSection::Phase::Failed);
        const auto *state = qobject_cast<RequestState *>(waiting->section()->current());
        QVERIFY(state);
        QCOMPARE(state->message(), u"سرور به‌موقع پاسخ نداد؛ اتصال را بررسی کنید."_s);
    }

    healthy->store(true);
    auto *state = qobject_cast<RequestState *>(page->section()->current());
    state->retryButton()->click();
    KORVATH_TRY_COMPARE(fixture.server.requestCount(tablesPath), held + 1);
    KORVATH_TRY_COMPARE(page->section()->phase(), DataSection::Phase::Loaded);
    QVERIFY(qobject_cast<CompetitionTables *>(page->section()->current()));
    QVERIFY(page->section()->current()->isVisible());
}

KORVATH_TEST_MAIN(SportsPageTrickleTest)
#include "sports_page_trickle_test.moc"
