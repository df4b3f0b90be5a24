// Every widget that keeps one of the focus and hold mechanisms, or hears the focus move, goes
// with the keyboard's focus on a control inside it and the pointer over it. Its destructor takes
// both away, which the mechanisms hear: nothing of theirs may run on it then (with assertions
// on, Qt refuses a slot called on what is left of it; the sanitisers refuse any read of it), and
// the window keeps the keyboard.
#include "account/app_updates.h"
#include "account/update_installer.h"
#include "account/update_presentation.h"
#include "account/update_store.h"
#include "admin_console/scroll_gutter.h"
#include "admin_console/scroll_hold.h"
#include "core/kit/data_section.h"
#include "core/kit/inside_area.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/load_state_view.h"
#include "core/kit/page_navigator.h"
#include "core/kit/reading_order.h"
#include "core/kit/scrolling_title.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/theme.h"
#include "core/kit/transient_session_banner.h"
#include "core/state/app_config.h"
#include "core/state/app_lifecycle.h"
#include "core/state/motion.h"
#include "news/home_carousel.h"
#include "news/article_page.h"
#include "shell/portal_drawer.h"
#include "sports/home_sports.h"
#include "sports/player_invitation.h"
#include "vantra/vantra_home_section.h"

#include "demo_stand_in.h"
#include "memory_preferences.h"
#include "nothing_under_way.h"
#include "scripted_dialogs.h"
#include "test_main.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

// The first control inside the holder that Tab reaches, shown.
QWidget *firstStopInside(QWidget *holder)
{
    // Walks the whole window in reading order and keeps what lies in the holder, so the result is
    // the stop Tab would meet first there. Visible, enabled and Tab-focusable are all asked for: a
    // control still hidden or disabled is passed over, and a holder with none yet gives null,
    // which the test polls on.
    for (QWidget *widget : widgetsInReadingOrder(holder->window())) {
        if (insideArea(holder, widget) && widget->isVisible() && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus))
            return widget;
    }
    return nullptr;
}

// Finishes without suspending, so the data section's loader has its value as soon as it is called.
// The builder ignores the value.
QCoro::Task<int> loadedAtOnce()
{
    co_return 1;
}

// An offer is all the notice needs; nothing is ever installed.
class NoInstaller : public UpdateInstaller
{
public:
    // This and install() have no co_ keyword, so they are plain functions: the error leaves the
    // call itself, and no task is ever returned. cancel() is a coroutine that ends at once and can
    // be awaited.
    QCoro::Task<> download(AppReleaseOffer) override { throw UpdateInstallerError("not here"); }
    QCoro::Task<QString> install(AppReleaseOffer) override { throw UpdateInstallerError("not here"); }
    QCoro::Task<> cancel() override { co_return; }
};

} // namespace

// Each data row builds one holder in a real, active window, puts the focus and the pointer on it,
// and deletes it under both. What the holder needs lives in members rather than locals, so
// cleanup() can take it down in order even when a failed check returns from the test early.
class GoingWithTheFocusTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void nothingRunsOnAHolderThatGoes_data();
    void nothingRunsOnAHolderThatGoes();

private:
    // The row's holder, in the page's column (or over the page); it shows a control to focus in
    // its own time.
    QWidget *make(const QString &holder, QWidget *page, QVBoxLayout *column);
    // Adds the notice to the column itself, so make() returns it directly and must not add it
    // again.
    QWidget *updateNotice(QVBoxLayout *column);

    std::unique_ptr<PortalFixture> m_fixture;
    std::optional<DemoStandIn> m_standIn;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MemoryPreferences> m_preferences;
    std::unique_ptr<SharedPreferencesScope> m_preferenceScope;
    std::unique_ptr<AppUpdates> m_updates;
    std::unique_ptr<QWidget> m_window;
};

void GoingWithTheFocusTest::initTestCase()
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    // The first call to instance() creates the controller, so it has to come before any row moves
    // the focus.
    ThemeController::instance(); // installs the focus marks
}

void GoingWithTheFocusTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    m_standIn.emplace(*m_fixture);
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_preferences = std::make_unique<MemoryPreferences>();
    m_preferenceScope = std::make_unique<SharedPreferencesScope>(m_preferences.get());
    // Motion and the lifecycle are shared by the whole process, so they are set anew for each row
    // rather than inherited from whatever ran before.
    Motion::instance().setReduced(false);
    AppLifecycle::instance().setState(LifecycleState::Resumed);
}

void GoingWithTheFocusTest::cleanup()
{
    // The window goes first, because its widgets hold raw pointers to the updates and the client;
    // the rest follows in the reverse of init(). The preference scope ends before the preferences
    // it points at.
    m_window.reset();
    m_updates.reset();
    m_preferenceScope.reset();
    m_preferences.reset();
    m_dialogs.reset();
    m_standIn.reset();
    m_fixture.reset();
}

QWidget *GoingWithTheFocusTest::updateNotice(QVBoxLayout *column)
{
    // Build 60 is offered while the app says it is build 59, which makes the offer a newer one.
    // The checksum is 64 hexadecimal digits, the length of a SHA-256.
    const QJsonObject offer{{u"build"_s, 60},
                            {u"version"_s, u"1.0.59"_s},
                            {u"bytes"_s, 1572864},
                            {u"sha256"_s, QString(64, u'd')},
                            {u"notes"_s, u"رفع اشکال"_s},
                            {u"url"_s, AppConfig::current().releaseDownloadUrl},
                            {u"platform"_s, u"windows"_s}};
    // The running build's own release: a copy of the offer with only build and version changed.
    // Both must agree with what appInfo answers below, 59 and 1.0.58.
    QJsonObject running = offer;
    running.insert(u"build"_s, 59);
    running.insert(u"version"_s, u"1.0.58"_s);
    m_fixture->server.reply("GET", PortalFixture::api(u"AppReleases/Latest"_s), devserver::DevReply::json(offer));
    m_fixture->server.reply("GET", PortalFixture::api(u"AppReleases/Build"_s), devserver::DevReply::json(running));
    m_fixture->hostMethods.insert(u"appInfo"_s, [](const MethodCall &, const MethodResult &result) {
        result.success(QVariantMap{{u"platform"_s, u"windows"_s}, {u"architecture"_s, u"x64"_s}, {u"version"_s, u"1.0.58"_s}, {u"build"_s, 59}});
    });
    // Both replies and the appInfo answer are registered before start() gets the client, so
    // whatever it asks finds them in place.
    m_updates = std::make_unique<AppUpdates>(std::make_unique<PreferenceUpdateStore>(), std::make_unique<NoInstaller>());
    m_updates->start(m_fixture->client.get());
    auto *presentation = new UpdatePresentation([](QWidget *slot) { return slot; }, m_updates.get());
    column->addWidget(presentation);
    presentation->setActive(true);
    return presentation;
}

// Most holders fall through to the end, where the column takes them. The snack bar and the drawer
// are made on the page and lie over it, so they return early, as does the update notice. A name no
// branch knows gives null, which fails the row.
QWidget *GoingWithTheFocusTest::make(const QString &holder, QWidget *page, QVBoxLayout *column)
{
    PortalClient *client = m_fixture->client.get();
    QWidget *made = nullptr;
    if (holder == u"scrolling title") {
        auto *title = new ScrollingTitle(u"عنوانی بلند که در یک سطر باریک جا نمی‌شود و می‌لغزد"_s);
        // Far narrower than the text, so the title cannot fit on its line.
        title->setFixedWidth(120);
        made = title;
    } else if (holder == u"load state view") {
        auto *view = new LoadStateView({.failure = LoadStateLook::Failure::ErrorCard});
        view->showFailure(std::nullopt);
        made = view;
    } else if (holder == u"data section") {
        made = new DataSection(DataSection::Options<int>{
            .loader = [] { return loadedAtOnce(); },
            .builder = [](const int &) { return new TextButton(u"ادامه"_s); },
        });
    } else if (holder == u"snack bar") {
        auto *bar = new SnackBarHost(page);
        // The message carries an action, which gives the focus a control to land on.
        bar->showMessage(u"حذف شد."_s, u"واگرد"_s, [] {});
        return bar;
    } else if (holder == u"session banner") {
        made = new TransientSessionBanner(u"بازیابی نشست انجام نشد."_s, [] {});
    } else if (holder == u"update notice") {
        return updateNotice(column);
    } else if (holder == u"home slider") {
        made = new HomeCarousel(client, {}, u"1"_s);
    } else if (holder == u"home sports") {
        made = new HomeSports(client, {}, [](const QJsonArray &) {}, u"1"_s);
    } else if (holder == u"player invitation") {
        made = new PlayerInvitation(client);
    } else if (holder == u"short news") {
        made = new VantraHomeSection(client);
    } else if (holder == u"console scroll area") {
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        // Twelve rows in 240 pixels leave 20 for each, before spacing and margins; taller buttons
        // make the list longer than its area.
        scroll->setFixedHeight(240);
        auto *list = new QWidget;
        auto *rows = new QVBoxLayout(list);
        for (int row = 1; row <= 12; ++row)
            rows->addWidget(new TextButton(u"ردیف %1"_s.arg(row)));
        scroll->setWidget(list);
        new ScrollGutter(scroll, rows);
        new ScrollHold(scroll);
        made = scroll;
    } else if (holder == u"portal drawer") {
        auto *drawer = new PortalDrawer(page);
        drawer->setItems({DrawerItem{.title = u"خانه"_s, .icon = u"round/home"_s, .action = [] {}, .key = u"drawer-home"_s},
                          DrawerItem{.title = u"ورزش"_s, .icon = u"round/sports_soccer"_s, .action = [] {}, .key = u"drawer-sports"_s}});
        drawer->open();
        return drawer;
    } else if (holder == u"article page") {
        made = new ArticlePage(client, 1001);
    } else if (holder == u"page navigator") {
        // A navigator inside the test's own: this inner one is deleted while the outer one,
        // holding the page, stays.
        auto *navigator = new PageNavigator;
        navigator->setMinimumHeight(200);
        auto *root = new QWidget;
        (new QVBoxLayout(root))->addWidget(new TextButton(u"ادامه"_s));
        navigator->setRoot(root, u"/"_s);
        made = navigator;
    }
    if (made)
        column->addWidget(made);
    return made;
}

void GoingWithTheFocusTest::nothingRunsOnAHolderThatGoes_data()
{
    QTest::addColumn<QString>("holder");
    // Each name is both the row's tag and the value make() compares, so a new holder needs the
    // same spelling in both places.
    for (const QString &holder : {u"scrolling title"_s, u"load state view"_s, u"data section"_s, u"snack bar"_s,
                                  u"session banner"_s, u"update notice"_s, u"home slider"_s, u"home sports"_s,
                                  u"player invitation"_s, u"short news"_s, u"console scroll area"_s, u"portal drawer"_s,
                                  u"article page"_s, u"page navigator"_s})
        QTest::newRow(qPrintable(holder)) << holder;
}

void GoingWithTheFocusTest::nothingRunsOnAHolderThatGoes()
{
    QFETCH(QString, holder);
    m_window = std::make_unique<QWidget>();
    m_window->resize(460, 740);
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *navigator = new PageNavigator;
    layout->addWidget(navigator);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    // Stands outside the holder, so a shown control is left to take the focus once the holder is
    // gone.
    column->addWidget(new TextButton(u"پیش"_s));
    QWidget *made = make(holder, page, column);
    QVERIFY(made);
    column->addStretch(1);
    navigator->setRoot(page, u"/"_s);
    m_window->show();
    // Without an active window QApplication::focusWidget() stays null, and the checks below could
    // not hold.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

    // What it shows has come: a control taken now is not replaced under the test.
    QVERIFY(waitUntilCalm({QCoreApplication::instance(), m_fixture->client.get(), m_window.get()}));
    QWidget *inside = nullptr;
    QVERIFY2(waitUntil([&] { return (inside = firstStopInside(made)) != nullptr; }), "nothing inside takes the focus");
    // The Tab reason makes the focus arrive as it does from the keyboard, not as a plain call to
    // setFocus().
    inside->setFocus(Qt::TabFocusReason);
    // Pins the focused control, so the hold is in use, not merely present, when the scroll area
    // goes.
    if (qobject_cast<QScrollArea *>(made))
        ScrollHold::around(inside)->pin(inside);
    QTest::mouseMove(inside);
    QTRY_VERIFY(made->underMouse());
    // Asked again after the pointer has moved: both must be on the holder at the moment it is
    // deleted.
    QVERIFY(insideArea(made, QApplication::focusWidget()));

    const QPointer<QWidget> gone(made);
    // Deleted directly rather than by deleteLater(), so the destructor runs here, with the focus
    // and the pointer still inside. It also takes the holder out of its parent and layout, so the
    // window does not delete it again.
    delete made;
    QVERIFY(!gone);
    // What its going set off comes now, to whatever is left.
    QCoreApplication::sendPostedEvents();
    // The window keeps the keyboard, on a control of its own that is shown.
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->isVisible()
                && QApplication::focusWidget()->window() == m_window.get());
}

KORVATH_TEST_MAIN(GoingWithTheFocusTest)
#include "going_with_the_focus_test.moc"
