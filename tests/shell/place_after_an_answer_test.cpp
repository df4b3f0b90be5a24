// Where the keyboard is once a question a row's control asked has been answered from the
// keyboard, in the shell as the client runs over the stand-in, the question being the real
// dialog: a post's delete answered by Escape, by "انصراف" or accepted leaves the focus on the
// row's menu (the next row's once its own went), not on the pager at the list's end; a release
// turned on or off leaves it on its counterpart in the same row; a list emptied by its row's
// action gives it to the control nearest where the row stood, not to nothing. The window comes
// back with the keyboard either at once or only once the list was read again, as a desktop may
// bring it late. A vote for the best player starts its dialog at the first player and, the
// dialog closed, leaves the focus where the user was on the home page; a check for a new
// version keeps the focus on its button. Each lands marked, in view, clear of the bottom bar.
#include "account/app_update_page.h"
#include "account/app_updates.h"
#include "account/update_installer.h"
#include "account/update_store.h"
#include "admin_console/admin_fact.h"
#include "admin_console/admin_routes.h"
#include "channel_sync/sync_client.h"
#include "channel_sync/sync_queue_page.h"
#include "core/kit/card_surface.h"
#include "core/kit/focus_mark.h"
#include "core/kit/text_block.h"
#include "core/state/app_config.h"
#include "core/state/motion.h"
#include "editorial/editorial_page.h"
#include "shell/portal_tab.h"
#include "sports/player_vote_option.h"

#include "dev_bot_api.h"
#include "dev_sync.h"
#include "memory_preferences.h"
#include "out_of_view.h"
#include "pressed_shell.h"
#include "shell_keys.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

// The title of the post whose row holds the control.
QString postTitleOf(const QWidget *control)
{
    for (const QWidget *up = control; up; up = up->parentWidget()) {
        if (up->objectName() == u"post-row"_s) {
            const auto *title = up->findChild<TextBlock *>();
            return title ? title->text() : QString();
        }
    }
    return {};
}

QStringList postTitlesIn(QWidget *page)
{
    QStringList titles;
    for (QWidget *row : page->findChildren<QWidget *>(u"post-row"_s)) {
        if (row->isVisible())
            titles.append(postTitleOf(row));
    }
    return titles;
}

// The value of a fact of the card that holds the control.
QString factOfCard(const QWidget *control, const QString &label)
{
    for (const QWidget *up = control; up; up = up->parentWidget()) {
        if (qobject_cast<const CardSurface *>(up)) {
            for (const AdminFact *fact : up->findChildren<AdminFact *>()) {
                if (fact->label() == label)
                    return fact->value();
            }
        }
    }
    return {};
}

// Nothing is installed: a check for a newer version is all the page is asked for.
class VersionCheckOnly : public UpdateInstaller
{
public:
    QCoro::Task<> download(AppReleaseOffer) override { throw UpdateInstallerError("not here"); }
    QCoro::Task<QString> install(AppReleaseOffer) override { throw UpdateInstallerError("not here"); }
    QCoro::Task<> cancel() override { co_return; }
};

// The channel sync of the stand-in with a ready queue of its own, for the time of a row.
class QueueStandIn
{
public:
    explicit QueueStandIn(PortalFixture &fixture) : m_config(AppConfig::current())
    {
        if (!m_bot.start(fixture.server.certificates()))
            qFatal("the Bot API stand-in did not start");
        AppConfig config = m_config;
        config.telegramHost = u"127.0.0.1"_s;
        config.telegramPort = m_bot.port();
        AppConfig::setCurrent(config);
        m_sync = std::make_unique<devserver::DevSync>(fixture.server, *fixture.signer, m_bot.port());
        QJsonArray events;
        for (int id = 1; id <= 4; ++id)
            events.append(QJsonObject{{u"id"_s, id}, {u"sourceMessageId"_s, 9000 + id}, {u"preview"_s, u"خبر %1"_s.arg(id)},
                                      {u"media"_s, u"text"_s}});
        m_sync->setQueue(u"telegram-bale"_s, false, events);
    }
    ~QueueStandIn()
    {
        m_sync.reset();
        AppConfig::setCurrent(m_config);
    }

private:
    AppConfig m_config;
    devserver::DevBotApi m_bot;
    std::unique_ptr<devserver::DevSync> m_sync;
};

} // namespace

class PlaceAfterAnAnswerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup() { m_shell->close(); }

    void aPostsQuestionKeepsItsRow_data();
    void aPostsQuestionKeepsItsRow();
    void aReleaseTurnedKeepsItsRow_data();
    void aReleaseTurnedKeepsItsRow();
    void anEmptiedListGivesTheNearestControl_data();
    void anEmptiedListGivesTheNearestControl();
    void aCheckForAVersionKeepsItsButton_data();
    void aCheckForAVersionKeepsItsButton();
    void aVoteGoesBackWhereTheUserWas_data();
    void aVoteGoesBackWhereTheUserWas();

private:
    QWidget *open(const std::function<void(PortalShell *, PortalClient *)> &push)
    {
        PortalClient *client = m_shell->fixture().client.get();
        return m_shell->open([&](PortalShell *shell) {
            push(shell, client);
            return true;
        });
    }
    QWidget *openRoute(const QString &route)
    {
        return open([&](PortalShell *shell, PortalClient *client) {
            shell->contentNavigator()->push(adminPageMaker(route)(client, route), route);
        });
    }
    // Brings the control into view as the keyboard reaches it and presses it by the key.
    std::optional<PressedShell> m_shell;
    MemoryPreferences m_preferences;
    std::optional<SharedPreferencesScope> m_preferenceScope;
};

void PlaceAfterAnAnswerTest::initTestCase()
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    // Animations run on the fixture's clock, which stands still.
    Motion::instance().setReduced(true);
    // What the client keeps stays in this run.
    m_preferenceScope.emplace(&m_preferences);
    m_shell.emplace();
    // No vote for the best player opens over the home page by itself, but where a row asks.
    m_shell->silenceVoteInvitation();
}

void PlaceAfterAnAnswerTest::cleanupTestCase()
{
    m_shell.reset();
    m_preferenceScope.reset();
    Motion::instance().setReduced(false);
}

void PlaceAfterAnAnswerTest::aPostsQuestionKeepsItsRow_data()
{
    QTest::addColumn<QString>("answer");
    // The row whose menu is pressed, from 0; -1: the page's last.
    QTest::addColumn<int>("row");
    QTest::addColumn<WindowBack>("back");
    QTest::newRow("by Escape") << u"Escape"_s << 3 << WindowBack::AtOnce;
    QTest::newRow("by its cancel") << u"انصراف"_s << 3 << WindowBack::AtOnce;
    QTest::newRow("accepted") << u"حذف مطلب"_s << 3 << WindowBack::AtOnce;
    QTest::newRow("accepted, the window back late") << u"حذف مطلب"_s << 4 << WindowBack::Late;
    QTest::newRow("accepted on the page's last row") << u"حذف مطلب"_s << -1 << WindowBack::AtOnce;
}

// The menu "عملیات مطلب" → "حذف" → "حذف مطلب": the page is busy while it asks, and every row
// and the pager are made anew once it is answered.
void PlaceAfterAnAnswerTest::aPostsQuestionKeepsItsRow()
{
    QFETCH(QString, answer);
    QFETCH(int, row);
    QFETCH(WindowBack, back);
    auto *page = qobject_cast<EditorialPage *>(open([](PortalShell *shell, PortalClient *client) {
        shell->contentNavigator()->push(new EditorialPage(client), u"/panel/content/post"_s);
    }));
    QVERIFY(page);
    const auto menus = [page] { return shownControls(page, u"عملیات مطلب"_s); };
    QVERIFY2(waitUntil([&] { return menus().size() >= 6; }), "too few posts");
    const int at = row < 0 ? int(menus().size()) - 1 : row;
    QWidget *pressed = menus().at(at);
    const QString title = postTitleOf(pressed);
    QVERIFY(!title.isEmpty());
    PressedShell::pressInView(pressed, Qt::Key_Return);
    QVERIFY2(chooseFromMenu(u"حذف"_s), "no delete in the row's menu");
    QVERIFY2(answerQuestion(*m_shell, answer, back), "the question was not answered");

    const bool deleted = answer == u"حذف مطلب"_s;
    const QString fault = m_shell->landingFault([&]() -> QWidget * {
        if (page->busy() || postTitlesIn(page).contains(title) == deleted)
            return nullptr;
        // The same row's, or the one standing in its place; the previous once it was the last.
        const QList<QWidget *> shown = menus();
        return shown.isEmpty() ? nullptr : shown.at(qMin(at, int(shown.size()) - 1));
    });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    if (!deleted)
        QCOMPARE(postTitleOf(QApplication::focusWidget()), title);
    // Not scrolled on to the pager at the list's end, where nothing was pressed.
    if (row >= 0) {
        const QScrollBar *bar = scrollAround(QApplication::focusWidget())->verticalScrollBar();
        QVERIFY2(bar->value() < bar->maximum(), "the list stands at its end");
    }
}

void PlaceAfterAnAnswerTest::aReleaseTurnedKeepsItsRow_data()
{
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<QString>("accept");
    QTest::addColumn<QString>("counterpart");
    QTest::addColumn<WindowBack>("back");
    QTest::newRow("turned on") << u"فعال‌سازی نسخه"_s << u"فعال‌کردن نسخه"_s << u"توقف ارائهٔ نسخه"_s << WindowBack::AtOnce;
    QTest::newRow("turned off") << u"توقف ارائهٔ نسخه"_s << u"توقف ارائه"_s << u"فعال‌سازی نسخه"_s << WindowBack::AtOnce;
    QTest::newRow("turned on, the window back late") << u"فعال‌سازی نسخه"_s << u"فعال‌کردن نسخه"_s << u"توقف ارائهٔ نسخه"_s
                                                     << WindowBack::Late;
}

// The list of releases is made anew once the change is written; the row's button says the
// opposite now.
void PlaceAfterAnAnswerTest::aReleaseTurnedKeepsItsRow()
{
    QFETCH(QString, pressed);
    QFETCH(QString, accept);
    QFETCH(QString, counterpart);
    QFETCH(WindowBack, back);
    QWidget *page = openRoute(u"/panel/settings/application-settings/releases"_s);
    QVERIFY(page);
    const QString versionFact = u"نسخه / شمارهٔ ساخت"_s;
    QWidget *control = nullptr;
    if (!waitUntil([&] { return (control = shownControl(page, pressed)) != nullptr; })) {
        // The stand-in keeps what earlier rows turned: the other way round first.
        QWidget *other = shownControl(page, counterpart);
        QVERIFY2(other, qPrintable(u"no release to press "_s + pressed));
        PressedShell::pressInView(other, Qt::Key_Return);
        QVERIFY(answerQuestion(*m_shell, pressed == u"فعال‌سازی نسخه"_s ? u"توقف ارائه"_s : u"فعال‌کردن نسخه"_s, WindowBack::Late));
        QVERIFY(waitUntil([&] { return (control = shownControl(page, pressed)) != nullptr; }));
    }
    const QString version = factOfCard(control, versionFact);
    QVERIFY(!version.isEmpty());
    PressedShell::pressInView(control, Qt::Key_Return);
    QVERIFY2(answerQuestion(*m_shell, accept, back), "the question was not answered");
    const QString fault = m_shell->landingFault([&]() -> QWidget * {
        for (QWidget *turned : shownControls(page, counterpart)) {
            if (factOfCard(turned, versionFact) == version && turned->isEnabled())
                return turned;
        }
        return nullptr;
    });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void PlaceAfterAnAnswerTest::anEmptiedListGivesTheNearestControl_data()
{
    QTest::addColumn<QString>("list");
    // What the list's search is given, so that it shows one row.
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("accept");
    // The control that stands before the list, and the list's own search, either of which
    // may take the focus.
    QTest::addColumn<QString>("nearest");
    QTest::addColumn<QString>("searchField");
    QTest::addColumn<WindowBack>("back");
    for (const WindowBack back : {WindowBack::AtOnce, WindowBack::Late}) {
        const bool late = back == WindowBack::Late;
        const char *when = late ? ", the window back late" : "";
        QTest::addRow("sessions filtered to one%s", when)
            << u"/panel/security/sessions"_s << (late ? u"user12"_s : u"user16"_s) << u"پایان نشست"_s << u"پایان دادن به نشست"_s
            << u"به‌روزرسانی"_s << u"جست‌وجوی نام کاربری نشست"_s << back;
        QTest::addRow("users filtered to one%s", when)
            << u"/panel/security/user"_s << (late ? u"user23"_s : u"user24"_s) << u"عملیات حساب/حذف"_s << u"حذف کاربر"_s
            << u"به‌روزرسانی"_s << u"جست‌وجوی نام کاربری"_s << back;
        QTest::addRow("the slider's last row%s", when)
            << u"/panel/content/slider"_s << (late ? u"بلیت"_s : u"پیراهن"_s) << u"حذف"_s << u"حذف اسلایدر"_s << u"تازه‌سازی"_s
            << u"جست‌وجو"_s << back;
        QTest::addRow("the transfer queue%s", when)
            << u"transfer queue"_s << QString() << u"حذف از صف"_s << u"کنار گذاشتن"_s << u"دریافت پیام‌های جدید با VPN"_s
            << QString() << back;
    }
}

// The last row goes with its action, and nothing stands in its place: neither the list's pager,
// disabled for good, nor the action's button an empty selection keeps disabled takes the focus.
void PlaceAfterAnAnswerTest::anEmptiedListGivesTheNearestControl()
{
    QFETCH(QString, list);
    QFETCH(QString, search);
    QFETCH(QString, action);
    QFETCH(QString, accept);
    QFETCH(QString, nearest);
    QFETCH(QString, searchField);
    QFETCH(WindowBack, back);
    std::optional<QueueStandIn> queue;
    QWidget *page = nullptr;
    if (list == u"transfer queue"_s) {
        queue.emplace(m_shell->fixture());
        page = open([](PortalShell *shell, PortalClient *client) {
            shell->contentNavigator()->push(new SyncQueuePage(SyncClient::of(client->channelSync())), u"sync/queue"_s);
        });
        QVERIFY(page);
        // Every message of the queue chosen.
        QWidget *all = nullptr;
        QVERIFY(waitUntil([&] { return (all = shownControl(page, u"دریافت کامل صف و انتخاب همه"_s)) != nullptr; }));
        PressedShell::pressInView(all, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return m_shell->calm() && shownControl(page, action) != nullptr; }));
    } else {
        page = openRoute(list);
        QVERIFY(page);
        QWidget *field = nullptr;
        QVERIFY(waitUntil([&] { return (field = shownControl(page, searchField, 0, true)) != nullptr; }));
        bringIntoView(field);
        field->setFocus(Qt::TabFocusReason);
        qobject_cast<QLineEdit *>(field)->setText(search);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // One row of the list, and its action.
    const QString rowAction = action.section(u'/', 0, 0);
    QVERIFY2(waitUntil([&] { return m_shell->calm() && shownControls(page, rowAction).size() == 1 && shownControl(page, rowAction); }),
             "the list does not show one row");
    PressedShell::pressInView(shownControl(page, rowAction), Qt::Key_Return);
    if (action.contains(u'/'))
        QVERIFY(answerQuestion(*m_shell, action.section(u'/', 1), WindowBack::AtOnce));
    QVERIFY2(answerQuestion(*m_shell, accept, back), "the question was not answered");

    // Emptied: no row left; the queue's action bar stays, its choice of all goes with the list.
    const auto emptied = [&] {
        if (auto *transfers = qobject_cast<SyncQueuePage *>(page))
            return !transfers->isBusy() && shownControls(page, u"لغو انتخاب همه"_s).isEmpty()
                && shownControls(page, u"دریافت کامل صف و انتخاب همه"_s).isEmpty();
        return shownControls(page, rowAction).isEmpty();
    };
    const QString fault = m_shell->landingFault([&]() -> QWidget * {
        if (!emptied())
            return nullptr;
        QWidget *field = searchField.isEmpty() ? nullptr : shownControl(page, searchField, 0, true);
        QWidget *focused = QApplication::focusWidget();
        return field && focused == field ? field : shownControl(page, nearest);
    });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void PlaceAfterAnAnswerTest::aCheckForAVersionKeepsItsButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("by Enter") << int(Qt::Key_Return);
    QTest::newRow("by Space") << int(Qt::Key_Space);
}

// A Windows installation with a newer version on offer: the check makes the whole page anew,
// its button with it, when it starts and when it ends.
void PlaceAfterAnAnswerTest::aCheckForAVersionKeepsItsButton()
{
    QFETCH(int, key);
    PortalFixture &fixture = m_shell->fixture();
    fixture.hostMethods.insert(u"appInfo"_s, [](const MethodCall &, const MethodResult &result) {
        result.success(QVariantMap{{u"platform"_s, u"windows"_s}, {u"architecture"_s, u"x64"_s}, {u"version"_s, u"1.0.58"_s},
                                   {u"build"_s, 59}});
    });
    const auto windowsGone = qScopeGuard([&fixture] { fixture.hostMethods.remove(u"appInfo"_s); });
    auto updates = std::make_unique<AppUpdates>(std::make_unique<PreferenceUpdateStore>(), std::make_unique<VersionCheckOnly>());
    // The page goes before the service it shows.
    const auto pageFirst = qScopeGuard([this] { m_shell->close(); });
    updates->start(fixture.client.get());
    QVERIFY(waitUntil([&] { return !updates->busy(); }));
    QWidget *page = open([&](PortalShell *shell, PortalClient *) {
        shell->contentNavigator()->push(new AppUpdatePage(updates.get()), u"/update"_s);
    });
    QVERIFY(page);
    const QString latest = PortalFixture::api(u"AppReleases/Latest"_s);
    QWidget *check = nullptr;
    QVERIFY(waitUntil([&] { return !updates->busy() && (check = shownControl(page, u"بررسی نسخهٔ جدید"_s)) != nullptr; }));
    QVERIFY2(updates->newer(), "no newer version on offer");
    const int asked = fixture.server.requestCount(latest);
    PressedShell::pressInView(check, Qt::Key(key));
    const QString fault = m_shell->landingFault([&]() -> QWidget * {
        return fixture.server.requestCount(latest) > asked && !updates->busy() ? shownControl(page, u"بررسی نسخهٔ جدید"_s) : nullptr;
    });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void PlaceAfterAnAnswerTest::aVoteGoesBackWhereTheUserWas_data()
{
    QTest::addColumn<bool>("cast");
    QTest::newRow("opened by a press and closed") << false;
    QTest::newRow("cast and closed") << true;
}

// The home page's invitation opens the vote by a press; closed, the keyboard is back where the
// user was: on the invitation, or, a vote cast and the invitation gone with it, on what
// followed it. Only a row that casts no vote asks where the dialog opens: a vote is cast once.
void PlaceAfterAnAnswerTest::aVoteGoesBackWhereTheUserWas()
{
    QFETCH(bool, cast);
    m_shell->restoreVoteInvitation();
    const auto noInvitation = qScopeGuard([this] { m_shell->silenceVoteInvitation(); });
    QWidget *home = m_shell->open([](PortalShell *shell) {
        shell->changeTab(PortalTab::Home);
        return true;
    }, false);
    QVERIFY(home);
    const QString invitation = u"انتخاب بازیکن برتر مسابقه"_s;
    // The first time the vote opens by itself: closed as it came.
    QVERIFY2(waitUntil([&] {
                 if (QDialog *itself = shownDialog(m_shell->window())) {
                     if (bringToFront(itself))
                         QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : itself, Qt::Key_Escape);
                     return false;
                 }
                 return m_shell->calm() && shownControl(home, invitation) != nullptr;
             }),
             "no invitation to vote");
    QVERIFY(bringToFront(m_shell->window()));
    QPointer<QWidget> card(shownControl(home, invitation));
    QVERIFY(card);
    bringIntoView(card);
    settleLayouts();
    // What follows the card, where the keyboard goes once the card is gone.
    QWidget *next = nextInReadingOrder(card, true);
    QVERIFY(next && home->isAncestorOf(next));
    const QString nextSays = saidBy(next);
    const int nextOrdinal = int(shownControls(home, nextSays).indexOf(next));
    PressedShell::press(card, Qt::Key_Return);

    QDialog *dialog = dialogInFront(m_shell->window());
    QVERIFY2(dialog, "the vote did not open");
    QPointer<QDialog> vote(dialog);
    QVERIFY2(waitUntil([&] { return m_shell->calm() && firstShown<PlayerVoteOption>(dialog) != nullptr; }), "no player to vote for");
    if (!cast) {
        // It opens on its first player, marked and in view, not on its close button.
        const auto openingFault = [&]() -> QString {
            QWidget *first = firstShown<PlayerVoteOption>(dialog);
            QWidget *focused = QApplication::focusWidget();
            if (focused != first)
                return u"the focus is on %1, not on %2"_s.arg(PressSweep::named(focused), PressSweep::named(first));
            if (FocusMarks::markedControl() != focused)
                return u"the first player shows no ring"_s;
            return outOfView(focused);
        };
        QVERIFY2(waitUntil([&] { return openingFault().isEmpty(); }), qPrintable(openingFault()));
    } else {
        PressedShell::press(firstShown<PlayerVoteOption>(dialog), Qt::Key_Space);
        QWidget *send = nullptr;
        QVERIFY(waitUntil([&] { return (send = shownControl(dialog, u"vote-send"_s)) != nullptr; }));
        PressedShell::press(send, Qt::Key_Return);
        QVERIFY2(waitUntil([&] { return m_shell->calm() && dialog->findChild<QWidget *>(u"vote-recorded"_s); }), "the vote was not recorded");
        // What the vote left in the dialog keeps the keyboard.
        QVERIFY2(waitUntil([&] { return QApplication::focusWidget() && dialog->isAncestorOf(QApplication::focusWidget()); }),
                 qPrintable(u"after the vote the focus is on "_s + PressSweep::named(QApplication::focusWidget())));
    }
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused && focused->window() == dialog ? focused : dialog, Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return !vote || !vote->isVisible(); }));
    QVERIFY(bringToFront(m_shell->window()));
    const QString fault = m_shell->landingFault([&]() -> QWidget * {
        if (!cast)
            return card;
        return card && card->isVisible() ? nullptr : shownControl(home, nextSays, nextOrdinal);
    });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

KORVATH_TEST_MAIN(PlaceAfterAnAnswerTest)
#include "place_after_an_answer_test.moc"
