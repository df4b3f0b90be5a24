// The home statistics strip (four leader boards from four requests) and the community card.
#include "news/home_squad_statistics.h"

#include "core/channel/channel_names.h"
#include "core/kit/kit_buttons.h"
#include "core/channel/method_channel.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/snack_bar_host.h"
#include "news/about_page.h"
#include "news/contact_page.h"
#include "news/home_community.h"
#include "news/social_links.h"

#include "core/kit/data_section.h"
#include "core/kit/home_section_heading.h"
#include "core/kit/page_navigator.h"
#include "core/kit/request_state.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "sports/squad_stat_category.h"
#include "sports/squad_stats_page.h"

#include "portal_fixture.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QVBoxLayout>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;

namespace {

// Entry i belongs to board i and to row i of SquadStatCategory::all(); boardsShowTheirPlayers
// walks all three with one index, so the orders must stay the same.
const QStringList actions{u"GetTopScorers"_s, u"GetTopAssists"_s, u"GetTopYellowCards"_s, u"GetTopRedCards"_s};

// Builds one board's reply: the statistic stands under the given field and falls from 9, so a
// count of 2 gives 9 and 8. A count of 0 gives an empty array, which is a valid answer and not a
// failure.
QJsonArray players(int count, const QString &field)
{
    QJsonArray list;
    for (int i = 1; i <= count; ++i)
        list.append(QJsonObject{{u"name"_s, u"بازیکن %1"_s.arg(i)}, {field, 10 - i}, {u"minutesPlayed"_s, 900 + i}});
    return list;
}

} // namespace

// A slot runs on its own fixture, made in init and dropped in cleanup. Tests that need the strip
// set the server's replies first and then call showStrip, because that call waits for the requests
// to settle and a reply set afterwards would come too late.
class HomeSquadStatisticsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void categoryTable();
    void accentColours();
    void boardsShowTheirPlayers_data();
    void boardsShowTheirPlayers();
    void onlyMapsCount();
    void namesAndValuesFallBack();
    void fullTableOpensItsCategory();
    void anyFailureReplacesTheStrip();
    void communityChannelsOpenOutside();
    void communityButtons();

private:
    HomeSquadStatistics *showStrip();
    QList<QWidget *> boards(HomeSquadStatistics *strip) const;

    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<QWidget> m_window;
    PageNavigator *m_navigator = nullptr;
};

void HomeSquadStatisticsTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
}

void HomeSquadStatisticsTest::cleanup()
{
    // The window goes first: its widgets were given a raw pointer to the fixture's client, which
    // has to outlive them.
    m_window.reset();
    m_fixture.reset();
}

// Places the strip on a page under a navigator, where the full-table button can push its page, and
// returns once loading has ended. The strip belongs to the window and dies with it in cleanup.
HomeSquadStatistics *HomeSquadStatisticsTest::showStrip()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(460, 900);
    auto *layout = new QVBoxLayout(m_window.get());
    m_navigator = new PageNavigator;
    layout->addWidget(m_navigator);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *strip = new HomeSquadStatistics(m_fixture->client.get(), u"squad-0"_s);
    column->addWidget(strip);
    column->addStretch(1);
    m_navigator->setRoot(page, u"/"_s);
    m_window->show();
    // Loaded and Failed both end the wait, so callers check the phase themselves. A time-out just
    // warns, since QVERIFY returns without a value and can't be used in a function that returns
    // one.
    if (!waitUntil([strip] { return strip->section()->phase() != DataSection::Phase::Waiting; }))
        qWarning("the strip did not settle");
    return strip;
}

// Looks the boards up by name, so the list follows the board numbers and not the widget tree. A
// missing board is left out and later ones move up, which makes the size worth checking before an
// index is used.
QList<QWidget *> HomeSquadStatisticsTest::boards(HomeSquadStatistics *strip) const
{
    QList<QWidget *> found;
    for (int index = 0; index < 4; ++index) {
        if (QWidget *board = strip->findChild<QWidget *>(u"squad-board-"_s + QString::number(index)))
            found.append(board);
    }
    return found;
}

// Pins the order of the rows as well as their content: the full-table button hands on a row's
// index, so moving a row changes what a button opens.
void HomeSquadStatisticsTest::categoryTable()
{
    const QList<SquadStatCategory> &rows = SquadStatCategory::all();
    QCOMPARE(rows.size(), 4);
    QStringList got;
    for (const SquadStatCategory &row : rows)
        got.append(row.board.actionText() + u'/' + row.field + u'/' + row.title + u'/' + row.unit);
    QCOMPARE(got, (QStringList{u"Fixture/GetTopScorers/goals/گلزنان/گل"_s, u"Fixture/GetTopAssists/assists/پاسورها/پاس گل"_s,
                               u"Fixture/GetTopYellowCards/yellowCards/کارت زرد/کارت زرد"_s,
                               u"Fixture/GetTopRedCards/redCards/کارت قرمز/کارت قرمز"_s}));
    // Both card categories share one icon.
    QCOMPARE(rows.at(2).icon, rows.at(3).icon);
}

// Yellow is the same in both themes, while the red and the green of the assists turn lighter on
// dark. Goals and an unknown field get the theme's primary colour.
void HomeSquadStatisticsTest::accentColours()
{
    const Theme light = Theme::light();
    const Theme dark = Theme::darkTheme();
    QCOMPARE(squadStatAccent(light, u"yellowCards"_s), QColor(0xEF, 0xB4, 0x35));
    QCOMPARE(squadStatAccent(dark, u"yellowCards"_s), QColor(0xEF, 0xB4, 0x35));
    QCOMPARE(squadStatAccent(light, u"redCards"_s), QColor(0xB4, 0x23, 0x35));
    QCOMPARE(squadStatAccent(dark, u"redCards"_s), QColor(0xFF, 0x82, 0x90));
    QCOMPARE(squadStatAccent(light, u"assists"_s), QColor(0x16, 0x73, 0x58));
    QCOMPARE(squadStatAccent(dark, u"assists"_s), QColor(0x76, 0xD7, 0xBD));
    QCOMPARE(squadStatAccent(light, u"goals"_s), light.colors.primary);
    QCOMPARE(squadStatAccent(dark, u"anything"_s), dark.colors.primary);
}

// The lists hold one number per board. A board shows at most three players, so replies of 5, 0, 2,
// 1 give rows of 3, 0, 2, 1. The tallest value is the largest row count but not below 1, because a
// strip of empty boards keeps the height of one row.
void HomeSquadStatisticsTest::boardsShowTheirPlayers_data()
{
    QTest::addColumn<QList<int>>("replies");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("tallest");
    QTest::newRow("5, 0, 2, 1") << QList<int>{5, 0, 2, 1} << QList<int>{3, 0, 2, 1} << 3;
    QTest::newRow("all empty") << QList<int>{0, 0, 0, 0} << QList<int>{0, 0, 0, 0} << 1;
    QTest::newRow("two at most") << QList<int>{1, 2, 0, 2} << QList<int>{1, 2, 0, 2} << 2;
}

void HomeSquadStatisticsTest::boardsShowTheirPlayers()
{
    QFETCH(QList<int>, replies);
    QFETCH(QList<int>, rows);
    QFETCH(int, tallest);
    const QList<SquadStatCategory> &categories = SquadStatCategory::all();
    for (int i = 0; i < 4; ++i)
        m_fixture->server.reply("POST", PortalFixture::api(u"Fixture/"_s + actions.at(i)),
                                DevReply::json(players(replies.at(i), categories.at(i).field)));
    HomeSquadStatistics *strip = showStrip();
    QCOMPARE(strip->section()->phase(), DataSection::Phase::Loaded);
    QVERIFY(strip->findChild<HomeSectionHeading *>());
    const QList<QWidget *> found = boards(strip);
    QCOMPARE(found.size(), 4);
    const int height = HomeSquadStatistics::boardHeight(tallest, 1.0);
    // One row gives 246, two give 328 and three give 410. The sum is written out so that a changed
    // constant in boardHeight shows up here.
    QCOMPARE(height, 150 + 96 + 82 * (tallest - 1));
    for (int i = 0; i < 4; ++i) {
        QWidget *board = found.at(i);
        const QList<HomeLeaderRow *> leaders = board->findChildren<HomeLeaderRow *>();
        QCOMPARE(leaders.size(), rows.at(i));
        for (qsizetype r = 0; r < leaders.size(); ++r)
            QCOMPARE(leaders.at(r)->rank(), r + 1);
        auto *empty = board->findChild<TextBlock *>(u"squad-board-empty"_s);
        QCOMPARE(bool(empty), rows.at(i) == 0);
        if (empty)
            QCOMPARE(empty->text(), u"آمار این فصل هنوز منتشر نشده است."_s);
        // The boards share the height of the tallest: with rows of 3, 0, 2, 1 the empty one is 410
        // high too.
        QCOMPARE(board->height(), height);
        QCOMPARE(board->width(), HomeSquadStatistics::boardWidth(460));
    }
    // Four requests, each a POST of an empty object without a token.
    for (const QString &action : actions) {
        const auto asked = m_fixture->server.requestsTo(PortalFixture::api(u"Fixture/"_s + action));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().method, QByteArray("POST"));
        QCOMPARE(asked.first().jsonBody(), QJsonObject());
        QVERIFY(!asked.first().hasHeader("Authorization"));
    }
}

// Entries that are no objects are dropped before the list is cut to three. Four of these seven are
// objects, and the last of them falls off. Cutting first would leave one player, since the text
// and the number take two of the first three places.
void HomeSquadStatisticsTest::onlyMapsCount()
{
    const QJsonArray reply{u"text"_s, 4, QJsonObject{{u"name"_s, u"یک"_s}}, QJsonArray(), QJsonObject{{u"name"_s, u"دو"_s}},
                           QJsonObject{{u"name"_s, u"سه"_s}}, QJsonObject{{u"name"_s, u"چهار"_s}}};
    const QList<QJsonObject> kept = HomeSquadStatistics::playersOf(reply);
    QCOMPARE(kept.size(), 3);
    QCOMPARE(kept.at(0).value(u"name"_s).toString(), u"یک"_s);
    QCOMPARE(kept.at(2).value(u"name"_s).toString(), u"سه"_s);
    QVERIFY(HomeSquadStatistics::playersOf(QJsonValue()).isEmpty());
    QVERIFY(HomeSquadStatistics::playersOf(QJsonObject{{u"players"_s, QJsonArray()}}).isEmpty());
}

// A row without a name uses playerName, and without either a dash. The value is read from the
// field passed in, in Persian digits at size 30; a missing value becomes a smaller dash. Missing
// minutes give an empty text, not a zero.
void HomeSquadStatisticsTest::namesAndValuesFallBack()
{
    HomeLeaderRow byPlayerName(nullptr, QJsonObject{{u"playerName"_s, u"امید کیانی"_s}, {u"assists"_s, 12}}, 1,
                               u"assists"_s, u"پاس گل"_s);
    QCOMPARE(byPlayerName.nameText(), u"امید کیانی"_s);
    QCOMPARE(byPlayerName.valueText(), u"۱۲"_s);
    QCOMPARE(byPlayerName.valueSize(), 30.0);
    QVERIFY(byPlayerName.minutesText().isEmpty());

    HomeLeaderRow nameless(nullptr, QJsonObject{{u"minutesPlayed"_s, 1530}}, 2, u"goals"_s, u"گل"_s);
    QCOMPARE(nameless.nameText(), u"—"_s);
    QCOMPARE(nameless.valueText(), u"—"_s);
    QCOMPARE(nameless.valueSize(), 21.0);
    QCOMPARE(nameless.minutesText(), u"۱۵۳۰ دقیقه بازی"_s);
}

void HomeSquadStatisticsTest::fullTableOpensItsCategory()
{
    // The goals key goes to all four boards whatever their own field, as this test needs their
    // buttons and not their values.
    for (const QString &action : actions)
        m_fixture->server.reply("POST", PortalFixture::api(u"Fixture/"_s + action), DevReply::json(players(1, u"goals"_s)));
    HomeSquadStatistics *strip = showStrip();
    QWidget *third = boards(strip).at(2);
    auto *full = third->findChild<QAbstractButton *>(u"squad-board-full"_s);
    QVERIFY(full);
    QCOMPARE(full->text(), u"جدول کامل"_s);
    full->click();
    auto *page = m_navigator->top()->findChild<SquadStatsPage *>();
    QVERIFY(page);
    // The third board is the yellow cards.
    QCOMPARE(page->initialCategory(), 2);
    QCOMPARE(SquadStatCategory::all().at(page->initialCategory()).field, u"yellowCards"_s);
    QCOMPARE(m_navigator->topRoute(), u"/squad-stats/2"_s);
    // The page keeps to the four categories whatever it is given.
    QCOMPARE(SquadStatsPage(nullptr, 7).initialCategory(), 3);
    // 7 is brought down to the last index, 3, and -1 up to 0.
    QCOMPARE(SquadStatsPage(nullptr, -1).initialCategory(), 0);
}

void HomeSquadStatisticsTest::anyFailureReplacesTheStrip()
{
    for (const QString &action : actions)
        m_fixture->server.reply("POST", PortalFixture::api(u"Fixture/"_s + action), DevReply::json(players(2, u"goals"_s)));
    // This single reply is used before the standing one set above, so the yellow cards fail at
    // first and succeed on the retry.
    m_fixture->server.replyOnce("POST", PortalFixture::api(u"Fixture/GetTopYellowCards"_s),
                                DevReply::failure(u"آمار در دسترس نیست"_s));
    HomeSquadStatistics *strip = showStrip();
    QCOMPARE(strip->section()->phase(), DataSection::Phase::Failed);
    auto *failure = qobject_cast<RequestState *>(strip->section()->current());
    QVERIFY(failure);
    QCOMPARE(failure->message(), u"آمار در دسترس نیست"_s);
    // Three boards did answer, yet neither they nor the heading are shown.
    QVERIFY(!strip->findChild<HomeSectionHeading *>());
    failure->retryButton()->click();
    KORVATH_TRY_COMPARE(strip->section()->phase(), DataSection::Phase::Loaded);
    QCOMPARE(boards(strip).size(), 4);
    // The retry asks for all four boards again.
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(u"Fixture/GetTopScorers"_s)), 2);
}

void HomeSquadStatisticsTest::communityChannelsOpenOutside()
{
    QStringList opened;
    // The host takes the platform's end of the session channel, so a link the card asks to open is
    // written down by the handler. The list is declared before the host because the handler holds
    // a reference to it.
    MethodChannel host(QString::fromLatin1(sessionChannelName), &m_fixture->messenger);
    host.setMethodCallHandler([&opened](const MethodCall &call, const MethodResult &result) {
        opened.append(call.method + u' ' + call.arguments.toString());
        result.success();
    });
    HomeCommunity card(m_fixture->client.get());
    // One button per channel with a picture: all but the web site, in the list's order.
    QStringList expected;
    QStringList addresses;
    for (const SocialLink &link : socialLinks()) {
        if (link.asset) {
            expected.append(link.name);
            addresses.append(link.url);
        }
    }
    // The fixed count keeps the comparison of names below from passing on two empty lists.
    QCOMPARE(expected.size(), 9);
    QStringList names;
    for (QAbstractButton *button : card.channelButtons())
        names.append(button->toolTip());
    QCOMPARE(names, expected);
    card.channelButtons().first()->click();
    card.channelButtons().last()->click();
    KORVATH_TRY_COMPARE(opened.size(), 2);
    QCOMPARE(opened, (QStringList{u"openLink "_s + addresses.first(), u"openLink "_s + addresses.last()}));
}

// Builds its own window instead of calling showStrip: the card is the root page here, and its
// buttons need a navigator to push on and a snack bar host for the message.
void HomeSquadStatisticsTest::communityButtons()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(460, 900);
    auto *layout = new QVBoxLayout(m_window.get());
    m_navigator = new PageNavigator;
    layout->addWidget(m_navigator);
    auto *snackBars = new SnackBarHost(m_window.get());
    auto *card = new HomeCommunity(m_fixture->client.get());
    m_navigator->setRoot(card, u"/"_s);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), waitCapMs));

    QCOMPARE(card->aboutButton()->text(), u"دربارهٔ کوروات"_s);
    card->aboutButton()->click();
    // The about page sits inside a wrapper with the app bar, hence findChild; the contact page
    // below is itself the top widget, hence the cast.
    QVERIFY(m_navigator->top()->findChild<AboutPage *>());
    auto *bar = m_navigator->top()->findChild<PortalPageAppBar *>();
    QVERIFY(bar);
    auto *title = qobject_cast<TextBlock *>(bar->titleWidget());
    QVERIFY(title);
    QCOMPARE(title->text(), u"دربارهٔ کوروات"_s);
    m_navigator->pop();

    QCOMPARE(card->contactButton()->text(), u"ارسال پیام به رسانه"_s);
    card->contactButton()->click();
    QVERIFY(qobject_cast<ContactPage *>(m_navigator->top()));
    m_navigator->pop();

    // Emptied first, so that text already on the clipboard can't pass for the copied address.
    QGuiApplication::clipboard()->clear();
    QCOMPARE(card->copyEmailButton()->text(), u"ارتباط با ما · کپی ایمیل"_s);
    card->copyEmailButton()->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), AppConfig::current().contactEmail);
    QVERIFY(snackBars->isShowing());
    QCOMPARE(snackBars->message(), u"ایمیل ارتباط با ما کپی شد"_s);
    // Shown for 4 s.
    m_fixture->clock.advance(SnackBarHost::displayTime - std::chrono::milliseconds(1));
    // The fixture's clock is moved by hand: one millisecond short of the display time the message
    // still stands, and the next millisecond ends it.
    QVERIFY(snackBars->isShowing());
    m_fixture->clock.advance(std::chrono::milliseconds(1));
    KORVATH_TRY_VERIFY(!snackBars->isShowing());
}

// Q_OBJECT in a .cpp file needs moc's output included after the class, as done below; without it
// the test doesn't link.
KORVATH_TEST_MAIN(HomeSquadStatisticsTest)
#include "home_squad_statistics_test.moc"
