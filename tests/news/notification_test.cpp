/*
 * Drives notices from the inbox through the presentation to what the user sees: a page pushed on
 * the content navigator, a floating foreground notice or the consent dialog. Tests put a notice in
 * the inbox, which schedules a check, then wait for the navigator's depth or the floating notice
 * to change. A fixture supplies the scripted server and a clock that can be advanced, and scripted
 * dialogs answer questions. The facade is reached through a global instance, so init() installs
 * one and cleanup() takes it down in a fixed order after the shell.
 */
#include "news/notification_presentation.h"

#include "core/kit/data_section.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/kit/text_block.h"
#include "news/article_page.h"
#include "news/native_notifications.h"
#include "news/notification_consent_dialog.h"
#include "news/notification_destination_page.h"
#include "sports/fixture_card.h"
#include "sports/match_preview_page.h"
#include "sports/player_vote_panel.h"
#include "sports/prediction_panel.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "scripted_dialogs.h"
#include "test_main.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::await;
using korvath::test::PortalFixture;
using korvath::test::ScriptedDialogs;

namespace {

// The same paths register the scripted replies and later look up the recorded requests, so both
// sides have to use these constants.
const QString invitationPath = PortalFixture::api(u"Fixture/GetPlayerVoteInvitation"_s);
const QString matchPath = PortalFixture::api(u"Fixture/GetClubMatch"_s);
const QString fixturesPath = PortalFixture::api(u"Fixture/GetFootballFixtures"_s);

// A facade that offers notifications, as a platform with a push service would.
class OfferingNotifications : public NativeNotifications
{
public:
    OfferingNotifications()
        : NativeNotifications(std::make_unique<FirebaseNotificationSdk>(), std::make_unique<SecureNotificationStore>())
    {
    }

    // Counts the queries so that the consent test can tell when the presentation first asks, and
    // that it asks just once.
    QCoro::Task<bool> available() override
    {
        ++asked;
        co_return true;
    }
    QCoro::Task<> setEnabled(bool enabled) override
    {
        // Records the choice without passing it to the base class, so no SDK or store work
        // follows.
        choices.append(enabled);
        co_return;
    }

    int asked = 0;
    QList<bool> choices;
};

} // namespace

class NotificationTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<NativeNotifications> m_facade;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<PageNavigator> m_content;
    // The presentation reaches m_content through a raw pointer, so it has to go before the
    // navigator does.
    std::unique_ptr<NotificationPresentation> m_presentation;

    NotificationNotice notice(NotificationDestination destination, std::optional<qint64> target = std::nullopt,
                              const QString &title = u"دعوت به رأی‌گیری"_s) const
    {
        NotificationNotice made;
        made.title = title;
        made.body = u"بازیکن برتر دیدار امشب را انتخاب کنید."_s;
        // Valid for one hour on the fixture's clock, not the system's, so a test can expire it by
        // advancing that clock.
        made.expiry = m_fixture->clock.localNow().addSecs(3600);
        made.destination = destination;
        made.targetId = target;
        return made;
    }

    // Looks up the installed instance on each call, so it follows setInstance() instead of staying
    // with m_facade.
    NotificationInbox &inbox() { return NativeNotifications::instance().inbox(); }

    // The shell: its content navigator with a first page, wrapped by the presentation.
    NotificationPresentation &makeShell(bool active = true)
    {
        m_content = std::make_unique<PageNavigator>();
        // The root page makes the starting depth 1; a destination opened on top of it gives 2.
        m_content->setRoot(new QWidget, u"/"_s);
        // A plain pointer copy for the lambda, which therefore depends on this navigator staying
        // alive.
        PageNavigator *content = m_content.get();
        m_presentation = std::make_unique<NotificationPresentation>(m_fixture->client.get(), new QWidget,
                                                                    [content] { return content; });
        m_presentation->resize(460, 740);
        m_presentation->show();
        m_presentation->setActive(active);
        // Waits out the first check, so tests begin with checks() at 1 when active and at 0 when
        // not. The lambda gives the macro a void function to return from, since makeShell() itself
        // returns a reference.
        [this] { KORVATH_TRY_VERIFY(!m_presentation->isScheduled()); }();
        return *m_presentation;
    }

    // The destination page on top of the content navigator, once its sections are done.
    NotificationDestinationPage *destination()
    {
        // The cast gives null when another kind of page is on top, which callers check. A page
        // without a section, such as the home destination, is returned without waiting.
        auto *page = qobject_cast<NotificationDestinationPage *>(m_content->top());
        if (page && page->section())
            [page] { KORVATH_TRY_VERIFY(page->section()->phase() == DataSection::Phase::Loaded); }();
        return page;
    }

    QString inactiveTitleShown(QWidget *page) const
    {
        // Searches every notice under the page, as other notices may be present. The empty result
        // for no match makes the callers' comparison with inactiveTitle() fail.
        for (const PortalNotice *shown : page->findChildren<PortalNotice *>()) {
            if (shown->titleBlock()->text() == NotificationDestinationPage::inactiveTitle())
                return shown->titleBlock()->text();
        }
        return QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        // A local zone away from UTC, so that reading a closing time as local time would show.
        qputenv("TZ", "Asia/Tehran");
        // 12600 seconds is three and a half hours. A zoneless closing time one hour ahead in UTC,
        // if misread as local, would lie two and a half hours in the past and count as closed.
        QCOMPARE(QDateTime::currentDateTime().offsetFromUtc(), 12600);
    }

    void init()
    {
        m_fixture = std::make_unique<PortalFixture>();
        m_facade = std::make_unique<NativeNotifications>(std::make_unique<FirebaseNotificationSdk>(),
                                                         std::make_unique<SecureNotificationStore>());
        // The instance is set by raw pointer while m_facade keeps the ownership, so it must be
        // unset before m_facade is released.
        NativeNotifications::setInstance(m_facade.get());
        m_dialogs = std::make_unique<ScriptedDialogs>();
    }

    void cleanup()
    {
        // The presentation goes first because it points into the navigator. Pending deferred
        // deletions are then carried out while the facade, dialogs and fixture still exist, and
        // the fixture, whose client the shell was given, goes last.
        m_presentation.reset();
        m_content.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        NativeNotifications::setInstance(nullptr);
        m_facade.reset();
        m_dialogs.reset();
        m_fixture.reset();
    }

    void thisPlatformShowsNothing()
    {
        // With no instance set, instance() still returns a usable facade, the platform's own,
        // which reports notifications as unavailable even after start().
        NativeNotifications::setInstance(nullptr);
        NativeNotifications &own = NativeNotifications::instance();
        await(own.start());
        QCOMPARE(await(own.available()), false);
        await(own.setEnabled(true));
        NotificationPresentation &shell = makeShell();
        QCOMPARE(shell.checks(), 1);
        // Activating an already active shell runs another check, which takes the count from 1 to
        // 2.
        shell.setActive(true);
        KORVATH_TRY_COMPARE(shell.checks(), 2);
        // Leaves time for a late page or dialog to turn up before its absence is checked.
        QTest::qWait(20);
        QCOMPARE(m_content->depth(), 1);
        QVERIFY(!shell.foregroundNotice());
        QVERIFY(m_dialogs->requests.isEmpty());
    }

    void aBurstOfChangesGivesOneCheck()
    {
        NotificationPresentation &shell = makeShell();
        QCOMPARE(shell.checks(), 1);
        // Two puts and one explicit signal are three causes for a check, all raised before the
        // event loop runs again. They share one scheduled check, so the count goes from 1 to 2 and
        // not to 4.
        inbox().put(notice(NotificationDestination::Home), false);
        inbox().put(notice(NotificationDestination::Home), false);
        Q_EMIT m_facade->changed();
        QVERIFY(shell.isScheduled());
        KORVATH_TRY_VERIFY(!shell.isScheduled());
        QCOMPARE(shell.checks(), 2);
    }

    void openedWinsAndTheForegroundWaits()
    {
        NotificationPresentation &shell = makeShell();
        // The second argument picks the slot: true for a notice the user opened, false for one
        // that arrived in the foreground. The foreground one is put first, so arrival order cannot
        // explain why the opened one wins.
        inbox().put(notice(NotificationDestination::Home, std::nullopt, u"در پیش‌زمینه"_s), false);
        inbox().put(notice(NotificationDestination::Home, std::nullopt, u"بازشده"_s), true);
        KORVATH_TRY_COMPARE(m_content->depth(), 2);
        QCOMPARE(qobject_cast<NotificationDestinationPage *>(m_content->top())->notice().title, u"بازشده"_s);
        // The check that opened the page leaves the foreground notice in its slot, ready for the
        // next check.
        QVERIFY(inbox().holds(false));
        QVERIFY(!shell.foregroundNotice());
        // The next check floats the foreground notice.
        Q_EMIT m_facade->changed();
        KORVATH_TRY_VERIFY(shell.foregroundNotice());
        QCOMPARE(shell.foregroundNotice()->notice().title, u"در پیش‌زمینه"_s);
        QVERIFY(!inbox().holds(false));
    }

    void expiryIsExclusive()
    {
        NotificationNotice expiring = notice(NotificationDestination::Home);
        // A notice is valid strictly before its expiry: at the exact instant it has lapsed, and
        // one millisecond earlier it still holds.
        expiring.expiry = m_fixture->clock.localNow();
        QVERIFY(!expiring.validAt(m_fixture->clock.localNow()));
        QVERIFY(expiring.validAt(m_fixture->clock.localNow().addMSecs(-1)));
        inbox().put(expiring, true);
        // Taking an expired notice yields nothing and also empties the slot.
        QVERIFY(!inbox().take(true));
        QVERIFY(!inbox().holds(true));

        NotificationPresentation &shell = makeShell();
        inbox().put(expiring, true);
        // Waits for the second check to have run; otherwise the unchanged depth would prove
        // nothing.
        KORVATH_TRY_COMPARE(shell.checks(), 2);
        QCOMPARE(m_content->depth(), 1);
        QVERIFY(!inbox().holds(true));
    }

    void waitsForTheAccountCheck()
    {
        NotificationPresentation &shell = makeShell(false);
        inbox().put(notice(NotificationDestination::Home), true);
        QTest::qWait(20);
        // An inactive shell neither checks nor empties the inbox, so the notice survives until
        // setActive(true) and then opens.
        QCOMPARE(shell.checks(), 0);
        QCOMPARE(m_content->depth(), 1);
        QVERIFY(inbox().holds(true));
        shell.setActive(true);
        KORVATH_TRY_COMPARE(m_content->depth(), 2);
    }

    void playerDestinations_data()
    {
        QTest::addColumn<QJsonValue>("invitation");
        QTest::addColumn<bool>("open");
        // The times are taken from the system clock when the table is built, before the first row
        // runs, so the hour leaves ample room for slow runs.
        const QString later = QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate);
        const QString earlier = QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODate);
        const auto invitation = [](QJsonValue match, QJsonValue league, QString closes) {
            return QJsonValue(QJsonObject{{u"matchId"_s, match}, {u"leagueId"_s, league}, {u"closesUtc"_s, closes}});
        };
        QTest::newRow("league 380, open") << invitation(55, 380, later) << true;
        QTest::newRow("league 6, open") << invitation(55, 6, later) << true;
        QTest::newRow("league 7") << invitation(55, 7, later) << false;
        // The league has to be a JSON number; the same digits as text are refused.
        QTest::newRow("league as text") << invitation(55, u"380"_s, later) << false;
        QTest::newRow("closed") << invitation(55, 380, earlier) << false;
        // Without a zone the time is UTC: an hour ahead is still open in Tehran.
        QTest::newRow("closing time without a zone")
            << invitation(55, 380, QDateTime::currentDateTimeUtc().addSecs(3600).toString(u"yyyy-MM-ddTHH:mm:ss"_s)) << true;
        // The notice below targets match 55, so an invitation for 56 does not count for it.
        QTest::newRow("another match") << invitation(56, 380, later) << false;
        QTest::newRow("no invitation") << QJsonValue(QJsonValue::Null) << false;
    }

    void playerDestinations()
    {
        QFETCH(QJsonValue, invitation);
        QFETCH(bool, open);
        // Signed in on purpose: there is an account whose header could be sent, which gives the
        // missing Authorization checks below their meaning.
        m_fixture->signIn();
        // Half an hour ahead, where the invitation says an hour, so the panel's closing time can
        // be traced to the match reply. Milliseconds are kept so that it compares equal after
        // parsing.
        const QString closes = QDateTime::currentDateTimeUtc().addSecs(1800).toString(Qt::ISODateWithMs);
        m_fixture->server.reply("POST", invitationPath, DevReply::json(invitation));
        // The text entry between the two player objects is malformed and gets skipped, which is
        // why the panel has two players and not three.
        m_fixture->server.reply("POST", matchPath,
                                DevReply::json(QJsonObject{{u"players"_s, QJsonArray{QJsonObject{{u"id"_s, 1}}, u"x"_s,
                                                                                       QJsonObject{{u"id"_s, 2}}}},
                                                           {u"voteClosesUtc"_s, closes}}));
        makeShell();
        inbox().put(notice(NotificationDestination::Player, 55), true);
        KORVATH_TRY_COMPARE(m_content->depth(), 2);
        NotificationDestinationPage *page = destination();
        QVERIFY(page);
        const auto asked = m_fixture->server.requestsTo(invitationPath);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().jsonBody(), QJsonObject());
        QVERIFY(!asked.first().hasHeader("Authorization"));
        if (!open) {
            QCOMPARE(inactiveTitleShown(page), NotificationDestinationPage::inactiveTitle());
            QVERIFY(page->findChildren<PlayerVotePanel *>().isEmpty());
            // Without an open invitation the match is not even requested.
            QCOMPARE(int(m_fixture->server.requestCount(matchPath)), 0);
            return;
        }
        KORVATH_TRY_COMPARE(page->findChildren<PlayerVotePanel *>().size(), 1);
        const auto match = m_fixture->server.requestsTo(matchPath);
        // The league in this request comes from the invitation, as the notice carries just the
        // match id. The rows for 380 and 6 show that it is passed on and not fixed.
        QCOMPARE(match.first().jsonBody(),
                 (QJsonObject{{u"leagueId"_s, invitation[u"leagueId"_s]}, {u"matchId"_s, 55}}));
        QVERIFY(!match.first().hasHeader("Authorization"));
        const PlayerVotePanel *panel = page->findChild<PlayerVotePanel *>();
        QCOMPARE(panel->leagueId(), qint64(invitation[u"leagueId"_s].toInt()));
        QCOMPARE(panel->matchId(), qint64(55));
        QCOMPARE(panel->players().size(), 2);
        QCOMPARE(panel->closesAt(), std::optional<QDateTime>(QDateTime::fromString(closes, Qt::ISODateWithMs)));
        QVERIFY(!panel->isHeaderHidden());
    }

    void predictionDestinations_data()
    {
        QTest::addColumn<QJsonValue>("fixtures");
        QTest::addColumn<int>("found"); // index of the fixture shown, -1 for none
        // A fixture for match 70, which the notice for 77 must pass over.
        const QJsonObject other{{u"predictionMatchId"_s, 70}, {u"home"_s, u"الف"_s}};
        QTest::newRow("match id as text") << QJsonValue(QJsonArray{other, QJsonObject{{u"predictionMatchId"_s, u"77"_s}}}) << 1;
        // The text entry is skipped but still counts as index 0, so the match is found at index 1.
        QTest::newRow("match id as number") << QJsonValue(QJsonArray{u"x"_s, QJsonObject{{u"predictionMatchId"_s, 77}}}) << 1;
        // Both entries carry id 77; the extra field tells them apart when the shown fixture is
        // compared as a whole object.
        QTest::newRow("the first of two") << QJsonValue(QJsonArray{QJsonObject{{u"predictionMatchId"_s, 77}, {u"n"_s, 1}},
                                                                   QJsonObject{{u"predictionMatchId"_s, 77}, {u"n"_s, 2}}})
                                          << 0;
        QTest::newRow("no such match") << QJsonValue(QJsonArray{other}) << -1;
        // A single object is not searched, even though its id would match.
        QTest::newRow("not a list") << QJsonValue(QJsonObject{{u"predictionMatchId"_s, 77}}) << -1;
    }

    void predictionDestinations()
    {
        QFETCH(QJsonValue, fixtures);
        QFETCH(int, found);
        m_fixture->server.reply("POST", fixturesPath, DevReply::json(fixtures));
        makeShell();
        inbox().put(notice(NotificationDestination::Prediction, 77), true);
        KORVATH_TRY_COMPARE(m_content->depth(), 2);
        NotificationDestinationPage *page = destination();
        QVERIFY(page);
        QCOMPARE(m_fixture->server.requestsTo(fixturesPath).first().jsonBody(), QJsonObject());
        if (found < 0) {
            QCOMPARE(inactiveTitleShown(page), NotificationDestinationPage::inactiveTitle());
            QVERIFY(page->findChildren<FixtureCard *>().isEmpty());
            return;
        }
        const FixtureCard *card = page->findChild<FixtureCard *>();
        QVERIFY(card);
        // The whole object is compared, so the card has to receive the fixture unchanged,
        // including an id sent as text.
        QCOMPARE(card->fixture(), fixtures.toArray().at(found).toObject());
        QVERIFY(!card->isStale());
        const PredictionPanel *panel = page->findChild<PredictionPanel *>();
        QVERIFY(panel);
        QCOMPARE(panel->fixture(), card->fixture());
        // The card sits above the prediction panel on the page.
        QVERIFY(card->y() < panel->y());
    }

    void homeDestinationLeadsBack()
    {
        makeShell();
        // A form under the notice holds what the user typed.
        auto *form = new QWidget;
        // Marks the page as edited, so that leaving it has to ask first.
        PageNavigator::setUnsavedChanges(form, true);
        m_content->push(form, u"/contact"_s);
        NotificationNotice home = notice(NotificationDestination::Home, std::nullopt, u"خبر تازه"_s);
        inbox().put(home, true);
        // Three pages: the root, the form and the notice. The notice opens on top without asking,
        // since the form stays in place beneath it.
        KORVATH_TRY_COMPARE(m_content->depth(), 3);
        NotificationDestinationPage *page = destination();
        QVERIFY(page);
        QVERIFY(!page->section());
        const PortalNotice *shown = page->findChild<PortalNotice *>();
        QCOMPARE(shown->titleBlock()->text(), u"خبر تازه"_s);
        QCOMPARE(shown->messageBlock()->text(), home.body);
        auto *back = qobject_cast<KitButton *>(shown->action());
        QVERIFY(back);
        QCOMPARE(back->text(), u"صفحهٔ اصلی"_s);
        // The way home asks about the form's edits; staying keeps every page.
        m_dialogs->answer(false);
        back->click();
        KORVATH_TRY_COMPARE(m_dialogs->requests.size(), 1);
        QCOMPARE(m_dialogs->requests.first().message, PageNavigator::unsavedChangesQuestion());
        // Once the scripted answer is used up, processEvents() lets any navigation that follows
        // from it run. Only then does an unchanged depth show that staying was respected.
        KORVATH_TRY_COMPARE(m_dialogs->pendingAnswers(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(m_content->depth(), 3);
        QCOMPARE(m_content->top(), static_cast<QWidget *>(page));
        m_dialogs->answer(true);
        back->click();
        // Agreeing removes the notice and the form together, back to the root, after the second
        // question.
        KORVATH_TRY_COMPARE(m_content->depth(), 1);
        QCOMPARE(m_dialogs->requests.size(), 2);
    }

    void otherDestinations()
    {
        makeShell();
        inbox().put(notice(NotificationDestination::Article, 12), true);
        KORVATH_TRY_COMPARE(m_content->depth(), 2);
        QVERIFY(qobject_cast<ArticlePage *>(m_content->top()));
        QCOMPARE(m_content->topRoute(), u"/article/12"_s);
        // A preview needs no target id, unlike the article above, whose id 12 becomes part of the
        // route.
        inbox().put(notice(NotificationDestination::Preview), true);
        KORVATH_TRY_COMPARE(m_content->depth(), 3);
        QVERIFY(qobject_cast<MatchPreviewPage *>(m_content->top()));
        // An article notice without an article shows the notice itself.
        inbox().put(notice(NotificationDestination::Article), true);
        KORVATH_TRY_COMPARE(m_content->depth(), 4);
        QVERIFY(qobject_cast<NotificationDestinationPage *>(m_content->top()));
    }

    void foregroundNoticeOpensItsDestination()
    {
        NotificationPresentation &shell = makeShell();
        inbox().put(notice(NotificationDestination::Home, std::nullopt, u"گل اول!"_s), false);
        KORVATH_TRY_VERIFY(shell.foregroundNotice());
        ForegroundNotice *floating = shell.foregroundNotice();
        QVERIFY(floating->isVisible());
        // The floating notice has to fit inside the shell and not hang over its lower edge.
        QVERIFY(floating->geometry().bottom() <= shell.height());
        const QList<TextBlock *> texts = floating->findChildren<TextBlock *>();
        // The title is the first text block and the body the second; both are limited to two
        // lines.
        QCOMPARE(texts.at(0)->text(), u"گل اول!"_s);
        QCOMPARE(texts.at(0)->maxLines(), 2);
        QCOMPARE(texts.at(1)->maxLines(), 2);
        QCOMPARE(floating->actionButton()->text(), u"مشاهده"_s);
        // It stays until used.
        m_fixture->clock.advance(10s);
        QVERIFY(shell.foregroundNotice());
        floating->actionButton()->click();
        // The destination is pushed during the click itself, whereas the floating notice may go a
        // little later and is waited for.
        QCOMPARE(m_content->depth(), 2);
        KORVATH_TRY_VERIFY(!shell.foregroundNotice());
    }

    void expiredForegroundNoticeOpensNothing()
    {
        NotificationPresentation &shell = makeShell();
        inbox().put(notice(NotificationDestination::Home), false);
        KORVATH_TRY_VERIFY(shell.foregroundNotice());
        // One second past the 3600 given by notice(). The floating notice is still there to click,
        // so validity is tested again at the click and not just when it was shown.
        m_fixture->clock.advance(3601s);
        shell.foregroundNotice()->actionButton()->click();
        QCOMPARE(m_content->depth(), 1);
    }

    void consent_data()
    {
        // An invalid QVariant stands for a dialog closed without an answer; the other rows carry a
        // QDialog result code.
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QList<bool>>("choices");
        QTest::newRow("turned on") << QVariant(int(QDialog::Accepted)) << QList<bool>{true};
        // Declining leaves the list empty, not {false}: setEnabled() is called only when the user
        // turns notifications on.
        QTest::newRow("not now") << QVariant(int(QDialog::Rejected)) << QList<bool>{};
        QTest::newRow("dismissed") << QVariant() << QList<bool>{};
    }

    void consent()
    {
        QFETCH(QVariant, answer);
        QFETCH(QList<bool>, choices);
        OfferingNotifications offering;
        NativeNotifications::setInstance(&offering);
        // For the dismissed row no answer is queued.
        if (answer.isValid())
            m_dialogs->answer(answer);
        QStringList buttons;
        // The button texts are copied while the dialog is open, so the comparison below does not
        // depend on how long it lives.
        m_dialogs->onShow = [&buttons](QDialog *dialog) {
            if (auto *consent = qobject_cast<NotificationConsentDialog *>(dialog))
                buttons = QStringList{consent->enableButton()->text(), consent->laterButton()->text()};
        };
        NotificationPresentation &shell = makeShell(false);
        QTest::qWait(20);
        // Consent waits for activation as well: an inactive shell does not even ask whether
        // notifications are available.
        QCOMPARE(offering.asked, 0);
        shell.setActive(true);
        KORVATH_TRY_COMPARE(int(m_dialogs->requests.size()), 1);
        QCOMPARE(buttons, (QStringList{u"روشن‌کردن اعلان‌ها"_s, u"فعلاً نه"_s}));
        QCOMPARE(m_dialogs->requests.first().title, u"از خبرها و بازی‌ها باخبر بمان"_s);
        KORVATH_TRY_COMPARE(offering.choices, choices);
        QCOMPARE(offering.asked, 1);
        // The offering facade is a local that ends with this function, so the presentation is
        // destroyed and the instance switched back to m_facade before that.
        m_presentation.reset();
        NativeNotifications::setInstance(m_facade.get());
    }
};

KORVATH_TEST_MAIN(NotificationTest)
#include "notification_test.moc"
