// The match centre (its page, summary, tabs, results, notes and the pinned bar of both teams)
// and the match preview page, against the stand-in.
#include "sports/club_schedule_row.h"
#include "sports/fixture_card.h"
#include "sports/match_center.h"
#include "sports/match_center_content.h"
#include "sports/match_detail_summary.h"
#include "sports/match_preview_page.h"
#include "sports/player_vote_panel.h"
#include "sports/prediction_panel.h"
#include "sports/team_emblem.h"

#include "core/kit/data_section.h"
#include "core/kit/home_article_tile.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/kit/text_block.h"

#include "portal_fixture.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;

namespace {

// These paths key both the scripted replies and the later request counts, so a reply and the check
// on it stay on the same endpoint.
const QString matchPath = PortalFixture::api(u"Fixture/GetClubMatch"_s);
const QString matchVotesPath = PortalFixture::api(u"MatchPlayerVote/GetVotes"_s);
const QString previewPath = PortalFixture::api(u"MatchPreview/GetNext"_s);

// Ids run upwards from 500, so results(3) holds 500, 501 and 502. Lists made by separate calls
// share ids, which is why the tests count rows per section instead of looking matches up by id.
QJsonArray results(int count)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{u"id"_s, 500 + i}, {u"home"_s, u"تاروان"_s}, {u"away"_s, u"حریف"_s}, {u"homeScore"_s, 1}, {u"awayScore"_s, 0}});
    return list;
}

// Keys given in match are inserted after the defaults and so replace them. The reply mixes good
// entries with misshapen ones on purpose of the checks below: a blank referee, a bare 7 among the
// players, and blanks plus a number among the insights.
QJsonObject details(const QJsonObject &match = {})
{
    QJsonObject full{{u"id"_s, 123}, {u"home"_s, u"تاروان"_s}, {u"away"_s, u"سپاهان"_s}, {u"homeId"_s, 1}, {u"awayId"_s, 2},
                     {u"homeScore"_s, 2}, {u"awayScore"_s, 1}, {u"round"_s, 12}, {u"date"_s, u"2025-03-14"_s}, {u"time"_s, u"18:30"_s},
                     {u"statusTitle"_s, u"پایان"_s}};
    for (auto it = match.begin(); it != match.end(); ++it)
        full.insert(it.key(), it.value());
    QJsonArray stats;
    // These fourteen statistics and the single prematchStats entry below make the 15 rows that
    // statisticsAndNotes expects; a change to either count changes that number.
    for (int i = 0; i < 14; ++i)
        stats.append(QJsonObject{{u"title"_s, u"آمار %1"_s.arg(i)}, {u"home"_s, i}, {u"away"_s, 14 - i}});
    // The closing time is read from the system clock, not the fixture's, and lies a day ahead of
    // the call. Two calls to details() can therefore differ in this field, so compare parts of the
    // replies rather than the whole objects.
    return QJsonObject{{u"match"_s, full},
                       {u"competition"_s, u"لیگ برتر"_s},
                       {u"stadium"_s, u"آزادی"_s},
                       {u"referee"_s, u" "_s},
                       {u"players"_s, QJsonArray{QJsonObject{{u"id"_s, 1}, {u"name"_s, u"الف"_s}}, 7}},
                       {u"voteClosesUtc"_s, QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate)},
                       {u"stats"_s, stats},
                       {u"prematchStats"_s, QJsonArray{QJsonObject{{u"title"_s, u"گلزن"_s}, {u"home"_s, 9}, {u"homeName"_s, u"نیک‌پور"_s}}}},
                       {u"insights"_s, QJsonArray{u"  "_s, 7, u"نکته"_s}},
                       {u"homeRecent"_s, results(20)},
                       {u"awayRecent"_s, QJsonArray()},
                       {u"meetings"_s, results(3)}};
}

// A block counts unless it was hidden itself; a hidden ancestor is not looked at. Because
// isHidden() is false for a child whose parent has not been shown yet, this also reads widgets
// that are not put in a window, such as the summary built on the stack.
QStringList unhiddenTexts(const QWidget *root, const QString &name)
{
    QStringList shown;
    for (const TextBlock *block : root->findChildren<TextBlock *>(name)) {
        if (!block->isHidden())
            shown.append(block->text());
    }
    return shown;
}

} // namespace

// Qt Test runs the private slots as tests: initTestCase() once, then init() and cleanup() around
// each data row. A slot ending in _data fills the table for the slot it is named after, and the
// QFETCH calls there must use the same column names and types.
class MatchCentreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void summaryScoreAndStatus_data();
    void summaryScoreAndStatus();
    void summaryEmblems_data();
    void summaryEmblems();
    void statisticsAndNotes();
    void notesReadInPersianDigits_data();
    void notesReadInPersianDigits();
    void resultsShowTwelve();
    void voteTabLoadsAnewEachTime();
    void pageLoadsAnonymouslyAndGoesBack();
    void teamsBarStaysOnTopWhileTheStatisticsScroll();
    void previewNotices_data();
    void previewNotices();
    void previewContent();
    void previewComparisonNeedsBothTeams();

private:
    QWidget *host(QWidget *widget, int height = 900);

    // Declared before the window, so that member destruction, which runs in reverse, also takes
    // the window first. Its widgets are built with a raw client pointer that belongs to this
    // fixture.
    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<QWidget> m_window;
    // Not owned here: the window owns it through its layout. host() replaces it, and after
    // cleanup() it dangles until the next host() call.
    PageNavigator *m_navigator = nullptr;
};

void MatchCentreTest::initTestCase()
{
    QApplication::setLayoutDirection(Qt::RightToLeft);
}

void MatchCentreTest::init()
{
    // A new fixture for each data row gives a new server, so the exact request counts below start
    // from zero.
    m_fixture = std::make_unique<PortalFixture>();
    // Opening the vote tab posts to this path. voteTabLoadsAnewEachTime and previewContent both
    // open it without scripting an answer of their own, so they depend on this one.
    m_fixture->server.reply("POST", matchVotesPath, DevReply::json(QJsonObject{{u"counts"_s, QJsonArray()}}));
}

void MatchCentreTest::cleanup()
{
    // The window goes first, while the client its widgets were built with still exists.
    m_window.reset();
    m_fixture.reset();
}

// Puts the widget in a fresh window as the root page of a navigator. The assignment to m_window
// destroys the previous window with the tree inside it, so a test that hosts twice must not touch
// its first page afterwards.
QWidget *MatchCentreTest::host(QWidget *widget, int height)
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(460, height);
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new PageNavigator;
    layout->addWidget(m_navigator);
    m_navigator->setRoot(widget, u"/"_s);
    m_window->show();
    return widget;
}

void MatchCentreTest::summaryScoreAndStatus_data()
{
    QTest::addColumn<QJsonObject>("match");
    QTest::addColumn<QString>("score");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("status");

    // One score is not enough: with homeScore 2 and no awayScore the text is a dash and the label
    // says that no result is announced, while the status title is still used.
    QTest::newRow("home 2, no away") << QJsonObject{{u"home"_s, u"الف"_s}, {u"homeScore"_s, 2}, {u"statusTitle"_s, u"پایان"_s}} << u"—"_s
                                     << u"نتیجه اعلام نشده"_s << u"پایان"_s;
    // The score text puts the away side first in Persian digits, so home 2 and away 0 give "۰ :
    // ۲". The label keeps the home side first with Latin digits. isLive wins over statusTitle.
    QTest::newRow("both, live") << QJsonObject{{u"home"_s, u"الف"_s}, {u"away"_s, u"ب"_s}, {u"homeScore"_s, 2}, {u"awayScore"_s, 0},
                                               {u"isLive"_s, true}, {u"statusTitle"_s, u"نیمهٔ دوم"_s}}
                                << u"۰ : ۲"_s << u"الف 2، ب 0"_s << u"زنده"_s;
    // A score sent as text does not count as a number, so "2" against 1 still leaves the match
    // without a result.
    QTest::newRow("no status") << QJsonObject{{u"homeScore"_s, u"2"_s}, {u"awayScore"_s, 1}} << u"—"_s << u"نتیجه اعلام نشده"_s << QString();
}

void MatchCentreTest::summaryScoreAndStatus()
{
    QFETCH(QJsonObject, match);
    QFETCH(QString, score);
    QFETCH(QString, label);
    QFETCH(QString, status);
    QCOMPARE(MatchDetailSummary::scoreText(match), score);
    QCOMPARE(MatchDetailSummary::scoreLabel(match), label);
    QCOMPARE(MatchDetailSummary::statusText(match), status);
    // An empty competition adds no fact, and the spaces around the stadium are trimmed. That
    // leaves two facts in a fixed order, stadium before referee.
    MatchDetailSummary summary(match, QJsonObject{{u"competition"_s, u""_s}, {u"stadium"_s, u" آزادی "_s}, {u"referee"_s, u"داور الف"_s}});
    QCOMPARE(summary.findChild<QWidget *>(u"summary-score"_s)->accessibleName(), label);
    // With an empty status no unhidden status block may be left over, so the expected list is
    // empty rather than one empty string.
    QCOMPARE(unhiddenTexts(&summary, u"summary-status"_s), status.isEmpty() ? QStringList() : QStringList{status});
    QCOMPARE(summary.facts(), (QStringList{u"ورزشگاه: آزادی"_s, u"داور: داور الف"_s}));
    QVERIFY(!summary.findChild<QWidget *>(u"summary-band"_s));
}

void MatchCentreTest::summaryEmblems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("logo");
    QTest::addColumn<int>("kind");
    // The name decides before the logo does: this row and the last one carry the same https
    // address, yet this one gives Club and the last gives Logo. Plain http, or an address with
    // user info in it, falls back to Shield.
    QTest::newRow("club with a logo") << u"تاروان"_s << u"https://127.0.0.1/a.png"_s << int(TeamEmblem::Kind::Club);
    QTest::newRow("http") << u"ب"_s << u"http://127.0.0.1/a.png"_s << int(TeamEmblem::Kind::Shield);
    QTest::newRow("user info") << u"ب"_s << u"https://x:y@127.0.0.1/a.png"_s << int(TeamEmblem::Kind::Shield);
    QTest::newRow("https") << u"ب"_s << u"https://127.0.0.1/a.png"_s << int(TeamEmblem::Kind::Logo);
}

void MatchCentreTest::summaryEmblems()
{
    QFETCH(QString, name);
    QFETCH(QString, logo);
    QFETCH(int, kind);
    MatchDetailSummary summary(QJsonObject{{u"home"_s, name}, {u"homeLogo"_s, logo}}, QJsonObject());
    // Both sides get an emblem even though the away side has neither name nor logo. first()
    // depends on the home emblem being created before the away one, since findChildren() follows
    // the order of the children.
    const QList<TeamEmblem *> emblems = summary.findChildren<TeamEmblem *>();
    QCOMPARE(emblems.size(), 2);
    QCOMPARE(int(emblems.first()->kind()), kind);
}

void MatchCentreTest::statisticsAndNotes()
{
    auto *content = new MatchCenterContent(m_fixture->client.get(), 6, details(), 0, false);
    host(content);
    QCOMPARE(content->selectedTab(), 0);
    QCOMPARE(content->tabBody()->findChildren<QWidget *>(u"stat-row"_s).size(), 15);
    // Blank notes are dropped; a number is shown as its text, in Persian digits like every number.
    QCOMPARE(MatchCenterContent::notesOf(details()), (QStringList{u"7"_s, u"نکته"_s}));
    QCOMPARE(unhiddenTexts(content->tabBody(), u"stat-note"_s), (QStringList{u"۷"_s, u"نکته"_s}));
    // Everything the tab could show is emptied in a different way: insights hold blanks, stats
    // holds a string instead of an object, and prematchStats is gone. The notes block must then be
    // absent and the empty message stand in for the rows.
    QJsonObject blank = details();
    blank.insert(u"insights"_s, QJsonArray{u" "_s, u""_s});
    blank.insert(u"stats"_s, QJsonArray{u"x"_s});
    blank.remove(u"prematchStats"_s);
    auto *bare = new MatchCenterContent(m_fixture->client.get(), 6, blank, 0, false);
    host(bare);
    QVERIFY(!bare->findChild<QWidget *>(u"stats-notes"_s));
    QCOMPARE(unhiddenTexts(bare->tabBody(), u"stats-empty"_s), QStringList{u"آمار این مسابقه هنوز منتشر نشده است."_s});
    // The tabs on the selected one: filled and checked.
    auto *first = bare->findChild<QAbstractButton *>(u"match-centre-tab-0"_s);
    QVERIFY(first->isChecked());
}

void MatchCentreTest::notesReadInPersianDigits_data()
{
    QTest::addColumn<QJsonValue>("note");
    QTest::addColumn<QString>("shown");
    // Numbers and running text change to Persian digits: 7 becomes ۷, 1.5 keeps its point, and a
    // sentence that already mixes both kinds comes out uniform. The Latin code "xG 1.8" is left as
    // it is.
    QTest::newRow("a number") << QJsonValue(7) << u"۷"_s;
    QTest::newRow("a decimal keeps its point") << QJsonValue(1.5) << u"۱.۵"_s;
    QTest::newRow("digits in a sentence") << QJsonValue(u"۳ گل در 10 دقیقهٔ آخر"_s) << u"۳ گل در ۱۰ دقیقهٔ آخر"_s;
    QTest::newRow("code keeps its digits") << QJsonValue(u"xG 1.8"_s) << u"xG 1.8"_s;
}

// A note shows no Latin digit, whatever the reply held; a code keeps its own.
void MatchCentreTest::notesReadInPersianDigits()
{
    QFETCH(QJsonValue, note);
    QFETCH(QString, shown);
    QJsonObject withNote = details();
    withNote.insert(u"insights"_s, QJsonArray{note});
    auto *content = new MatchCenterContent(m_fixture->client.get(), 6, withNote, 0, false);
    host(content);
    QCOMPARE(unhiddenTexts(content->tabBody(), u"stat-note"_s), QStringList{shown});
}

void MatchCentreTest::resultsShowTwelve()
{
    auto *content = new MatchCenterContent(m_fixture->client.get(), 6, details(), 1, false);
    host(content);
    // The sections follow the order home, away, meetings. Of 20 home results 12 are shown, the
    // empty away list keeps its section and shows a message there, and the 3 meetings fit whole.
    const QList<QWidget *> sections = content->tabBody()->findChildren<QWidget *>(u"result-section"_s);
    QCOMPARE(sections.size(), 3);
    QCOMPARE(sections.at(0)->findChildren<ClubScheduleRow *>().size(), 12);
    QCOMPARE(sections.at(1)->findChildren<ClubScheduleRow *>().size(), 0);
    QCOMPARE(unhiddenTexts(sections.at(1), QString()).contains(u"اطلاعاتی منتشر نشده است."_s), true);
    QCOMPARE(sections.at(2)->findChildren<ClubScheduleRow *>().size(), 3);
    // Result rows lead nowhere by themselves.
    QVERIFY(!sections.at(0)->findChild<ClubScheduleRow *>()->isTappable());
}

void MatchCentreTest::voteTabLoadsAnewEachTime()
{
    // League 26 differs from the 6 used in the other tests, so the check on leagueId() proves that
    // the panel got the id given here.
    auto *content = new MatchCenterContent(m_fixture->client.get(), 26, details(), 0, false);
    host(content);
    content->findChild<QAbstractButton *>(u"match-centre-tab-2"_s)->click();
    QCOMPARE(content->selectedTab(), 2);
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(matchVotesPath), 1);
    auto *panel = content->tabBody()->findChild<PlayerVotePanel *>();
    QVERIFY(panel);
    QCOMPARE(panel->leagueId(), qint64(26));
    QCOMPARE(panel->matchId(), qint64(123));
    // details() lists two players, but the bare 7 is not an object and is dropped, which leaves
    // one.
    QCOMPARE(panel->players().size(), 1);
    QVERIFY(panel->isHeaderHidden());
    QVERIFY(panel->closesAt());
    // Away and back, or the same tab again: a new panel reads the record again.
    content->selectTab(1);
    content->selectTab(2);
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(matchVotesPath), 2);
    content->findChild<QAbstractButton *>(u"match-centre-tab-2"_s)->click();
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(matchVotesPath), 3);
}

void MatchCentreTest::pageLoadsAnonymouslyAndGoesBack()
{
    // Signed in first, so that the missing Authorization header further down is the page's own
    // doing and not the result of having no session.
    m_fixture->signIn();
    m_fixture->server.reply("POST", matchPath, DevReply::json(details()));
    auto *root = new QWidget;
    host(root);
    // The page is opened from a widget inside the navigator, which is why a plain root has to be
    // hosted before this call.
    openMatchCenter(root, m_fixture->client.get(), 6, 123);
    QCOMPARE(m_navigator->depth(), 2);
    QCOMPARE(m_navigator->topRoute(), u"/match-center/6/123"_s);
    auto *page = qobject_cast<MatchCenterPage *>(m_navigator->top());
    QVERIFY(page);
    KORVATH_TRY_COMPARE(page->section()->phase(), DataSection::Phase::Loaded);
    const auto asked = m_fixture->server.requestsTo(matchPath);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().method, QByteArray("POST"));
    QCOMPARE(asked.first().jsonBody(), (QJsonObject{{u"leagueId"_s, 6}, {u"matchId"_s, 123}}));
    QVERIFY(!asked.first().hasHeader("Authorization"));
    auto *content = page->findChild<MatchCenterContent *>();
    QVERIFY(content && content->isStandalone());
    // Escape goes to the page itself. The navigator is polled because the return to depth 1 need
    // not be finished when keyClick() returns.
    QTest::keyClick(page, Qt::Key_Escape);
    KORVATH_TRY_COMPARE(m_navigator->depth(), 1);
}

void MatchCentreTest::teamsBarStaysOnTopWhileTheStatisticsScroll()
{
    auto *content = new MatchCenterContent(m_fixture->client.get(), 6, details(), 0, true);
    host(content, 600);
    QScrollBar *bar = content->scrollArea()->verticalScrollBar();
    // The scroll range exists only after the layout has run. Without this wait the setValue()
    // calls below would be clamped to zero and the bar would not pin.
    KORVATH_TRY_VERIFY(bar->maximum() > 0);
    QVERIFY(!content->isHeaderPinned());
    auto *inline_ = content->tabBody()->findChild<QWidget *>(u"stats-teams-header"_s);
    QVERIFY(inline_);
    // Mapped into the scrolled widget, the position is in the same units as the scroll bar value.
    // Scrolling 40 further puts the top of the inline header above the visible area, which is what
    // pins the copy.
    const int headerTop = inline_->mapTo(content->scrollArea()->widget(), QPoint()).y();
    bar->setValue(headerTop + 40);
    QVERIFY(content->isHeaderPinned());
    QCOMPARE(content->pinnedHeader()->geometry().top(), 0);
    // Past the end of the statistics it leaves with them.
    auto *pane = content->tabBody()->findChild<QWidget *>(u"stats-pane"_s);
    const int paneBottom = pane->mapTo(content->scrollArea()->widget(), QPoint(0, pane->height())).y();
    // The check makes sense only when the page can scroll beyond the pane. On a shorter range
    // setValue() would stop at the maximum, where the pane may still be in view.
    if (bar->maximum() > paneBottom + 5) {
        bar->setValue(paneBottom + 5);
        QVERIFY(!content->isHeaderPinned());
    }
    bar->setValue(0);
    QVERIFY(!content->isHeaderPinned());
    // Other tabs have no bar.
    content->selectTab(1);
    QVERIFY(!content->pinnedHeader());
}

void MatchCentreTest::previewNotices_data()
{
    QTest::addColumn<QJsonValue>("reply");
    QTest::addColumn<QString>("notice");
    const QJsonObject fixture{{u"homeTeam"_s, u"تاروان"_s}};
    QTest::newRow("not a map") << QJsonValue(5) << u"preview-missing"_s;
    QTest::newRow("no next match") << QJsonValue(QJsonObject{{u"available"_s, false}}) << u"preview-no-match"_s;
    // providerUnavailable outranks a reply that would otherwise show a match. In the last row
    // available is true, but a fixture that is not an object counts the same as having no next
    // match.
    QTest::newRow("provider down wins")
        << QJsonValue(QJsonObject{{u"providerUnavailable"_s, true}, {u"available"_s, true}, {u"fixture"_s, fixture}}) << u"preview-provider-down"_s;
    QTest::newRow("fixture not a map") << QJsonValue(QJsonObject{{u"available"_s, true}, {u"fixture"_s, 5}}) << u"preview-no-match"_s;
}

void MatchCentreTest::previewNotices()
{
    QFETCH(QJsonValue, reply);
    QFETCH(QString, notice);
    m_fixture->server.reply("GET", previewPath, DevReply::json(reply));
    auto *page = new MatchPreviewPage(m_fixture->client.get());
    host(page);
    // A reply of the wrong shape still ends in Loaded, not in a failure: the section has its
    // answer, and the page turns it into a notice without a fixture card.
    KORVATH_TRY_COMPARE(page->section()->phase(), DataSection::Phase::Loaded);
    QVERIFY(page->findChild<PortalNotice *>(notice));
    QVERIFY(!page->findChild<FixtureCard *>());
}

void MatchCentreTest::previewContent()
{
    m_fixture->signIn();
    // 12600 seconds are 3 h 30 min, so the date is that of a clock so far ahead. On that clock a
    // day back is enough at any hour, since 18:00 yesterday is before every moment of today.
    const QDateTime past = m_fixture->clock.now().addDays(-1).addSecs(12600);
    QJsonObject fixture{{u"type"_s, 2}, {u"date"_s, past.date().toString(Qt::ISODate)}, {u"time"_s, u"18:00"_s},
                        {u"homeTeam"_s, u"تاروان"_s}, {u"awayTeam"_s, u"سپاهان"_s}, {u"predictionMatchId"_s, 9}};
    // Three entries leave one tile: the first, with the numeric id 12. Its published day, 14 March
    // 2025, is the ۲۴ اسفند ۱۴۰۳ compared below.
    const QJsonArray news{QJsonObject{{u"id"_s, 12}, {u"title"_s, u"خبر"_s}, {u"published"_s, u"2025-03-14T10:00:00"_s}},
                          QJsonObject{{u"id"_s, u"12"_s}, {u"title"_s, u"خبر دوم"_s}}, 3};
    // statisticsUnavailable adds a notice but does not remove the match centre built from details.
    QJsonObject reply{{u"available"_s, true}, {u"fixture"_s, fixture}, {u"details"_s, details()}, {u"statisticsUnavailable"_s, true},
                      {u"notes"_s, QJsonArray{u"یادداشت"_s, 5}}, {u"latestNews"_s, news}};
    m_fixture->server.reply("GET", previewPath, DevReply::json(reply));
    auto *page = new MatchPreviewPage(m_fixture->client.get());
    host(page);
    KORVATH_TRY_COMPARE(page->section()->phase(), DataSection::Phase::Loaded);
    const auto asked = m_fixture->server.requestsTo(previewPath);
    QCOMPARE(asked.first().method, QByteArray("GET"));
    QVERIFY(!asked.first().hasHeader("Authorization"));
    QVERIFY(page->findChild<FixtureCard *>());
    QVERIFY(page->findChild<PortalNotice *>(u"preview-statistics-missing"_s));
    QCOMPARE(unhiddenTexts(page, u"preview-note"_s), (QStringList{u"یادداشت"_s, u"5"_s}));
    auto *centre = page->findChild<MatchCenterContent *>();
    QVERIFY(centre && !centre->isStandalone());
    // The kickoff has passed: no prediction panel.
    QVERIFY(!page->findChild<PredictionPanel *>());
    const QList<HomeArticleTile *> tiles = page->findChildren<HomeArticleTile *>();
    QCOMPARE(tiles.size(), 1);
    QCOMPARE(tiles.first()->article().id, qint64(12));
    QVERIFY(!tiles.first()->isFeatured());
    QCOMPARE(tiles.first()->dateText(), u"۲۴ اسفند ۱۴۰۳"_s);
    // Before kickoff the prediction is offered; without a league the centre is competition 6.
    const QDateTime ahead = m_fixture->clock.now().addDays(2).addSecs(12600);
    fixture.insert(u"date"_s, ahead.date().toString(Qt::ISODate));
    reply.insert(u"fixture"_s, fixture);
    // The changed reply replaces the one scripted for this path. A second page is needed to fetch
    // it, as the first is loaded already and goes away with its window.
    m_fixture->server.reply("GET", previewPath, DevReply::json(reply));
    m_fixture->server.reply("GET", PortalFixture::api(u"MatchPrediction/GetMyPrediction"_s), DevReply::json(QJsonValue::Null));
    auto *later = new MatchPreviewPage(m_fixture->client.get());
    host(later);
    KORVATH_TRY_COMPARE(later->section()->phase(), DataSection::Phase::Loaded);
    QVERIFY(later->findChild<PredictionPanel *>());
    later->findChild<MatchCenterContent *>()->selectTab(2);
    KORVATH_TRY_VERIFY(later->findChild<PlayerVotePanel *>());
    QCOMPARE(later->findChild<PlayerVotePanel *>()->leagueId(), qint64(6));
}

void MatchCentreTest::previewComparisonNeedsBothTeams()
{
    // details() names the sides 1 and 2, but the table knows team 1 alone, so no comparison is
    // built. The second reply adds team 2 without a rank, and that gap does not prevent the
    // comparison.
    QJsonObject reply{{u"available"_s, true},
                      {u"fixture"_s, QJsonObject{{u"homeTeam"_s, u"تاروان"_s}}},
                      {u"details"_s, details()},
                      {u"table"_s, QJsonObject{{u"teams"_s, QJsonArray{QJsonObject{{u"id"_s, 1}, {u"rank"_s, 2}, {u"goalDifference"_s, -3}}}}}}};
    m_fixture->server.reply("GET", previewPath, DevReply::json(reply));
    auto *page = new MatchPreviewPage(m_fixture->client.get());
    host(page);
    KORVATH_TRY_COMPARE(page->section()->phase(), DataSection::Phase::Loaded);
    QVERIFY(!page->findChild<QWidget *>(u"preview-comparison"_s));
    reply.insert(u"table"_s, QJsonObject{{u"teams"_s, QJsonArray{QJsonObject{{u"id"_s, 1}, {u"rank"_s, 2}, {u"goalDifference"_s, -3}},
                                                                 QJsonObject{{u"id"_s, 2}, {u"goalDifference"_s, 4}}}}});
    m_fixture->server.reply("GET", previewPath, DevReply::json(reply));
    auto *both = new MatchPreviewPage(m_fixture->client.get());
    host(both);
    KORVATH_TRY_COMPARE(both->section()->phase(), DataSection::Phase::Loaded);
    QWidget *comparison = both->findChild<QWidget *>(u"preview-comparison"_s);
    QVERIFY(comparison);
    // A negative value keeps its minus sign in front of the Persian digit, and a null value
    // becomes a dash.
    QCOMPARE(MatchPreviewPage::comparedValue(QJsonValue(-3)), u"-۳"_s);
    QCOMPARE(MatchPreviewPage::comparedValue(QJsonValue()), u"—"_s);
    QStringList cells;
    for (const TextBlock *block : comparison->findChildren<TextBlock *>())
        cells.append(block->text());
    QVERIFY(cells.contains(u"-۳"_s));
    QVERIFY(cells.contains(u"تفاضل گل"_s));
    QCOMPARE(MatchPreviewPage::comparisonRows().size(), 9);
}

// The macro supplies main(). The .moc include has to stay below the class, because Q_OBJECT is
// used in a .cpp file and the generated code needs the full class definition.
KORVATH_TEST_MAIN(MatchCentreTest)
#include "match_centre_test.moc"
