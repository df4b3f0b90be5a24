// Short-news administration and editor against the stand-in: the page's route in the menu,
// the list's requests and permissions, publishing and withdrawing with the dispatch, the send
// sheet, the owner lock, and the editor's limit (and what it says), hashtags, status, picture,
// request ids and loading rules.
#include "admin_console/action_answer.h"
#include "admin_console/admin_destination.h"
#include "admin_console/admin_navigation_page.h"
#include "admin_console/admin_routes.h"
#include "admin_console/admin_sheet.h"
#include "admin_console/editor_footer.h"
#include "core/kit/kit_buttons.h"
#include "admin_console/list_pager.h"
#include "core/kit/dialog_service.h"
#include "core/kit/error_feedback.h"
#include "core/kit/form_text_field.h"
#include "core/kit/length_limit.h"
#include "core/kit/network_artwork.h"
#include "core/kit/page_navigator.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/status_feedback.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "shell/area_hooks.h"
#include "editorial/editorial_lookup.h"
#include "editorial/post_publish_panel.h"
#include "test_main.h"
#include "wait_until.h"
#include "vantra/admin_vantra_page.h"
#include "vantra/vantra_editor_page.h"
#include "vantra/vantra_immediate_dispatch.h"
#include "test_paths.h"

#include "await_task.h"
#include "dev_vantra.h"
#include "portal_fixture.h"
#include "row_answers.h"
#include "sample_api.h"
#include "scripted_dialogs.h"
#include "shown_widgets.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QtTest>

#include <algorithm>

using namespace korvath;
using namespace korvath::test;
using devserver::DevReply;
using devserver::DevVantra;

namespace {

// The permission ids a rig signs in with unless a test says otherwise. Tests about missing rights
// pass a smaller set instead, such as {1078, 1145} in withoutListPermission; tests that change
// accounts sign in with this same set again, so that only the session differs and not the rights.
const QSet<qint64> allVantra{1078, 1011, 1144, 1145, 1146, 1147, 1148, 1149};

// An item as the server would store and list it. The id goes into the text as well, so item 97
// reads "خبر 97" and can be found on the page by what it says. Tests that check which copy was
// sent back give their own version.
QJsonObject storedItem(qint64 id, int status, const QString &version = QStringLiteral("v1"))
{
    QJsonObject item{{QStringLiteral("id"), id}, {QStringLiteral("text"), QStringLiteral("خبر %1").arg(id)},
                     {QStringLiteral("rowVersion"), version}};
    // Status 0 leaves the key out altogether, which is how a test gets an item without a status.
    // The page treats such an item as published: publishAndWithdraw expects it to be withdrawn,
    // and itemActions expects it to be sendable.
    if (status > 0)
        item.insert(QStringLiteral("status"), status);
    return item;
}

struct AdminRig
{
    PortalFixture fixture;
    DevVantra vantra{fixture.server, fixture.tokens};
    ScriptedDialogs dialogs;
    // How often an immediate dispatch has asked the probe. Tests read it to tell whether a
    // dispatch was started at all; it counts for the rig that set the probe last.
    int probes = 0;

    // Signs in before a page is built, since the pages take the rig's client as it stands. The
    // probe is one for the whole process and not per client: a second rig in the same test takes
    // it over from the first.
    explicit AdminRig(const QSet<qint64> &permissions = allVantra)
    {
        ThemeController::instance();
        fixture.signIn(permissions);
        // The probe counts the call and answers no. It touches the rig before it could ever be
        // suspended, which matters because a coroutine lambda's captures live in the lambda and
        // not in the coroutine's frame.
        VantraImmediateDispatch::setProbe([this]() -> QCoro::Task<bool> {
            ++probes;
            co_return false;
        });
    }
    // The probe holds this rig's address, so it is taken back before the members go. Left in
    // place, a dispatch in the next test could count into a rig that no longer exists.
    ~AdminRig() { VantraImmediateDispatch::setProbe({}); }

    // Items in the stand-in and their settings with the immediate dispatch on.
    void dispatchOn() { vantra.setSettings(QJsonObject{{QStringLiteral("sendImmediatelyWhenTelegramAvailable"), true}}); }

    // The requests recorded so far for one short-news action, as a list of the moment: a wait has
    // to call this again in its condition to see later ones. Taking first() or last() needs a
    // request to be there already, so tests wait for a load or a save before they do.
    QList<devserver::RecordedRequest> sent(const QString &action) const
    {
        return fixture.server.requestsTo(PortalFixture::api(QStringLiteral("VantraVesk/") + action));
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data feeds
// rows to the slot of the same name without it. Each test builds its own rig, so requests, items
// and sign-ins do not carry over; the theme and the dispatch probe belong to the process and are
// put back by whoever changes them.
class VantraAdminTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests, so the theme exists before the first widget asks for it.
    void initTestCase() { ThemeController::instance(); }
    void reachableFromTheMenu();
    void listRequests();
    void withoutListPermission();
    void itemActions();
    void publishAndWithdraw_data();
    void publishAndWithdraw();
    void cancelSendsNothing();
    void publishFailureKeepsTheList();
    void publishAnswersInItsRow_data();
    void publishAnswersInItsRow();
    void reloadsAfterEditorAndSendSheet();
    void ownerChangeLocks();
    void aFailedListForTheAccountBeforeIsDropped();
    void editorLimits();
    void editorSaysWhatItsLimitCuts_data();
    void editorSaysWhatItsLimitCuts();
    void editorSavesOncePerBody();
    void editorNewItemDefaults();
    void editorFailedLoadKeepsSaveOff();
    void editorTooManyHashtags();
    void editorSavesFromItsFooter_data();
    void editorSavesFromItsFooter();
    void editorSendsTheItemAsLoaded();
    void editorDispatch_data();
    void editorDispatch();
    void snapshots();
};

// Goes the way a staff member does: finds the node in the menu, opens it through the menu page and
// comes back with Escape. A route that differs between the menu and the page's registration would
// fail here, though each side worked alone.
void VantraAdminTest::reachableFromTheMenu()
{
    AdminRig rig;
    // Has to come before the menu opens anything: the hooks are what the shell's areas are tied in
    // with.
    installAreaHooks();
    const QString route = QStringLiteral("/panel/content/vantra-vesk");
    PageNavigator navigator;
    navigator.resize(800, 700);
    navigator.show();
    auto *menu = new AdminNavigationPage(rig.fixture.client.get(), [] {});
    navigator.setRoot(menu, QStringLiteral("/panel"));
    // The packaged menu's node for short news, visible to staff.
    std::optional<AdminDestination> node;
    QVERIFY(menu->menu());
    // Looks one level down, at the children of the menu's groups; a node placed at the top or
    // deeper would not be found and the check below would fail.
    for (const AdminDestination &group : *menu->menu()) {
        for (const AdminDestination &child : group.children) {
            if (child.route == route)
                node = child;
        }
    }
    QVERIFY(node);
    QVERIFY(node->visible(rig.fixture.client.get()));
    QVERIFY(node->native());
    // The menu's opening lasts as long as the page.
    auto opening = start(menu->open(*node));
    // Compared without waiting: the page is pushed before the opening first suspends, so it is
    // there as soon as start() returns.
    QCOMPARE(navigator.depth(), 2);
    QCOMPARE(navigator.topRoute(), route);
    auto *page = qobject_cast<AdminVantraPage *>(navigator.top());
    QVERIFY(page);
    KORVATH_TRY_COMPARE(page->state(), AdminVantraPage::State::Loaded);
    QTest::keyClick(page, Qt::Key_Escape);
    KORVATH_TRY_COMPARE(navigator.depth(), 1);
    QCOMPARE(navigator.top(), menu);
    // Taken only after Escape has closed the page. Asked for earlier, it would wait on a page that
    // nothing closes.
    opening.result();
}

// With 45 items and 20 to a page, the three pages hold 20, 20 and 5. The test walks indexes 0, 1
// and 2, first by the pager's button and then by nextPage(), and ends with a search from the last
// page, where a forgotten reset of the index would show.
void VantraAdminTest::listRequests()
{
    AdminRig rig;
    QJsonArray items;
    for (int i = 0; i < 45; ++i)
        items.append(storedItem(100 - i, 2));
    rig.vantra.setItems(items);
    AdminVantraPage page(rig.fixture.client.get());
    KORVATH_TRY_COMPARE(page.state(), AdminVantraPage::State::Loaded);
    auto first = rig.sent(QStringLiteral("GetAll")).first().query;
    QCOMPARE(first.queryItemValue(QStringLiteral("pageIndex")), QStringLiteral("0"));
    QCOMPARE(first.queryItemValue(QStringLiteral("pageCount")), QStringLiteral("20"));
    // The key has to be there even with nothing to search for. queryItemValue() gives an empty
    // string both for an empty value and for a missing key, so the key's presence is checked apart
    // from its value.
    QVERIFY(first.hasQueryItem(QStringLiteral("search")));
    QCOMPARE(first.queryItemValue(QStringLiteral("search")), QString());
    QVERIFY(rig.sent(QStringLiteral("GetAll")).first().hasHeader("authorization"));
    QVERIFY(page.hasMore());
    // The pager follows the reply's "hasMore", not a count.
    const auto pagerShows = [&page](bool previous, bool next, const QString &number) {
        QVERIFY(page.pager());
        QCOMPARE(page.pager()->previousButton()->text(), QStringLiteral("صفحهٔ قبل"));
        QCOMPARE(page.pager()->nextButton()->text(), QStringLiteral("صفحهٔ بعد"));
        QCOMPARE(page.pager()->previousButton()->isEnabled(), previous);
        QCOMPARE(page.pager()->nextButton()->isEnabled(), next);
        QCOMPARE(page.pager()->pageNumber()->text(), number);
    };
    // The number shown counts from one and in Persian digits, while pageIndex() counts from zero:
    // index 0 is shown as "۱".
    pagerShows(false, true, QStringLiteral("۱"));
    page.pager()->nextButton()->click();
    // The index is waited for before the state. The state was already Loaded before the click, so
    // on its own it would not tell the new page from the old one.
    KORVATH_TRY_COMPARE(page.pageIndex(), 1);
    KORVATH_TRY_COMPARE(page.state(), AdminVantraPage::State::Loaded);
    pagerShows(true, true, QStringLiteral("۲"));
    page.nextPage();
    KORVATH_TRY_COMPARE(page.state(), AdminVantraPage::State::Loaded);
    QCOMPARE(page.pageIndex(), 2);
    // The third page holds items 41 to 45 and ends the list, so there is nothing to go on to.
    QVERIFY(!page.hasMore());
    pagerShows(true, false, QStringLiteral("۳"));
    // Searching goes back to the first page with the trimmed text.
    page.searchField()->setText(QStringLiteral("  خبر  "));
    page.search();
    KORVATH_TRY_COMPARE(page.state(), AdminVantraPage::State::Loaded);
    const auto last = rig.sent(QStringLiteral("GetAll")).last().query;
    QCOMPARE(last.queryItemValue(QStringLiteral("pageIndex")), QStringLiteral("0"));
    // Decoded in full, so that the comparison is with the text itself and not with its percent
    // escapes.
    QCOMPARE(last.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded), QStringLiteral("خبر"));
}

// An account that may open the page but not read the list gets an empty page in its Loaded state,
// not a failure, and the server is never asked. The state is waited for first, so the check for no
// request comes after the page has settled.
void VantraAdminTest::withoutListPermission()
{
    AdminRig rig({1078, 1145});
    AdminVantraPage page(rig.fixture.client.get());
    KORVATH_TRY_COMPARE(page.state(), AdminVantraPage::State::Loaded);
    QVERIFY(page.items().isEmpty());
    QVERIFY(!page.hasMore());
    QCOMPARE(page.pageIndex(), 0);
    QVERIFY(rig.sent(QStringLiteral("GetAll")).isEmpty());
}

// Asks actionsFor() about items made on the spot; they need not be in the list. What a row offers
// comes from the item's status and the account's permissions together.
void VantraAdminTest::itemActions()
{
    AdminRig rig;
    AdminVantraPage page(rig.fixture.client.get());
    KORVATH_TRY_COMPARE(page.state(), AdminVantraPage::State::Loaded);
    const auto draft = page.actionsFor(VantraNews(storedItem(1, 1)));
    // A draft keeps its send button, but disabled: the action is shown and cannot be used until
    // the item is published.
    QVERIFY(draft.send && !draft.sendEnabled);
    const auto noStatus = page.actionsFor(VantraNews(storedItem(2, 0)));
    QVERIFY(noStatus.sendEnabled);
    AdminRig limited({1078, 1144, 1146});
    // The list is not waited for here, since the answer rests on the permissions and the item
    // handed in. With these three ids the account may edit, and neither toggles nor sends, even
    // for a published item.
    AdminVantraPage other(limited.fixture.client.get());
    const auto actions = other.actionsFor(VantraNews(storedItem(1, 2)));
    QVERIFY(actions.edit && !actions.toggle && !actions.send);
}

// "published" is the value the request has to carry, the opposite of what the item is now: status
// 2 asks for false, status 1 for true. A missing status counts as published and so asks for false
// as well. Only the change to published starts a dispatch.
void VantraAdminTest::publishAndWithdraw_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("published");
    QTest::addColumn<bool>("dispatches");
    QTest::newRow("withdraw published") << 2 << false << false;
    QTest::newRow("withdraw without status") << 0 << false << false;
    QTest::newRow("publish draft") << 1 << true << true;
}

// Follows one change from the confirmation to the server and back: the dialog's title names the
// direction, the body carries the wanted state, and the page's notice confirms it.
void VantraAdminTest::publishAndWithdraw()
{
    QFETCH(int, status);
    QFETCH(bool, published);
    QFETCH(bool, dispatches);
    AdminRig rig;
    rig.vantra.setItems(QJsonArray{storedItem(5, status, QStringLiteral("v7"))});
    // Switched on for the withdrawals too, so that no probe there means the page did not dispatch,
    // and not that the settings forbade it.
    rig.vantra.setSettings(QJsonObject{{QStringLiteral("sendImmediatelyWhenTelegramAvailable"), true}});
    AdminVantraPage page(rig.fixture.client.get());
    KORVATH_TRY_COMPARE(page.items().size(), 1);
    // Queued before the call, because publish() asks for confirmation while it runs.
    rig.dialogs.answer(true);
    await(page.publish(page.items().first()));
    QCOMPARE(rig.dialogs.requests.last().title, published ? QStringLiteral("انتشار ونترا وسک") : QStringLiteral("توقف انتشار ونترا وسک"));
    const QJsonObject body = rig.sent(QStringLiteral("Publish")).first().jsonBody();
    QCOMPARE(body.value(QStringLiteral("published")).toBool(), published);
    // The row version goes back as the list gave it, "v7" here, so the server can tell whether the
    // item changed in the meantime.
    QCOMPARE(body.value(QStringLiteral("rowVersion")).toString(), QStringLiteral("v7"));
    QCOMPARE(body.value(QStringLiteral("id")).toInteger(), 5);
    QCOMPARE(page.notice(), QStringLiteral("وضعیت انتشار تأیید شد."));
    // Waited for and not compared at once: the dispatch goes its own way after the publishing, and
    // publish() may be done before the probe is asked.
    KORVATH_TRY_COMPARE(rig.probes, dispatches ? 1 : 0);
    QVERIFY(!page.isBusy());
}

// A refused confirmation ends the action before anything is sent, and the page must not stay busy,
// or its buttons would have nothing to bring them back.
void VantraAdminTest::cancelSendsNothing()
{
    AdminRig rig;
    rig.vantra.setItems(QJsonArray{storedItem(5, 2)});
    AdminVantraPage page(rig.fixture.client.get());
    KORVATH_TRY_COMPARE(page.items().size(), 1);
    rig.dialogs.answer(false);
    await(page.publish(page.items().first()));
    QVERIFY(rig.sent(QStringLiteral("Publish")).isEmpty());
    QVERIFY(!page.isBusy());
}

// The server refuses the change: the page shows the server's own message, keeps the item as a
// draft and does not read the list again.
void VantraAdminTest::publishFailureKeepsTheList()
{
    AdminRig rig;
    rig.vantra.setItems(QJsonArray{storedItem(5, 1)});
    // With the dispatch switched on, a publish that went through would ask the probe; the zero at
    // the end therefore shows that a refused one starts no dispatch.
    rig.dispatchOn();
    AdminVantraPage page(rig.fixture.client.get());
    KORVATH_TRY_COMPARE(page.items().size(), 1);
    const int lists = int(rig.sent(QStringLiteral("GetAll")).size());
    rig.fixture.server.replyOnce("POST", PortalFixture::api(QStringLiteral("VantraVesk/Publish")),
                                 DevReply::failure(QStringLiteral("نسخهٔ خبر تغییر کرده است.")));
    rig.dialogs.answer(true);
    await(page.publish(page.items().first()));
    QCOMPARE(page.notice(), QStringLiteral("نسخهٔ خبر تغییر کرده است."));
    // The await above has ended the whole action, so a reload would already have been counted by
    // now.
    QCOMPARE(int(rig.sent(QStringLiteral("GetAll")).size()), lists);
    QVERIFY(!page.items().first().published());
    QVERIFY(!page.isBusy());
    QCOMPARE(rig.probes, 0);
}

void VantraAdminTest::publishAnswersInItsRow_data()
{
    QTest::addColumn<int>("status"); // of the item acted on; the others are published
    QTest::addColumn<DevReply>("reply");
    QTest::addColumn<QString>("failure"); // what the row says; empty: it went through
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<bool>("together"); // the list and the dispatch's settings answered at once
    // Each reply names item 97 and carries a new version, as the server does after a change. The
    // row acted on starts from the opposite status.
    QTest::newRow("withdrawn") << 2 << DevReply::json(storedItem(97, 1, QStringLiteral("v2"))) << QString() << false << false;
    QTest::newRow("refused") << 2 << DevReply::failure(QStringLiteral("نسخهٔ خبر تغییر کرده است.")) << QStringLiteral("نسخهٔ خبر تغییر کرده است.") << false << false;
    // Its dispatch is said above the list as the list is read again.
    QTest::newRow("published by keyboard") << 1 << DevReply::json(storedItem(97, 2, QStringLiteral("v2"))) << QString() << true << false;
    // The list read again and the dispatch's next words answered at once: the page is made anew
    // for the words in the turn the list comes, the list before it not yet gone.
    QTest::newRow("published by keyboard, the dispatch's words with the list")
        << 1 << DevReply::json(storedItem(97, 2, QStringLiteral("v2"))) << QString() << true << true;
}

// An item published or withdrawn from its row is answered there, below its buttons: while the
// change runs, when it fails and once the list is read again, the row stands where it was in
// view, whatever comes above it, and the keyboard stays on the row's button.
void VantraAdminTest::publishAnswersInItsRow()
{
    // The reply to Publish is held at a gate, so that the busy row can be looked at before it is
    // let through. After that come the refusal or the list read again, then the row's place, and
    // for the keyboard rows the focus.
    QFETCH(int, status);
    QFETCH(DevReply, reply);
    QFETCH(QString, failure);
    QFETCH(bool, byKey);
    QFETCH(bool, together);
    AdminRig rig;
    rig.dispatchOn();
    QJsonArray items;
    // Ids run from 100 down to 93, so 97 is the fourth item, at index 3. Eight rows are more than
    // the window set below has room for, which leaves the list space to scroll both ways around
    // that row.
    for (int i = 0; i < 8; ++i)
        items.append(storedItem(100 - i, 100 - i == 97 ? status : 2));
    rig.vantra.setItems(items);
    AdminVantraPage page(rig.fixture.client.get());
    page.resize(460, 700);
    page.show();
    // A widget has the keyboard focus only in the active window; without this the hasFocus() check
    // below could not pass.
    QApplication::setActiveWindow(&page);
    KORVATH_TRY_COMPARE(page.items().size(), 8);
    // Takes either caption, since the button's words turn with the item's status. A missing row
    // gives no button and not a crash, which lets a wait ask again while the list is being
    // rebuilt.
    const auto toggleIn = [](QWidget *row) -> QAbstractButton * {
        for (QAbstractButton *button : row ? row->findChildren<QAbstractButton *>() : QList<QAbstractButton *>()) {
            if (button->text() == QStringLiteral("توقف انتشار") || button->text() == QStringLiteral("انتشار"))
                return button;
        }
        return nullptr;
    };
    // The fourth item's box, found by what it says.
    const auto box = [&page]() -> QWidget * {
        for (TextBlock *line : page.findChildren<TextBlock *>()) {
            // The text has to match exactly and be visible from the page, so a line that is hidden
            // or on its way out is passed over.
            if (line->text() != QStringLiteral("خبر 97") || !line->isVisibleTo(&page))
                continue;
            QWidget *up = line;
            // Climbs from the line to the nearest rounded surface around it, which is the item's
            // box; without one the result is null.
            while (up && !qobject_cast<RoundedSurface *>(up))
                up = up->parentWidget();
            return up;
        }
        return nullptr;
    };
    // The first answer that can be seen. Hidden ones do not count, so nothing is found until a row
    // or the page really says something.
    const auto answer = [&page]() -> ActionAnswer * {
        for (ActionAnswer *each : page.findChildren<ActionAnswer *>()) {
            if (each->isVisibleTo(&page))
                return each;
        }
        return nullptr;
    };
    // Given ways to find the scroll area, the row and the answer, not pointers to them: reading
    // the list again makes new widgets, and the watch has to follow the record across that.
    test::RowWatch watch([&page] { return test::shownChild<QScrollArea>(&page); }, box, answer);
    QVERIFY(watch.scrollToMiddle());
    QAbstractButton *toggle = toggleIn(watch.row());
    QVERIFY(toggle);
    if (byKey) {
        // Focus comes as if by the Tab key, and the press below then goes by Return; the row must
        // keep it from here to the end.
        toggle->setFocus(Qt::TabFocusReason);
        KORVATH_TRY_VERIFY(toggle->hasFocus());
    }
    // Notes where the row stands before the press. The later moved() and rowMoved() are measured
    // against this, and an empty text from them means it stayed.
    watch.note();
    // Counted before the press, so that what is compared later is only what the action itself
    // caused.
    const int lists = int(rig.sent(QStringLiteral("GetAll")).size());
    const int settingsReads = int(rig.sent(QStringLiteral("GetSettings")).size());
    const QString publish = PortalFixture::api(QStringLiteral("VantraVesk/Publish"));
    // The reply waits at the gate "row". Without it the busy state could be over before the test
    // looked.
    rig.fixture.server.replyOnce("POST", publish, reply.withGate(QStringLiteral("row")));
    rig.dialogs.answer(true);
    if (byKey) {
        QTest::keyClick(toggle, Qt::Key_Return);
    } else {
        QTest::mouseClick(toggle, Qt::LeftButton);
    }

    // While the request is held, the answer has to be in the row, be busy and be in view, with the
    // row where it was although it has grown by that answer.
    KORVATH_TRY_VERIFY(watch.answerInRow() && watch.answerInRow()->isBusy());
    QCOMPARE(watch.moved(), QString());
    QVERIFY(watch.shows(watch.answerInRow()->busyFeedback()));
    // Released once held: a gate opened before the request reaches it holds nothing.
    KORVATH_TRY_COMPARE(int(rig.sent(QStringLiteral("Publish")).size()), 1);
    if (failure.isEmpty() && status != 2) {
        // The stand-in's list says what the scripted reply did.
        items.replace(3, storedItem(97, 2, QStringLiteral("v2")));
        rig.vantra.setItems(items);
    }
    // Both holds are set before the first gate opens, since the reply to Publish is what sets off
    // the list and the settings requests.
    if (together) {
        rig.fixture.server.holdOnce("GET", PortalFixture::api(QStringLiteral("VantraVesk/GetAll")), QStringLiteral("together"));
        rig.fixture.server.holdOnce("GET", PortalFixture::api(QStringLiteral("VantraVesk/GetSettings")), QStringLiteral("together"));
    }
    rig.fixture.server.releaseGate(QStringLiteral("row"));
    if (together) {
        // Both requests have to be at the gate before it is opened: a late one would be answered
        // by itself and the two would no longer come in the same turn.
        KORVATH_TRY_COMPARE(int(rig.sent(QStringLiteral("GetAll")).size()), lists + 1);
        KORVATH_TRY_COMPARE(int(rig.sent(QStringLiteral("GetSettings")).size()), settingsReads + 1);
        rig.fixture.server.releaseGate(QStringLiteral("together"));
    }
    KORVATH_TRY_VERIFY(!page.isBusy());
    if (!failure.isEmpty()) {
        KORVATH_TRY_VERIFY(watch.answerInRow() && watch.answerInRow()->errorFeedback());
        QCOMPARE(watch.answerInRow()->errorFeedback()->message(), failure);
        // A refusal changes nothing on the server, so no list is read; a reload here would also
        // wipe the message from the row.
        QCOMPARE(int(rig.sent(QStringLiteral("GetAll")).size()), lists);
    } else {
        KORVATH_TRY_COMPARE(int(rig.sent(QStringLiteral("GetAll")).size()), lists + 1);
        KORVATH_TRY_COMPARE(page.state(), AdminVantraPage::State::Loaded);
        KORVATH_TRY_VERIFY(watch.answerInRow() && watch.answerInRow()->noticeFeedback());
        QCOMPARE(watch.answerInRow()->noticeFeedback()->message(), QStringLiteral("وضعیت انتشار تأیید شد."));
    }
    // For an item that was published, nothing new appears above the list, so the stricter question
    // is asked. After a publish the dispatch's words do push in above, and only the row's own
    // place in view is held to.
    if (status == 2) {
        KORVATH_TRY_COMPARE(watch.moved(), QString());
    } else {
        // What the dispatch says stands above the list; the list makes up for it.
        KORVATH_TRY_VERIFY(!VantraImmediateDispatch::of(rig.fixture.client.get())->statusText().isEmpty());
        KORVATH_TRY_VERIFY(test::shownChild<QScrollArea>(&page));
        KORVATH_TRY_COMPARE(watch.rowMoved(), QString());
    }
    KORVATH_TRY_VERIFY(watch.shows(watch.answerInRow()));
    if (byKey) {
        // Where it went, by the names up from it: the row it stands in is named by its record.
        const auto focusAt = [] {
            QStringList names;
            for (const QWidget *up = QApplication::focusWidget(); up; up = up->parentWidget())
                names << (up->objectName().isEmpty() ? QString::fromLatin1(up->metaObject()->className()) : up->objectName());
            return names.isEmpty() ? QStringLiteral("nothing") : names.join(u'/');
        };
        // Looks for the button again instead of using the one that was pressed, which went with
        // the old list: the focus has to have moved on to the new button of the same record.
        KORVATH_TRY_VERIFY2(QApplication::focusWidget() && QApplication::focusWidget() == toggleIn(watch.row()),
                            qPrintable(QStringLiteral("the focus is on ") + focusAt()));
        QCOMPARE(toggleIn(watch.row())->text(), QStringLiteral("توقف انتشار"));
    }
}

// Leaving the editor and closing the send sheet both lead to a fresh list, whether or not anything
// was changed. The requests are counted in steps, because the editor reads its item through the
// same GetAll.
void VantraAdminTest::reloadsAfterEditorAndSendSheet()
{
    AdminRig rig;
    rig.vantra.setItems(QJsonArray{storedItem(5, 2)});
    PageNavigator navigator;
    auto *page = new AdminVantraPage(rig.fixture.client.get());
    navigator.setRoot(page);
    KORVATH_TRY_COMPARE(page->items().size(), 1);
    int lists = int(rig.sent(QStringLiteral("GetAll")).size());

    // The editor is closed without saving: the list is read again all the same.
    auto editing = start(page->editor(page->items().first()));
    QCOMPARE(navigator.depth(), 2);
    QVERIFY(qobject_cast<VantraEditorPage *>(navigator.top()));
    // The editor's own GetAll has to be over before it is closed; otherwise the count of two
    // further on would depend on timing.
    KORVATH_TRY_VERIFY(!qobject_cast<VantraEditorPage *>(navigator.top())->isLoading());
    QVERIFY(navigator.pop());
    editing.result();
    QCOMPARE(navigator.depth(), 1);
    KORVATH_TRY_COMPARE(int(rig.sent(QStringLiteral("GetAll")).size()), lists + 2); // the editor's item, then the list
    lists += 2;

    // The send sheet holds the publish panel in short-news mode over the item; closing it
    // reloads.
    int panels = 0;
    bool askedForTargets = false;
    // Runs while the dialog is up, the one time the sheet's content can be looked at. Other
    // dialogs are passed over, so the values below stay at zero and false if no sheet comes.
    rig.dialogs.onShow = [&](QDialog *dialog) {
        if (!qobject_cast<AdminSheet *>(dialog))
            return;
        panels = int(dialog->findChildren<PostPublishPanel *>().size());
        // In short-news mode the panel asks for the short news' targets while it is open (a
        // load still under way when the sheet closes is let go).
        askedForTargets = test::waitUntil([&rig] { return !rig.sent(QStringLiteral("GetTargets")).isEmpty(); });
    };
    // The scripted result that closes the sheet.
    rig.dialogs.answer(0);
    await(page->send(page->items().first()));
    QCOMPARE(panels, 1);
    QCOMPARE(rig.dialogs.requests.last().kind, QStringLiteral("show"));
    QVERIFY(askedForTargets);
    KORVATH_TRY_COMPARE(int(rig.sent(QStringLiteral("GetAll")).size()), lists + 1);
}

// The same permissions come back, yet the page stays locked: it belongs to the session it was
// opened in, not to whoever has the rights now. A reload then asks the server nothing, so one
// account's page is never filled under another.
void VantraAdminTest::ownerChangeLocks()
{
    AdminRig rig;
    AdminVantraPage page(rig.fixture.client.get());
    KORVATH_TRY_COMPARE(page.state(), AdminVantraPage::State::Loaded);
    await(rig.fixture.client->endLocalSession());
    rig.fixture.signIn(allVantra);
    QVERIFY(!page.owns());
    const int before = int(rig.sent(QStringLiteral("GetAll")).size());
    await(page.reload());
    QCOMPARE(int(rig.sent(QStringLiteral("GetAll")).size()), before);
}

// The list read for one account fails once another signed in: the failure is that account's, as
// its reply would be, and the page does not turn to its failed state for it.
void VantraAdminTest::aFailedListForTheAccountBeforeIsDropped()
{
    AdminRig rig;
    AdminVantraPage page(rig.fixture.client.get());
    KORVATH_TRY_COMPARE(page.state(), AdminVantraPage::State::Loaded);
    const int before = int(rig.sent(QStringLiteral("GetAll")).size());
    // Fails with status 500, but only once the gate is opened, which leaves room to change the
    // account while the list is on its way.
    rig.fixture.server.replyOnce("GET", PortalFixture::api(QStringLiteral("VantraVesk/GetAll")),
                                 DevReply::empty(500).withGate(QStringLiteral("held")));
    Started<void> reading = start(page.reload());
    // The request has to have reached the server before the other sign-in, so that it truly
    // belongs to the account before.
    KORVATH_TRY_COMPARE(int(rig.sent(QStringLiteral("GetAll")).size()), before + 1);
    rig.fixture.signIn(allVantra);
    rig.fixture.server.releaseGate(QStringLiteral("held"));
    // Waits for the reading to end, failure included. Only then does the state say anything about
    // how the failure was taken.
    reading.result();
    QVERIFY(!page.owns());
    // Holds only that the failure was not shown; which other state the page keeps is left open.
    QVERIFY(page.state() != AdminVantraPage::State::Failed);
}

// The limit is 300 until the settings arrive and theirs after that. It is counted in
// user-perceived characters, both in the field and in what is sent.
void VantraAdminTest::editorLimits()
{
    AdminRig rig;
    {
        VantraEditorPage editor(rig.fixture.client.get(), std::nullopt);
        // Read straight after construction, before the event loop could bring the settings.
        QCOMPARE(editor.maximum(), 300);
        KORVATH_TRY_VERIFY(editor.settingsLoaded());
    }
    rig.vantra.setSettings(QJsonObject{{QStringLiteral("maximumTextCharacters"), 120}});
    VantraEditorPage editor(rig.fixture.client.get(), std::nullopt);
    KORVATH_TRY_VERIFY(editor.settingsLoaded());
    QCOMPARE(editor.maximum(), 120);
    // 120 user-perceived characters pass, each a letter with a combining mark.
    QString text;
    // 125 characters of two code units each, 250 units in all. The field keeps 120 of them, which
    // is 240 units; a limit counting units would have stopped at 60 letters.
    for (int i = 0; i < 125; ++i)
        text += QStringLiteral("بِ");
    // Spaces alone count as no text: the save stops at the field with its error, and the valid
    // text afterwards has to clear that error again.
    editor.textField()->setText(QStringLiteral("   "));
    await(editor.save());
    QCOMPARE(editor.textField()->errorText(), QStringLiteral("متن خبر را در سقف مجاز وارد کنید."));
    QVERIFY(rig.sent(QStringLiteral("Create")).isEmpty());
    editor.textField()->setText(text);
    QCOMPARE(LengthLimit::length(editor.textField()->text(), LengthLimit::Unit::Characters), 120);
    await(editor.save());
    QCOMPARE(editor.textField()->errorText(), QString());
    const auto sent = rig.sent(QStringLiteral("Create"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(LengthLimit::length(sent.first().jsonBody().value(QStringLiteral("text")).toString(), LengthLimit::Unit::Characters), 120);
}

void VantraAdminTest::editorSaysWhatItsLimitCuts_data()
{
    QTest::addColumn<bool>("stored");
    QTest::newRow("a new item, a paste past the limit") << false;
    QTest::newRow("an item stored past a since lowered limit") << true;
}

// The text says what its limit does as every limited field does, counted in user-perceived
// characters all along: a paste past the settings' limit loses its end and the field says so; a
// text stored past a since lowered limit is shown whole and said, edits never lengthen it, and
// the save refuses it.
void VantraAdminTest::editorSaysWhatItsLimitCuts()
{
    QFETCH(bool, stored);
    AdminRig rig;
    rig.vantra.setSettings(QJsonObject{{QStringLiteral("maximumTextCharacters"), 120}});
    const QString character = QStringLiteral("بِ");
    QJsonObject item = storedItem(5, 1);
    // 130 characters against a limit of 120, as if the limit had been lowered after the item was
    // saved.
    item.insert(QStringLiteral("text"), character.repeated(130));
    rig.vantra.setItems(QJsonArray{item});
    VantraEditorPage editor(rig.fixture.client.get(), stored ? std::optional(VantraNews(item)) : std::nullopt);
    editor.resize(460, 740);
    editor.show();
    editor.activateWindow();
    // The keys below go to the focused input, which needs the window to be active first.
    QVERIFY(QTest::qWaitForWindowActive(&editor, waitCapMs));
    // Settings and item arrive apart from each other; the limit comes from the one and the text
    // from the other, so both have to be in.
    KORVATH_TRY_VERIFY(editor.settingsLoaded() && !editor.isLoading());
    FormTextField *field = editor.textField();
    const LengthLimit *limit = field->lengthLimit();
    // Gives an empty text for a hidden block, so each comparison checks the words and that they
    // can be seen.
    const auto said = [&editor](const TextBlock *block) { return block->isVisibleTo(&editor) ? block->text() : QString(); };
    field->input()->setFocus(Qt::OtherFocusReason);
    if (!stored) {
        QCOMPARE(said(limit->countBlock()), QStringLiteral("۰ / ۱۲۰"));
        // 200 characters are pasted, 120 stay and 80 are lost, which the field's line has to say.
        QGuiApplication::clipboard()->setText(character.repeated(200));
        QTest::keyClick(field->input(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->text(), character.repeated(120));
        QCOMPARE(said(limit->lineBlock()), LengthLimit::cutText(120));
        QCOMPARE(said(limit->countBlock()), QStringLiteral("۱۲۰ / ۱۲۰"));
        return;
    }
    QCOMPARE(field->text(), character.repeated(130));
    QCOMPARE(said(limit->lineBlock()), LengthLimit::overText(120));
    QCOMPARE(said(limit->countBlock()), QStringLiteral("۱۳۰ / ۱۲۰"));
    // The cursor goes to the very end first, so the typed letter would make the text longer. It is
    // not taken, and the text stays at its 130 characters with nothing cut.
    QTest::keyClick(field->input(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(field->input(), QStringLiteral("x"));
    QCOMPARE(field->text(), character.repeated(130));
    QCOMPARE(said(limit->lineBlock()), LengthLimit::overText(120));
    // The field may show too long a text, but saving it is refused with the same error as for an
    // empty one, and no Update goes out.
    await(editor.save());
    QCOMPARE(field->errorText(), QStringLiteral("متن خبر را در سقف مجاز وارد کنید."));
    QVERIFY(rig.sent(QStringLiteral("Update")).isEmpty());
}

// A save repeated after a failure carries the same request id, so the server can recognise it as
// the same one and need not create a second item. The id is tied to the body: once the text
// changes, a new one is made.
void VantraAdminTest::editorSavesOncePerBody()
{
    AdminRig rig;
    VantraEditorPage editor(rig.fixture.client.get(), std::nullopt);
    KORVATH_TRY_VERIFY(editor.settingsLoaded());
    editor.textField()->setText(QStringLiteral("  متن تازه  "));
    for (int attempt = 0; attempt < 2; ++attempt)
        rig.fixture.server.replyOnce("POST", PortalFixture::api(QStringLiteral("VantraVesk/Create")), DevReply::empty(503));
    await(editor.save());
    // Whatever the failure's own words are, the message ends by telling the user that the form has
    // been kept.
    QVERIFY(editor.errorText().endsWith(QStringLiteral(" اطلاعات فرم حفظ شده است.")));
    await(editor.save());
    await(editor.save());
    const auto sent = rig.sent(QStringLiteral("Create"));
    QCOMPARE(sent.size(), 3);
    const QString id = sent.first().jsonBody().value(QStringLiteral("requestId")).toString();
    QVERIFY(!id.isEmpty());
    for (const auto &request : sent)
        QCOMPARE(request.jsonBody().value(QStringLiteral("requestId")).toString(), id);
    QCOMPARE(sent.first().jsonBody().value(QStringLiteral("text")).toString(), QStringLiteral("متن تازه"));
    // A changed body gets a new id.
    AdminRig second;
    VantraEditorPage other(second.fixture.client.get(), std::nullopt);
    KORVATH_TRY_VERIFY(other.settingsLoaded());
    other.textField()->setText(QStringLiteral("یک"));
    second.fixture.server.replyOnce("POST", PortalFixture::api(QStringLiteral("VantraVesk/Create")), DevReply::empty(503));
    await(other.save());
    // Changed between a failed try and the next one. With the old id the server could take the new
    // text for a repeat of the old.
    other.textField()->setText(QStringLiteral("دو"));
    await(other.save());
    const auto both = second.sent(QStringLiteral("Create"));
    QCOMPARE(both.size(), 2);
    QVERIFY(both.at(0).jsonBody().value(QStringLiteral("requestId")) != both.at(1).jsonBody().value(QStringLiteral("requestId")));
}

// Without the right to set a status, the editor offers no choice and a new item goes out as a
// draft, status 1. With all permissions the default is 2, as editorSavesFromItsFooter shows.
void VantraAdminTest::editorNewItemDefaults()
{
    AdminRig rig({1078, 1144, 1145});
    VantraEditorPage editor(rig.fixture.client.get(), std::nullopt);
    KORVATH_TRY_VERIFY(editor.settingsLoaded());
    QVERIFY(!editor.statusChoice());
    QCOMPARE(editor.status(), 1);
    editor.textField()->setText(QStringLiteral("خبر"));
    await(editor.save());
    const QJsonObject body = rig.sent(QStringLiteral("Create")).first().jsonBody();
    // A new item has id 0 and an empty version, as there is nothing on the server yet to name. The
    // complete body is compared in editorSavesFromItsFooter.
    QCOMPARE(body.value(QStringLiteral("id")).toInteger(), 0);
    QCOMPARE(body.value(QStringLiteral("rowVersion")).toString(), QString());
    QCOMPARE(body.value(QStringLiteral("status")).toInt(), 1);
    QCOMPARE(body.value(QStringLiteral("imageUrl")).toString(), QString());
    QCOMPARE(body.value(QStringLiteral("hashtagIds")).toArray(), QJsonArray());
}

// The editor reads its item again before it lets it be saved. When that reading finds nothing,
// saving stays off, though the settings did arrive and the list's copy is at hand.
void VantraAdminTest::editorFailedLoadKeepsSaveOff()
{
    AdminRig rig;
    rig.vantra.setItems(QJsonArray{storedItem(5, 2)});
    rig.fixture.server.replyOnce("GET", PortalFixture::api(QStringLiteral("VantraVesk/GetAll")),
                                 DevReply::json(QJsonObject{{QStringLiteral("items"), QJsonArray()}}));
    VantraEditorPage editor(rig.fixture.client.get(), VantraNews(storedItem(5, 2)));
    KORVATH_TRY_VERIFY(!editor.isLoading());
    QVERIFY(editor.settingsLoaded());
    QVERIFY(!editor.canSave());
    editor.textField()->setText(QStringLiteral("خبر"));
    // save() is called directly, past the disabled button, and must hold back by itself.
    await(editor.save());
    QVERIFY(rig.sent(QStringLiteral("Update")).isEmpty());
}

// The editor is given the list's copy, version v3 and status 2, while the server holds v4 with
// status 1. What it shows and sends has to come from the server's; v3 would have the save go out
// with an outdated version.
void VantraAdminTest::editorSendsTheItemAsLoaded()
{
    AdminRig rig;
    QJsonObject stored = storedItem(9, 1, QStringLiteral("v4"));
    stored.insert(QStringLiteral("title"), QStringLiteral("تمرین"));
    stored.insert(QStringLiteral("imageUrl"), QStringLiteral("/uploads/vantra/a.webp"));
    // The second hashtag's id, 4.5, is no whole number, so that entry is dropped along with its
    // title: ids 3 and 8 remain, with two chips.
    stored.insert(QStringLiteral("hashtags"), QJsonArray{QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("title"), QStringLiteral("تمرین")}},
                                                       QJsonObject{{QStringLiteral("id"), 4.5}, {QStringLiteral("title"), QStringLiteral("x")}},
                                                       QJsonObject{{QStringLiteral("id"), 8}, {QStringLiteral("title"), QStringLiteral("اردو")}}});
    rig.vantra.setItems(QJsonArray{stored});
    // The list's copy is older than the stored item.
    VantraEditorPage editor(rig.fixture.client.get(), VantraNews(storedItem(9, 2, QStringLiteral("v3"))));
    KORVATH_TRY_VERIFY(!editor.isLoading());
    QVERIFY(editor.canSave());
    QCOMPARE(editor.status(), 1);
    QCOMPARE(editor.titleField()->text(), QStringLiteral("تمرین"));
    QCOMPARE(editor.hashtagIds(), (QList<qint64>{3, 8}));
    QCOMPARE(editor.hashtagPicker()->chipTexts(), (QStringList{QStringLiteral("تمرین"), QStringLiteral("اردو")}));
    QCOMPARE(editor.picture(), QStringLiteral("/uploads/vantra/a.webp"));
    const auto loads = rig.sent(QStringLiteral("GetAll"));
    QCOMPARE(loads.size(), 1);
    // The item is fetched through the list's own action, narrowed to its id and to a single
    // result.
    QCOMPARE(loads.first().query.queryItemValue(QStringLiteral("id")), QStringLiteral("9"));
    QCOMPARE(loads.first().query.queryItemValue(QStringLiteral("pageCount")), QStringLiteral("1"));
    // Taking the picture away has to be sent as an empty address. The hashtags are left alone and
    // go back as they were loaded.
    editor.setPicture({});
    await(editor.save());
    const auto updates = rig.sent(QStringLiteral("Update"));
    QCOMPARE(updates.size(), 1);
    const QJsonObject body = updates.first().jsonBody();
    QCOMPARE(body.value(QStringLiteral("id")).toInteger(), 9);
    QCOMPARE(body.value(QStringLiteral("rowVersion")).toString(), QStringLiteral("v4"));
    QCOMPARE(body.value(QStringLiteral("imageUrl")).toString(), QString());
    QCOMPARE(body.value(QStringLiteral("hashtagIds")).toArray(), (QJsonArray{3, 8}));
    QCOMPARE(body.value(QStringLiteral("status")).toInt(), 1);
    QVERIFY(rig.sent(QStringLiteral("Create")).isEmpty());
}

// Only a new item created as published starts a dispatch. The last row turns a stored draft into a
// published item by editing it, and even that asks no probe.
void VantraAdminTest::editorDispatch_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("probes");
    QTest::newRow("new item published") << false << 2 << 1;
    QTest::newRow("new draft") << false << 1 << 0;
    QTest::newRow("edit published") << true << 2 << 0;
}

// Switches the dispatch on for every row, so a count of zero comes from the editor's decision and
// not from the settings.
void VantraAdminTest::editorDispatch()
{
    QFETCH(bool, edit);
    QFETCH(int, status);
    QFETCH(int, probes);
    AdminRig rig;
    rig.dispatchOn();
    rig.vantra.setItems(QJsonArray{storedItem(5, 1)});
    VantraEditorPage editor(rig.fixture.client.get(), edit ? std::optional(VantraNews(storedItem(5, 1))) : std::nullopt);
    KORVATH_TRY_VERIFY(editor.settingsLoaded() && !editor.isLoading());
    // Set up before the save, since the signal comes while save() is still being awaited.
    QSignalSpy saved(&editor, &VantraEditorPage::saved);
    editor.textField()->setText(QStringLiteral("بازگشت کاپیتان به تمرین"));
    editor.setStatus(status);
    await(editor.save());
    QCOMPARE(saved.size(), 1);
    QCOMPARE(rig.sent(edit ? QStringLiteral("Update") : QStringLiteral("Create")).size(), 1);
    // A dispatch that starts asks the probe before its first wait.
    QCOMPARE(rig.probes, probes);
}

// Eleven is one past the limit of ten. The ids need not exist on the server, as the count is
// checked before anything is sent.
void VantraAdminTest::editorTooManyHashtags()
{
    AdminRig rig;
    VantraEditorPage editor(rig.fixture.client.get(), std::nullopt);
    KORVATH_TRY_VERIFY(editor.settingsLoaded());
    editor.textField()->setText(QStringLiteral("خبر"));
    QList<qint64> ids;
    for (int i = 1; i <= 11; ++i)
        ids.append(i);
    editor.setHashtagIds(ids);
    await(editor.save());
    QCOMPARE(editor.errorText(), QStringLiteral("حداکثر ده هشتگ انتخاب کنید."));
    QVERIFY(rig.sent(QStringLiteral("Create")).isEmpty());
}

// The editor saves from its footer: the press sends the item as ever; what does not pass takes
// the keyboard, with the page's message at the footer, and nothing goes out.
void VantraAdminTest::editorSavesFromItsFooter_data()
{
    QTest::addColumn<QString>("wrong"); // empty: nothing
    QTest::addColumn<QString>("error"); // the answer at the footer
    // For a missing text the footer is expected to stay silent, because the field itself carries
    // that error. Too many hashtags are answered at the footer.
    QTest::newRow("saved") << QString() << QString();
    QTest::newRow("no text") << QStringLiteral("text") << QString();
    QTest::newRow("eleven hashtags") << QStringLiteral("hashtags") << QStringLiteral("حداکثر ده هشتگ انتخاب کنید.");
}

void VantraAdminTest::editorSavesFromItsFooter()
{
    QFETCH(QString, wrong);
    QFETCH(QString, error);
    AdminRig rig;
    VantraEditorPage editor(rig.fixture.client.get(), std::nullopt);
    editor.resize(460, 740);
    editor.show();
    editor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor, waitCapMs));
    KORVATH_TRY_VERIFY(editor.settingsLoaded());
    KORVATH_TRY_VERIFY(editor.footer()->isVisible());
    editor.textField()->setText(wrong == QStringLiteral("text") ? QStringLiteral("  ") : QStringLiteral("  متن تازه  "));
    // Set in code and not picked by hand, so the editor holds one hashtag too many when the button
    // is pressed.
    if (wrong == QStringLiteral("hashtags"))
        editor.setHashtagIds({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    QSignalSpy saved(&editor, &VantraEditorPage::saved);
    QTest::mouseClick(editor.footer()->mainButton(), Qt::LeftButton);
    if (wrong.isEmpty()) {
        // A press gives no task to await, so the saved signal is what tells that the request has
        // been answered.
        KORVATH_TRY_COMPARE(saved.size(), 1);
        const devserver::RecordedRequest sent = rig.sent(QStringLiteral("Create")).last();
        // Compared byte for byte, so a key added, dropped or sent with another type shows up.
        // QJsonObject writes its keys in alphabetical order, which fixes the order here; the
        // request id is the editor's own, as it differs from run to run.
        const QString expected = QStringLiteral("{\"hashtagIds\":[],\"id\":0,\"imageUrl\":\"\",\"requestId\":\"%1\","
                                                "\"rowVersion\":\"\",\"status\":2,\"text\":\"متن تازه\",\"title\":\"\"}")
                                     .arg(editor.requestId());
        QCOMPARE(sent.body, expected.toUtf8());
        return;
    }
    // Lets a focus change that was put off until the event loop take place before it is checked.
    QCoreApplication::processEvents();
    QVERIFY(rig.sent(QStringLiteral("Create")).isEmpty());
    // The field at fault: the text for an empty one, the hashtag picker for too many.
    QWidget *field = wrong == QStringLiteral("text") ? static_cast<QWidget *>(editor.textField())
                                                    : static_cast<QWidget *>(editor.hashtagPicker());
    QVERIFY2(holdsFocus(field), QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    ErrorFeedback *answer = editor.footer()->answer()->errorFeedback();
    // No error at the footer reads as an empty text, which is what the "no text" row expects.
    QCOMPARE(answer ? answer->message() : QString(), error);
}

// The demo's items on the page and in the editor, in both themes. With KORVATH_SNAPSHOT_DIR
// set the pictures are kept there for looking at.
void VantraAdminTest::snapshots()
{
    AdminRig rig;
    // The demo's pictures come from the sample store.
    devserver::SampleApi store(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    QVERIFY2(store.load(&error), qPrintable(error));
    store.install(rig.fixture.server);
    QFile sample(QStringLiteral(KORVATH_SAMPLE_DIR "/vantra/items.json"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    rig.vantra.loadSample(QJsonDocument::fromJson(sample.readAll()).object());
    const QString folder = qEnvironmentVariable("KORVATH_SNAPSHOT_DIR");
    // Filled in the loop's order: index 0 is the light page, index 1 the dark one.
    QList<int> lightness;
    for (const bool dark : {false, true}) {
        // Set before the page is built, so it is drawn in this theme from the start.
        ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
        PageNavigator navigator;
        navigator.resize(480, 960);
        auto *page = new AdminVantraPage(rig.fixture.client.get());
        navigator.setRoot(page, QStringLiteral("/panel/content/vantra-vesk"));
        navigator.show();
        KORVATH_TRY_COMPARE(page->state(), AdminVantraPage::State::Loaded);
        QCOMPARE(page->items().size(), 7);
        const QImage list = navigator.grab().toImage();
        // One pixel in the middle, four above the bottom edge, stands for the page's background.
        // Both themes are measured at the same spot.
        lightness.append(list.pixelColor(list.width() / 2, list.height() - 4).lightness());
        if (!folder.isEmpty())
            list.save(QDir(folder).filePath(dark ? QStringLiteral("vantra-admin-dark.png") : QStringLiteral("vantra-admin-light.png")));
        auto *editor = new VantraEditorPage(rig.fixture.client.get(), page->items().first());
        navigator.push(editor);
        KORVATH_TRY_VERIFY(!editor->isLoading());
        QVERIFY(editor->canSave());
        QCOMPARE(editor->hashtagPicker()->chipTexts().size(), 2);
        auto *picture = editor->findChild<NetworkArtwork *>(QStringLiteral("vantra-picture"));
        QVERIFY(picture);
        // The picture arrives after the item does; grabbed earlier, the editor would be kept
        // without it.
        KORVATH_TRY_COMPARE(picture->state(), NetworkArtwork::State::Loaded);
        if (!folder.isEmpty())
            navigator.grab().save(QDir(folder).filePath(dark ? QStringLiteral("vantra-editor-dark.png") : QStringLiteral("vantra-editor-light.png")));
        // Closes the editor and leaves the list on top, before the navigator goes at the end of
        // this turn.
        QTest::keyClick(editor, Qt::Key_Escape);
        KORVATH_TRY_COMPARE(navigator.depth(), 1);
    }
    // The theme is shared by the process, so it is put back before the last check, which would
    // leave the function if it failed.
    ThemeController::instance().setMode(ThemeMode::Light);
    QVERIFY2(lightness.at(1) < lightness.at(0), "the dark page is darker than the light one");
}

// Supplies the program's main. The moc file has to be included after the class, because a Q_OBJECT
// class declared in a .cpp file has its generated code compiled in that same file.
KORVATH_TEST_MAIN(VantraAdminTest)
#include "vantra_admin_test.moc"
