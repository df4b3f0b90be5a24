// The best-player vote panel, its home invitation with the dialog, and result predictions,
// against the stand-in: what each shows for the records it reads, what it sends (with or
// without the session, always with the prediction identity), and how it treats failures,
// uncertain writes, account changes and the kickoff.
#include "sports/fixture_record.h"
#include "sports/player_invitation.h"
#include "sports/player_vote_dialog.h"
#include "sports/player_vote_option.h"
#include "sports/player_vote_panel.h"
#include "sports/prediction_panel.h"
#include "sports/sports_endpoints.h"
#include "test_main.h"
#include "test_paths.h"

#include "core/kit/data_section.h"
#include "core/kit/dialog_service.h"
#include "core/kit/focus_mark.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/text_block.h"
#include "core/net/core_endpoints.h"
#include "core/net/portal_failure.h"
#include "core/state/app_lifecycle.h"

#include "await_task.h"
#include "memory_preferences.h"
#include "portal_fixture.h"
#include "sample_api.h"
#include "scripted_dialogs.h"
#include "shown_widgets.h"

#include <QApplication>
#include <QJsonArray>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;
using devserver::RecordedRequest;

namespace {

// These paths serve both to script replies and to count recorded requests. A path that did not
// match what the client asks for would leave its reply unused, and a check for zero requests on it
// would pass without proving anything.
const QString votesPath = PortalFixture::api(u"MatchPlayerVote/GetVotes"_s);
const QString votePath = PortalFixture::api(u"MatchPlayerVote/VoteMatchPlayer"_s);
const QString invitationPath = PortalFixture::api(u"Fixture/GetPlayerVoteInvitation"_s);
const QString clubMatchPath = PortalFixture::api(u"Fixture/GetClubMatch"_s);
const QString myPredictionPath = PortalFixture::api(u"MatchPrediction/GetMyPrediction"_s);
const QString statsPath = PortalFixture::api(u"MatchPrediction/GetMatchPredictionStat"_s);
const QString challengePath = PortalFixture::api(u"Altcha/Create"_s);
const QString predictPath = PortalFixture::api(u"MatchPrediction/Predict"_s);

// What the client never sends, for the stand-in to be checked against: a prediction with the
// member's bearer, and the votes asked anonymously while a member is signed in.
constexpr Endpoint predictionWithBearer = Endpoint::post(u"MatchPrediction/Predict").signedIn().withPredictionIdentity();
// Built without the session, so a read through it stays anonymous even after signIn(). The last
// test uses it to see the browser's own record beside the member's.
constexpr Endpoint votesWithoutSession = Endpoint::post(u"MatchPlayerVote/GetVotes").withBrowserId();

// Ids run from 1 to count, so the option at index i belongs to player i + 1. The shirt number is
// one more than the id, so the two are never equal.
QList<QJsonObject> squad(int count)
{
    QList<QJsonObject> players;
    for (int i = 1; i <= count; ++i)
        players.append(QJsonObject{{u"id"_s, i}, {u"name"_s, u"بازیکن %1"_s.arg(i)}, {u"shirtNumber"_s, i + 1}});
    return players;
}

// The reader's own vote has three forms: undefined leaves myPlayerId out, null sends it as JSON
// null, and a number names the chosen player. A default QJsonValue() is null, not undefined, so
// the callers that pass it still send the key.
QJsonObject votes(const QJsonValue &mine, const QJsonArray &counts, bool requireLogin = false)
{
    QJsonObject record{{u"requireLogin"_s, requireLogin}, {u"counts"_s, counts}};
    if (!mine.isUndefined())
        record.insert(u"myPlayerId"_s, mine);
    return record;
}

// Position decides the player: counts({4, 1}) gives player 1 four votes and player 2 one. This
// matches the ids that squad() hands out.
QJsonArray counts(const QList<int> &values)
{
    QJsonArray list;
    for (int i = 0; i < values.size(); ++i)
        list.append(QJsonObject{{u"playerId"_s, i + 1}, {u"count"_s, values.at(i)}});
    return list;
}

// A fixture whose Tehran date and time are the UTC instant's.
QJsonObject predictedFixture(const QDateTime &kickoff, const QJsonValue &matchId = 42)
{
    // 12600 seconds are 3 h 30 min. The shifted value still calls itself UTC, but its date and
    // clock read as Tehran's, and both strings must come from it: a kickoff at 21:00 UTC becomes
    // 00:30 on the next day. Milliseconds are dropped, so the kickoff written here can lie up to a
    // second before the one passed in.
    const QDateTime tehran = kickoff.toUTC().addSecs(12600);
    return QJsonObject{{u"predictionMatchId"_s, matchId},
                       {u"fixtureId"_s, 9},
                       {u"type"_s, 2},
                       {u"date"_s, tehran.date().toString(Qt::ISODate)},
                       {u"time"_s, tehran.time().toString(u"HH:mm:ss"_s)},
                       {u"homeTeam"_s, u"تاروان"_s},
                       {u"awayTeam"_s, u"سپاهان"_s}};
}

// The widget of that name shown now (a replaced view may wait for its deletion).
template<typename T>
T *unhiddenChild(const QWidget *root, const QString &name)
{
    // The search goes through all descendants, so a replaced view that is hidden but not yet
    // deleted can still offer a widget of the same name.
    for (T *child : root->findChildren<T *>(name)) {
        // isHidden() reads the widget's own hidden flag, not whether it is on screen. Just the
        // widget and its direct parent are looked at, so one inside a hidden grandparent is still
        // returned.
        if (!child->isHidden() && (!child->parentWidget() || !child->parentWidget()->isHidden()))
            return child;
    }
    // Null lets callers poll for the widget inside KORVATH_TRY_VERIFY. A caller that uses the
    // result without waiting needs the view to be there already.
    return nullptr;
}

// Returning a list checks text and number together: comparing with a one-element list fails both
// when the line is missing and when it is shown twice.
QStringList texts(const QWidget *root, const QString &name)
{
    QStringList shown;
    for (const TextBlock *block : root->findChildren<TextBlock *>(name)) {
        if (!block->isHidden())
            shown.append(block->text());
    }
    return shown;
}

} // namespace

// Qt Test calls init() and cleanup() around each data row, so no row sees another's replies,
// request counts, dialogs or preferences. A test scripts the server first, then shows its widget
// through host(), then waits with the KORVATH_TRY macros, because replies arrive through the event
// loop. Replies must be set up before the widget exists, since the widgets start reading by
// themselves.
class VotesAndPredictionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void noPlayersSendsNothing();
    void countsAndShares_data();
    void countsAndShares();
    void closedVote_data();
    void closedVote();
    void votesCarryTheSessionExactlyWhenSignedIn_data();
    void votesCarryTheSessionExactlyWhenSignedIn();
    void signInReloadsTheRecord();
    void acceptedVoteReloads();
    void voteFailures_data();
    void voteFailures();
    void signOutDuringTheVoteDropsItsOutcome();

    void invitationsThatAreNotOpen_data();
    void invitationsThatAreNotOpen();
    void alreadyVotedShowsNothing();
    void dialogOpensOncePerMatch();
    void dialogWaitsForTheHomePageOnTop();
    void openDialogStopsTheReadsAndAVoteHidesTheCard();
    void aCardThatGoesHandsItsFocusOn();
    void voteDialogLiesCentredInItsWindow_data();
    void voteDialogLiesCentredInItsWindow();

    void checkReplies_data();
    void checkReplies();
    void distribution_data();
    void distribution();
    void predictionGoesOutWithItsChallengeUnchanged();
    void kickoffDuringTheChallenge();
    void failedPredictionAsksForAFreshCheck();
    void sameMatchNeedsNoNewCheck();
    void standInChecksVotesAndPredictions();

private:
    QWidget *host(QWidget *widget);
    PlayerVotePanel *showPanel(QList<QJsonObject> players, std::optional<QDateTime> closes, std::function<void()> afterVote = {});
    void routeVotes(const QJsonObject &record);
    PlayerInvitation *showInvitation();

    // The widgets under test keep a raw pointer to this fixture's client, so the fixture has to
    // outlive m_window.
    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MemoryPreferences> m_preferences;
    // Refers to m_preferences by raw pointer and so has to be taken down before it.
    std::unique_ptr<SharedPreferencesScope> m_preferenceScope;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window through its layout. The pointer is valid just while that window lives, and
    // host() sets it anew.
    PageNavigator *m_navigator = nullptr;
};

void VotesAndPredictionsTest::initTestCase()
{
    // The layout direction belongs to the whole application and nothing here changes it again, so
    // setting it once covers the later rows.
    QApplication::setLayoutDirection(Qt::RightToLeft);
}

void VotesAndPredictionsTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_preferences = std::make_unique<MemoryPreferences>();
    m_preferenceScope = std::make_unique<SharedPreferencesScope>(m_preferences.get());
    // The lifecycle is a singleton that outlives a test, and one test sets it to Hidden.
    // Invitations ask for nothing unless the state is Resumed.
    AppLifecycle::instance().setState(LifecycleState::Resumed);
}

void VotesAndPredictionsTest::cleanup()
{
    // Order matters. The window goes first because its panels use the fixture's client, the scope
    // goes before the preferences it points to, and the fixture with its server goes last. Qt Test
    // runs this even when a check has ended the test early.
    m_window.reset();
    m_preferenceScope.reset();
    m_preferences.reset();
    m_dialogs.reset();
    m_fixture.reset();
    AppLifecycle::instance().setState(LifecycleState::Resumed);
}

// Places the widget on the root page of a fresh navigator and hands it back. Ownership passes to
// the page through its layout, and so to m_window; assigning m_window destroys a window from an
// earlier call. The widget sits at index 0 and the stretch at index 1, which the focus test relies
// on when it inserts a control between them.
QWidget *VotesAndPredictionsTest::host(QWidget *widget)
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(460, 900);
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new PageNavigator;
    layout->addWidget(m_navigator);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->addWidget(widget);
    column->addStretch(1);
    // The root is what the invitation takes for the home page: its dialog opens by itself while
    // this page is on top, and not while another page covers it.
    m_navigator->setRoot(page, u"/"_s);
    m_window->show();
    return widget;
}

void VotesAndPredictionsTest::routeVotes(const QJsonObject &record)
{
    // The same record answers each read, also one made after a vote or a change of account. Tests
    // whose record has to change between reads install a counting route instead.
    m_fixture->server.reply("POST", votesPath, DevReply::json(record));
}

PlayerVotePanel *VotesAndPredictionsTest::showPanel(QList<QJsonObject> players, std::optional<QDateTime> closes,
                                                    std::function<void()> afterVote)
{
    // The 6 and 77 reappear as leagueId and matchId in the request bodies checked below. An empty
    // closing time makes the panel treat the vote as closed, so tests of an open vote pass one in
    // the future.
    auto *panel = new PlayerVotePanel(m_fixture->client.get(), 6, 77, std::move(players), closes, false, std::move(afterVote));
    host(panel);
    return panel;
}

// ---- the vote panel

void VotesAndPredictionsTest::noPlayersSendsNothing()
{
    PlayerVotePanel *panel = showPanel({}, m_fixture->clock.now().addDays(1));
    QCOMPARE(texts(panel, u"vote-no-players"_s), QStringList{PlayerVotePanel::noPlayersText()});
    // Without players there is no data section at all, so there is nothing that could start a
    // read.
    QVERIFY(!panel->section());
    // Runs pending events once, so that work which was merely queued gets its turn before the
    // count is taken.
    QTest::qWait(0);
    QCOMPARE(m_fixture->server.requestCount(votesPath), 0);
}

void VotesAndPredictionsTest::countsAndShares_data()
{
    // Each row gives the raw counts value of the record, the squad size, and per option the
    // expected text and share. Shares are fractions from 0 to 1, while the text shows a rounded
    // percentage.
    QTest::addColumn<QJsonValue>("tallies");
    QTest::addColumn<int>("players");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<double>>("shares");

    QTest::newRow("1 and 2") << QJsonValue(counts({1, 2})) << 2 << QStringList{u"۱ رأی · ۳۳٪"_s, u"۲ رأی · ۶۷٪"_s}
                             << QList<double>{1.0 / 3, 2.0 / 3};
    // Each percentage is rounded on its own, so three equal shares read 33 + 33 + 33 = 99 and are
    // not topped up to 100.
    QTest::newRow("1, 1 and 1") << QJsonValue(counts({1, 1, 1})) << 3
                                << QStringList{u"۱ رأی · ۳۳٪"_s, u"۱ رأی · ۳۳٪"_s, u"۱ رأی · ۳۳٪"_s} << QList<double>{1.0 / 3, 1.0 / 3, 1.0 / 3};
    // QJsonValue() is null, so the record carries counts as JSON null. With a total of zero the
    // line drops its percentage altogether and does not show 0%.
    QTest::newRow("no counts") << QJsonValue() << 2 << QStringList{u"۰ رأی"_s, u"۰ رأی"_s} << QList<double>{0, 0};
    // 1.9 is cut to 1, and player 99's 3 votes join the total although that player is not in the
    // squad: 1 of 4 is 25%. The bare 5 is passed over. Player 2 has no count and gets 0 of 4,
    // shown as 0% because here the total is not zero.
    QTest::newRow("fractions dropped, others count in the total")
        << QJsonValue(QJsonArray{QJsonObject{{u"playerId"_s, 1}, {u"count"_s, 1.9}}, QJsonObject{{u"playerId"_s, 99}, {u"count"_s, 3}}, 5,
                                 QJsonObject{{u"playerId"_s, 2}}})
        << 2 << QStringList{u"۱ رأی · ۲۵٪"_s, u"۰ رأی · ۰٪"_s} << QList<double>{0.25, 0};
    // The negative count is shown as it came, with a share of 0. 1e300 does not fit an integer and
    // is capped at 2^53, which is 9007199254740992; beside it the share of player 2 comes to 1
    // within the tolerance of the check.
    QTest::newRow("negative and huge") << QJsonValue(QJsonArray{QJsonObject{{u"playerId"_s, 1}, {u"count"_s, -5}},
                                                                QJsonObject{{u"playerId"_s, 2}, {u"count"_s, 1e300}}})
                                       << 2 << QStringList{u"-۵ رأی · ۰٪"_s, u"۹۰۰۷۱۹۹۲۵۴۷۴۰۹۹۲ رأی · ۱۰۰٪"_s} << QList<double>{0, 1};
}

void VotesAndPredictionsTest::countsAndShares()
{
    QFETCH(QJsonValue, tallies);
    QFETCH(int, players);
    QFETCH(QStringList, lines);
    QFETCH(QList<double>, shares);
    QJsonObject record = votes(QJsonValue(), QJsonArray());
    if (tallies.isUndefined())
        record.remove(u"counts"_s);
    else
        record.insert(u"counts"_s, tallies);
    routeVotes(record);
    PlayerVotePanel *panel = showPanel(squad(players), m_fixture->clock.now().addDays(1));
    // The options appear once the record has been read, so waiting for their number is also the
    // wait for the reply.
    KORVATH_TRY_COMPARE(panel->options().size(), players);
    for (int i = 0; i < players; ++i) {
        PlayerVoteOption *option = panel->options().at(i);
        QCOMPARE(option->countText(), lines.at(i));
        // Thirds have no exact binary form, hence a tolerance and not an equality.
        QVERIFY(qAbs(option->shareShown() - shares.at(i)) < 1e-9);
        QVERIFY(option->isEnabled());
    }
    QVERIFY(panel->notices().isEmpty());
}

void VotesAndPredictionsTest::closedVote_data()
{
    QTest::addColumn<int>("closesInSeconds"); // 0 for no closing instant
    QTest::newRow("no closing instant") << 0;
    QTest::newRow("closed a minute ago") << -60;
}

void VotesAndPredictionsTest::closedVote()
{
    QFETCH(int, closesInSeconds);
    routeVotes(votes(QJsonValue(), counts({2, 2})));
    std::optional<QDateTime> closes;
    // A zero in the row leaves the optional empty. The expectations below are the same for both
    // rows: a missing closing instant locks the vote just as a past one does.
    if (closesInSeconds)
        closes = m_fixture->clock.now().addSecs(closesInSeconds);
    PlayerVotePanel *panel = showPanel(squad(2), closes);
    KORVATH_TRY_COMPARE(panel->options().size(), 2);
    QCOMPARE(panel->notices(), QStringList{PlayerVotePanel::closedText()});
    for (PlayerVoteOption *option : panel->options())
        QVERIFY(!option->isEnabled());
    QVERIFY(!panel->sendButton()->isEnabled());
    // A click on a disabled button would do nothing, so the method is called directly. With the
    // vote closed and nobody picked it has to stop by itself, and the count below shows that it
    // does.
    panel->send();
    QTest::qWait(0);
    QCOMPARE(m_fixture->server.requestCount(votePath), 0);
}

void VotesAndPredictionsTest::votesCarryTheSessionExactlyWhenSignedIn_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("signed out") << false;
    QTest::newRow("signed in") << true;
}

void VotesAndPredictionsTest::votesCarryTheSessionExactlyWhenSignedIn()
{
    QFETCH(bool, signedIn);
    // The session has to exist before the panel does, because the panel's first read starts on its
    // own and should already carry the bearer.
    if (signedIn)
        m_fixture->signIn();
    routeVotes(votes(QJsonValue(), counts({3, 1})));
    m_fixture->server.reply("POST", votePath, DevReply::json(true));
    PlayerVotePanel *panel = showPanel(squad(2), m_fixture->clock.now().addDays(1));
    KORVATH_TRY_COMPARE(panel->options().size(), 2);
    QVERIFY(!panel->sendButton()->isEnabled());
    panel->options().at(1)->click();
    QCOMPARE(panel->selectedPlayer(), std::optional<qint64>(2));
    // The selection is known right after the click, while the option's look may follow once events
    // have run. The option is therefore fetched anew from the panel on each attempt.
    KORVATH_TRY_VERIFY(panel->options().at(1)->isSelected());
    QVERIFY(panel->sendButton()->isEnabled());
    panel->sendButton()->click();
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(votePath), 1);
    const RecordedRequest load = m_fixture->server.requestsTo(votesPath).first();
    const RecordedRequest vote = m_fixture->server.requestsTo(votePath).first();
    // The read and the vote obey the same rules. The prediction identity travels twice, as a
    // header and as browserId in the body, whether or not there is a session; just the
    // Authorization header depends on signing in.
    for (const RecordedRequest &request : {load, vote}) {
        QCOMPARE(request.hasHeader("Authorization"), signedIn);
        QCOMPARE(request.header("X-Prediction-Client"), m_fixture->predictionIdentity.toUtf8());
        QCOMPARE(request.jsonBody().value(u"browserId"_s).toString(), m_fixture->predictionIdentity);
        QCOMPARE(request.jsonBody().value(u"leagueId"_s).toInteger(), qint64(6));
        QCOMPARE(request.jsonBody().value(u"matchId"_s).toInteger(), qint64(77));
    }
    // Index 1 was clicked, and squad() gave that player the id 2.
    QCOMPARE(vote.jsonBody().value(u"playerId"_s).toInteger(), qint64(2));
}

void VotesAndPredictionsTest::signInReloadsTheRecord()
{
    // The record demands a login and stays the same after signing in. What unlocks the options
    // later is therefore the session, not a different answer from the server.
    routeVotes(votes(QJsonValue(), counts({1, 1}), true));
    PlayerVotePanel *panel = showPanel(squad(2), m_fixture->clock.now().addDays(1));
    KORVATH_TRY_COMPARE(panel->options().size(), 2);
    QCOMPARE(panel->notices(), QStringList{PlayerVotePanel::signInText()});
    QVERIFY(!panel->options().first()->isEnabled());
    m_fixture->signIn();
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(votesPath), 2);
    // The count rises when the request reaches the server, which is before the panel has its
    // reply. The phase and then the options are waited for as well, so that the checks do not look
    // at the old view.
    KORVATH_TRY_COMPARE(panel->section()->phase(), DataSection::Phase::Loaded);
    KORVATH_TRY_COMPARE(panel->options().size(), 2);
    QVERIFY(panel->notices().isEmpty());
    QVERIFY(panel->options().first()->isEnabled());
    QVERIFY(m_fixture->server.requestsTo(votesPath).last().hasHeader("Authorization"));
}

void VotesAndPredictionsTest::acceptedVoteReloads()
{
    int loads = 0;
    // The first read has no vote of the reader's and the tallies 4 and 0. Later reads report the
    // vote for player 2 and the tallies 4 and 1, as a server would after recording it.
    m_fixture->server.route("POST", votesPath, [&loads](const RecordedRequest &) {
        ++loads;
        return DevReply::json(loads == 1 ? votes(QJsonValue::Null, counts({4, 0})) : votes(2, counts({4, 1})));
    });
    // An empty answer counts as acceptance, just as true does in the other tests; false is the
    // answer that the failure rows treat as a refusal.
    m_fixture->server.reply("POST", votePath, DevReply::json(QJsonValue::Null));
    int voted = 0;
    PlayerVotePanel *panel = showPanel(squad(2), m_fixture->clock.now().addDays(1), [&voted] { ++voted; });
    KORVATH_TRY_COMPARE(panel->options().size(), 2);
    panel->options().at(1)->click();
    KORVATH_TRY_VERIFY(panel->sendButton()->isEnabled());
    panel->sendButton()->click();
    // No event has run since the click, so the reply cannot have been handled yet. The busy state
    // and the button's text must therefore be set before the request is waited for.
    QVERIFY(panel->isBusy());
    QCOMPARE(panel->sendButton()->text(), u"در حال ثبت…"_s);
    KORVATH_TRY_COMPARE(loads, 2);
    KORVATH_TRY_COMPARE(panel->section()->phase(), DataSection::Phase::Loaded);
    KORVATH_TRY_COMPARE(panel->notices(), QStringList{PlayerVotePanel::votedText()});
    // The callback belongs to an accepted vote and runs once for it; the reload that follows must
    // not run it again.
    QCOMPARE(voted, 1);
    QVERIFY(!panel->isBusy());
    KORVATH_TRY_COMPARE(panel->options().size(), 2);
    QVERIFY(panel->options().at(1)->isSelected());
    // A recorded vote is final: the chosen option is locked along with the others, though it stays
    // marked as selected.
    for (PlayerVoteOption *option : panel->options())
        QVERIFY(!option->isEnabled());
    QVERIFY(!panel->sendButton()->isEnabled());
}

void VotesAndPredictionsTest::voteFailures_data()
{
    QTest::addColumn<DevReply>("answer");
    QTest::addColumn<QString>("error");
    // True where the panel cannot tell whether the vote was recorded, and so has to read the
    // record again before the reader may go on.
    QTest::addColumn<bool>("reloads");

    // A failure reported by the portal is shown in the portal's own words. The vote was clearly
    // not taken, so nothing is read again.
    QTest::newRow("portal failure") << DevReply::failure(u"رأی شما قبلاً ثبت شده است."_s) << u"رأی شما قبلاً ثبت شده است."_s << false;
    // A plain false brings no message, so the panel supplies its own text.
    QTest::newRow("refused with false") << DevReply::json(false) << u"رأی ثبت نشد؛ دوباره تلاش کنید."_s << false;
    // A 502 with a plain-text body says nothing about the vote, which may have been recorded
    // before the reply was lost. Sending it again at once could repeat it, so the record is read
    // first.
    QTest::newRow("outcome unknown") << DevReply::raw(502, "gateway", "text/plain") << PlayerVotePanel::uncertainText() << true;
}

void VotesAndPredictionsTest::voteFailures()
{
    QFETCH(DevReply, answer);
    QFETCH(QString, error);
    QFETCH(bool, reloads);
    routeVotes(votes(QJsonValue(), counts({1, 1})));
    m_fixture->server.reply("POST", votePath, answer);
    int voted = 0;
    PlayerVotePanel *panel = showPanel(squad(2), m_fixture->clock.now().addDays(1), [&voted] { ++voted; });
    KORVATH_TRY_COMPARE(panel->options().size(), 2);
    panel->options().first()->click();
    KORVATH_TRY_VERIFY(panel->sendButton()->isEnabled());
    panel->sendButton()->click();
    KORVATH_TRY_COMPARE(panel->errorText(), std::optional<QString>(error));
    // A refusal leaves the count at the 1 of the opening read; the uncertain outcome adds a second
    // one.
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(votesPath), reloads ? 2 : 1);
    KORVATH_TRY_COMPARE(panel->section()->phase(), DataSection::Phase::Loaded);
    // The error is checked again once the section is loaded, because a reload must not wipe the
    // message that explains it.
    KORVATH_TRY_COMPARE(texts(panel, u"vote-error"_s), QStringList{error});
    QCOMPARE(voted, 0);
    QVERIFY(!panel->isBusy());
    // After a refusal the pick stays and the reader may send again; after an uncertain write
    // the record was read first.
    QCOMPARE(panel->selectedPlayer().has_value(), !reloads);
}

void VotesAndPredictionsTest::signOutDuringTheVoteDropsItsOutcome()
{
    m_fixture->signIn();
    routeVotes(votes(QJsonValue(), counts({1, 1})));
    // The gate holds the reply back until releaseGate(), which leaves room to end the session
    // while the vote is still on its way.
    m_fixture->server.reply("POST", votePath, DevReply::failure(u"نه"_s).withGate(u"vote"_s));
    int voted = 0;
    PlayerVotePanel *panel = showPanel(squad(2), m_fixture->clock.now().addDays(1), [&voted] { ++voted; });
    KORVATH_TRY_COMPARE(panel->options().size(), 2);
    panel->options().first()->click();
    KORVATH_TRY_VERIFY(panel->sendButton()->isEnabled());
    panel->sendButton()->click();
    // The vote has to reach the server before the session ends. Otherwise the test would show a
    // vote that was never sent, not one whose outcome is dropped.
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(votePath), 1);
    await(m_fixture->client->endLocalSession());
    // The failure now arrives for a reader who has left. The panel must stop being busy, but
    // neither show the error nor run the callback, since both concern the earlier account.
    m_fixture->server.releaseGate(u"vote"_s);
    KORVATH_TRY_VERIFY(!panel->isBusy());
    QVERIFY(!panel->errorText());
    QCOMPARE(voted, 0);
    // The new reader's record is read, without the session.
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(votesPath), 2);
    QVERIFY(!m_fixture->server.requestsTo(votesPath).last().hasHeader("Authorization"));
}

// ---- the invitation

PlayerInvitation *VotesAndPredictionsTest::showInvitation()
{
    // Created without a parent; host() puts it into a layout, which takes ownership.
    auto *invitation = new PlayerInvitation(m_fixture->client.get());
    host(invitation);
    return invitation;
}

void VotesAndPredictionsTest::invitationsThatAreNotOpen_data()
{
    QTest::addColumn<QJsonValue>("answer");
    // Qt Test runs the data function before init(), so there is no fixture and no fixture clock
    // yet. The closing times are therefore counted from the real clock.
    const QString later = QDateTime::currentDateTimeUtc().addDays(2).toString(Qt::ISODate);
    auto record = [](const QJsonValue &match, const QJsonValue &league, const QJsonValue &closes) {
        return QJsonValue(QJsonObject{{u"matchId"_s, match}, {u"leagueId"_s, league}, {u"closesUtc"_s, closes}});
    };
    QTest::newRow("match 0") << record(0, 6, later);
    QTest::newRow("match -1") << record(-1, 6, later);
    // A match id has to be a positive whole number. 1.5 is refused and not cut to 1, which would
    // offer some other match.
    QTest::newRow("match 1.5") << record(1.5, 6, later);
    // The match and the closing time of this row would pass, so the league alone decides it. The
    // tests that do get a card or a dialog use the leagues 6, 26, 324 and 380.
    QTest::newRow("league 7") << record(5, 7, later);
    QTest::newRow("closed") << record(5, 6, QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODate));
    // The closing time is a word and not a date. One that cannot be read counts as not open, not
    // as open without end.
    QTest::newRow("garbage closing") << record(5, 6, u"فردا"_s);
    QTest::newRow("not an object") << QJsonValue(QJsonArray{1});
}

void VotesAndPredictionsTest::invitationsThatAreNotOpen()
{
    QFETCH(QJsonValue, answer);
    m_fixture->server.reply("POST", invitationPath, DevReply::json(answer));
    PlayerInvitation *invitation = showInvitation();
    // The request is waited for first. isReading() may also be false before the read has begun,
    // and then the checks below would pass too early.
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(invitationPath), 1);
    KORVATH_TRY_VERIFY(!invitation->isReading());
    QVERIFY(!invitation->invitation());
    QVERIFY(invitation->card()->isHidden());
    // An invitation that is not open is dropped before the votes are read, so it costs one request
    // and no more.
    QCOMPARE(m_fixture->server.requestCount(votesPath), 0);
    QVERIFY(m_dialogs->requests.isEmpty());
    const RecordedRequest asked = m_fixture->server.requestsTo(invitationPath).first();
    QCOMPARE(asked.method, QByteArray("POST"));
    QCOMPARE(asked.jsonBody(), QJsonObject());
    QVERIFY(!asked.hasHeader("Authorization"));
}

void VotesAndPredictionsTest::alreadyVotedShowsNothing()
{
    const QJsonObject open{{u"matchId"_s, 55}, {u"leagueId"_s, 26}, {u"closesUtc"_s, m_fixture->clock.now().addDays(1).toString(Qt::ISODate)},
                           {u"home"_s, u"تاروان"_s}, {u"away"_s, u"النصر"_s}};
    m_fixture->server.reply("POST", invitationPath, DevReply::json(open));
    // The record names player 3 as the reader's own vote. The invitation itself is open, so this
    // record alone keeps the card hidden and the dialog closed.
    routeVotes(votes(3, counts({1})));
    PlayerInvitation *invitation = showInvitation();
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(votesPath), 1);
    KORVATH_TRY_VERIFY(!invitation->isReading());
    QVERIFY(invitation->card()->isHidden());
    QVERIFY(m_dialogs->requests.isEmpty());
    QCOMPARE(m_fixture->server.requestsTo(votesPath).first().jsonBody().value(u"matchId"_s).toInteger(), qint64(55));
}

void VotesAndPredictionsTest::dialogOpensOncePerMatch()
{
    const QJsonObject open{{u"matchId"_s, 55}, {u"leagueId"_s, 6}, {u"closesUtc"_s, m_fixture->clock.now().addDays(1).toString(Qt::ISODate)},
                           {u"home"_s, u"تاروان"_s}, {u"away"_s, u"سپاهان"_s}};
    m_fixture->server.reply("POST", invitationPath, DevReply::json(open));
    routeVotes(votes(QJsonValue::Null, counts({1})));
    // The dialog reads the players from the club match; the invitation names just the match, the
    // league, the closing time and the teams.
    m_fixture->server.reply("POST", clubMatchPath, DevReply::json(QJsonObject{{u"players"_s, QJsonArray{squad(2).first()}}}));
    // Keeps the dialog open until answer() is called, so that the card and isShowing() can be
    // looked at while it is up.
    m_dialogs->holdUnanswered = true;
    PlayerInvitation *invitation = showInvitation();
    KORVATH_TRY_COMPARE(m_dialogs->requests.size(), 1);
    QCOMPARE(m_dialogs->requests.first().kind, u"show"_s);
    QCOMPARE(m_dialogs->requests.first().title, PlayerVoteDialog::title());
    QVERIFY(!invitation->card()->isHidden());
    QVERIFY(invitation->isShowing());
    m_dialogs->answer(int(QDialog::Rejected));
    KORVATH_TRY_VERIFY(!invitation->isShowing());
    // The match id is stored as text, and this is what stops the dialog from opening by itself a
    // second time for match 55.
    KORVATH_TRY_COMPARE(m_preferences->values.value(QString::fromLatin1(PlayerInvitation::shownKey)), u"55"_s);
    KORVATH_TRY_VERIFY(!invitation->isReading());

    // A restart: the card again, the dialog not by itself; pressing the card still opens it.
    m_window.reset();
    // Just the window was destroyed. The preferences in m_preferences live on, as they would after
    // a restart, and the new invitation finds the stored id there.
    invitation = showInvitation();
    KORVATH_TRY_VERIFY(!invitation->card()->isHidden());
    // The dialog count is checked after reading has ended; before that, a dialog that was still to
    // come would go unnoticed.
    KORVATH_TRY_VERIFY(!invitation->isReading());
    QCOMPARE(m_dialogs->requests.size(), 1);
    invitation->card()->click();
    KORVATH_TRY_COMPARE(m_dialogs->requests.size(), 2);
    m_dialogs->answer(int(QDialog::Rejected));
    KORVATH_TRY_VERIFY(!invitation->isShowing());
}

void VotesAndPredictionsTest::dialogWaitsForTheHomePageOnTop()
{
    const QJsonObject open{{u"matchId"_s, 56}, {u"leagueId"_s, 380}, {u"closesUtc"_s, m_fixture->clock.now().addDays(1).toString(Qt::ISODate)}};
    m_fixture->server.reply("POST", invitationPath, DevReply::json(open));
    routeVotes(votes(QJsonValue::Null, counts({})));
    // Not resumed: nothing is asked at all.
    AppLifecycle::instance().setState(LifecycleState::Hidden);
    PlayerInvitation *invitation = showInvitation();
    QTest::qWait(0);
    QCOMPARE(m_fixture->server.requestCount(invitationPath), 0);
    // Covered by another page: the card, not the dialog.
    AppLifecycle::instance().setState(LifecycleState::Resumed);
    m_navigator->push(new QWidget, u"/article/1"_s);
    // The polling runs on the fixture's clock, so moving it on by one interval triggers the next
    // tick without real waiting.
    m_fixture->clock.advance(std::chrono::milliseconds(PlayerInvitation::pollMs));
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(votesPath), 1);
    KORVATH_TRY_VERIFY(!invitation->isReading());
    // The invitation is kept while the page is covered, which is why the card can be there
    // although no dialog was opened.
    QVERIFY(invitation->invitation());
    QVERIFY(m_dialogs->requests.isEmpty());
    // Back on the home page the next tick opens it.
    m_navigator->pop();
    m_fixture->clock.advance(std::chrono::milliseconds(PlayerInvitation::pollMs));
    KORVATH_TRY_COMPARE(m_dialogs->requests.size(), 1);
}

void VotesAndPredictionsTest::openDialogStopsTheReadsAndAVoteHidesTheCard()
{
    const QJsonObject open{{u"matchId"_s, 57}, {u"leagueId"_s, 324}, {u"closesUtc"_s, m_fixture->clock.now().addDays(1).toString(Qt::ISODate)},
                           {u"home"_s, u"تاروان"_s}, {u"away"_s, u"پرسپولیس"_s}};
    m_fixture->server.reply("POST", invitationPath, DevReply::json(open));
    int loads = 0;
    // Two reads come before the vote, one by the invitation and one by the panel in the dialog.
    // From the third on the record names player 1, so a change in the number of earlier reads
    // would upset this script.
    m_fixture->server.route("POST", votesPath, [&loads](const RecordedRequest &) {
        ++loads;
        return DevReply::json(loads <= 2 ? votes(QJsonValue::Null, counts({1, 1})) : votes(1, counts({2, 1})));
    });
    m_fixture->server.reply("POST", votePath, DevReply::json(true));
    // The third entry is a text and not a player. It has to be left out, so the panel is expected
    // to hold two players.
    m_fixture->server.reply("POST", clubMatchPath,
                            DevReply::json(QJsonObject{{u"players"_s, QJsonArray{squad(2).at(0), squad(2).at(1), u"x"_s}},
                                                       {u"voteClosesUtc"_s, m_fixture->clock.now().addDays(1).toString(Qt::ISODate)}}));
    m_dialogs->holdUnanswered = true;
    PlayerInvitation *invitation = showInvitation();
    KORVATH_TRY_COMPARE(m_dialogs->requests.size(), 1);
    auto *dialog = qobject_cast<PlayerVoteDialog *>(m_dialogs->requests.first().dialog.data());
    QVERIFY(dialog);
    // The panel exists once the dialog has read the club match, so it is waited for before it is
    // used.
    KORVATH_TRY_VERIFY(dialog->findChild<PlayerVotePanel *>());
    auto *panel = dialog->findChild<PlayerVotePanel *>();
    QCOMPARE(panel->players().size(), 2);
    KORVATH_TRY_COMPARE(panel->options().size(), 2);
    // Ticks while it is open ask nothing.
    const int asked = m_fixture->server.requestCount(invitationPath);
    // Three intervals give a poll that was still running three chances to show up in the count.
    m_fixture->clock.advance(std::chrono::milliseconds(PlayerInvitation::pollMs * 3));
    QTest::qWait(0);
    QCOMPARE(m_fixture->server.requestCount(invitationPath), asked);
    // A vote in the dialog hides the card; the dialog stays with the recorded vote.
    panel->options().first()->click();
    KORVATH_TRY_VERIFY(panel->sendButton()->isEnabled());
    panel->sendButton()->click();
    // The card goes as soon as the vote is accepted, while the dialog is still open. The dialog
    // closes when it is answered, not because of the vote.
    KORVATH_TRY_VERIFY(invitation->card()->isHidden());
    KORVATH_TRY_COMPARE(panel->notices(), QStringList{PlayerVotePanel::votedText()});
    QVERIFY(invitation->isShowing());
    QCOMPARE(m_dialogs->requests.size(), 1);
    m_dialogs->answer(int(QDialog::Rejected));
    KORVATH_TRY_VERIFY(!invitation->isShowing());
}

void VotesAndPredictionsTest::aCardThatGoesHandsItsFocusOn()
{
    const QJsonObject open{{u"matchId"_s, 58}, {u"leagueId"_s, 26}, {u"closesUtc"_s, m_fixture->clock.now().addDays(1).toString(Qt::ISODate)}};
    m_fixture->server.reply("POST", invitationPath, DevReply::json(open));
    routeVotes(votes(QJsonValue::Null, counts({1})));
    // Offered before: the card, without the dialog.
    m_preferences->values.insert(QString::fromLatin1(PlayerInvitation::shownKey), u"58"_s);
    PlayerInvitation *invitation = showInvitation();
    auto *next = new TextButton(u"بعدی"_s);
    // Index 1 lies behind the invitation and ahead of the stretch that host() added, so this
    // button is the control that follows the card.
    static_cast<QVBoxLayout *>(invitation->parentWidget()->layout())->insertWidget(1, next);
    // QApplication::focusWidget() names a widget just while one of the application's windows is
    // active, so the focus checks depend on this.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    KORVATH_TRY_VERIFY(invitation->card()->isVisible());
    KORVATH_TRY_VERIFY(!invitation->isReading());
    // Starting from the page and pressing Tab gives the card its focus by keyboard, the way a
    // reader without a mouse would reach it.
    m_navigator->top()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(m_navigator->top(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), invitation->card());

    // The vote closes: the next read takes the card away, and its focus goes on to the next control.
    QJsonObject closed = open;
    closed.insert(u"closesUtc"_s, m_fixture->clock.now().addSecs(-60).toString(Qt::ISODate));
    // Replaces the earlier reply for the same path, so the next tick reads the closed invitation.
    m_fixture->server.reply("POST", invitationPath, DevReply::json(closed));
    m_fixture->clock.advance(std::chrono::milliseconds(PlayerInvitation::pollMs));
    KORVATH_TRY_VERIFY(invitation->card()->isHidden());
    KORVATH_TRY_COMPARE(QApplication::focusWidget(), next);
    // The visible mark has to move together with the focus; otherwise the keyboard user would lose
    // sight of where they are.
    QCOMPARE(FocusMarks::markedControl(), next);
}

void VotesAndPredictionsTest::voteDialogLiesCentredInItsWindow_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("players");
    // With a margin of 16 the 460 wide window leaves 460 - 32 = 428 for the dialog, while the 900
    // wide one would leave 868 and so meets the limit of 480. The 18 players need more height than
    // the window has, which brings the scrolling into play.
    QTest::newRow("the client's window") << QSize(460, 740) << 1;
    QTest::newRow("a wide window") << QSize(900, 740) << 1;
    QTest::newRow("a short window") << QSize(460, 420) << 1;
    QTest::newRow("a long list") << QSize(460, 740) << 18;
}

// Like the kit's dialogs: centred over its window, 16 clear of each edge, at most 480 wide, and
// its rounded corners cut by a mask rather than left see-through. A long list takes the window's
// height; the list scrolls in a view that ends inside the rounded outline, clear of the bottom
// edge, so that a card the view cuts reads as scrolled, not as drawn past the dialog.
void VotesAndPredictionsTest::voteDialogLiesCentredInItsWindow()
{
    QFETCH(QSize, window);
    QFETCH(int, players);
    QJsonArray squadList;
    for (const QJsonObject &player : squad(players))
        squadList.append(player);
    m_fixture->server.reply("POST", clubMatchPath, DevReply::json(QJsonObject{{u"players"_s, squadList}}));
    routeVotes(votes(QJsonValue::Null, counts({3, 1})));
    QWidget owner;
    owner.resize(window);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner, waitCapMs));
    const QJsonObject invitation{{u"matchId"_s, 58}, {u"leagueId"_s, 6}, {u"home"_s, u"تاروان"_s}, {u"away"_s, u"سپاهان"_s}};
    auto *dialog = new PlayerVoteDialog(m_fixture->client.get(), invitation, {}, &owner);
    // The real service is used here, not the scripted one, because its placing and sizing of the
    // dialog are what is measured.
    WidgetDialogService service;
    // Starts showing the dialog without waiting for it to close; the returned task delivers the
    // result further down.
    auto shown = start(service.show(&owner, dialog));
    KORVATH_TRY_VERIFY(dialog->isVisible());
    KORVATH_TRY_VERIFY(dialog->findChild<PlayerVotePanel *>());
    KORVATH_TRY_COMPARE(dialog->findChild<PlayerVotePanel *>()->options().size(), players);
    // The dialog fits itself again once the panel's layout has run.
    settleLayouts();

    // Kept in screen coordinates, as frameGeometry() is for a window, so the two rectangles can be
    // compared directly.
    const QRect area(owner.mapToGlobal(QPoint(0, 0)), owner.size());
    const int margin = ShapedDialog::windowMargin;
    // Just the long list has to fill the height that is left: 740 - 32 = 708 with a margin of 16.
    if (players > 1)
        KORVATH_TRY_COMPARE(dialog->height(), window.height() - 2 * margin);
    const QRect placed = dialog->frameGeometry();
    const QString where = QStringLiteral("%1,%2 %3x%4 in %5x%6").arg(placed.x() - area.x()).arg(placed.y() - area.y())
                              .arg(placed.width()).arg(placed.height()).arg(area.width()).arg(area.height());
    QVERIFY2(area.adjusted(margin, margin, -margin, -margin).contains(placed), qPrintable(where));
    // Left and right gaps may differ by one pixel, since an odd remainder cannot be split evenly.
    // The same holds for top and bottom.
    QVERIFY2(qAbs((placed.left() - area.left()) - (area.right() - placed.right())) <= 1, qPrintable(where));
    QVERIFY2(qAbs((placed.top() - area.top()) - (area.bottom() - placed.bottom())) <= 1, qPrintable(where));
    QCOMPARE(placed.width(), qMin(int(PlayerVoteDialog::contentWidth), window.width() - 2 * margin));
    QVERIFY(!dialog->testAttribute(Qt::WA_TranslucentBackground));
    // The corner pixel is cut away by the mask and the centre is kept. An empty mask would fail
    // the second check, so the two together show that a shape was really set.
    QVERIFY(!dialog->mask().contains(QPoint(0, 0)));
    QVERIFY(dialog->mask().contains(dialog->rect().center()));

    QScrollArea *scroll = dialog->scrollArea();
    if (players > 1)
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    const QRect view(scroll->viewport()->mapTo(dialog, QPoint(0, 0)), scroll->viewport()->size());
    const QString viewAt = u"view %1,%2 %3x%4 in %5x%6"_s.arg(view.x()).arg(view.y()).arg(view.width()).arg(view.height())
                               .arg(dialog->width()).arg(dialog->height());
    // QRect::bottom() is the last row inside the rectangle, so height - 1 - bottom is the number
    // of rows below the view; at least 12 are required.
    QVERIFY2(dialog->height() - 1 - view.bottom() >= 12, qPrintable(viewAt));
    const QPainterPath outline = dialog->outline();
    // Adding a half tests the centre of each corner pixel. Its top left point could lie on the
    // outline itself, where being inside is ambiguous.
    for (const QPoint corner : {view.topLeft(), view.topRight(), view.bottomLeft(), view.bottomRight()})
        QVERIFY2(outline.contains(QPointF(corner) + QPointF(0.5, 0.5)), qPrintable(viewAt));

    dialog->reject();
    // No events run after reject(), so the task has to be finished by the time that call returns.
    QCOMPARE(shown.result(), int(QDialog::Rejected));
    // The owner would delete its child as well, but later; deleting it here takes the dialog down
    // while the service is still alive.
    delete dialog;
}

// ---- predictions

void VotesAndPredictionsTest::checkReplies_data()
{
    QTest::addColumn<QJsonValue>("reply");
    QTest::addColumn<int>("kickoffHours");
    // The view is carried as an int and cast on both sides of the comparison, so the enum needs no
    // registration for test data.
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("text");

    QTest::newRow("none yet, ahead") << QJsonValue(QJsonValue::Null) << 24 << int(PredictionPanel::View::Choice) << QString();
    // Without a recorded prediction the kickoff decides: ahead of it the reader may choose, after
    // it the panel is closed.
    QTest::newRow("none yet, after kickoff") << QJsonValue(QJsonValue::Null) << -1 << int(PredictionPanel::View::Closed)
                                             << u"ثبت رأی جدید برای این مسابقه بسته شده است."_s;
    QTest::newRow("draw") << QJsonValue(2) << 24 << int(PredictionPanel::View::Voted) << u"انتخاب شما: مساوی"_s;
    // A number outside the known choices still means that a prediction exists. The panel shows it
    // with an empty name and does not offer the choice again.
    QTest::newRow("unknown number") << QJsonValue(7) << 24 << int(PredictionPanel::View::Voted) << u"انتخاب شما: "_s;
    // A text is not accepted as a prediction, even though it reads like the number for a draw, so
    // the reader may still choose.
    QTest::newRow("a text") << QJsonValue(u"2"_s) << 24 << int(PredictionPanel::View::Choice) << QString();
    // A recorded prediction wins over the kickoff: an hour after it the panel shows the vote and
    // not the closed notice. 1.0 is a whole number and counts as 1.
    QTest::newRow("home win") << QJsonValue(1.0) << -1 << int(PredictionPanel::View::Voted) << u"انتخاب شما: برد تاروان"_s;
}

void VotesAndPredictionsTest::checkReplies()
{
    QFETCH(QJsonValue, reply);
    QFETCH(int, kickoffHours);
    QFETCH(int, view);
    QFETCH(QString, text);
    // Signed in on purpose for the header checks below: without a session a missing Authorization
    // header would prove nothing.
    m_fixture->signIn();
    m_fixture->server.reply("GET", myPredictionPath, DevReply::json(reply));
    m_fixture->server.reply("GET", statsPath, DevReply::json(QJsonObject()));
    auto *panel = new PredictionPanel(m_fixture->client.get(), predictedFixture(m_fixture->clock.now().addSecs(kickoffHours * 3600)));
    host(panel);
    // Checked before any reply can arrive. Until the reader's own prediction is known the panel
    // offers no choice.
    QCOMPARE(int(panel->view()), int(PredictionPanel::View::Checking));
    KORVATH_TRY_COMPARE(int(panel->view()), view);
    if (!text.isEmpty())
        QCOMPARE(texts(panel->stateView(), u"status-text"_s), QStringList{text});
    QCOMPARE(bool(panel->findChild<QWidget *>(u"prediction-choice"_s)), view == int(PredictionPanel::View::Choice));
    const RecordedRequest check = m_fixture->server.requestsTo(myPredictionPath).first();
    QCOMPARE(check.query.queryItemValue(u"MatchId"_s), u"42"_s);
    QCOMPARE(check.header("X-Prediction-Client"), m_fixture->predictionIdentity.toUtf8());
    QVERIFY(!check.hasHeader("Authorization"));
    // Once at creation; again when the check found a prediction.
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(statsPath), view == int(PredictionPanel::View::Voted) ? 2 : 1);
    const RecordedRequest stats = m_fixture->server.requestsTo(statsPath).first();
    QVERIFY(!stats.hasHeader("Authorization"));
    QVERIFY(!stats.hasHeader("X-Prediction-Client"));
}

void VotesAndPredictionsTest::distribution_data()
{
    QTest::addColumn<QJsonValue>("stats");
    QTest::addColumn<QStringList>("percents");
    QTest::addColumn<QList<double>>("bars");
    QTest::addColumn<QString>("total"); // empty for no line

    // 55.5 and 24.5 both round up, so the texts add up to 56 + 20 + 25 = 101, while the bars keep
    // the exact fractions. A total of 0 gives the line that invites the first prediction.
    QTest::newRow("rounded one by one")
        << QJsonValue(QJsonObject{{u"homeWinPercent"_s, 55.5}, {u"drawPercent"_s, 20}, {u"awayWinPercent"_s, 24.5}, {u"totalPredictions"_s, 0}})
        << QStringList{u"۵۶٪"_s, u"۲۰٪"_s, u"۲۵٪"_s} << QList<double>{0.555, 0.2, 0.245} << u"هنوز پیش‌بینی ثبت نشده؛ شما اولین نفر باشید."_s;
    // -5 is raised to 0 and 140 is lowered to 100, in the text as in the bar. The missing away
    // percentage counts as 0.
    QTest::newRow("out of range and missing")
        << QJsonValue(QJsonObject{{u"homeWinPercent"_s, -5}, {u"drawPercent"_s, 140}, {u"totalPredictions"_s, 1234}})
        << QStringList{u"۰٪"_s, u"۱۰۰٪"_s, u"۰٪"_s} << QList<double>{0, 1, 0} << u"۱۲۳۴ پیش‌بینی ثبت‌شده"_s;
    // Numbers sent as text are not converted: the percentage becomes 0, and the total gets no
    // line, unlike a real total of 0.
    QTest::newRow("a text percentage, total as text")
        << QJsonValue(QJsonObject{{u"homeWinPercent"_s, u"50"_s}, {u"totalPredictions"_s, u"9"_s}})
        << QStringList{u"۰٪"_s, u"۰٪"_s, u"۰٪"_s} << QList<double>{0, 0, 0} << QString();
    QTest::newRow("not a map") << QJsonValue(QJsonArray{1, 2}) << QStringList{} << QList<double>{} << QString();
}

void VotesAndPredictionsTest::distribution()
{
    QFETCH(QJsonValue, stats);
    QFETCH(QStringList, percents);
    QFETCH(QList<double>, bars);
    QFETCH(QString, total);
    m_fixture->server.reply("GET", myPredictionPath, DevReply::json(QJsonValue::Null));
    m_fixture->server.reply("GET", statsPath, DevReply::json(stats));
    auto *panel = new PredictionPanel(m_fixture->client.get(), predictedFixture(m_fixture->clock.now().addDays(1)));
    host(panel);
    // The odd replies end in Loaded too: a body of the wrong shape is a matter for the view and
    // not a failed read.
    KORVATH_TRY_COMPARE(panel->distributionSection()->phase(), DataSection::Phase::Loaded);
    QWidget *shown = panel->distributionSection()->current();
    QCOMPARE(texts(shown, u"prediction-percent"_s), percents);
    QList<double> filled;
    for (QWidget *bar : shown->findChildren<QWidget *>(u"prediction-bar"_s))
        filled.append(bar->property("fraction").toDouble());
    // The sizes are compared first, so the loop below cannot reach past the end of a shorter list.
    QCOMPARE(filled.size(), bars.size());
    for (int i = 0; i < bars.size(); ++i)
        QVERIFY(qAbs(filled.at(i) - bars.at(i)) < 1e-9);
    QCOMPARE(texts(shown, u"prediction-total"_s), total.isEmpty() ? QStringList() : QStringList{total});
    // A reply that is no object shows one line saying the statistics are missing in place of the
    // bars.
    QCOMPARE(texts(shown, u"prediction-stats-missing"_s).size(), stats.isObject() ? 0 : 1);
    // The choice works whatever the statistics said.
    KORVATH_TRY_COMPARE(int(panel->view()), int(PredictionPanel::View::Choice));
}

void VotesAndPredictionsTest::predictionGoesOutWithItsChallengeUnchanged()
{
    m_fixture->signIn();
    m_fixture->server.reply("GET", myPredictionPath, DevReply::json(QJsonValue::Null));
    m_fixture->server.reply("GET", statsPath, DevReply::json(QJsonObject{{u"homeWinPercent"_s, 50}}));
    // An arbitrary object, so the test can see that the client returns it whole as altchaToken
    // without reading or reshaping it.
    const QJsonObject challenge{{u"algorithm"_s, u"SHA-256"_s}, {u"salt"_s, u"abc"_s}, {u"n"_s, 7}};
    m_fixture->server.reply("POST", challengePath, DevReply::json(challenge));
    m_fixture->server.reply("POST", predictPath, DevReply::json(true));
    // The match id is given as text here, and the request must carry it as text too. Turning it
    // into a number would fail the comparison of the body.
    auto *panel = new PredictionPanel(m_fixture->client.get(), predictedFixture(m_fixture->clock.now().addDays(1), u"42"_s));
    host(panel);
    KORVATH_TRY_COMPARE(int(panel->view()), int(PredictionPanel::View::Choice));
    QAbstractButton *send = nullptr;
    KORVATH_TRY_VERIFY((send = unhiddenChild<QAbstractButton>(panel, u"prediction-send"_s)));
    QVERIFY(!send->isEnabled());
    unhiddenChild<QAbstractButton>(panel, u"prediction-option-3"_s)->click();
    QCOMPARE(panel->prediction(), std::optional<int>(3));
    // The button is looked up again on each attempt, because the pick may replace the view and
    // leave the earlier pointer behind.
    KORVATH_TRY_VERIFY((send = unhiddenChild<QAbstractButton>(panel, u"prediction-send"_s)) && send->isEnabled());
    send->click();
    KORVATH_TRY_COMPARE(int(panel->view()), int(PredictionPanel::View::Voted));
    QCOMPARE(texts(panel->stateView(), u"status-text"_s), QStringList{u"انتخاب شما: برد سپاهان"_s});
    const RecordedRequest asked = m_fixture->server.requestsTo(challengePath).first();
    QCOMPARE(asked.body.trimmed(), QByteArray("{}"));
    QVERIFY(!asked.hasHeader("Authorization"));
    const RecordedRequest predict = m_fixture->server.requestsTo(predictPath).first();
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(predict.jsonBody(), (QJsonObject{{u"matchId"_s, u"42"_s}, {u"prediction"_s, 3}, {u"altchaToken"_s, challenge}}));
    QVERIFY(!predict.hasHeader("Authorization"));
    QCOMPARE(predict.header("X-Prediction-Client"), m_fixture->predictionIdentity.toUtf8());
    // The distribution is asked for again once the prediction is recorded.
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(statsPath), 2);
}

void VotesAndPredictionsTest::kickoffDuringTheChallenge()
{
    m_fixture->server.reply("GET", myPredictionPath, DevReply::json(QJsonValue::Null));
    m_fixture->server.reply("GET", statsPath, DevReply::json(QJsonObject()));
    m_fixture->server.reply("POST", challengePath, DevReply::json(u"challenge"_s).withGate(u"challenge"_s));
    m_fixture->server.reply("POST", predictPath, DevReply::json(true));
    // The kickoff comes before the client's own time limits on the held challenge.
    auto *panel = new PredictionPanel(m_fixture->client.get(), predictedFixture(m_fixture->clock.now().addSecs(20)));
    host(panel);
    KORVATH_TRY_COMPARE(int(panel->view()), int(PredictionPanel::View::Choice));
    panel->choose(1);
    panel->save();
    QVERIFY(panel->isSaving());
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(challengePath), 1);
    // Moves the clock one second past the kickoff while the challenge is still held back, so the
    // kickoff falls between saving and sending.
    m_fixture->clock.advance(std::chrono::seconds(21));
    m_fixture->server.releaseGate(u"challenge"_s);
    KORVATH_TRY_VERIFY(!panel->isSaving());
    QCOMPARE(panel->errorText(), std::optional<QString>(PredictionPanel::closedError()));
    QCOMPARE(int(panel->view()), int(PredictionPanel::View::Failed));
    // The kickoff is checked again after the challenge has arrived, and so the late prediction
    // never leaves the client.
    QCOMPARE(m_fixture->server.requestCount(predictPath), 0);
}

void VotesAndPredictionsTest::failedPredictionAsksForAFreshCheck()
{
    int checks = 0;
    // The first check finds nothing and later ones find 3, as if the server had recorded the
    // prediction in spite of its 500.
    m_fixture->server.route("GET", myPredictionPath, [&checks](const RecordedRequest &) {
        ++checks;
        return DevReply::json(checks == 1 ? QJsonValue(QJsonValue::Null) : QJsonValue(3));
    });
    m_fixture->server.reply("GET", statsPath, DevReply::json(QJsonObject()));
    m_fixture->server.reply("POST", challengePath, DevReply::json(u"c"_s));
    m_fixture->server.reply("POST", predictPath, DevReply::raw(500, "x", "text/plain"));
    auto *panel = new PredictionPanel(m_fixture->client.get(), predictedFixture(m_fixture->clock.now().addDays(2)));
    host(panel);
    KORVATH_TRY_COMPARE(int(panel->view()), int(PredictionPanel::View::Choice));
    panel->choose(3);
    panel->save();
    KORVATH_TRY_COMPARE(int(panel->view()), int(PredictionPanel::View::Failed));
    QCOMPARE(texts(panel->stateView(), u"status-title"_s), QStringList{u"وضعیت رأی شما دریافت نشد"_s});
    // Nothing is sent again until the reader checks what the server recorded.
    panel->save();
    QTest::qWait(0);
    QCOMPARE(m_fixture->server.requestCount(predictPath), 1);
    QAbstractButton *recheck = nullptr;
    KORVATH_TRY_VERIFY((recheck = unhiddenChild<QAbstractButton>(panel, u"prediction-recheck"_s)));
    recheck->click();
    KORVATH_TRY_COMPARE(int(panel->view()), int(PredictionPanel::View::Voted));
    // The value now comes from the second check, not from the failed request, which left the
    // outcome open.
    QCOMPARE(panel->prediction(), std::optional<int>(3));
}

void VotesAndPredictionsTest::sameMatchNeedsNoNewCheck()
{
    m_fixture->server.reply("GET", myPredictionPath, DevReply::json(QJsonValue::Null));
    m_fixture->server.reply("GET", statsPath, DevReply::json(QJsonObject()));
    const QJsonObject fixture = predictedFixture(m_fixture->clock.now().addDays(1));
    auto *panel = new PredictionPanel(m_fixture->client.get(), fixture);
    host(panel);
    KORVATH_TRY_COMPARE(int(panel->view()), int(PredictionPanel::View::Choice));
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(statsPath), 1);
    QJsonObject fresh = fixture;
    // A key that has nothing to do with the prediction changes, as when the fixture is refreshed.
    // The match id stays the same, so neither the check nor the statistics are asked for again.
    fresh.insert(u"stadium"_s, u"آزادی"_s);
    panel->setFixture(fresh);
    QTest::qWait(0);
    QCOMPARE(m_fixture->server.requestCount(myPredictionPath), 1);
    QCOMPARE(m_fixture->server.requestCount(statsPath), 1);
    // A new match id makes the earlier answers belong to another match, so both reads start over
    // with 43.
    fresh.insert(u"predictionMatchId"_s, 43);
    panel->setFixture(fresh);
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(myPredictionPath), 2);
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(statsPath), 2);
    QCOMPARE(m_fixture->server.requestsTo(myPredictionPath).last().query.queryItemValue(u"MatchId"_s), u"43"_s);
}

// The value of a request that must succeed; a failure is reported with its message.
QJsonValue succeeded(QCoro::Task<QJsonValue> task)
{
    try {
        // A task can be moved but not copied. await() runs the event loop until the reply is in,
        // or throws the failure.
        return await(std::move(task));
    } catch (const PortalFailure &failure) {
        qWarning("request failed: %s", qPrintable(failure.userMessage()));
        // Passed on after logging, so the test ends there and does not continue with a made-up
        // value.
        throw;
    }
}

void VotesAndPredictionsTest::standInChecksVotesAndPredictions()
{
    // The demo's stand-in refuses what the portal refuses.
    devserver::SampleApi api(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    QVERIFY2(api.load(&error), qPrintable(error));
    api.install(m_fixture->server);
    const QJsonArray fixtures = succeeded(m_fixture->client->read(sports::endpoints::footballFixtures, QJsonObject())).toArray();
    QJsonObject upcoming;
    for (const QJsonValue &entry : fixtures) {
        const std::optional<QDateTime> kickoff = fixtureKickoff(entry.toObject());
        // The first fixture that can be predicted and starts more than a day from now is taken.
        // One whose kickoff cannot be worked out is skipped, since nobody could tell whether it is
        // still open.
        if (entry.toObject().contains(u"predictionMatchId"_s) && kickoff && *kickoff > QDateTime::currentDateTimeUtc().addDays(1)) {
            upcoming = entry.toObject();
            break;
        }
    }
    QVERIFY(!upcoming.isEmpty());
    // Going through QVariant gives the same text for an id sent as a number and one sent as a
    // string, for instance 42 and "42".
    const QString match = upcoming.value(u"predictionMatchId"_s).toVariant().toString();
    // A prediction with a challenge the server did not issue is refused; with an issued one it
    // is kept; the same challenge twice is refused.
    const QJsonObject forged{{u"matchId"_s, match}, {u"prediction"_s, 1}, {u"altchaToken"_s, u"forged"_s}};
    QVERIFY_THROWS_EXCEPTION(PortalFailure, await(m_fixture->client->submit(core::endpoints::prediction, forged)));
    const QJsonValue token = succeeded(m_fixture->client->submit(core::endpoints::proofChallenge, QJsonObject()));
    const QJsonObject fair{{u"matchId"_s, match}, {u"prediction"_s, 2}, {u"altchaToken"_s, token}};
    QCOMPARE(succeeded(m_fixture->client->submit(core::endpoints::prediction, fair)), QJsonValue(true));
    // Reads the prediction back under the same identity, which shows that it was kept and not
    // merely answered with true.
    QCOMPARE(succeeded(m_fixture->client->read(core::endpoints::myPrediction, QueryItems{{u"MatchId"_s, match}})),
             QJsonValue(2));
    // The body is the one accepted above, so its spent challenge comes back to the server a second
    // time.
    QVERIFY_THROWS_EXCEPTION(PortalFailure, await(m_fixture->client->submit(core::endpoints::prediction, fair)));
    // A bearer on a prediction is refused.
    m_fixture->signer = &api.tokens();
    m_fixture->signIn();
    // A new challenge is fetched so that the refusal cannot be put down to a spent one.
    const QJsonValue again = succeeded(m_fixture->client->submit(core::endpoints::proofChallenge, QJsonObject()));
    QVERIFY_THROWS_EXCEPTION(PortalFailure, await(m_fixture->client->submit(predictionWithBearer,
                                                                            QJsonObject{{u"matchId"_s, match}, {u"prediction"_s, 1}, {u"altchaToken"_s, again}})));
    // Votes: the member's vote is kept apart from the installation's.
    const QJsonObject invitation = succeeded(m_fixture->client->read(sports::endpoints::playerVoteInvitation, QJsonObject())).toObject();
    QVERIFY(PlayerInvitation::isOpen(invitation, QDateTime::currentDateTimeUtc()));
    const QJsonObject which{{u"leagueId"_s, invitation.value(u"leagueId"_s)}, {u"matchId"_s, invitation.value(u"matchId"_s)}};
    QJsonObject cast = which;
    cast.insert(u"playerId"_s, 16);
    QCOMPARE(succeeded(m_fixture->client->submit(core::endpoints::playerVote, cast)), QJsonValue(true));
    QCOMPARE(succeeded(m_fixture->client->read(core::endpoints::playerVotes, which)).toObject().value(u"myPlayerId"_s), QJsonValue(16));
    // The same match is read twice while the member is signed in. With the session it shows the
    // member's player 16, without it null: the vote was stored for the member and not for the
    // browser identity.
    QCOMPARE(succeeded(m_fixture->client->read(votesWithoutSession, which)).toObject().value(u"myPlayerId"_s),
             QJsonValue(QJsonValue::Null));
    // A second vote by the same member for the same match is refused, even for the same player.
    QVERIFY_THROWS_EXCEPTION(PortalFailure, await(m_fixture->client->submit(core::endpoints::playerVote, cast)));
}

KORVATH_TEST_MAIN(VotesAndPredictionsTest)
#include "votes_and_predictions_test.moc"
