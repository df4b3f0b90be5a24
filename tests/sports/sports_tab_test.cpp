// The sports tab: its competition tables (short and full, the club's row, the columns, the
// picker), the Asian stages, the refresh rule of the sports page and the squad statistics,
// against the stand-in.
#include "sports/asian_competition.h"
#include "sports/asian_path.h"
#include "sports/competition_tables.h"
#include "sports/league_table.h"
#include "sports/scrollable_league_table.h"
#include "sports/sports_controls.h"
#include "sports/sports_page.h"
#include "sports/squad_stat_category.h"
#include "sports/squad_stats_page.h"
#include "test_main.h"
#include "test_paths.h"

#include "core/kit/data_section.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/kit/screen_metrics.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/text_block.h"

#include "portal_fixture.h"
#include "shown_widgets.h"
#include "sample_api.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QMouseEvent>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;

namespace {

// The same constant serves to install a route and to count the requests that reached it, so a test
// cannot watch a different path from the one it answers.
const QString tablesPath = PortalFixture::api(u"Fixture/GetClubLeagueTables"_s);
const QString asianPath = PortalFixture::api(u"Fixture/GetAsianCompetitionPath"_s);
const QString schedulePath = PortalFixture::api(u"Fixture/GetClubSchedule"_s);

// The rank is a raw JSON value, not an int, so that a test can also hand in a text or an object as
// the rank. No "taravan" key is set here; clubRow() relies on its absence.
QJsonObject leagueTeam(const QJsonValue &rank, const QString &name, const QJsonObject &extra = {})
{
    QJsonObject team{{u"rank"_s, rank}, {u"teamName"_s, name}, {u"played"_s, 10}, {u"points"_s, 20}};
    // Inserting replaces a key that is already there, so an extra "points" would override the 20
    // above, while {"wins": 3, "goalDifference": -2} simply makes a team of six keys.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        team.insert(it.key(), it.value());
    return team;
}

// Teams placed 1..n (or at the places given), the club ("taravan" true) at a place when given.
QJsonArray leagueTeamList(const QList<int> &places, int clubPlace = -1)
{
    QJsonArray teams;
    for (int place : places) {
        // The default clubPlace of -1 matches no place in use. Every team gets an explicit
        // "taravan", true or false: places {1, 2, 3, 4, 5, 12} with clubPlace 12 give five teams
        // with false and a last one with true and the club's name.
        const bool club = place == clubPlace;
        teams.append(leagueTeam(place, club ? u"تاروان"_s : u"تیم %1"_s.arg(place), QJsonObject{{u"taravan"_s, club}}));
    }
    return teams;
}

QList<int> placesUpTo(int count)
{
    QList<int> places;
    for (int i = 1; i <= count; ++i)
        places.append(i);
    return places;
}

// The league id is a raw JSON value because some tests pass a text, a fraction or a list to see
// how ids of the wrong type are treated.
QJsonObject leagueRecord(const QJsonValue &leagueId, const QJsonArray &teams, const QString &title = u"لیگ برتر"_s)
{
    return QJsonObject{{u"leagueId"_s, leagueId}, {u"title"_s, title}, {u"division"_s, u"دستهٔ یک"_s}, {u"teams"_s, teams}};
}

// The places of the rows a table shows, "…" for a gap; the header left out.
QStringList placesShown(const QList<ScrollableLeagueTable::Row> &rows)
{
    // Rows that are neither a gap nor a team are passed over, so twelve teams with the club 10th,
    // shown short, become 1, 2, 3, 4, 5, …, 10. The digits are Latin ones, whatever the table
    // itself draws.
    QStringList shown;
    for (const ScrollableLeagueTable::Row &row : rows) {
        if (row.kind == ScrollableLeagueTable::RowKind::Gap)
            shown.append(u"…"_s);
        else if (row.kind == ScrollableLeagueTable::RowKind::Team)
            shown.append(QString::number(leaguePlace(row.team)));
    }
    return shown;
}

// The ids run from 900 in step with the index, so an id in a result tells which match it was: 906
// is the match at index 6. With the default clubIndex of -1 no match is the club's.
QJsonArray asianMatches(int count, int clubIndex = -1)
{
    QJsonArray matches;
    for (int i = 0; i < count; ++i)
        matches.append(QJsonObject{{u"id"_s, 900 + i}, {u"home"_s, u"میزبان %1"_s.arg(i)}, {u"away"_s, u"مهمان %1"_s.arg(i)},
                                   {u"taravan"_s, i == clubIndex}});
    return matches;
}

// Only the first stage has a size of its own; the others get two matches each, which lets a test
// tell a switch of stage from the count alone. Stage names count from 1, so the stage at index 3
// is named with a 4.
QJsonObject asianReply(int stages, int matchesInFirst)
{
    QJsonArray list;
    for (int i = 0; i < stages; ++i)
        list.append(QJsonObject{{u"name"_s, u"مرحلهٔ %1"_s.arg(i + 1)}, {u"matches"_s, asianMatches(i == 0 ? matchesInFirst : 2)}});
    return QJsonObject{{u"stages"_s, list}, {u"incomplete"_s, true}};
}

// The flags come in the order the server lists its requests. toBool() yields false for a missing
// key or another type as well, so false here means that no refresh was asked for, not that the key
// was sent.
QList<bool> refreshFlags(const PortalFixture &fixture)
{
    QList<bool> flags;
    for (const auto &request : fixture.server.requestsTo(tablesPath))
        flags.append(request.jsonBody().value(u"refresh"_s).toBool());
    return flags;
}

// The label of the shown action of that name; empty while none is shown.
QString actionText(const QWidget *root, const QString &name)
{
    const QAbstractButton *action = shownChild<QAbstractButton>(root, name);
    return action ? action->text() : QString();
}

} // namespace

// Qt Test runs the private slots as tests: initTestCase() once, then init() and cleanup() around
// every test function and every row of its data. Each row therefore has its own server, client and
// clock, and request counts start from zero. Most tests build their widget through host() or
// tables() and then read its state back or count what the server received.
class SportsTabTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // A slot ending in _data is not a test itself; it fills the rows for the test of the same name
    // without the ending, and QFETCH there looks columns up by their names and types.
    void pickerAndToggle_data();
    void pickerAndToggle();
    void shortAndFullTables_data();
    void shortAndFullTables();
    void clubRow_data();
    void clubRow();
    void statisticsColumns();
    void statisticsFollowTheDrag_data();
    void statisticsFollowTheDrag();
    void tableWithoutTeams();
    void frozenColumnSharesRowHeights();
    void asianPanelForItsLeagues_data();
    void asianPanelForItsLeagues();
    void pickerCardWidths_data();
    void pickerCardWidths();
    void asianStagesLoadOnFirstOpening();
    void asianShortListAndScores();
    void refreshWaitsFiveMinutes();
    void refreshBeforeAnySuccessIsAccepted();
    void switchingSportsAsksWithoutRefresh();
    void oddTablesReplies_data();
    void oddTablesReplies();
    void squadCategories_data();
    void squadCategories();
    void squadBoardKeepsFifty();
    void squadEmptyBoard();
    void standInServesEverySport();

private:
    QWidget *host(QWidget *widget, int width = 424);
    CompetitionTables *tables(const QJsonArray &records, int width = 424);

    // The window is declared after the fixture, so it is destroyed first. Its widgets are built on
    // the fixture's client, and cleanup() keeps to the same order.
    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<QWidget> m_window;
    // A plain pointer set by host() for the current window. Read it only after host() in the same
    // test, since cleanup() takes the window away.
    SnackBarHost *m_notices = nullptr;
};

void SportsTabTest::initTestCase()
{
    // This applies to the whole application, so widgets read right to left unless a test sets a
    // direction on its own widget, as statisticsFollowTheDrag() does.
    QApplication::setLayoutDirection(Qt::RightToLeft);
}

void SportsTabTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    // The schedule has an empty answer from the start, so tests that are not about it need no
    // route of their own for it.
    m_fixture->server.reply("POST", schedulePath, DevReply::json(QJsonObject{{u"matches"_s, QJsonArray()}}));
}

void SportsTabTest::cleanup()
{
    // The window goes before the fixture because the widgets in it were given the fixture's
    // client. The text scale is global, so it is put back to 1 for the next row.
    m_window.reset();
    m_fixture.reset();
    setTextScale(1);
}

// Places the widget as the root page of a navigator in a new window, with no margins, so the width
// asked for is the width the navigator gets. Assigning m_window destroys the window of an earlier
// call, so a test that hosts twice must not touch the first widget again.
QWidget *SportsTabTest::host(QWidget *widget, int width)
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(width, 900);
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new PageNavigator;
    layout->addWidget(navigator);
    navigator->setRoot(widget, u"/"_s);
    // The notices get a host on the same window, and the pointer is kept so that tests can ask
    // whether a message is showing and what it says.
    m_notices = new SnackBarHost(m_window.get());
    m_window->show();
    return widget;
}

// Builds the tables view straight from records, without a SportsPage and its request for the
// tables, so tests using it need no route for tablesPath. The last argument is an empty callback.
// The view is hosted at once and can be inspected when this returns.
CompetitionTables *SportsTabTest::tables(const QJsonArray &records, int width)
{
    QList<QJsonObject> list;
    for (const QJsonValue &record : records)
        list.append(record.toObject());
    auto *view = new CompetitionTables(m_fixture->client.get(), u"football"_s, list, [] {});
    host(view, width);
    return view;
}

// The picker is expected only with more than one table, the toggle only where there is more to
// show than the short table: 12 teams have it, 5 do not.
void SportsTabTest::pickerAndToggle_data()
{
    QTest::addColumn<QJsonArray>("records");
    QTest::addColumn<bool>("picker");
    QTest::addColumn<bool>("toggle");
    QTest::newRow("one table of 12") << QJsonArray{leagueRecord(6, leagueTeamList(placesUpTo(12)))} << false << true;
    QTest::newRow("one table of 5") << QJsonArray{leagueRecord(6, leagueTeamList(placesUpTo(5)))} << false << false;
    QTest::newRow("two tables") << QJsonArray{leagueRecord(6, leagueTeamList(placesUpTo(12))), leagueRecord(7, leagueTeamList(placesUpTo(5)))}
                                << true << true;
}

void SportsTabTest::pickerAndToggle()
{
    QFETCH(QJsonArray, records);
    QFETCH(bool, picker);
    QFETCH(bool, toggle);
    CompetitionTables *view = tables(records);
    // A null picker() stands for no picker, so comparing against nullptr turns its presence into
    // the bool of the row.
    QCOMPARE(view->picker() != nullptr, picker);
    QCOMPARE(shownChild<SportsActionButton>(view, u"table-toggle"_s) != nullptr, toggle);
    QVERIFY(shownChild<SportsActionButton>(view, u"table-image"_s)->isEnabled());
    QVERIFY(shownChild<SportsActionButton>(view, u"table-refresh"_s)->isEnabled());
}

// The short table is the first five places, then a gap and the club if it stands lower. The gap
// follows from a jump in the places, not from the shortening: the teams 1 to 5 and 12 show it in
// the full table too. With the club 2nd there is neither a gap nor a sixth team.
void SportsTabTest::shortAndFullTables_data()
{
    QTest::addColumn<QJsonArray>("teams");
    QTest::addColumn<QStringList>("shortPlaces");
    QTest::addColumn<QStringList>("fullPlaces");
    QStringList all;
    for (int i = 1; i <= 12; ++i)
        all.append(QString::number(i));
    QTest::newRow("club 10th of 12") << leagueTeamList(placesUpTo(12), 10) << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"…"_s, u"10"_s}
                                     << all;
    QTest::newRow("ranks 1..5 then the club 12th")
        << leagueTeamList({1, 2, 3, 4, 5, 12}, 12) << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"…"_s, u"12"_s}
        << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"…"_s, u"12"_s};
    QTest::newRow("club in the first five") << leagueTeamList(placesUpTo(8), 2) << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}
                                            << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s};
}

void SportsTabTest::shortAndFullTables()
{
    QFETCH(QJsonArray, teams);
    QFETCH(QStringList, shortPlaces);
    QFETCH(QStringList, fullPlaces);
    CompetitionTables *view = tables({leagueRecord(6, teams)});
    // A new view starts with the short table; the steps below go to the full one and back, so they
    // depend on this starting point.
    QVERIFY(!view->showsFullTable());
    QCOMPARE(placesShown(view->rows()->table()->rows()), shortPlaces);
    // The label names what a click will bring, not what is shown: the short table offers the full
    // one, and after the click the full table offers the summary.
    QCOMPARE(actionText(view, u"table-toggle"_s), u"جدول کامل"_s);
    shownChild<SportsActionButton>(view, u"table-toggle"_s)->click();
    QVERIFY(view->showsFullTable());
    KORVATH_TRY_COMPARE(placesShown(view->rows()->table()->rows()), fullPlaces);
    KORVATH_TRY_COMPARE(actionText(view, u"table-toggle"_s), u"خلاصهٔ جدول"_s);
    // Back to the short table; the picker and the schedule were not rebuilt.
    QWidget *schedule = view->findChild<SportsDisclosure *>(u"schedule-disclosure"_s);
    // The way back calls the method directly instead of clicking, and the rows are compared at
    // once, without waiting.
    view->toggleFullTable();
    QCOMPARE(placesShown(view->rows()->table()->rows()), shortPlaces);
    QCOMPARE(view->findChild<SportsDisclosure *>(u"schedule-disclosure"_s), schedule);
}

// Keeping the club in the short table and highlighting it follow different rules. An explicit
// false stops the highlight even under the club's name, yet the name still keeps the row. Without
// the key the trimmed name is enough for both. The text "true" is not the boolean, so with another
// team's name it does neither.
void SportsTabTest::clubRow_data()
{
    QTest::addColumn<QJsonObject>("team");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("highlighted");
    QTest::newRow("taravan false, the club's name") << leagueTeam(8, u"تاروان"_s, QJsonObject{{u"taravan"_s, false}}) << true << false;
    QTest::newRow("no taravan, the name padded") << leagueTeam(8, u" تاروان "_s) << true << true;
    QTest::newRow("taravan true, another name") << leagueTeam(8, u"تیم میهمان"_s, QJsonObject{{u"taravan"_s, true}}) << true << true;
    QTest::newRow("taravan as text") << leagueTeam(8, u"تیم ب"_s, QJsonObject{{u"taravan"_s, u"true"_s}}) << false << false;
    QTest::newRow("another team") << leagueTeam(8, u"تیم ب"_s) << false << false;
}

void SportsTabTest::clubRow()
{
    QFETCH(QJsonObject, team);
    QFETCH(bool, kept);
    QFETCH(bool, highlighted);
    QList<QJsonObject> teams;
    // Seven ordinary teams come first, so the tested one, at place 8, is outside the first five.
    // The short list then has 6 rows if it was kept for being the club's and 5 if not.
    for (const QJsonValue &other : leagueTeamList(placesUpTo(7)))
        teams.append(other.toObject());
    teams.append(team);
    const QList<QJsonObject> shortRows = leagueShortRows(teams);
    QCOMPARE(shortRows.size(), kept ? 6 : 5);
    QCOMPARE(shortRows.contains(team), kept);
    QCOMPARE(isLeagueClubRow(team), highlighted);
}

void SportsTabTest::statisticsColumns()
{
    // Reduces the columns to their keys in the order shown; that order is part of what the
    // comparisons below check.
    auto keys = [](const QList<QJsonObject> &teams) {
        QStringList shown;
        for (const auto &column : ScrollableLeagueTable::columnsFor(teams))
            shown.append(column.first);
        return shown;
    };
    // No team carries anything but a name: played and points are still there, as "—".
    const QList<QJsonObject> bare{QJsonObject{{u"rank"_s, 1}, {u"teamName"_s, u"الف"_s}}};
    // Played and points are the two columns that do not depend on the data.
    QCOMPARE(keys(bare), (QStringList{u"played"_s, u"points"_s}));
    // Looking up an absent key gives an undefined value, which must be drawn as a dash and not as
    // a zero. Numbers are drawn in Persian digits.
    QCOMPARE(ScrollableLeagueTable::cellText(bare.first().value(u"played"_s)), u"—"_s);
    QCOMPARE(ScrollableLeagueTable::cellText(QJsonValue(12)), u"۱۲"_s);
    // Football: no set columns anywhere.
    const QList<QJsonObject> football{leagueTeam(1, u"الف"_s, QJsonObject{{u"wins"_s, 3}, {u"goalDifference"_s, -2}}),
                                      leagueTeam(2, u"ب"_s)};
    // Only the first team carries wins and goal difference, and that is enough for both columns.
    // They come after played and points.
    QCOMPARE(keys(football), (QStringList{u"played"_s, u"points"_s, u"wins"_s, u"goalDifference"_s}));
    // Volleyball: one team with sets is enough for the column; a null is no value.
    const QList<QJsonObject> volleyball{leagueTeam(1, u"الف"_s, QJsonObject{{u"setWins"_s, 9}, {u"setLosses"_s, QJsonValue::Null}}),
                                        leagueTeam(2, u"ب"_s)};
    // The null setLosses makes no column, while setWins, held by one team of the two, does.
    QCOMPARE(keys(volleyball), (QStringList{u"played"_s, u"points"_s, u"setWins"_s}));
    ScrollableLeagueTable table(volleyball);
    QCOMPARE(table.columns().size(), 3);
}

void SportsTabTest::statisticsFollowTheDrag_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("right to left") << Qt::RightToLeft;
    QTest::newRow("left to right") << Qt::LeftToRight;
}

// Dragged with the mouse, the statistics move with the pointer, whichever way the page reads.
void SportsTabTest::statisticsFollowTheDrag()
{
    QFETCH(Qt::LayoutDirection, direction);
    // Six further statistics on top of played and points make eight columns, too many for the
    // width of 360 set below, so there is something to scroll.
    const QJsonObject many{{u"wins"_s, 3}, {u"draws"_s, 1}, {u"losses"_s, 2}, {u"goalsFor"_s, 9},
                           {u"goalsAgainst"_s, 7}, {u"goalDifference"_s, 2}};
    ScrollableLeagueTable table({leagueTeam(1, u"الف"_s, many), leagueTeam(2, u"ب"_s, many)});
    table.setLayoutDirection(direction);
    table.resize(360, table.height());
    table.show();
    // The positions measured below are only meaningful once the window is laid out and on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&table, waitCapMs));
    QScrollArea *area = table.statisticsArea();
    QWidget *grid = area->widget();
    // A precondition of the test: if the grid fitted into its viewport, no drag could move it and
    // the distances below could not come out.
    QVERIFY(grid->width() > area->viewport()->width());
    QWidget *viewport = area->viewport();
    // The left edge of the grid in viewport coordinates. It moves with the scrolling in either
    // direction of reading, which spares the test from interpreting scroll bar values.
    auto gridX = [&] { return grid->mapTo(viewport, QPoint(0, 0)).x(); };
    // The hidden columns lie at the reading end: the content is drawn from there towards the
    // start (rightwards in right-to-left).
    const int towardsStart = direction == Qt::RightToLeft ? 1 : -1;
    // Presses in the middle, moves in six steps and releases at the end point. Multiplying before
    // dividing makes the last step land exactly on dx: for 40 the offsets are 6, 13, 20, 26, 33
    // and 40.
    auto drag = [&](int dx) {
        const QPoint from(viewport->width() / 2, 20);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 6; ++step) {
            // The move is built by hand so that it states the left button as held. For a move
            // event the button that caused it is NoButton, and the held ones are given separately.
            QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx * step / 6, 0)),
                             QPointF(viewport->mapToGlobal(from + QPoint(dx * step / 6, 0))), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from + QPoint(dx, 0));
    };
    // Right to left, the first drag moves the grid by +60 and the second by -40; left to right the
    // signs are swapped. The way back is shorter than the way out, so it cannot be cut off at the
    // edge where the grid began.
    const int before = gridX();
    drag(towardsStart * 60);
    const int after = gridX();
    QCOMPARE(after - before, towardsStart * 60);
    drag(-towardsStart * 40);
    QCOMPARE(gridX() - after, -towardsStart * 40);
}

void SportsTabTest::tableWithoutTeams()
{
    QJsonObject record = leagueRecord(6, QJsonArray{});
    // The list is not empty but holds no object, so it counts as having no teams. The record must
    // end in the notice, just as an empty list would.
    record.insert(u"teams"_s, QJsonArray{7, u"x"_s});
    CompetitionTables *view = tables({record});
    QVERIFY(!view->rows()->table());
    auto *notice = shownChild<PortalNotice>(view, u"league-empty"_s);
    QVERIFY(notice);
    QCOMPARE(notice->titleBlock()->text(), u"جدول رقابت هنوز منتشر نشده"_s);
    // The image button stays visible but is disabled, whereas the toggle is not shown at all.
    QVERIFY(!shownChild<SportsActionButton>(view, u"table-image"_s)->isEnabled());
    QVERIFY(!shownChild<SportsActionButton>(view, u"table-toggle"_s));
    // The table's image does nothing either.
    view->exportTable();
    // A depth of 1 is the root page alone, so the export has opened nothing on top of it.
    QCOMPARE(PageNavigator::of(view)->depth(), 1);
}

void SportsTabTest::frozenColumnSharesRowHeights()
{
    QJsonArray teams;
    for (const QJsonValue &team : leagueTeamList(placesUpTo(12), 10)) {
        QJsonObject full = team.toObject();
        // The six extra keys join played and points, which gives the eight columns expected below
        // and makes the grid wider than its viewport.
        for (const QString &key : {u"wins"_s, u"draws"_s, u"losses"_s, u"goalsFor"_s, u"goalsAgainst"_s, u"goalDifference"_s})
            full.insert(key, 3);
        teams.append(full);
    }
    CompetitionTables *view = tables({leagueRecord(6, teams)});
    ScrollableLeagueTable *table = view->rows()->table();
    QCOMPARE(table->columns().size(), 8);
    KORVATH_TRY_VERIFY(table->width() > 0);
    const QWidget *frozen = table->frozenColumn();
    const QWidget *grid = table->statisticsArea()->widget();
    // Both parts are as tall as the table, and every frozen row stands where its band is drawn.
    QCOMPARE(frozen->height(), table->height());
    QCOMPARE(grid->height(), table->height());
    // Direct children only: the widgets inside a row would otherwise be counted as rows and upset
    // both the count and the positions.
    const QList<QWidget *> frozenRows = frozen->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(frozenRows.size(), table->rows().size());
    // Adds up the heights to check that each row starts exactly where the one before it ended. The
    // sum must then equal the grid's height, so a frozen name cannot drift away from its
    // statistics.
    int y = 0;
    for (const QWidget *row : frozenRows) {
        QCOMPARE(row->y(), y);
        y += row->height();
    }
    QCOMPARE(y, grid->height());
    QCOMPARE(frozen->width(), ScrollableLeagueTable::frozenWidthFor(table->width()));
    // The statistics are wider than their place and scroll sideways.
    QVERIFY(grid->width() > table->statisticsArea()->viewport()->width());
}

void SportsTabTest::asianPanelForItsLeagues_data()
{
    QTest::addColumn<QJsonValue>("leagueId");
    QTest::addColumn<bool>("panel");
    QTest::newRow("380") << QJsonValue(380) << true;
    QTest::newRow("26") << QJsonValue(26) << true;
    QTest::newRow("\"26\" as text") << QJsonValue(u"26"_s) << false;
    QTest::newRow("26.5") << QJsonValue(26.5) << false;
    QTest::newRow("6") << QJsonValue(6) << false;
}

void SportsTabTest::asianPanelForItsLeagues()
{
    QFETCH(QJsonValue, leagueId);
    QFETCH(bool, panel);
    CompetitionTables *view = tables({leagueRecord(leagueId, leagueTeamList(placesUpTo(3)))});
    // The search does not ask whether the panel is visible, so false means that none was created.
    QCOMPARE(view->findChild<AsianCompetitionPanel *>() != nullptr, panel);
}

// For three cards the width is a share of the row, 404 / 3 or about 134.67. Six cards would come
// out narrower and are expected at 100; two would come out wider and are expected at 168.
void SportsTabTest::pickerCardWidths_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<qreal>("width");
    QTest::newRow("6 tables") << 6 << 100.0;
    QTest::newRow("3 tables") << 3 << 404.0 / 3;
    QTest::newRow("2 tables") << 2 << 168.0;
}

void SportsTabTest::pickerCardWidths()
{
    QFETCH(int, count);
    QFETCH(qreal, width);
    // Compared with a tolerance, since 404 / 3 has no exact floating-point value.
    QVERIFY(qAbs(CompetitionTables::pickerCardWidth(424, 1, count) - width) < 0.01);
    // The cards of the picker at that width.
    QJsonArray records;
    for (int i = 0; i < count; ++i)
        records.append(leagueRecord(10 + i, leagueTeamList(placesUpTo(3)), u"رقابت %1"_s.arg(i)));
    CompetitionTables *view = tables(records, 424);
    KORVATH_TRY_COMPARE(view->width(), 424);
    const QList<QAbstractButton *> cards = view->picker()->findChildren<QAbstractButton *>(u"competition-card"_s);
    QCOMPARE(cards.size(), count);
    // The real widget has whole pixels: the 134.67 of three cards is rounded to 135, not cut to
    // 134.
    QCOMPARE(cards.first()->width(), int(std::round(width)));
    // Choosing another table shows it, short.
    cards.last()->click();
    // Ids start at 10, so the last card of three stands for league 12.
    KORVATH_TRY_COMPARE(view->selectedTable().value(u"leagueId"_s).toInt(), 10 + count - 1);
}

void SportsTabTest::asianStagesLoadOnFirstOpening()
{
    // 33 stages and 130 matches in the first one; the checks below compare what is shown with
    // asianMostStages and asianMostMatches, not with these numbers.
    m_fixture->server.reply("POST", asianPath, DevReply::json(asianReply(33, 130)));
    CompetitionTables *view = tables({leagueRecord(380, leagueTeamList(placesUpTo(3)))});
    auto *panel = view->findChild<AsianCompetitionPanel *>();
    QVERIFY(panel);
    // A count of zero would hold trivially right after construction. The short wait gives an
    // unwanted request time to reach the server.
    QTest::qWait(50);
    QCOMPARE(m_fixture->server.requestCount(asianPath), 0);
    QVERIFY(!panel->section());

    panel->disclosure()->header()->click();
    QVERIFY(panel->isExpanded());
    // The section does not exist before the first opening, so the pointer is tested before its
    // phase is read.
    KORVATH_TRY_VERIFY(panel->section() && panel->section()->phase() == DataSection::Phase::Loaded);
    QCOMPARE(m_fixture->server.requestCount(asianPath), 1);
    QCOMPARE(m_fixture->server.requestsTo(asianPath).first().jsonBody().value(u"leagueId"_s).toInt(), 380);
    auto *stages = waitShown<SportsStagePicker>(panel, u"asian-stages"_s);
    QVERIFY(stages);
    QCOMPARE(stages->buttons().size(), asianMostStages);
    QCOMPARE(shownTexts(panel, u"asian-incomplete"_s), QStringList{u"دریافت بعضی مراحل کامل نشد."_s});
    // No match in the reply is the club's, so the short list is just the first four. With a club
    // match further down it has five, as asianShortListAndScores() shows.
    QCOMPARE(panel->listedMatches().size(), 4);
    panel->toggleAll();
    QCOMPARE(panel->listedMatches().size(), asianMostMatches);

    // Closed and opened again: the stages stay, nothing is asked again.
    panel->toggle();
    // Visibility is asked relative to the panel, so the answer depends on the disclosure and not
    // on whether the window around it is on screen.
    QVERIFY(!panel->disclosure()->child()->isVisibleTo(panel));
    panel->toggle();
    QVERIFY(panel->disclosure()->child()->isVisibleTo(panel));
    QTest::qWait(50);
    QCOMPARE(m_fixture->server.requestCount(asianPath), 1);

    // Another stage: its own two matches, short again.
    stages = waitShown<SportsStagePicker>(panel, u"asian-stages"_s);
    QVERIFY(stages);
    stages->buttons().at(3)->click();
    QCOMPARE(panel->shownStage()->value(u"name"_s).toString(), u"مرحلهٔ 4"_s);
    // The first stage was left showing all its matches, so this proves that choosing a stage goes
    // back to the short list.
    QVERIFY(!panel->showsAll());
    QCOMPARE(panel->listedMatches().size(), 2);
}

void SportsTabTest::asianShortListAndScores()
{
    QList<QJsonObject> matches;
    for (const QJsonValue &match : asianMatches(10, 6))
        matches.append(match.toObject());
    const QList<QJsonObject> listed = asianShortMatches(matches);
    QList<int> ids;
    for (const QJsonObject &match : listed)
        ids.append(match.value(u"id"_s).toInt());
    // The first four matches, then the club's own at index 6. Those at 4 and 5 are left out, and
    // the order of the reply is kept.
    QCOMPARE(ids, (QList<int>{900, 901, 902, 903, 906}));

    // The row takes its score from homeGoals and awayGoals. A homeScore already in the reply is
    // not trusted: without the goals it is removed, so the match has no score.
    const QJsonObject scored = asianRowMatch(QJsonObject{{u"home"_s, u"الف"_s}, {u"homeGoals"_s, 2}, {u"awayGoals"_s, 1}});
    QCOMPARE(scored.value(u"homeScore"_s).toInt(), 2);
    QCOMPARE(scored.value(u"awayScore"_s).toInt(), 1);
    const QJsonObject bare = asianRowMatch(QJsonObject{{u"home"_s, u"الف"_s}, {u"homeScore"_s, 5}});
    QVERIFY(!bare.contains(u"homeScore"_s));
    QVERIFY(!bare.contains(u"awayScore"_s));
    // Odd replies: no stages, stages that are not objects.
    QVERIFY(asianStages(QJsonValue(u"x"_s)).isEmpty());
    // Of the three entries only the object counts as a stage; the number and the text are dropped
    // without spoiling the rest.
    QCOMPARE(asianStages(QJsonObject{{u"stages"_s, QJsonArray{1, QJsonObject{{u"name"_s, u"الف"_s}}, u"x"_s}}}).size(), 1);
    QVERIFY(asianStageMatches(QJsonObject{{u"matches"_s, u"none"_s}}).isEmpty());
}

// The wait is counted from the last successful load by the fixture's clock, so the test moves
// through five minutes without waiting for them.
void SportsTabTest::refreshWaitsFiveMinutes()
{
    m_fixture->server.reply("POST", tablesPath,
                            DevReply::json(QJsonObject{{u"tables"_s, QJsonArray{leagueRecord(6, leagueTeamList(placesUpTo(12), 10))}}}));
    auto *page = new SportsPage(m_fixture->client.get());
    host(page, 460);
    KORVATH_TRY_COMPARE(page->section()->phase(), DataSection::Phase::Loaded);
    QCOMPARE(refreshFlags(*m_fixture), QList<bool>{false});

    // One second short of 300, so the click must be refused with a notice and send nothing.
    m_fixture->clock.advance(std::chrono::seconds(299));
    auto *refresh = waitShown<SportsActionButton>(page, u"table-refresh"_s);
    QVERIFY(refresh);
    refresh->click();
    KORVATH_TRY_VERIFY(m_notices->isShowing());
    QCOMPARE(m_notices->message(), u"جدول تازه دریافت شده است؛ به‌روزرسانی دوباره پس از پنج دقیقه ممکن است."_s);
    // Leaves time for a request that should not come; the count alone would pass too early.
    QTest::qWait(50);
    QCOMPARE(m_fixture->server.requestCount(tablesPath), 1);

    // Now exactly 300 seconds have gone by, which shows that the limit itself is already allowed.
    m_fixture->clock.advance(std::chrono::seconds(1));
    page->refreshTables();
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(tablesPath), 2);
    KORVATH_TRY_COMPARE(page->section()->phase(), DataSection::Phase::Loaded);
    QCOMPARE(refreshFlags(*m_fixture), (QList<bool>{false, true}));
    // The refresh was asked for once: a retry of the same view asks for the usual tables.
    page->section()->retry();
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(tablesPath), 3);
    QCOMPARE(refreshFlags(*m_fixture), (QList<bool>{false, true, false}));
}

void SportsTabTest::refreshBeforeAnySuccessIsAccepted()
{
    // A failed load leaves no time of a last fetch, so there is nothing to wait out: the refresh
    // goes through at once, without the clock moving and without a notice.
    m_fixture->server.reply("POST", tablesPath, DevReply::failure(u"خطای آزمایشی"_s));
    auto *page = new SportsPage(m_fixture->client.get());
    host(page, 460);
    KORVATH_TRY_COMPARE(page->section()->phase(), DataSection::Phase::Failed);
    QVERIFY(!page->lastFetch(u"football"_s));
    page->refreshTables();
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(tablesPath), 2);
    QCOMPARE(refreshFlags(*m_fixture), (QList<bool>{false, true}));
    QVERIFY(!m_notices->isShowing());
}

void SportsTabTest::switchingSportsAsksWithoutRefresh()
{
    // An empty list of tables is still a successful reply: the phase is Loaded and the notice for
    // the sport is the content.
    m_fixture->server.reply("POST", tablesPath, DevReply::json(QJsonObject{{u"tables"_s, QJsonArray()}}));
    auto *page = new SportsPage(m_fixture->client.get());
    host(page, 460);
    KORVATH_TRY_COMPARE(page->section()->phase(), DataSection::Phase::Loaded);
    // The button for the season statistics belongs to football; it disappears with basketball
    // below.
    QVERIFY(page->statisticsButton()->isVisibleTo(page));
    auto *empty = waitShown<PortalNotice>(page, u"sport-empty"_s);
    QVERIFY(empty);
    QCOMPARE(empty->titleBlock()->text(), u"اطلاعاتی برای این رشته در دسترس نیست"_s);

    page->sportChips().at(1)->click();
    QCOMPARE(page->selectedSport(), u"basketball"_s);
    QVERIFY(!page->statisticsButton()->isVisibleTo(page));
    // The count is awaited before the phase, because Loaded on its own would also fit the previous
    // sport's reply.
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(tablesPath), 2);
    KORVATH_TRY_COMPARE(page->section()->phase(), DataSection::Phase::Loaded);
    page->sportChips().at(0)->click();
    // Coming back to football asks the server again; the earlier reply is not reused.
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(tablesPath), 3);
    KORVATH_TRY_COMPARE(page->section()->phase(), DataSection::Phase::Loaded);
    QCOMPARE(refreshFlags(*m_fixture), (QList<bool>{false, false, false}));
    QStringList sports;
    for (const auto &request : m_fixture->server.requestsTo(tablesPath))
        sports.append(request.jsonBody().value(u"sport"_s).toString());
    QCOMPARE(sports, (QStringList{u"football"_s, u"basketball"_s, u"football"_s}));
    // Football was fetched a moment ago.
    page->refreshTables();
    KORVATH_TRY_VERIFY(m_notices->isShowing());
    QTest::qWait(50);
    // The clock has not moved in this test, so the refresh is refused and the count stays at 3.
    QCOMPARE(m_fixture->server.requestCount(tablesPath), 3);
    // Only the chosen chip is checked.
    QVERIFY(page->sportChips().at(0)->isChecked());
    QVERIFY(!page->sportChips().at(1)->isChecked());

    // The season statistics open on their own page and go back.
    page->statisticsButton()->click();
    PageNavigator *navigator = PageNavigator::of(page);
    QCOMPARE(navigator->topRoute(), u"/season-statistics"_s);
    QVERIFY(navigator->top()->findChild<SquadStatsPage *>());
    // The key goes to the page on top, and the depth falls back to 1, the sports page.
    QTest::keyClick(navigator->top(), Qt::Key_Escape);
    KORVATH_TRY_COMPARE(navigator->depth(), 1);
}

void SportsTabTest::oddTablesReplies_data()
{
    QTest::addColumn<QJsonValue>("reply");
    QTest::addColumn<int>("tables"); // 0: the sport's notice
    QTest::newRow("a list") << QJsonValue(QJsonArray{1, 2}) << 0;
    QTest::newRow("tables as text") << QJsonValue(QJsonObject{{u"tables"_s, u"جدول"_s}}) << 0;
    QTest::newRow("tables of numbers") << QJsonValue(QJsonObject{{u"tables"_s, QJsonArray{1, u"x"_s, QJsonValue::Null}}}) << 0;
    // This record has a list as its id and a number as its title; the other one below has a text
    // id and ranks that are a text and an object. Both are still tables, and only the bare 5
    // between them is dropped, hence 2.
    QJsonObject odd = leagueRecord(QJsonArray{6}, leagueTeamList(placesUpTo(3)));
    odd.insert(u"title"_s, 7);
    QJsonObject wrongTeams = leagueRecord(u"26"_s, QJsonArray{leagueTeam(u"یک"_s, u"الف"_s), leagueTeam(QJsonObject{}, u"ب"_s)});
    QTest::newRow("odd ids and types") << QJsonValue(QJsonObject{{u"tables"_s, QJsonArray{odd, 5, wrongTeams}}}) << 2;
}

// Replies of the wrong shape end in the sport's notice or in the tables they do hold.
void SportsTabTest::oddTablesReplies()
{
    QFETCH(QJsonValue, reply);
    QFETCH(int, tables);
    m_fixture->server.reply("POST", tablesPath, DevReply::json(reply));
    auto *page = new SportsPage(m_fixture->client.get());
    host(page, 460);
    // Any end of the waiting is accepted here; what the page then shows decides the test.
    KORVATH_TRY_VERIFY(page->section()->phase() != DataSection::Phase::Waiting);
    if (tables == 0) {
        QVERIFY(waitShown<PortalNotice>(page, u"sport-empty"_s));
        return;
    }
    auto *view = waitShown<CompetitionTables>(page);
    QVERIFY(view);
    // A picker appears only with more than one table, so it proves that both odd records were
    // kept.
    QVERIFY(view->picker());
    // Neither table is Asian: one id is a list, the other a text.
    QVERIFY(!shownChild<AsianCompetitionPanel>(view));
    QVERIFY(view->rows()->table());
}

// An index outside the categories goes to the nearest one: 7 becomes 3, the red cards, and -1
// becomes 0, the scorers. Each row also names the action that must be asked and the field its
// values are read from.
void SportsTabTest::squadCategories_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("action");
    QTest::newRow("2: yellow cards") << 2 << 2 << u"yellowCards"_s << u"Fixture/GetTopYellowCards"_s;
    QTest::newRow("7: red cards") << 7 << 3 << u"redCards"_s << u"Fixture/GetTopRedCards"_s;
    QTest::newRow("-1: scorers") << -1 << 0 << u"goals"_s << u"Fixture/GetTopScorers"_s;
}

void SportsTabTest::squadCategories()
{
    QFETCH(int, index);
    QFETCH(int, selected);
    QFETCH(QString, field);
    QFETCH(QString, action);
    // The player's value is stored under the category's own field, so the ۴ checked at the end
    // appears only if the board reads that field.
    m_fixture->server.reply("POST", PortalFixture::api(action), DevReply::json(QJsonArray{QJsonObject{{u"name"_s, u"بازیکن"_s}, {field, 4}}}));
    auto *page = new SquadStatsPage(m_fixture->client.get(), index);
    host(page, 460);
    QCOMPARE(page->selectedCategory(), selected);
    QCOMPARE(SquadStatCategory::all().at(page->selectedCategory()).field, field);
    QVERIFY(page->categoryButtons().at(selected)->isChecked());
    KORVATH_TRY_COMPARE(page->section()->phase(), DataSection::Phase::Loaded);
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(action)), 1);
    QCOMPARE(shownTexts(page, u"squad-value"_s), QStringList{u"۴"_s});
}

void SportsTabTest::squadBoardKeepsFifty()
{
    QJsonArray players;
    // A number in front of the players. It must neither be shown nor use up a rank, which is why
    // the first name below is still player 0.
    players.append(7);
    // The goals fall from 60 to 1, so the order of the reply is also the order by goals.
    for (int i = 0; i < 60; ++i)
        players.append(QJsonObject{{u"name"_s, u"بازیکن %1"_s.arg(i)}, {u"goals"_s, 60 - i}});
    m_fixture->server.reply("POST", PortalFixture::api(u"Fixture/GetTopScorers"_s), DevReply::json(players));
    auto *page = new SquadStatsPage(m_fixture->client.get(), 0);
    host(page, 460);
    KORVATH_TRY_COMPARE(page->section()->phase(), DataSection::Phase::Loaded);
    const QStringList ranks = shownTexts(page, u"squad-rank"_s);
    QCOMPARE(ranks.size(), SquadStatsPage::mostPlayers);
    QCOMPARE(ranks.first(), u"۱"_s);
    QCOMPARE(ranks.last(), u"۵۰"_s);
    QCOMPARE(shownTexts(page, u"squad-name"_s).first(), u"بازیکن 0"_s);
}

void SportsTabTest::squadEmptyBoard()
{
    m_fixture->server.reply("POST", PortalFixture::api(u"Fixture/GetTopScorers"_s), DevReply::json(QJsonArray{}));
    m_fixture->server.reply("POST", PortalFixture::api(u"Fixture/GetTopRedCards"_s), DevReply::json(QJsonArray{}));
    auto *page = new SquadStatsPage(m_fixture->client.get(), 0);
    host(page, 460);
    KORVATH_TRY_COMPARE(page->section()->phase(), DataSection::Phase::Loaded);
    // Index 3 is the red cards. The notice must name that category, so a text left over from the
    // scorers would not pass.
    page->categoryButtons().at(3)->click();
    QCOMPARE(page->selectedCategory(), 3);
    KORVATH_TRY_COMPARE(page->section()->phase(), DataSection::Phase::Loaded);
    auto *notice = waitShown<PortalNotice>(page, u"squad-empty"_s);
    QVERIFY(notice);
    QCOMPARE(notice->titleBlock()->text(), u"آمار کارت قرمز هنوز منتشر نشده است"_s);
}

void SportsTabTest::standInServesEverySport()
{
    devserver::SampleApi samples(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    QVERIFY2(samples.load(&error), qPrintable(error));
    // Drops the schedule answer set by init(), so that the samples alone reply from here on.
    m_fixture->server.clearRoutes();
    samples.install(m_fixture->server);
    auto *page = new SportsPage(m_fixture->client.get());
    host(page, 460);
    KORVATH_TRY_COMPARE(page->section()->phase(), DataSection::Phase::Loaded);
    auto *football = waitShown<CompetitionTables>(page);
    QVERIFY(football);
    // The first table of the samples is league 6, which is not an Asian one, so no panel may exist
    // yet.
    QCOMPARE(football->selectedTable().value(u"leagueId"_s).toInt(), 6);
    QCOMPARE(leagueTeams(football->selectedTable()).size(), 16);
    QVERIFY(football->picker());
    QVERIFY(!football->findChild<AsianCompetitionPanel *>());
    // The club's row is in the short table.
    bool club = false;
    for (const QJsonObject &team : football->shownRows())
        club = club || isLeagueClubRow(team);
    QVERIFY(club);
    const QList<QAbstractButton *> cards = football->picker()->findChildren<QAbstractButton *>(u"competition-card"_s);
    QCOMPARE(cards.size(), 3);
    // The third card is league 380, one of the Asian leagues, and choosing it brings the panel.
    // Toggling the closed panel opens it and starts its load.
    cards.at(2)->click();
    KORVATH_TRY_COMPARE(football->selectedTable().value(u"leagueId"_s).toInt(), 380);
    auto *asian = waitShown<AsianCompetitionPanel>(football);
    QVERIFY(asian);
    asian->toggle();
    KORVATH_TRY_VERIFY(asian->section() && asian->section()->phase() == DataSection::Phase::Loaded);
    QVERIFY(asian->shownStage());
    QVERIFY(waitShown<TextBlock>(asian, u"asian-incomplete"_s));

    page->selectSport(u"volleyball"_s);
    KORVATH_TRY_COMPARE(page->section()->phase(), DataSection::Phase::Loaded);
    auto *volleyball = waitShown<CompetitionTables>(page);
    QVERIFY(volleyball);
    QVERIFY(volleyball->rows()->table());
    // Volleyball must bring its set columns; the one for sets won is enough to show that they came
    // from the data.
    bool sets = false;
    for (const auto &column : volleyball->rows()->table()->columns())
        sets = sets || column.first == u"setWins"_s;
    QVERIFY(sets);

    page->selectSport(u"futsal"_s);
    KORVATH_TRY_COMPARE(page->section()->phase(), DataSection::Phase::Loaded);
    QVERIFY(waitShown<PortalNotice>(page, u"sport-empty"_s));

    // The season statistics: boards of 60 rows, 50 shown.
    auto *squad = new SquadStatsPage(m_fixture->client.get(), 0);
    // This replaces the window, so page, football, asian and volleyball must not be used after it.
    host(squad, 460);
    KORVATH_TRY_COMPARE(squad->section()->phase(), DataSection::Phase::Loaded);
    KORVATH_TRY_COMPARE(shownTexts(squad, u"squad-rank"_s).size(), SquadStatsPage::mostPlayers);
}

// The test class is declared in this .cpp with Q_OBJECT, so the output of moc has to be included
// here, after the class, for its meta-object code to be compiled.
KORVATH_TEST_MAIN(SportsTabTest)
#include "sports_tab_test.moc"
