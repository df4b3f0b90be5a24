// The administration menu and its route table against the stand-in: the packaged tree, the
// permission filter, the search, the parity of "native" and what opening does, the cache.
#include "admin_console/admin_destination.h"
#include "admin_console/admin_navigation_page.h"
#include "admin_console/admin_routes.h"
#include "admin_console/content_resource.h"
#include "admin_console/console_page.h"
#include "core/kit/page_navigator.h"
#include "core/kit/text_block.h"
#include "shell/area_hooks.h"
#include "editorial/open_editorial.h"

#include "admin_fixture.h"
#include "await_task.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::PortalFixture;

namespace {

// Builds one destination in memory, with no children, so a test can choose its permissions, route
// and action without writing a menu document. A route or action that isn't passed stays unset,
// which is not the same as an empty text.
AdminDestination leaf(const QString &title, QList<qint64> permissions, std::optional<QString> route = std::nullopt,
                      std::optional<QString> action = std::nullopt)
{
    AdminDestination node;
    node.title = title;
    node.permissions = std::move(permissions);
    node.route = std::move(route);
    node.action = std::move(action);
    return node;
}

// Every route the table knows, and some it does not.
QStringList tableRoutes()
{
    // The list mixes routes that open with ones that do not, such as /panel/unknown, so callers
    // ask adminRouteOpens about each one. parity() needs both kinds: the closed routes show that
    // opening them does nothing.
    QStringList routes{u"/panel/corporate"_s, u"/panel/corporate/assets"_s, u"/panel/corporate/reports"_s,
                       u"/panel/corporate/metrics"_s, u"/panel/corporate/documents"_s, u"/panel/corporate/messages"_s,
                       u"/panel/corporate/policies"_s, u"/panel/corporate/board-terms"_s, u"/panel/corporate/budgets"_s,
                       u"/panel/settings/notifications"_s, u"/panel/settings/application-settings/releases"_s,
                       u"/panel/settings/application-settings/installations"_s, u"/panel/content/entry-announcements"_s,
                       u"/panel/content/vantra-vesk"_s, u"/panel/settings/bot-settings"_s,
                       u"/panel/settings/site-information-settings"_s, u"/panel/settings/application-settings/smtp"_s,
                       u"/panel/security/user"_s, u"/panel/security/role"_s, u"/panel/security/sessions"_s,
                       u"/panel/security/logging/all-logs"_s, u"/panel/security/permission/permission-activation"_s,
                       u"/panel/security/other"_s, u"/panel/content/file-manager"_s, u"/panel/content/post"_s,
                       u"/panel/base-info/category"_s, u"/panel/base-info/hashtag"_s, u"/panel/unknown"_s,
                       u"/panel/settings/application-settings/bots"_s, u"/panel/corporate/other"_s};
    // The content resources add their own routes, so a new entry in contentResources() gets its
    // parity row and its check in packagedTree() without an edit to the list above.
    for (const ContentResource &resource : contentResources())
        routes.append(resource.route);
    return routes;
}

// The packaged menu's destinations that have a route.
QList<AdminDestination> routedDestinations()
{
    QList<AdminDestination> destinations;
    // Only the children of the top-level groups are looked at; a route on a group itself or one
    // level deeper would not be collected. The data functions call this while rows are being made,
    // before init() has built a fixture, so it may not touch m_fixture.
    for (const AdminDestination &group : AdminDestination::listFromJson(AdminNavigationPage::menuDocument())) {
        for (const AdminDestination &child : group.children) {
            // Children without a route are dropped here, which is why the callers can dereference
            // node.route without checking it.
            if (child.route)
                destinations.append(child);
        }
    }
    return destinations;
}

// Takes its own copy, so the caller's list keeps its order. Sorting makes order irrelevant but
// still counts duplicates: {1030, 1030} differs from {1030}, which a comparison of sets would
// hide.
QList<qint64> sortedPermissions(QList<qint64> permissions)
{
    std::sort(permissions.begin(), permissions.end());
    return permissions;
}

// Whether a shown page says its account may not use it, in any page's words.
bool showsNoAccess(QWidget *page)
{
    // A ConsolePage reports its own state, so its wording does not matter here. Other widgets are
    // judged by the texts below.
    if (auto *secured = qobject_cast<ConsolePage *>(page))
        return secured->showsDenied();
    // For pages that are not a ConsolePage the exact sentence is the only sign of a refusal. If
    // one of them changes its wording, change it here too, or registeredPermissionsOpenThePage()
    // will take its refusal for an open page.
    static const QStringList texts{u"دسترسی به این بخش فعال نیست."_s, u"دسترسی به نسخه‌های برنامه ندارید"_s,
                                   u"دسترسی مشاهدهٔ آمار نصب ندارید"_s};
    for (const TextBlock *text : page->findChildren<TextBlock *>()) {
        // isVisibleTo(page) asks whether the text would show along with its page, so a refusal
        // label that exists but is hidden does not count.
        if (text->isVisibleTo(page) && texts.contains(text->text()))
            return true;
    }
    return false;
}

} // namespace

// Each test gets its own server, account and navigator from init(). What outlives a test is
// process-wide: the menu document, which cleanup() puts back, and the hooks and layout direction,
// which are set once.
class AdminMenuTest : public QObject
{
    Q_OBJECT

private:
    // Owns everything the two plain pointers below refer to. They are valid from init() until
    // cleanup() resets this, and must not be used after that.
    std::unique_ptr<test::AdminFixture> m_admin;
    PortalFixture *m_fixture = nullptr;
    PageNavigator *m_navigator = nullptr;
    // Counts runs of the callback that root() hands to the menu. Opening the posts route pushes no
    // page there, so this is the only trace it leaves.
    int m_postsOpened = 0;

    // Puts a menu page above the plain root widget from init(), so the depth is 2 afterwards. Sign
    // in, and set any menu document, before calling it, as the tests here do.
    AdminNavigationPage *root()
    {
        auto *page = new AdminNavigationPage(m_fixture->client.get(), [this] { ++m_postsOpened; });
        m_navigator->push(page, u"/panel"_s);
        return page;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        // The composition root registers the console's pages.
        installAreaHooks();
    }

    void init()
    {
        m_admin = std::make_unique<test::AdminFixture>();
        m_fixture = m_admin->portal.get();
        m_navigator = m_admin->navigator.get();
        // drawerEntry() relies on this bare widget: it is the one level the navigator has when a
        // reader's attempt to open the menu adds nothing.
        m_navigator->setRoot(new QWidget);
        // AdminFixture builds its navigator with shown = false, so it has to be shown here before
        // the tests look at visible texts or click tiles.
        m_navigator->show();
        m_postsOpened = 0;
    }

    void cleanup()
    {
        // The pages go first, while the menu document they were built from is still set.
        m_admin.reset();
        // The document is a static setting. Without this reset, the small menu of
        // groupsAndSearch() or a broken one from strictReading() would be read by the tests that
        // expect the packaged menu.
        AdminNavigationPage::setMenuDocument(std::nullopt);
    }

    void packagedTree()
    {
        const QList<AdminDestination> menu = AdminDestination::listFromJson(AdminNavigationPage::menuDocument());
        // Both counts are pinned on purpose: adding or removing a group or a label in the packaged
        // menu has to be matched here.
        QCOMPARE(menu.size(), 5);
        QCOMPARE(adminMenuLabelCount(), 54);
        QSet<QString> routes;
        bool cache = false;
        for (const AdminDestination &group : menu) {
            QVERIFY(!group.permissions.isEmpty());
            for (const AdminDestination &child : group.children) {
                // A packaged tile that opens nothing fails the test by its title, so a route may
                // enter the menu only once the table can open it.
                QVERIFY2(child.native(), qPrintable(child.title));
                if (child.route)
                    routes.insert(*child.route);
                // The action is optional; comparing an unset one with a text gives false, so
                // children that have only a route need no check of their own.
                cache = cache || child.action == u"clearCache"_s;
            }
        }
        QVERIFY(cache);
        // Every route the table opens has its destination.
        for (const QString &route : tableRoutes()) {
            // A route that opens may still lack a tile in three cases: it ends in /smtp,
            // governanceSection() knows it, or adminSetting() does. Any other route that opens
            // must be in the packaged menu.
            if (adminRouteOpens(route, std::nullopt) && !route.endsWith(u"/smtp"_s))
                QVERIFY2(routes.contains(route) || governanceSection(route) || adminSetting(route), qPrintable(route));
        }
    }

    void strictReading_data()
    {
        // Each row breaks one rule of the format and is otherwise plain: 7.5 is a number but not a
        // whole one, "1000" is the right number written as text, and {} stands where a list of
        // children belongs. One such node is enough to reject the whole document.
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("fractional permission") << QByteArray(R"([{"title":"a","permissions":[7.5]}])");
        QTest::newRow("text permission") << QByteArray(R"([{"title":"a","permissions":["1000"]}])");
        QTest::newRow("no title") << QByteArray(R"([{"permissions":[1000]}])");
        QTest::newRow("route number") << QByteArray(R"([{"title":"a","permissions":[],"route":5}])");
        QTest::newRow("children object") << QByteArray(R"([{"title":"a","permissions":[],"children":{}}])");
        QTest::newRow("not a list") << QByteArray(R"({"title":"a"})");
        QTest::newRow("not JSON") << QByteArray("[");
    }

    void strictReading()
    {
        QFETCH(QByteArray, document);
        // Number 1000 lets this account see the menu, so the empty tile list below comes from the
        // unreadable document and not from a refusal.
        m_fixture->signIn({1000});
        AdminNavigationPage::setMenuDocument(document);
        AdminNavigationPage *page = root();
        // An unreadable document leaves no menu at all, which differs from a menu with zero
        // groups; the status text tells the user which it is.
        QVERIFY(!page->menu());
        QCOMPARE(page->statusText(), AdminNavigationPage::unreadableText());
        QVERIFY(page->tiles().isEmpty());
    }

    void visibility_data()
    {
        QTest::addColumn<QSet<qint64>>("granted");
        QTest::addColumn<QList<qint64>>("permissions");
        QTest::addColumn<bool>("visible");
        // An empty permission list means nobody, not everybody: even an account with 1000 does not
        // see such a tile.
        QTest::newRow("empty list, full rights") << QSet<qint64>{1000} << QList<qint64>{} << false;
        // One match is enough. The tile lists 1029 and 1030, the account has only 1030 of the two,
        // and the tile shows.
        QTest::newRow("any one granted") << QSet<qint64>{1078, 1030} << QList<qint64>{1029, 1030} << true;
        QTest::newRow("none granted") << QSet<qint64>{1078, 1031} << QList<qint64>{1030} << false;
        // The account holds the tile's own number, 1030, but lacks 1078, so the tile stays hidden.
        // That is why the other tests sign in with 1078 next to the number they are about.
        QTest::newRow("without the console") << QSet<qint64>{1030} << QList<qint64>{1030} << false;
    }

    void visibility()
    {
        QFETCH(QSet<qint64>, granted);
        QFETCH(QList<qint64>, permissions);
        QFETCH(bool, visible);
        m_fixture->signIn(granted);
        QCOMPARE(leaf(u"x"_s, permissions).visible(m_fixture->client.get()), visible);
    }

    void groupsAndSearch()
    {
        // Parsing the literal and writing it out again gives the page clean JSON bytes; a typing
        // mistake in the literal would yield an empty document, and the page would have no groups.
        AdminNavigationPage::setMenuDocument(QJsonDocument::fromJson(R"([
            {"title":"محتوا","permissions":[1030,1052],"children":[
                {"title":"اسلایدر","permissions":[1030],"route":"/panel/content/slider"},
                {"title":"پرسش‌نامه","permissions":[1052],"route":"/panel/content/survey"},
                {"title":"صفحات پویا","permissions":[1067],"route":"/panel/content/page"},
                {"title":"نظرات","permissions":[1030],"route":"/panel/content/comment"},
                {"title":"فرم‌های پویا","permissions":[1030],"route":"/panel/content/dynamic-form"}]},
            {"title":"امنیت","permissions":[1002],"children":[
                {"title":"کاربر","permissions":[1002],"route":"/panel/security/user"},
                {"title":"other","permissions":[1030],"route":"/panel/security/other","action":"clearCache"}]},
            {"title":"تنظیمات","permissions":[1030],"children":[
                {"title":"هیچ","permissions":[1099],"route":"/panel/content/slider"}]}
        ])").toJson());
        // Left out on purpose are 1067, which hides the third child of the first group, and 1099,
        // which hides the only child of the settings group.
        m_fixture->signIn({1078, 1030, 1052, 1002});
        AdminNavigationPage *page = root();
        // The settings group has no visible child: not shown.
        QCOMPARE(page->shownGroups().size(), 2);
        QCOMPARE(page->tiles().size(), 2);
        // Four children of this group are visible to the account, but the subtitle names only the
        // first three. The names are the menu's labels and not the document's titles: "اسلایدر"
        // appears as "اسلایدر صفحهٔ اصلی".
        QCOMPARE(page->groupSubtitle(page->shownGroups().first()),
                 u"اسلایدر صفحهٔ اصلی، نظرسنجی‌ها و پرسش‌نامه‌ها، دیدگاه‌های کاربران"_s);

        // Reads the tiles anew after each change of the text, because a search replaces them. An
        // empty result means that no tile is left.
        const auto search = [page](const QString &text) {
            page->setSearchText(text);
            QStringList titles;
            for (QAbstractButton *tile : page->tiles())
                titles.append(tile->text());
            return titles;
        };
        // Arabic letters and a space for the joiner find the Persian title.
        QCOMPARE(search(u"پرسش نامه"_s), QStringList({u"نظرسنجی‌ها و پرسش‌نامه‌ها"_s}));
        QCOMPARE(search(u"ديدگاه"_s), QStringList({u"دیدگاه‌های کاربران"_s}));
        QCOMPARE(search(u"اسلايدر"_s), QStringList({u"اسلایدر صفحهٔ اصلی"_s}));
        // The group's own name lists its visible children.
        QCOMPARE(search(u"امنیت"_s).size(), 2);
        // The search used the document's title "امنیت", while the section is headed by the label
        // shown for that group, so a group is found by a name the user does not see.
        QCOMPARE(page->sectionTitles(), QStringList({u"کاربران و دسترسی‌ها"_s}));
        // Blanks only are no search.
        QCOMPARE(search(u"   "_s).size(), 2);
        QCOMPARE(search(u"ناموجود"_s).size(), 0);
        QCOMPARE(page->statusText(), u"بخشی با این نام پیدا نشد. عبارت دیگری را جستجو کنید."_s);
        // Traced: the outer blanks go, Arabic "ك" and "ي" become Persian "ک" and "ی", and the
        // joiner inside the first word becomes a space.
        QCOMPARE(normalizedMenuText(u"  كتاب‌ها ي "_s), u"کتاب ها ی"_s);

        // A security route the table does not open is shown disabled and does nothing.
        const AdminDestination other = page->shownGroups().at(1).children.at(1);
        // This node has a route that does not open and an action that would work by itself. It
        // still counts as not native, so the route decides when both are set.
        QVERIFY(!other.native());
        const int depth = m_navigator->depth();
        test::await(page->open(other));
        QCOMPARE(m_navigator->depth(), depth);
        // Clearing the cache starts with a question to the user. No dialog request therefore shows
        // that the node's action was not started either.
        QCOMPARE(m_admin->dialogs->requests.size(), 0);

        // A group page shows only its group.
        page->setSearchText(QString());
        // With the search text emptied above, the tiles are the groups again, and the second one
        // is the security group.
        page->tiles().at(1)->click();
        auto *groupPage = qobject_cast<AdminNavigationPage *>(m_navigator->top());
        QVERIFY(groupPage && groupPage->group());
        // The second of these two tiles is the disabled one: a visible destination that cannot
        // open still takes its place on the page.
        QCOMPARE(groupPage->tiles().size(), 2);
        // The word matches a tile of the content group, so finding nothing here shows that the
        // search stays within the group.
        groupPage->setSearchText(u"اسلایدر"_s);
        QVERIFY(groupPage->tiles().isEmpty());
    }

    void parity_data()
    {
        QTest::addColumn<QString>("route");
        for (const QString &route : tableRoutes())
            QTest::newRow(qPrintable(route)) << route;
    }

    void parity()
    {
        QFETCH(QString, route);
        m_fixture->signIn({1000});
        AdminNavigationPage *page = root();
        const AdminDestination node = leaf(u"x"_s, {1000}, route);
        const int depth = m_navigator->depth();
        // The opening is started and not awaited, so that the pushed page can be counted and
        // popped before result() waits for the end.
        auto opening = test::start(page->open(node));
        // Opening shows itself in one of two ways: a deeper navigator, or the posts callback,
        // which pushes nothing. init() sets the counter to zero for each row.
        const bool acted = m_navigator->depth() > depth || m_postsOpened > 0;
        QCOMPARE(acted, node.native());
        if (m_navigator->depth() > depth)
            m_navigator->pop();
        opening.result();
        // Ties the third answer to the other two: what the tile says, what opening did, and what
        // the table says must agree for each route.
        QCOMPARE(node.native(), adminRouteOpens(route, std::nullopt));
    }

    void registeredPages()
    {
        m_fixture->signIn({1000});
        AdminNavigationPage *page = root();
        auto opening = test::start(page->open(leaf(u"x"_s, {1000}, u"/panel/content/slider"_s)));
        QCOMPARE(m_navigator->topRoute(), u"/panel/content/slider"_s);
        // The class is asked for by name through the meta-object, so this test does not need the
        // header of the page.
        QVERIFY(m_navigator->top()->inherits("korvath::AdminContentPage"));
        m_navigator->pop();
        opening.result();
        // An invisible node does nothing.
        test::await(page->open(leaf(u"x"_s, {}, u"/panel/content/slider"_s)));
        QCOMPARE(m_navigator->top(), page);
        // Posts run the action the menu was given.
        test::await(page->open(leaf(u"x"_s, {1000}, u"/panel/content/post"_s)));
        // The earlier openings in this test must not have run the callback, so the count is
        // exactly one.
        QCOMPARE(m_postsOpened, 1);
    }

    // One source for who sees a tile: each destination lists exactly the permissions the route
    // table registers for what its route opens, and a group the permissions of its destinations.
    void menuListsTheRoutesPermissions_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QList<qint64>>("listed");
        for (const AdminDestination &node : routedDestinations())
            QTest::newRow(qPrintable(*node.route)) << *node.route << node.permissions;
    }

    void menuListsTheRoutesPermissions()
    {
        QFETCH(QString, route);
        QFETCH(QList<qint64>, listed);
        const QList<qint64> registered = adminRoutePermissions(route);
        // Without this check, a route with no registered numbers and a tile with an empty list
        // would compare as equal, and the tile would be hidden from everyone.
        QVERIFY(!registered.isEmpty());
        QCOMPARE(sortedPermissions(listed), sortedPermissions(registered));
    }

    void groupsListTheirDestinations()
    {
        for (const AdminDestination &group : AdminDestination::listFromJson(AdminNavigationPage::menuDocument())) {
            QSet<qint64> destinations;
            for (const AdminDestination &child : group.children)
                destinations.unite(QSet<qint64>(child.permissions.cbegin(), child.permissions.cend()));
            // Sets are compared because children may share numbers: children with {1030} and
            // {1030, 1052} ask for a group with {1030, 1052}. A number too many would promise a
            // group with nothing in it, and one too few would hide a usable child.
            QCOMPARE(QSet<qint64>(group.permissions.cbegin(), group.permissions.cend()), destinations);
        }
    }

    // What the route table registers is what the page itself lets in: each number alone opens
    // it, and every other number of the menu together does not.
    void registeredPermissionsOpenThePage_data()
    {
        QTest::addColumn<QString>("route");
        for (const AdminDestination &node : routedDestinations()) {
            // The test body calls the maker directly, so routes for which none is registered get
            // no row.
            if (adminPageMaker(*node.route))
                QTest::newRow(qPrintable(*node.route)) << *node.route;
        }
    }

    void registeredPermissionsOpenThePage()
    {
        QFETCH(QString, route);
        const QList<qint64> opening = adminRoutePermissions(route);
        // Becomes the numbers that must not open the page even when held together: the union over
        // the packaged menu, less the page's own numbers.
        QSet<qint64> others;
        for (const AdminDestination &node : routedDestinations())
            others.unite(QSet<qint64>(node.permissions.cbegin(), node.permissions.cend()));
        for (qint64 permission : opening)
            others.remove(permission);
        // An account with 1000 is let into pages without their own number, so leaving it in would
        // open the page and spoil the refusal check.
        others.remove(1000);
        // Call this after signing in, since a secured page is bound to the account present when it
        // is made. It skips the menu and its filter, so the page's own check is what gets tested.
        const auto shown = [&] {
            QWidget *page = adminPageMaker(route)(m_fixture->client.get(), route);
            m_navigator->push(page, route);
            QCoreApplication::processEvents();
            return page;
        };
        for (qint64 permission : opening) {
            // 1078 admits the account to the console, and the one number beside it must be enough
            // for the page.
            m_fixture->signIn({1078, permission});
            QWidget *page = shown();
            QVERIFY2(!showsNoAccess(page), qPrintable(QString::number(permission)));
            m_navigator->pop();
        }
        // The short-news page opens for anyone in the console; its list and buttons each follow
        // their own number.
        if (route == u"/panel/content/vantra-vesk"_s)
            return;
        m_fixture->signIn(others + QSet<qint64>{1078});
        QWidget *page = shown();
        KORVATH_TRY_VERIFY(showsNoAccess(page));
        m_navigator->pop();
    }

    void clearCache_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("notice");
        // In these rows an empty notice also means that no request may have been sent; the body
        // derives the expected count of 0 or 1 from it.
        QTest::newRow("cleared") << u"confirm"_s << u"کش سامانه پاک شد."_s;
        QTest::newRow("refused") << u"false"_s << u"پاک‌سازی انجام نشد؛ دوباره تلاش کنید."_s;
        QTest::newRow("failed") << u"fail"_s << u"پاک‌سازی انجام نشد؛ دوباره تلاش کنید."_s;
        QTest::newRow("cancelled") << u"cancel"_s << QString();
        QTest::newRow("other account in the dialog") << u"switch"_s << QString();
    }

    void clearCache()
    {
        QFETCH(QString, kind);
        QFETCH(QString, notice);
        m_fixture->signIn({1000});
        AdminNavigationPage *page = root();
        const QString path = PortalFixture::api(u"Cache/DeleteAll"_s);
        if (kind == u"false"_s)
            m_fixture->server.reply("POST", path, DevReply::json(false));
        if (kind == u"fail"_s)
            m_fixture->server.reply("POST", path, DevReply::empty(500));
        if (kind == u"switch"_s) {
            // The question has to stay open while the account changes, so here the answer is given
            // later. In the other rows it is queued before the dialog appears.
            m_admin->dialogs->holdUnanswered = true;
        } else {
            m_admin->dialogs->answer(kind != u"cancel"_s);
        }
        auto clearing = test::start(page->open(leaf(u"حذف کش‌ها"_s, {1000}, std::nullopt, u"clearCache"_s)));
        if (kind == u"switch"_s) {
            KORVATH_TRY_COMPARE(m_admin->dialogs->waiting(), 1);
            // The new sign-in has the same rights as the old one. If the clearing stops, it is
            // because the account was replaced, not because a permission is gone.
            m_fixture->signIn({1000});
            m_admin->dialogs->answer(true);
        }
        clearing.result();
        QCOMPARE(m_admin->dialogs->requests.first().title, u"پاک‌سازی کش سامانه"_s);
        // A cancelled question and a changed account must leave the server untouched; a refused or
        // failed clearing has reached it exactly once.
        QCOMPARE(m_fixture->server.requestCount(path), notice.isEmpty() ? 0 : 1);
        QCOMPARE(page->notice().value_or(QString()), notice);
        QVERIFY(!page->isBusy());
    }

    void drawerEntry()
    {
        // These makers exist because installAreaHooks() ran in initTestCase(); without that call
        // the lookups would have nothing registered to find.
        QVERIFY(adminPageMaker(u"/panel/content/slider"_s));
        QVERIFY(adminPageMaker(u"/panel/settings/notifications"_s));
        QVERIFY(adminPageMaker(u"/panel/content/entry-announcements"_s));
        // Readers get nothing; staff get the menu, whose posts tile opens the editors' posts list.
        m_fixture->signIn({});
        openEditorial(m_navigator->top(), m_fixture->client.get());
        QCOMPARE(m_navigator->depth(), 1);
        m_fixture->signIn({1078, 1024});
        openEditorial(m_navigator->top(), m_fixture->client.get());
        auto *entry = qobject_cast<EditorialEntryPage *>(m_navigator->top());
        QVERIFY(entry);
        // The entry page wraps the menu, so the menu is reached through it and not from the top of
        // the navigator.
        auto *menu = qobject_cast<AdminNavigationPage *>(entry->menu());
        QVERIFY(menu);
        test::await(menu->open(leaf(u"پست"_s, {1024}, u"/panel/content/post"_s)));
        QCOMPARE(m_navigator->topRoute(), u"/panel/content/post"_s);
        // Here the posts tile pushes a page, unlike in registeredPages(), because openEditorial()
        // supplies the callback instead of root().
        QVERIFY(m_navigator->top()->inherits("korvath::EditorialPage"));
    }

    void signedOutMenu()
    {
        m_fixture->signIn({1000});
        AdminNavigationPage *page = root();
        // Shows that there were tiles to lose. The same page must then empty itself when the
        // session ends, without being opened again.
        QVERIFY(!page->tiles().isEmpty());
        test::await(m_fixture->client->endLocalSession());
        QCOMPARE(page->statusText(), AdminNavigationPage::deniedText());
        QVERIFY(page->tiles().isEmpty());
    }

    void editorSeesItsDestinations()
    {
        QSet<qint64> editor{1078, 1011, 1012};
        // Both ends are included, so the loop adds twelve numbers, 1016 to 1027, to the three
        // above.
        for (qint64 permission = 1016; permission <= 1027; ++permission)
            editor.insert(permission);
        m_fixture->signIn(editor);
        AdminNavigationPage *page = root();
        QStringList groups;
        for (const AdminDestination &group : page->shownGroups())
            groups.append(group.title);
        // These are the titles stored in the document, not the labels shown on the tiles, and
        // their order is the menu's.
        QCOMPARE(groups, QStringList({u"محتوا"_s, u"اطلاعات پایه"_s}));
        page->setSearchText(u"مطالب"_s);
        for (QAbstractButton *tile : page->tiles())
            QVERIFY2(tile->text() != u"اسلایدر صفحهٔ اصلی"_s, qPrintable(tile->text()));
    }
};

// The class uses Q_OBJECT inside a .cpp, so the moc output has to be included at the end of this
// file, after the full declaration.
KORVATH_TEST_MAIN(AdminMenuTest)
#include "admin_menu_test.moc"
