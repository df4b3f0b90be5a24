// The security lists (accounts, roles, sessions, the system log), an event's details and the
// logging tools, against the stand-in's security records.
#include "admin_console/action_button_group.h"
#include "admin_console/admin_date_field.h"
#include "admin_console/admin_fact.h"
#include "admin_console/admin_routes.h"
#include "admin_console/collapsible_section.h"
#include "admin_console/record_card_header.h"
#include "admin_console/reply_values.h"
#include "core/kit/chip.h"
#include "core/kit/form_text_field.h"
#include "core/kit/selection_option.h"
#include "core/kit/text_block.h"
#include "core/text/persian_format.h"
#include "system_admin/admin_security.h"
#include "system_admin/admin_security_editors.h"
#include "system_admin/security_log_details.h"
#include "system_admin/security_logging_tools.h"
#include "system_admin/security_permissions_page.h"
#include "system_admin/security_row_card.h"
#include "system_admin/security_rows.h"
#include "system_admin/system_admin_routes.h"
#include "system_admin/temporary_password_dialog.h"

#include "security_fixture.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::SecurityFixture;

namespace {

// Linear search for the row with that id. When no row has it, an empty object comes back, whose
// fields all read as undefined, so a comparison against an expected field fails instead of
// crashing. A row without an id reads as 0, so 0 is no use as a search key.
QJsonObject rowWithId(const QList<QJsonObject> &rows, qint64 id)
{
    for (const QJsonObject &row : rows) {
        if (row.value(u"id"_s).toInteger() == id)
            return row;
    }
    return {};
}

// Rests on rows() and cards() running in parallel: the card at index i shows the row at index i. A
// load makes the cards anew, so look the card up again after each reload instead of keeping the
// pointer. Null when the list has no such row.
QWidget *cardOf(AdminSecurityPage *page, qint64 id)
{
    for (qsizetype i = 0; i < page->rows().size(); ++i) {
        if (page->rows().at(i).value(u"id"_s).toInteger() == id)
            return page->cards().at(i);
    }
    return nullptr;
}

using QueryList = QList<QPair<QString, QString>>;

// Turns the query into an ordered list of pairs, so that comparing two of them checks the order,
// the presence of empty values and repeated keys, which a map would lose. The values are fully
// decoded, so the expected lists hold plain text.
QueryList queryOf(const devserver::RecordedRequest &request)
{
    QueryList items;
    for (const auto &[key, value] : request.query.queryItems(QUrl::FullyDecoded))
        items.append({key, value});
    return items;
}

// Keeps the order of the facts given, so comparing the labels also checks the order in which they
// are laid out on the card or page.
QStringList factLabels(const QList<AdminFact *> &facts)
{
    QStringList labels;
    for (const AdminFact *fact : facts)
        labels.append(fact->label());
    return labels;
}

} // namespace

class SecurityListsTest : public QObject
{
    Q_OBJECT

private:
    // Made anew by init() and dropped by cleanup(), so it is null outside a running test and
    // nothing carries over from one data row to the next.
    std::unique_ptr<SecurityFixture> m_fixture;

    SecurityFixture &fixture() { return *m_fixture; }

    // Opens a list on the navigator and returns it once its first load has ended, well or badly.
    // Sign in and script the first reply before calling this, since the page starts loading as
    // soon as it is constructed.
    AdminSecurityPage *openList(SecuritySection section)
    {
        auto *page = fixture().open(new AdminSecurityPage(fixture().portal->client.get(), section));
        // QVERIFY leaves its function with a bare return, which does not compile in a function
        // that returns a pointer, hence the lambda. A wait that runs out is recorded as a failure,
        // but the page is still returned and the test goes on.
        [&] { QVERIFY(test::waitUntil([page] { return !page->isLoading(); })); }();
        return page;
    }

    // Does for the other console pages what openList does for the lists. It waits only for the
    // loading to end, so it also returns a page whose load failed, which healthFailure and
    // detailsFailure need.
    template<typename Page>
    Page *openTool(Page *page)
    {
        fixture().open(page);
        [&] { QVERIFY(test::waitUntil([page] { return !page->isLoading(); })); }();
        return page;
    }

private Q_SLOTS:
    // The direction applies to the whole application and is set once for all tests. The checks for
    // left-to-right passwords, stack traces and event facts mean something only against this
    // right-to-left default.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    // Qt Test calls this before each data row, so the request counts start at zero every time.
    // After openList a count of 1 is the first load, and 2 means that the list was read once more.
    void init() { m_fixture = std::make_unique<SecurityFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void sectionsOfTheRouteTable_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("permission");
        QTest::newRow("users") << u"users"_s << u"کاربران"_s << qint64(1002);
        QTest::newRow("roles") << u"roles"_s << u"نقش‌ها"_s << qint64(1007);
        QTest::newRow("sessions") << u"sessions"_s << u"نشست‌های فعال"_s << qint64(1082);
        QTest::newRow("logs") << u"logs"_s << u"گزارش‌های سیستم"_s << qint64(1000);
    }

    // Follows a key to its section and from there to the title and permission. The optional has to
    // be checked before it is dereferenced, because an unknown key gives no section.
    void sectionsOfTheRouteTable()
    {
        QFETCH(QString, key);
        QFETCH(QString, title);
        QFETCH(qint64, permission);
        const std::optional<SecuritySection> section = securitySectionOf(key);
        QVERIFY(section);
        QCOMPARE(securitySectionTitle(*section), title);
        QCOMPARE(securitySectionPermission(*section), permission);
        // Permission activation is no list section: it has a page class of its own, which
        // routesOpenTheirPages reaches by its route.
        QVERIFY(!securitySectionOf(u"permissions"_s));
    }

    // The administration menu reaches the five pages through the route table.
    void routesOpenTheirPages_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("section"); // -1: permission activation
        QTest::newRow("users") << u"/panel/security/user"_s << int(SecuritySection::Users);
        QTest::newRow("roles") << u"/panel/security/role"_s << int(SecuritySection::Roles);
        QTest::newRow("sessions") << u"/panel/security/sessions"_s << int(SecuritySection::Sessions);
        QTest::newRow("logs") << u"/panel/security/logging/all-logs"_s << int(SecuritySection::Logs);
        QTest::newRow("activation") << u"/panel/security/permission/permission-activation"_s << -1;
    }

    // Takes a route the way the menu does, through the registered table to a maker and from there
    // to a page. It checks the page's class, its section, and that account permission 1000 is
    // enough for it to load without being denied.
    void routesOpenTheirPages()
    {
        QFETCH(QString, route);
        QFETCH(int, section);
        // The makers can be looked up only after registration. This runs again for every data row
        // in the same process, so registering has to tolerate being repeated.
        registerSystemAdminPages();
        const AdminPageMaker maker = adminPageMaker(route);
        QVERIFY(maker);
        fixture().signIn({1000});
        QWidget *page = fixture().open(maker(fixture().portal->client.get(), route), route);
        if (section < 0) {
            QVERIFY(qobject_cast<SecurityPermissionsPage *>(page));
        } else {
            auto *list = qobject_cast<AdminSecurityPage *>(page);
            QVERIFY(list);
            QCOMPARE(int(list->section()), section);
        }
        // This cast is unchecked. It relies on the qobject_cast checks above having established
        // the page's class, so keep them before it.
        KORVATH_TRY_VERIFY(!static_cast<ConsolePage *>(page)->isLoading());
        QVERIFY(!static_cast<ConsolePage *>(page)->showsDenied());
        QVERIFY(!adminPageMaker(u"/panel/security/other"_s));
    }

    // A status change is a toggle: the request carries the id and no target state. The test
    // follows it from the confirmation through one re-read of the account to the write and the
    // reload, after which the button has turned from deactivating to activating.
    void statusChangeSendsOnlyTheId()
    {
        fixture().signIn({1000});
        AdminSecurityPage *page = openList(SecuritySection::Users);
        const QJsonObject row = rowWithId(page->rows(), 2);
        QCOMPARE(row.value(u"isActive"_s), QJsonValue(true));
        QVERIFY(AdminSecurityPage::cardButton(cardOf(page, 2), u"غیرفعال کردن"_s));
        // Queued before the action starts, because the action asks for confirmation while it is
        // being awaited and takes the waiting answer.
        fixture().dialogs->answer(true);
        test::await(page->action(u"status"_s, row));
        QCOMPARE(fixture().dialogs->requests.first().title, u"تغییر وضعیت کاربر"_s);
        QCOMPARE(fixture().dialogs->requests.first().message,
                 u"علی احمدی\nاین عملیات روی حساب یا دسترسی واقعی اثر می‌گذارد."_s);
        QCOMPARE(fixture().count(u"User/Get"_s), 1);
        QCOMPARE(fixture().lastBody(u"User/ChangeStatus"_s), QByteArray(R"({"id":2})"));
        // Wait for the count first and for the loading to end second. Before the reload begins
        // isLoading() is false as well, so asking for that alone could pass while the old rows are
        // still shown.
        KORVATH_TRY_COMPARE(fixture().count(u"User/GetAll"_s), 2);
        KORVATH_TRY_VERIFY(!page->isLoading());
        QCOMPARE(rowWithId(page->rows(), 2).value(u"isActive"_s), QJsonValue(false));
        QVERIFY(AdminSecurityPage::cardButton(cardOf(page, 2), u"فعال کردن"_s));
    }

    // Mended: "User/ChangeStatus" names no target, so it is held back when the re-read shows the
    // account in another state than the row (nothing is sent and the list is read again). A
    // re-read without the state (the editor's reply need not carry it) sends as before.
    void accountChangedBehindTheList_data()
    {
        QTest::addColumn<DevReply>("account");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<bool>("reloads");
        QTest::addColumn<QString>("error");
        const QString changed = u"وضعیت این حساب در این فاصله تغییر کرده است؛ فهرست دوباره خوانده شد و تغییری ارسال نشد."_s;
        // An answer with the account's names but no isActive at all. The two copies below add the
        // field as null and as true, so the three differ in nothing but the state.
        const QJsonObject editorReply{{u"id"_s, 2},
                                      {u"userName"_s, u"ali"_s},
                                      {u"userProfile"_s, QJsonObject{{u"name"_s, u"علی"_s}, {u"family"_s, u"احمدی"_s}}},
                                      {u"userRoles"_s, QJsonArray()},
                                      {u"userTypeIds"_s, QJsonArray()}};
        QJsonObject nullState = editorReply;
        nullState.insert(u"isActive"_s, QJsonValue());
        QJsonObject sameState = editorReply;
        sameState.insert(u"isActive"_s, true);
        QTest::newRow("deactivated meanwhile")
            << DevReply::json(QJsonObject{{u"id"_s, 2}, {u"isActive"_s, false}, {u"userProfile"_s, QJsonObject()}}) << false
            << true << changed;
        QTest::newRow("the editor's reply, no state") << DevReply::json(editorReply) << true << true << QString();
        QTest::newRow("state null") << DevReply::json(nullState) << true << true << QString();
        QTest::newRow("the same state") << DevReply::json(sameState) << true << true << QString();
        // The re-read asked for account 2 and the answer describes account 3. It counts as a
        // failed read: nothing is sent and the list is not read again, although the state in it
        // equals the row's.
        QTest::newRow("another account's reply")
            << DevReply::json(QJsonObject{{u"id"_s, 3}, {u"isActive"_s, true}}) << false << false << ConsolePage::failedMessage();
        QTest::newRow("not an object") << DevReply::json(u"x"_s) << false << false << ConsolePage::failedMessage();
        QTest::newRow("read failed") << DevReply::empty(500) << false << false << ConsolePage::failedMessage();
    }

    // Scripts only the re-read that comes before the write, then checks three things apart from
    // each other: whether the toggle was sent, whether the list was read again, and what the page
    // says. The row passed to the action still says active, and that is the state the re-read is
    // held against.
    void accountChangedBehindTheList()
    {
        QFETCH(DevReply, account);
        QFETCH(bool, sends);
        QFETCH(bool, reloads);
        QFETCH(QString, error);
        fixture().signIn({1000});
        AdminSecurityPage *page = openList(SecuritySection::Users);
        QCOMPARE(rowWithId(page->rows(), 2).value(u"isActive"_s), QJsonValue(true));
        fixture().server().replyOnce("GET", SecurityFixture::api(u"User/Get"_s), account);
        fixture().dialogs->answer(true);
        test::await(page->action(u"status"_s, rowWithId(page->rows(), 2)));
        QCOMPARE(fixture().count(u"User/Get"_s), 1);
        QCOMPARE(fixture().count(u"User/ChangeStatus"_s), sends ? 1 : 0);
        if (sends)
            QCOMPARE(fixture().lastBody(u"User/ChangeStatus"_s), QByteArray(R"({"id":2})"));
        KORVATH_TRY_COMPARE(fixture().count(u"User/GetAll"_s), reloads ? 2 : 1);
        KORVATH_TRY_VERIFY(!page->isLoading());
        QCOMPARE(page->error().value_or(QString()), error);
        QVERIFY(!page->isUncertain());
        QVERIFY(!page->isBusy());
        // The stand-in applied the change that went.
        QCOMPARE(rowWithId(page->rows(), 2).value(u"isActive"_s), QJsonValue(!sends));
    }

    void ownAccountCannotBeDeactivated()
    {
        fixture().signIn({1000});
        AdminSecurityPage *page = openList(SecuritySection::Users);
        fixture().dialogs->answer(true);
        test::await(page->action(u"status"_s, rowWithId(page->rows(), 1)));
        QCOMPARE(fixture().count(u"User/ChangeStatus"_s), 1);
        QCOMPARE(page->error().value_or(QString()), ConsolePage::failedMessage());
        QVERIFY(!page->isUncertain());
        fixture().dialogs->answer(true);
        test::await(page->action(u"delete"_s, rowWithId(page->rows(), 1)));
        QCOMPARE(fixture().count(u"User/Delete"_s), 1);
        QCOMPARE(page->error().value_or(QString()), ConsolePage::failedMessage());
    }

    // The userName item is sent even when empty, while name and mobile appear only when something
    // is left after trimming. So " user1 " goes out as "user1", and a name of two spaces leaves no
    // item behind.
    void accountQuery_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QueryList>("query");
        using Items = QueryList;
        const Items base{{u"pageIndex"_s, u"0"_s}, {u"pageCount"_s, u"20"_s}};
        QTest::newRow("empty search still sends userName") << QString() << QString() << QString()
                                                           << (base + Items{{u"userName"_s, QString()}});
        QTest::newRow("spaces only") << u"   "_s << u"  "_s << QString() << (base + Items{{u"userName"_s, QString()}});
        // A plus sign in a query can be read as a space, which would turn this search into "C" and
        // two blanks.
        QTest::newRow("plus signs arrive as typed") << u"C++"_s << QString() << QString() << (base + Items{{u"userName"_s, u"C++"_s}});
        QTest::newRow("filters in their order") << u" user1 "_s << u" علی "_s << u"0912"_s
                                                << (base + Items{{u"userName"_s, u"user1"_s}, {u"name"_s, u"علی"_s}, {u"mobile"_s, u"0912"_s}});
    }

    // Typing into the fields sends nothing. applyFilters() makes the second request, and its whole
    // query is compared, order included.
    void accountQuery()
    {
        QFETCH(QString, search);
        QFETCH(QString, name);
        QFETCH(QString, mobile);
        QFETCH(QueryList, query);
        fixture().signIn({1000});
        AdminSecurityPage *page = openList(SecuritySection::Users);
        page->searchField()->setText(search);
        page->filterField(u"name"_s)->setText(name);
        page->filterField(u"mobile"_s)->setText(mobile);
        page->applyFilters();
        KORVATH_TRY_COMPARE(fixture().count(u"User/GetAll"_s), 2);
        QCOMPARE(queryOf(fixture().server().requestsTo(SecurityFixture::api(u"User/GetAll"_s)).last()), query);
    }

    // The bodies are compared byte for byte, so the order of the keys counts. The user id goes out
    // as a number, the trace id loses its outer blanks but keeps the inner one, and the end date
    // moves from midnight to the last microsecond of its day. The second row is the same body
    // without "level".
    void logBody_data()
    {
        QTest::addColumn<std::optional<QString>>("level");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("a level, every filter")
            << std::optional<QString>(u"Error"_s)
            << QByteArray(R"({"pageIndex":0,"pageCount":20,"message":"C++ خطا","level":"Error","correlationId":"corr-0002",)"
                          R"("traceId":"t 1","ipAddress":"10.20.0.3","source":"Korvath","category":"Database","userId":9,)"
                          R"("startDate":"2025-03-20T00:00:00.000Z","endDate":"2025-03-21T23:59:59.999999Z"})");
        QTest::newRow("همه") << std::optional<QString>()
                             << QByteArray(R"({"pageIndex":0,"pageCount":20,"message":"C++ خطا","correlationId":"corr-0002",)"
                                           R"("traceId":"t 1","ipAddress":"10.20.0.3","source":"Korvath","category":"Database","userId":9,)"
                                           R"("startDate":"2025-03-20T00:00:00.000Z","endDate":"2025-03-21T23:59:59.999999Z"})");
    }

    void logBody()
    {
        QFETCH(std::optional<QString>, level);
        QFETCH(QByteArray, body);
        fixture().signIn({1000});
        AdminSecurityPage *page = openList(SecuritySection::Logs);
        // With no filters set the first load still sends an empty message, while the other filters
        // are left out altogether.
        QCOMPARE(fixture().lastBody(u"Logging/GetAllLogs"_s), QByteArray(R"({"pageIndex":0,"pageCount":20,"message":""})"));
        page->searchField()->setText(u" C++ خطا "_s);
        const QHash<QString, QString> texts{{u"correlationId"_s, u"corr-0002"_s}, {u"traceId"_s, u" t 1 "_s},
                                            {u"userId"_s, u"9"_s}, {u"ipAddress"_s, u"10.20.0.3"_s},
                                            {u"source"_s, u"Korvath"_s}, {u"category"_s, u"Database"_s}};
        // A QHash has no fixed order, so the fields are filled in an arbitrary one. The order of
        // the keys in the body must come from the page and not from the order of typing.
        for (auto text = texts.cbegin(); text != texts.cend(); ++text)
            page->filterField(text.key())->setText(text.value());
        page->dateField(u"startDate"_s)->setText(u"2025-03-20T00:00:00.000Z"_s);
        page->dateField(u"endDate"_s)->setText(u"2025-03-21T00:00:00.000Z"_s);
        // A chosen chip waits for the next load.
        page->levelChips().at(3)->click();
        QCOMPARE(page->level(), std::optional<QString>(u"Error"_s));
        // For the row without a level, "Error" has just been chosen and is now replaced by the
        // first chip. This checks that going back to all levels really clears the choice, not
        // merely that nothing was chosen.
        if (!level)
            page->levelChips().at(0)->click();
        QCOMPARE(page->level(), level);
        // Neither the chips nor the typed texts have caused a load, so the count is still that of
        // the opening. search() sends them all together.
        QCOMPARE(fixture().count(u"Logging/GetAllLogs"_s), 1);
        page->search();
        KORVATH_TRY_COMPARE(fixture().count(u"Logging/GetAllLogs"_s), 2);
        QCOMPARE(fixture().lastBody(u"Logging/GetAllLogs"_s), body);
        KORVATH_TRY_VERIFY(!page->isLoading());
        QVERIFY(!page->error());
    }

    // A load folds the panel but must keep what was entered in it: the text in the source field
    // and the chosen chip are the same afterwards, and the first chip has not become checked
    // again.
    void filterPanelFoldsAfterEveryLoad()
    {
        fixture().signIn({1000});
        AdminSecurityPage *page = openList(SecuritySection::Logs);
        QVERIFY(!page->filterPanel()->isExpanded());
        page->filterPanel()->toggle();
        page->filterField(u"source"_s)->setText(u"Korvath"_s);
        page->levelChips().at(2)->click();
        page->applyFilters();
        KORVATH_TRY_VERIFY(!page->isLoading());
        QVERIFY(!page->filterPanel()->isExpanded());
        QCOMPARE(page->filterField(u"source"_s)->text(), u"Korvath"_s);
        QVERIFY(page->levelChips().at(2)->isChecked());
        QVERIFY(!page->levelChips().at(0)->isChecked());
    }

    // The end of a day is its start plus one day less one microsecond, given in UTC.
    void dayEnd_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("a picked day") << u"2024-03-20T00:00:00.000Z"_s << u"2024-03-20T23:59:59.999999Z"_s;
        QTest::newRow("the last day of a leap February") << u"2024-02-29T00:00:00.000Z"_s << u"2024-02-29T23:59:59.999999Z"_s;
        QTest::newRow("the year's last day") << u"2025-12-31T00:00:00Z"_s << u"2025-12-31T23:59:59.999999Z"_s;
        // Midnight at +03:30 is 20:30 UTC on 20 March. A day later less a microsecond is
        // 20:29:59.999999 on 21 March, so the day is counted from the given instant and not from
        // the UTC calendar date.
        QTest::newRow("a zoned midnight") << u"2024-03-21T00:00:00+03:30"_s << u"2024-03-21T20:29:59.999999Z"_s;
        QTest::newRow("not a date") << u"1403/01/01"_s << QString();
    }

    // A text that cannot be read as a date gives no value, which value_or turns into the empty
    // string expected by that row.
    void dayEnd()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QCOMPARE(securityDayEnd(start).value_or(QString()), end);
    }

    // A page holds 20 rows, so 20 and 21 are the two sides of the boundary: the last total that
    // fits on one page and the first that needs a second.
    void pager_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("secondPage");
        QTest::newRow("20: one page") << 20 << false;
        QTest::newRow("21: two pages") << 21 << true;
    }

    void pager()
    {
        QFETCH(int, total);
        QFETCH(bool, secondPage);
        fixture().signIn({1000});
        if (total == 20) {
            QJsonArray items;
            for (int i = 1; i <= 20; ++i)
                items.append(QJsonObject{{u"id"_s, i}, {u"title"_s, u"نقش"_s}});
            fixture().server().reply("GET", SecurityFixture::api(u"Role/GetAll"_s),
                                     DevReply::json(QJsonObject{{u"items"_s, items}, {u"totalCount"_s, 20}}));
        }
        AdminSecurityPage *page = openList(SecuritySection::Roles);
        QCOMPARE(page->countText()->text(), QString(persianNumber(total) + u" مورد"_s));
        // The page number shown counts from one and is written in Persian digits, while
        // pageIndex() and the query count from zero. The second page is thus shown as ۲ and
        // requested as 1.
        QCOMPARE(page->pageText()->text(), u"۱"_s);
        QVERIFY(!page->previousButton()->isEnabled());
        QCOMPARE(page->nextButton()->isEnabled(), secondPage);
        if (!secondPage)
            return;
        page->nextButton()->click();
        KORVATH_TRY_COMPARE(page->pageIndex(), 1);
        KORVATH_TRY_VERIFY(!page->isLoading());
        // 21 roles less the 20 of the first page leave one row.
        QCOMPARE(page->rows().size(), 1);
        QCOMPARE(page->pageText()->text(), u"۲"_s);
        QVERIFY(page->previousButton()->isEnabled());
        QVERIFY(!page->nextButton()->isEnabled());
        const auto last = fixture().server().requestsTo(SecurityFixture::api(u"Role/GetAll"_s)).last();
        QCOMPARE(last.query.queryItemValue(u"pageIndex"_s), u"1"_s);
    }

    // A search that finds nothing is a successful load: the count reads zero and the empty notice
    // appears. The paging buttons stay visible but neither can be pressed.
    void emptyResult()
    {
        fixture().signIn({1000});
        AdminSecurityPage *page = openList(SecuritySection::Sessions);
        // Sessions are requested by "page" counting from one, unlike the account, role and log
        // lists, which send "pageIndex" counting from zero.
        QCOMPARE(fixture().server().requestsTo(SecurityFixture::api(u"SessionAdministration/GetActive"_s)).last().query.queryItemValue(u"page"_s),
                 u"1"_s);
        page->searchField()->setText(u"ناموجود"_s);
        page->search();
        KORVATH_TRY_COMPARE(fixture().count(u"SessionAdministration/GetActive"_s), 2);
        KORVATH_TRY_VERIFY(!page->isLoading());
        QCOMPARE(page->countText()->text(), u"۰ مورد"_s);
        QVERIFY(page->emptyNotice()->isVisible());
        QVERIFY(page->previousButton()->isVisible());
        QVERIFY(!page->previousButton()->isEnabled());
        QVERIFY(!page->nextButton()->isEnabled());
    }

    // The search and filter fields are made with the page but placed only in its body, which
    // the first load's answer makes; a page left before that still takes them with it.
    void fieldsGoWithAPageLeftWhileLoading_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("filters");
        QTest::newRow("users") << u"users"_s << QStringList{u"name"_s, u"family"_s, u"nationalCode"_s, u"mobile"_s};
        QTest::newRow("logs") << u"logs"_s
                              << QStringList{u"correlationId"_s, u"traceId"_s, u"userId"_s, u"ipAddress"_s, u"source"_s, u"category"_s};
    }

    // The page gets no parent and is never pushed, so the test owns it and can delete it while its
    // first load is still running. At that point there is no body that could own the fields.
    void fieldsGoWithAPageLeftWhileLoading()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, filters);
        const SecuritySection section = *securitySectionOf(key);
        fixture().signIn({1000});
        auto *page = new AdminSecurityPage(fixture().portal->client.get(), section);
        QVERIFY(page->isLoading());
        QVERIFY(!page->body());
        // A QPointer turns null when its widget is destroyed, which lets the test ask about the
        // fields after the page has gone.
        QList<QPointer<QWidget>> fields{page->searchField()};
        for (const QString &filter : filters)
            fields.append(page->filterField(filter));
        if (section == SecuritySection::Logs)
            fields << page->dateField(u"startDate"_s) << page->dateField(u"endDate"_s);
        // The fields have to be there first. A null returned for a misspelt key would otherwise
        // pass the last check without proving anything.
        for (const QPointer<QWidget> &field : std::as_const(fields))
            QVERIFY(field);
        delete page;
        for (const QPointer<QWidget> &field : std::as_const(fields))
            QVERIFY(!field);
    }

    // Which replies the lists' reader refuses is its own table's (content_kit_test); here, that
    // a refused list leaves the page as it was, a refused shape and a refused count alike.
    void malformedLists_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::newRow("items not a list") << QJsonValue(QJsonObject{{u"items"_s, 1}, {u"totalCount"_s, 1}});
        QTest::newRow("negative count") << QJsonValue(QJsonObject{{u"items"_s, QJsonArray()}, {u"totalCount"_s, -1}});
    }

    // The first load succeeds, so there is something to keep. The refused second one must then
    // leave the rows and the total of 21 alone, show the error and the retry button, and not claim
    // that the list is empty, even though one of the replies carries an empty list.
    void malformedLists()
    {
        QFETCH(QJsonValue, reply);
        fixture().signIn({1000});
        AdminSecurityPage *page = openList(SecuritySection::Roles);
        const QList<QJsonObject> before = page->rows();
        fixture().server().replyOnce("GET", SecurityFixture::api(u"Role/GetAll"_s), DevReply::json(reply));
        page->refreshButton()->click();
        KORVATH_TRY_COMPARE(fixture().count(u"Role/GetAll"_s), 2);
        KORVATH_TRY_VERIFY(!page->isLoading());
        QCOMPARE(page->error().value_or(QString()), u"اطلاعات دریافت نشد. اتصال و دسترسی را بررسی کنید."_s);
        QCOMPARE(page->rows(), before);
        QCOMPARE(page->total(), qint64(21));
        QVERIFY(page->retryButton()->isVisible());
        QVERIFY(!page->emptyNotice()->isVisible());
    }

    // Only a non-empty text counts as a temporary password. An empty text or an object is a
    // successful answer without one, which the page must report instead of opening the dialog.
    void passwordReset_data()
    {
        QTest::addColumn<DevReply>("reply");
        QTest::addColumn<bool>("shown");
        QTest::newRow("a temporary password") << DevReply::json(u"Tmp-4xQ9"_s) << true;
        QTest::newRow("empty text") << DevReply::json(u""_s) << false;
        QTest::newRow("an object") << DevReply::json(QJsonObject{{u"password"_s, u"x"_s}}) << false;
    }

    // The password dialog is gone by the time the action has ended, so its label is read in
    // onShow, while it is up. The confirmation must warn that the old password stops working, and
    // the request names the account as "userId", not "id".
    void passwordReset()
    {
        QFETCH(DevReply, reply);
        QFETCH(bool, shown);
        fixture().signIn({1000});
        AdminSecurityPage *page = openList(SecuritySection::Users);
        fixture().server().replyOnce("POST", SecurityFixture::api(u"User/ResetUserPassword"_s), reply);
        QString label;
        // These start as the opposite of what is expected, so that a dialog which never came up
        // cannot pass the checks on direction and format.
        Qt::LayoutDirection direction = Qt::RightToLeft;
        Qt::TextFormat format = Qt::RichText;
        QPointer<TemporaryPasswordDialog> dialog;
        fixture().dialogs->onShow = [&](QDialog *shownDialog) {
            dialog = qobject_cast<TemporaryPasswordDialog *>(shownDialog);
            if (!dialog)
                return;
            label = dialog->passwordLabel()->text();
            direction = dialog->passwordLabel()->layoutDirection();
            format = dialog->passwordLabel()->textFormat();
            // Closed as the user would, with Escape: its copy goes.
            QTest::keyClick(dialog, Qt::Key_Escape);
            // A failing QCOMPARE here leaves only the lambda. The failure is recorded, and the
            // rest of the test still runs.
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
            // The dialog object still exists here, but closing it must already have emptied the
            // label, so the password does not stay in a hidden widget.
            QCOMPARE(dialog->passwordLabel()->text(), QString());
        };
        fixture().dialogs->answer(true);
        fixture().dialogs->answer(int(QDialog::Accepted));
        test::await(page->action(u"reset"_s, rowWithId(page->rows(), 3)));
        QCOMPARE(fixture().dialogs->requests.first().title, u"بازنشانی رمز عبور"_s);
        QVERIFY(fixture().dialogs->requests.first().message.endsWith(u"رمز قبلی باطل می‌شود و رمز موقت فقط همین‌جا نمایش داده خواهد شد."_s));
        QCOMPARE(fixture().lastBody(u"User/ResetUserPassword"_s), QByteArray(R"({"userId":3})"));
        if (shown) {
            QCOMPARE(label, u"Tmp-4xQ9"_s);
            QCOMPARE(direction, Qt::LeftToRight);
            QCOMPARE(format, Qt::PlainText);
            QVERIFY(!dialog);
            KORVATH_TRY_COMPARE(fixture().count(u"User/GetAll"_s), 2);
            QVERIFY(!page->error());
            return;
        }
        // The one request is the confirmation; the second queued answer was never taken, which
        // shows that no password dialog was opened.
        QCOMPARE(fixture().dialogs->requests.size(), 1);
        QCOMPARE(page->error().value_or(QString()), u"رمز موقت در پاسخ موجود نیست. بازنشانی را بدون بررسی تکرار نکنید."_s);
        // Without a password in the answer the list is not read again, and the message tells the
        // user to check before repeating the reset.
        QCOMPARE(fixture().count(u"User/GetAll"_s), 1);
    }

    // After a 503 nobody can tell whether the deletion took place. The page then disables status,
    // reset and delete on other rows as well, but leaves editing and adding open. Only a load that
    // succeeds lifts this.
    void unknownOutcomeHoldsTheRowActions()
    {
        fixture().signIn({1000});
        AdminSecurityPage *page = openList(SecuritySection::Users);
        fixture().server().replyOnce("POST", SecurityFixture::api(u"User/Delete"_s), DevReply::empty(503));
        fixture().dialogs->answer(true);
        test::await(page->action(u"delete"_s, rowWithId(page->rows(), 5)));
        QVERIFY(page->isUncertain());
        QWidget *card = cardOf(page, 2);
        for (const QString &text : {u"غیرفعال کردن"_s, u"بازنشانی رمز"_s, u"حذف"_s})
            QVERIFY2(!AdminSecurityPage::cardButton(card, text)->isEnabled(), qPrintable(text));
        QVERIFY(AdminSecurityPage::cardButton(card, u"ویرایش"_s)->isEnabled());
        QVERIFY(page->addButton()->isEnabled());
        // Nothing further is sent until a load succeeds.
        fixture().dialogs->answer(true);
        test::await(page->action(u"status"_s, rowWithId(page->rows(), 2)));
        // The action stopped before its first step, the re-read of the account, and not just
        // before the write.
        QCOMPARE(fixture().count(u"User/Get"_s), 0);
        fixture().server().replyOnce("GET", SecurityFixture::api(u"User/GetAll"_s), DevReply::empty(500));
        page->refreshButton()->click();
        KORVATH_TRY_COMPARE(fixture().count(u"User/GetAll"_s), 2);
        KORVATH_TRY_VERIFY(!page->isLoading());
        // A failed reload says nothing about what became of the deletion, so the hold has to
        // outlast it.
        QVERIFY(page->isUncertain());
        page->refreshButton()->click();
        KORVATH_TRY_COMPARE(fixture().count(u"User/GetAll"_s), 3);
        KORVATH_TRY_VERIFY(!page->isLoading());
        QVERIFY(!page->isUncertain());
        QVERIFY(AdminSecurityPage::cardButton(cardOf(page, 2), u"حذف"_s)->isEnabled());
    }

    // Whether a session may be ended is taken from the row's canRevoke. Both ways are checked: the
    // card has no button, and calling the action directly does nothing, without even asking for
    // confirmation.
    void revokeOnlyWhereAllowed()
    {
        fixture().signIn({1000});
        AdminSecurityPage *page = openList(SecuritySection::Sessions);
        const QJsonObject own = page->rows().at(0);
        QCOMPARE(own.value(u"canRevoke"_s), QJsonValue(false));
        QVERIFY(!AdminSecurityPage::cardButton(page->cards().at(0), u"پایان نشست"_s));
        test::await(page->action(u"revoke"_s, own));
        QVERIFY(fixture().dialogs->requests.isEmpty());
        const QJsonObject other = page->rows().at(1);
        QVERIFY(AdminSecurityPage::cardButton(page->cards().at(1), u"پایان نشست"_s));
        fixture().dialogs->answer(true);
        test::await(page->action(u"revoke"_s, other));
        QCOMPARE(fixture().dialogs->requests.first().title, u"پایان دادن به نشست"_s);
        const QJsonObject sent = fixture().lastJson(u"SessionAdministration/Revoke"_s);
        // The write names both the session and its user, each taken unchanged from the row.
        QCOMPARE(sent, QJsonObject({{u"id"_s, other.value(u"id"_s)}, {u"userId"_s, other.value(u"userId"_s)}}));
        KORVATH_TRY_COMPARE(fixture().count(u"SessionAdministration/GetActive"_s), 2);
        KORVATH_TRY_VERIFY(!page->isLoading());
        QCOMPARE(page->total(), qint64(6));
        // The facts of a session card.
        QStringList labels;
        for (const AdminFact *fact : page->cards().at(0)->findChildren<AdminFact *>())
            labels.append(fact->label());
        QCOMPARE(labels, QStringList({u"نام کاربری"_s, u"مرورگر / دستگاه"_s, u"آدرس IP"_s, u"شروع نشست"_s, u"پایان اعتبار"_s}));
    }

    // A role whose showInList is false gets neither an edit nor a delete button, while the role
    // after it gets both.
    void rolesHiddenFromTheListKeepTheirButtons()
    {
        fixture().signIn({1000});
        AdminSecurityPage *page = openList(SecuritySection::Roles);
        QCOMPARE(page->rows().at(0).value(u"showInList"_s), QJsonValue(false));
        QVERIFY(!AdminSecurityPage::cardButton(page->cards().at(0), u"ویرایش"_s));
        QVERIFY(!AdminSecurityPage::cardButton(page->cards().at(0), u"حذف"_s));
        QVERIFY(AdminSecurityPage::cardButton(page->cards().at(1), u"ویرایش"_s));
        QVERIFY(AdminSecurityPage::cardButton(page->cards().at(1), u"حذف"_s));
        QCOMPARE(page->addButton()->text(), u"افزودن نقش"_s);
    }

    // Permission 1000 brings every action, and those beyond editing fold under one button. With
    // 1004 added to viewing there are just editing and the status change, which both stay in the
    // row. Without it the card has no buttons.
    void accountButtons_data()
    {
        QTest::addColumn<QSet<qint64>>("held");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("add");
        QTest::newRow("every action folds into one sheet")
            << QSet<qint64>{1000} << QStringList{u"ویرایش"_s, u"عملیات حساب"_s} << true;
        QTest::newRow("two actions stay") << QSet<qint64>{1078, 1002, 1004} << QStringList{u"ویرایش"_s, u"غیرفعال کردن"_s} << false;
        QTest::newRow("view only") << QSet<qint64>{1078, 1002} << QStringList{} << false;
    }

    // The button group is looked up with an if because a card without actions may have none. The
    // list of texts then stays empty, which is what the view-only row expects.
    void accountButtons()
    {
        QFETCH(QSet<qint64>, held);
        QFETCH(QStringList, shown);
        QFETCH(bool, add);
        fixture().signIn(held);
        AdminSecurityPage *page = openList(SecuritySection::Users);
        QWidget *card = cardOf(page, 2);
        QStringList texts;
        if (auto *group = card->findChild<ActionButtonGroup *>()) {
            for (QAbstractButton *button : group->shownButtons())
                texts.append(button->text());
        }
        QCOMPARE(texts, shown);
        // Visibility is asked relative to the page, so the answer is the page's own choice and
        // does not depend on whether its ancestors are shown.
        QCOMPARE(page->addButton()->isVisibleTo(page), add);
        auto *header = card->findChild<RecordCardHeader *>();
        QCOMPARE(header->titleBlock()->text(), u"علی احمدی"_s);
        QCOMPARE(header->chip()->text(), u"حساب فعال"_s);
        // The account holds no role: no roles row (never "[]").
        QCOMPARE(factLabels(card->findChildren<AdminFact *>()), QStringList({u"موبایل"_s, u"روش ثبت‌نام"_s}));
    }

    void accountFacts_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QStringList>("facts");
        const QJsonObject base{{u"id"_s, 9}, {u"fullName"_s, u"سارا"_s}, {u"userName"_s, u"sara"_s}, {u"isActive"_s, true}};
        // Copies the base row and adds the given fields, so that each case lists only what it is
        // about. The base's name and user name produce no facts, as the expected lists show.
        auto with = [base](std::initializer_list<std::pair<const char *, QJsonValue>> values) {
            QJsonObject row = base;
            for (const auto &[key, value] : values)
                row.insert(QLatin1String(key), value);
            return row;
        };
        QTest::newRow("roles joined") << with({{"roles", QJsonArray{u"مدیر کل"_s, u"ویراستار"_s}}, {"mobile", u"09120000000"_s}})
                                      << QStringList{u"نقش‌ها=مدیر کل، ویراستار"_s, u"موبایل=۰۹۱۲۰۰۰۰۰۰۰"_s};
        // The national code has to remain text: read as a number, 0012345679 would lose its two
        // leading zeros. Only its digits are changed to Persian ones.
        QTest::newRow("no roles, no row") << with({{"roles", QJsonArray()}, {"nationalCode", u"0012345679"_s}})
                                          << QStringList{u"کد ملی=۰۰۱۲۳۴۵۶۷۹"_s};
        QTest::newRow("nulls are left out")
            << with({{"roles", QJsonValue::Null}, {"mobile", QJsonValue::Null}, {"creationSourceTitle", u"پیامک"_s}})
            << QStringList{u"روش ثبت‌نام=پیامک"_s};
    }

    // A fact with nothing to show is left out, never "null", "[]" or "[a]".
    void accountFacts()
    {
        QFETCH(QJsonObject, row);
        QFETCH(QStringList, facts);
        fixture().signIn({1000});
        // Scripted before the page is opened, because this reply has to answer the very first
        // load.
        fixture().server().replyOnce("GET", SecurityFixture::api(u"User/GetAll"_s),
                                     DevReply::json(QJsonObject{{u"items"_s, QJsonArray{row}}, {u"totalCount"_s, 1}}));
        AdminSecurityPage *page = openList(SecuritySection::Users);
        QWidget *card = cardOf(page, 9);
        QVERIFY(card);
        QStringList shown;
        for (const AdminFact *fact : card->findChildren<AdminFact *>())
            shown.append(fact->label() + u'=' + fact->value());
        QCOMPARE(shown, facts);
    }

    // A null full name falls back to the user name, but an empty one does not and ends as a dash.
    // A value that is not text, such as the message 5, is shown as text.
    void rowTitles_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QString>("title");
        QTest::newRow("account") << int(SecuritySection::Users) << QJsonObject{{u"fullName"_s, u"علی"_s}, {u"userName"_s, u"a"_s}} << u"علی"_s;
        QTest::newRow("account without a name") << int(SecuritySection::Users) << QJsonObject{{u"fullName"_s, QJsonValue::Null}, {u"userName"_s, u"a"_s}} << u"a"_s;
        QTest::newRow("nothing at all") << int(SecuritySection::Sessions) << QJsonObject{} << u"—"_s;
        QTest::newRow("empty name") << int(SecuritySection::Sessions) << QJsonObject{{u"fullName"_s, u""_s}, {u"userName"_s, u"a"_s}} << u"—"_s;
        QTest::newRow("role") << int(SecuritySection::Roles) << QJsonObject{{u"title"_s, u"ویراستار"_s}} << u"ویراستار"_s;
        QTest::newRow("event") << int(SecuritySection::Logs) << QJsonObject{{u"message"_s, 5}} << u"5"_s;
    }

    void rowTitles()
    {
        QFETCH(int, section);
        QFETCH(QJsonObject, row);
        QFETCH(QString, title);
        QCOMPARE(securityRowTitle(SecuritySection(section), row), title);
    }

    // Follows three ways out of the editor by the number of list reads: leaving it untouched keeps
    // the count at 1, a confirmed save raises it to 2, and leaving after a save with an unknown
    // outcome raises it to 3.
    void editorOpensAndReloadsOnSave()
    {
        fixture().signIn({1000});
        AdminSecurityPage *page = openList(SecuritySection::Roles);
        // Started and not awaited: edit() does not finish until the editor has been left, so
        // awaiting it here would block the very steps that leave it.
        auto editing = test::start(page->edit(page->rows().at(2)));
        KORVATH_TRY_VERIFY(qobject_cast<SecurityIdentityEditor *>(fixture().navigator->top()));
        auto *editor = qobject_cast<SecurityIdentityEditor *>(fixture().navigator->top());
        QCOMPARE(editor->recordId(), std::optional<qint64>(3));
        KORVATH_TRY_VERIFY(editor->isReady());
        // Escape leaves an untouched editor; the list stays as it was.
        QTest::keyClick(fixture().navigator.get(), Qt::Key_Escape);
        editing.result();
        QCOMPARE(fixture().navigator->top(), page);
        QCOMPARE(fixture().count(u"Role/GetAll"_s), 1);
        auto saving = test::start(page->edit(page->rows().at(2)));
        KORVATH_TRY_VERIFY(qobject_cast<SecurityIdentityEditor *>(fixture().navigator->top()));
        // Each edit() opens a new editor, so the pointer has to be taken again; the earlier one
        // belongs to an editor already left.
        editor = qobject_cast<SecurityIdentityEditor *>(fixture().navigator->top());
        KORVATH_TRY_VERIFY(editor->isReady());
        fixture().dialogs->answer(true);
        test::await(editor->save());
        saving.result();
        QCOMPARE(fixture().navigator->top(), page);
        KORVATH_TRY_COMPARE(fixture().count(u"Role/GetAll"_s), 2);

        // A save whose outcome is unknown sends the user back to check the list: it is read
        // again once the editor is left.
        auto unknown = test::start(page->edit(page->rows().at(2)));
        KORVATH_TRY_VERIFY(qobject_cast<SecurityIdentityEditor *>(fixture().navigator->top()));
        editor = qobject_cast<SecurityIdentityEditor *>(fixture().navigator->top());
        KORVATH_TRY_VERIFY(editor->isReady());
        fixture().server().replyOnceAfterHandling("POST", fixture().api(u"Role/Update"_s), DevReply::empty(500));
        fixture().dialogs->answer(true);
        test::await(editor->save());
        QVERIFY(editor->isUncertain());
        // Unlike a successful save, an uncertain one does not close the editor. The user has to
        // leave it, and only then is the list read again.
        QCOMPARE(fixture().navigator->top(), editor);
        QTest::keyClick(fixture().navigator.get(), Qt::Key_Escape);
        unknown.result();
        QCOMPARE(fixture().navigator->top(), page);
        KORVATH_TRY_COMPARE(fixture().count(u"Role/GetAll"_s), 3);
    }

    // The period must lie between 1 and 3650 days, so 0 and 3651 are the nearest refused values.
    // When everything is cleared the period is still sent: an empty field becomes 30, while a
    // typed 90 goes out as 90.
    void retention_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("clearAll");
        QTest::addColumn<QByteArray>("body"); // empty: refused
        QTest::addColumn<QString>("question");
        QTest::newRow("0") << u"0"_s << false << QByteArray() << QString();
        QTest::newRow("3651") << u"3651"_s << false << QByteArray() << QString();
        QTest::newRow("empty") << QString() << false << QByteArray() << QString();
        QTest::newRow("1") << u"1"_s << false << QByteArray(R"({"clearAll":false,"retentionDays":1})")
                           << u"رویدادهای قدیمی‌تر از ۱ روز حذف شوند؟"_s;
        QTest::newRow("3650") << u"3650"_s << false << QByteArray(R"({"clearAll":false,"retentionDays":3650})")
                              << u"رویدادهای قدیمی‌تر از ۳۶۵۰ روز حذف شوند؟"_s;
        const QString all = u"تمام گزارش‌های ثبت‌شده حذف شوند؟ این عملیات برگشت‌پذیر نیست."_s;
        QTest::newRow("all, empty") << QString() << true << QByteArray(R"({"clearAll":true,"retentionDays":30})") << all;
        QTest::newRow("all, 90") << u"90"_s << true << QByteArray(R"({"clearAll":true,"retentionDays":90})") << all;
    }

    // Runs a clean-up from the text typed to the body sent. The field opens with 30, and choosing
    // to clear everything disables it without changing its text.
    void retention()
    {
        QFETCH(QString, text);
        QFETCH(bool, clearAll);
        QFETCH(QByteArray, body);
        QFETCH(QString, question);
        fixture().signIn({1000});
        auto *tools = openTool(new SecurityLoggingTools(fixture().portal->client.get()));
        QCOMPARE(tools->retentionField()->text(), u"30"_s);
        tools->retentionField()->setText(text);
        if (clearAll) {
            QTest::mouseClick(tools->clearAllOption(), Qt::LeftButton);
            QVERIFY(!tools->retentionField()->isEnabled());
            QCOMPARE(tools->retentionField()->text(), text);
        }
        fixture().dialogs->answer(true);
        test::await(tools->clear());
        QCOMPARE(fixture().count(u"Logging/ClearOldLogs"_s), body.isEmpty() ? 0 : 1);
        if (body.isEmpty()) {
            // The period is checked before the user is asked, so a refused value opens no dialog.
            QVERIFY(fixture().dialogs->requests.isEmpty());
            QCOMPARE(tools->error().value_or(QString()), u"مدت نگهداری باید بین ۱ و ۳۶۵۰ روز باشد."_s);
            return;
        }
        QCOMPARE(fixture().dialogs->requests.first().title, u"حذف رویدادها"_s);
        QCOMPARE(fixture().dialogs->requests.first().message, question);
        QCOMPARE(fixture().lastBody(u"Logging/ClearOldLogs"_s), body);
        QCOMPARE(tools->notice().value_or(QString()), u"پاک‌سازی تأیید شد."_s);
        // A confirmed clean-up does not read the service's health again; the one request is from
        // opening the page.
        QCOMPARE(fixture().count(u"Logging/GetLoggingHealth"_s), 1);
    }

    // Clean-up is system-wide: the stand-in keeps who did it, and a clean-up never removes that.
    void cleanUpKeepsTheAuditTrail()
    {
        fixture().signIn({1000});
        auto *tools = openTool(new SecurityLoggingTools(fixture().portal->client.get()));
        QTest::mouseClick(tools->clearAllOption(), Qt::LeftButton);
        fixture().dialogs->answer(true);
        test::await(tools->clear());
        fixture().dialogs->answer(true);
        test::await(tools->clear());
        AdminSecurityPage *page = openList(SecuritySection::Logs);
        // Each of the two clean-ups left one audit record, and the second did not remove the
        // record of the first.
        QCOMPARE(page->total(), qint64(2));
        for (const QJsonObject &row : page->rows()) {
            QCOMPARE(row.value(u"category"_s), QJsonValue(u"Audit"_s));
            QCOMPARE(row.value(u"userName"_s), QJsonValue(u"staff"_s));
        }
    }

    // Unlike the lists, a successful reload is not enough here. It ends the uncertainty, but the
    // clean-up stays disabled on this page, and calling clear() directly sends nothing more.
    void unknownCleanUpOutcomeHoldsTheButton()
    {
        fixture().signIn({1000});
        auto *tools = openTool(new SecurityLoggingTools(fixture().portal->client.get()));
        fixture().server().replyOnce("POST", SecurityFixture::api(u"Logging/ClearOldLogs"_s), DevReply::empty(504));
        fixture().dialogs->answer(true);
        test::await(tools->clear());
        QVERIFY(!tools->clearButton()->isEnabled());
        tools->retryButton()->click();
        KORVATH_TRY_COMPARE(fixture().count(u"Logging/GetLoggingHealth"_s), 2);
        KORVATH_TRY_VERIFY(!tools->isLoading());
        QVERIFY(!tools->isUncertain());
        QVERIFY(!tools->clearButton()->isEnabled());
        fixture().dialogs->answer(true);
        test::await(tools->clear());
        QCOMPARE(fixture().count(u"Logging/ClearOldLogs"_s), 1);
    }

    // The service counts as healthy only when isHealthy is the JSON value true; a missing field or
    // the text "true" gives the warning headline. Facts appear only for fields that are present
    // and not null. Switches are shown as words and numbers in Persian digits, so 12500 becomes
    // ۱۲,۵۰۰.
    void healthFacts_data()
    {
        QTest::addColumn<QJsonObject>("health");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QStringList>("facts");
        const QString attention = u"زیرساخت ثبت رویداد نیازمند بررسی است"_s;
        QTest::newRow("no isHealthy") << QJsonObject{{u"fileEnabled"_s, false}, {u"bufferSize"_s, 12500}} << attention
                                      << QStringList{u"فایل: غیرفعال"_s, u"ظرفیت بافر: ۱۲,۵۰۰"_s};
        QTest::newRow("healthy") << QJsonObject{{u"isHealthy"_s, true}, {u"databaseEnabled"_s, true}, {u"serviceName"_s, u"api"_s},
                                                {u"droppedEvents"_s, 0.5}}
                                 << u"ثبت رویداد سالم است"_s
                                 << QStringList{u"سرویس: api"_s, u"دیتابیس: فعال"_s, u"رویدادهای ازدست‌رفته: ۰.۵"_s};
        QTest::newRow("healthy as text is not healthy") << QJsonObject{{u"isHealthy"_s, u"true"_s}} << attention << QStringList{};
        // The expected time is made with replyDate, so this row ties the fact to that formatter
        // without fixing the format itself.
        QTest::newRow("last error and its time")
            << QJsonObject{{u"lastInternalError"_s, QJsonValue::Null}, {u"lastInternalErrorTimeUtc"_s, u"2024-03-20T08:30:00Z"_s}}
            << attention << QStringList{QString(u"زمان آخرین خطا: "_s + replyDate(QJsonValue(u"2024-03-20T08:30:00Z"_s)))};
    }

    void healthFacts()
    {
        QFETCH(QJsonObject, health);
        QFETCH(QString, headline);
        QFETCH(QStringList, facts);
        fixture().signIn({1000});
        fixture().server().reply("GET", SecurityFixture::api(u"Logging/GetLoggingHealth"_s), DevReply::json(health));
        auto *tools = openTool(new SecurityLoggingTools(fixture().portal->client.get()));
        QCOMPARE(tools->headline()->text(), headline);
        QStringList shown;
        for (const AdminFact *fact : tools->facts())
            shown.append(fact->label() + u": "_s + fact->value());
        QCOMPARE(shown, facts);
    }

    // The answer arrives but is an array where an object is needed. The page must treat that as a
    // failed load: no health kept, an error and a way to retry.
    void healthFailure()
    {
        fixture().signIn({1000});
        fixture().server().reply("GET", SecurityFixture::api(u"Logging/GetLoggingHealth"_s), DevReply::json(QJsonArray()));
        auto *tools = openTool(new SecurityLoggingTools(fixture().portal->client.get()));
        QCOMPARE(tools->error().value_or(QString()), u"وضعیت سرویس دریافت نشد."_s);
        QVERIFY(!tools->health());
        QVERIFY(tools->retryButton()->isVisible());
    }

    void eventDetails_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("trace");
        QTest::addColumn<bool>("exception");
        QTest::addColumn<QString>("time");
        QTest::newRow("an error with its trace") << qint64(5002) << true << true << QString();
        QTest::newRow("a null exception") << qint64(5001) << false << false << QString();
        QTest::newRow("no time") << qint64(5011) << false << false << u"—"_s;
    }

    // Checks the facts by position and by label. The message comes first and the time last. The
    // time is always there, with a dash when unknown, whereas other fields without a value are
    // left out.
    void eventDetails()
    {
        QFETCH(qint64, id);
        QFETCH(bool, trace);
        QFETCH(bool, exception);
        QFETCH(QString, time);
        fixture().signIn({1000});
        auto *details = openTool(new SecurityLogDetails(fixture().portal->client.get(), id));
        QCOMPARE(fixture().server().requestsTo(SecurityFixture::api(u"Logging/GetSystemLogDetails"_s)).last().query.queryItemValue(u"logId"_s),
                 QString::number(id));
        const QStringList labels = factLabels(details->facts());
        QCOMPARE(labels.first(), u"پیام"_s);
        QCOMPARE(labels.last(), u"زمان"_s);
        QCOMPARE(labels.contains(u"استثنا"_s), exception);
        QVERIFY(!labels.contains(u"والد"_s)); // null in every sample event
        // The trace view exists only for an event that has a trace, so it must not be dereferenced
        // for the others.
        QCOMPARE(bool(details->stackTrace()), trace);
        if (trace) {
            QVERIFY(details->stackTrace()->isReadOnly());
            QVERIFY(details->stackTrace()->toPlainText().contains(u"Worker11.Run()"_s));
            QCOMPARE(details->stackTrace()->layoutDirection(), Qt::LeftToRight);
        }
        if (!time.isEmpty())
            QCOMPARE(details->facts().last()->value(), time);
        // The message and the error message follow the page's direction. The other facts are
        // marked left to right.
        for (const AdminFact *fact : details->facts()) {
            const bool pageDirection = fact->label() == u"پیام"_s || fact->label() == u"پیام خطا"_s;
            QCOMPARE(fact->isLeftToRight(), !pageDirection);
            if (fact->label() == u"ویژگی‌ها"_s)
                QVERIFY(fact->value().startsWith(u"{"_s));
        }
    }

    // A fact is cut at factTextCap characters and gets an ellipsis, hence the one character more
    // that is allowed. The stack trace is not cut: all 100000 characters must be in its view.
    void hugeEventFieldsAreCut()
    {
        fixture().signIn({1000});
        const QString huge(100000, u'ب');
        fixture().server().reply("GET", SecurityFixture::api(u"Logging/GetSystemLogDetails"_s),
                                 DevReply::json(QJsonObject{{u"message"_s, huge}, {u"exceptionStackTrace"_s, huge},
                                                            {u"properties"_s, QJsonObject{{u"k"_s, huge}}}}));
        auto *details = openTool(new SecurityLogDetails(fixture().portal->client.get(), 1));
        QVERIFY(details->facts().first()->value().size() <= SecurityLogDetails::factTextCap + 1);
        QVERIFY(details->facts().first()->value().endsWith(u"…"_s));
        QCOMPARE(details->stackTrace()->toPlainText().size(), huge.size());
        // The scripted event has no time, so the last fact is the dash.
        QCOMPARE(details->facts().last()->value(), u"—"_s);
    }

    void detailsFailure()
    {
        fixture().signIn({1000});
        auto *details = openTool(new SecurityLogDetails(fixture().portal->client.get(), 424242));
        QCOMPARE(details->error().value_or(QString()), u"جزئیات رویداد دریافت نشد."_s);
        QVERIFY(!details->entry());
    }

    // The second account holds the same permission, so the pages close because their owner changed
    // and not because a right is missing. Once denied they must neither ask nor send anything,
    // even when an action or a load is called directly.
    void ownerChangeClosesEveryPage()
    {
        fixture().signIn({1000});
        QList<ConsolePage *> pages;
        for (SecuritySection section : {SecuritySection::Users, SecuritySection::Roles, SecuritySection::Sessions, SecuritySection::Logs})
            pages.append(openList(section));
        pages.append(openTool(new SecurityLogDetails(fixture().portal->client.get(), 5001)));
        pages.append(openTool(new SecurityLoggingTools(fixture().portal->client.get())));
        // Taken before the switch, so that the action called afterwards gets a real row. If
        // nothing is sent, that is due to the denied page and not to an empty row.
        const QJsonObject row = static_cast<AdminSecurityPage *>(pages.at(0))->rows().at(1);
        fixture().switchAccount({1000});
        for (ConsolePage *page : pages) {
            QVERIFY(page->showsDenied());
            QCOMPARE(page->deniedText()->text(), u"دسترسی به این بخش فعال نیست."_s);
        }
        auto *users = static_cast<AdminSecurityPage *>(pages.at(0));
        fixture().dialogs->answer(true);
        test::await(users->action(u"delete"_s, row));
        users->load();
        auto *tools = static_cast<SecurityLoggingTools *>(pages.last());
        test::await(tools->clear());
        QVERIFY(fixture().dialogs->requests.isEmpty());
        QCOMPARE(fixture().count(u"User/Delete"_s), 0);
        // The one read is from opening the list; the load() called on the denied page sent
        // nothing.
        QCOMPARE(fixture().count(u"User/GetAll"_s), 1);
        QCOMPARE(fixture().count(u"Logging/ClearOldLogs"_s), 0);
    }

    // Every page fits the 460 window and, scrolled to its end, ends clear of the shell's
    // floating bottom bar.
    void pagesFitTheWindow_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("users") << 0;
        QTest::newRow("roles") << 1;
        QTest::newRow("sessions") << 2;
        QTest::newRow("logs") << 3;
        QTest::newRow("event details") << 4;
        QTest::newRow("logging tools") << 5;
    }

    // The bar covers 88 of the 740 pixels, so the navigator is 652 high. It is given that size
    // before the page is pushed, and layoutProblem then scrolls to the end and names the first
    // widget past the width, or the lowest one if it ends below the navigator.
    void pagesFitTheWindow()
    {
        QFETCH(int, page);
        constexpr int inset = 88;
        fixture().underTheBottomBar(inset);
        fixture().signIn({1000});
        PortalClient *client = fixture().portal->client.get();
        ConsolePage *shown = nullptr;
        if (page < 4) {
            const SecuritySection sections[] = {SecuritySection::Users, SecuritySection::Roles, SecuritySection::Sessions, SecuritySection::Logs};
            auto *list = openList(sections[page]);
            // The filter panel open too: its fields are the widest part.
            if (auto *filters = list->body()->findChild<CollapsibleSection *>(); filters && !filters->isExpanded())
                filters->toggle();
            shown = list;
        } else if (page == 4) {
            shown = openTool(new SecurityLogDetails(client, 5001));
        } else {
            shown = openTool(new SecurityLoggingTools(client));
        }
        QVERIFY(shown->body());
        const QString problem = fixture().layoutProblem(shown);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // A list of 20 rows is taller than the window: its end was really brought up.
        QVERIFY(page > 3 || shown->scrollArea()->verticalScrollBar()->maximum() > 0);
    }

    // Opening the tools may change the log, so leaving them reads the list again. The event page
    // opened afterwards takes its id from the row, and Escape returns to the same list.
    void toolsPageReloadsTheLogWhenClosed()
    {
        fixture().signIn({1000});
        AdminSecurityPage *page = openList(SecuritySection::Logs);
        auto opened = test::start(page->openLoggingTools());
        KORVATH_TRY_VERIFY(qobject_cast<SecurityLoggingTools *>(fixture().navigator->top()));
        QTest::keyClick(fixture().navigator.get(), Qt::Key_Escape);
        opened.result();
        KORVATH_TRY_COMPARE(fixture().count(u"Logging/GetAllLogs"_s), 2);
        auto details = test::start(page->details(page->rows().at(0)));
        KORVATH_TRY_VERIFY(qobject_cast<SecurityLogDetails *>(fixture().navigator->top()));
        QCOMPARE(qobject_cast<SecurityLogDetails *>(fixture().navigator->top())->eventId(), page->rows().at(0).value(u"id"_s).toInteger());
        QTest::keyClick(fixture().navigator.get(), Qt::Key_Escape);
        details.result();
        QCOMPARE(fixture().navigator->top(), page);
    }
};

// The class is declared in this source file, so the moc output for its Q_OBJECT has to be included
// below; without it the test does not link.
KORVATH_TEST_MAIN(SecurityListsTest)
#include "security_lists_test.moc"
