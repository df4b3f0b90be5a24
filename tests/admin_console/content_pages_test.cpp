// The content list, edit, questions and report pages against the stand-in.
#include "admin_console/admin_console_endpoints.h"
#include "admin_console/admin_content_page.h"
#include "admin_console/collection_form.h"
#include "admin_console/content_collection.h"
#include "admin_console/content_edit_page.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/content_report_page.h"
#include "admin_console/editor_footer.h"
#include "core/kit/kit_buttons.h"
#include "admin_console/list_pager.h"
#include "admin_console/report_facts.h"
#include "admin_console/section_heading.h"
#include "admin_console/admin_fact.h"
#include "admin_console/survey_questions_page.h"
#include "core/channel/channel_names.h"
#include "core/channel/method_channel.h"
#include "core/kit/card_surface.h"
#include "core/kit/error_feedback.h"
#include "core/kit/page_navigator.h"
#include "core/kit/solar_date_field.h"
#include "core/kit/text_block.h"
#include "core/text/ordered_json.h"
#include "core/text/persian_format.h"
#include "core/kit/form_text_field.h"
#include "admin_fixture.h"

#include "await_task.h"
#include "cut_downloads.h"
#include "portal_fixture.h"
#include "row_answers.h"
#include "scripted_dialogs.h"
#include "test_main.h"
#include "whole_files.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QtTest>

#include <ctime>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::PortalFixture;
using korvath::test::ScriptedDialogs;

namespace {

// The route has to be one that contentResource finds, because its result is dereferenced without a
// check. The routes passed here are literals written in the tests and their data tables.
const ContentResource &resourceOf(const QString &route)
{
    return *contentResource(route);
}

// Ids run from 1 and each title carries its row's number, so numberedRows(20) gives ids 1 to 20. A
// count of zero gives an empty array. The paging cases ask for 20 because the list page requests
// 20 rows at a time, so one reply fills exactly one page.
QJsonArray numberedRows(int count)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i)
        rows.append(QJsonObject{{u"id"_s, i + 1}, {u"title"_s, u"ردیف %1"_s.arg(i + 1)}});
    return rows;
}

// Replies, request counts and lookups of recorded requests all go through this one path builder,
// so a reply set for an action and a count taken for it refer to the same path.
QString api(const QString &action)
{
    return PortalFixture::api(action);
}

// The machine's zone for a while (empty: left as it is).
class ZoneScope
{
public:
    // The old TZ is read in the initialiser list, before the body overwrites it, so the destructor
    // has the earlier value to put back. An empty zone leaves m_set false, which turns both the
    // constructor's body and the destructor into no-ops.
    explicit ZoneScope(const QByteArray &zone) : m_previous(qgetenv("TZ")), m_set(!zone.isEmpty())
    {
        if (!m_set)
            return;
        // Changing the environment is not enough by itself: tzset makes the C library read TZ
        // again, so local time conversions follow the new zone.
        qputenv("TZ", zone);
        tzset();
    }
    // Runs on any way out of the test function, including the early return that a failed QCOMPARE
    // makes, so one failing row does not leave its zone behind for the next row.
    ~ZoneScope()
    {
        if (!m_set)
            return;
        qputenv("TZ", m_previous);
        tzset();
    }

private:
    QByteArray m_previous;
    bool m_set;
};

} // namespace

class ContentPagesTest : public QObject
{
    Q_OBJECT

private:
    // Owns the whole environment of one test. The three raw pointers below are borrowed from it,
    // so they are valid only between init and cleanup and must not be deleted.
    std::unique_ptr<test::AdminFixture> m_admin;
    PortalFixture *m_fixture = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
    PageNavigator *m_navigator = nullptr;
    // Arguments of each saveFile call the host received, in order. An empty list means that no
    // page asked for a file to be saved, which is what the failed exports are checked against.
    QList<QVariantMap> m_saved;
    // What the host answers to saveFile. It is read when the call arrives, so a test may change it
    // after init; exports sets it to false for the cancelled save.
    QVariant m_saveAnswer;

    // Shows the page and spins until it stops loading, then hands back the same pointer with its
    // concrete type. A load that takes too long only warns here; the checks that follow in the
    // test are what fail.
    template<typename Page>
    Page *push(Page *page)
    {
        m_navigator->push(page, u"/test"_s);
        if (!test::waitUntil([page] { return !page->isLoading(); }))
            qWarning("the page did not load in time");
        return page;
    }

    AdminContentPage *list(const QString &route) { return push(new AdminContentPage(m_fixture->client.get(), resourceOf(route))); }

    // Reads the newest request recorded for the action, so at least one must exist already: last()
    // on an empty list is not allowed. The tests call it after a load or an export has gone out.
    QUrlQuery lastQuery(const QString &action) const { return m_fixture->server.requestsTo(api(action)).last().query; }

private Q_SLOTS:
    // The direction belongs to the application, so one call before the first test covers the pages
    // of all of them. The window in pagerLooks also sets it for itself.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }

    // The order matters: the environment is built first, then the pointers are taken from it, then
    // the user is signed in and the host's handler installed, and the navigator is shown last. A
    // test can therefore push a page at once.
    void init()
    {
        m_admin = std::make_unique<test::AdminFixture>(1600);
        m_fixture = m_admin->portal.get();
        m_dialogs = m_admin->dialogs.get();
        m_navigator = m_admin->navigator.get();
        // The sign-in most tests run with. Tests about permissions call signIn again with their
        // own set before they build a page.
        m_fixture->signIn({1000});
        // The host answers the save dialog from the test.
        m_saved.clear();
        // The test object outlasts a single test, so both the saved calls and the answer are reset
        // here; otherwise a cancelled save in one row would carry over into the next.
        m_saveAnswer = true;
        // This channel object is gone when init returns, while the tests depend on saveFile being
        // answered later, so the handler's registration has to live with the messenger.
        MethodChannel host(QString::fromLatin1(sessionChannelName), &m_fixture->messenger);
        // The handler answers the whole session channel, so it has to serve the session's read,
        // write and clear as well as saveFile. It captures this rather than copies of the members,
        // so it sees values that a test changes later.
        host.setMethodCallHandler([this](const MethodCall &call, const MethodResult &result) {
            if (call.method == u"saveFile"_s) {
                // Recorded before the answer is given, so a save the user cancels still counts as
                // asked: exports expects one entry even when the answer is false.
                m_saved.append(call.arguments.toMap());
                result.success(m_saveAnswer);
            } else if (call.method == u"read"_s) {
                // Having no stored session is a normal answer, a null value sent as success, and
                // not an error.
                result.success(m_fixture->storedSession ? QVariant(*m_fixture->storedSession) : QVariant());
            } else if (call.method == u"write"_s) {
                // Kept in the fixture, so a later read returns what was last written, until clear
                // empties it.
                m_fixture->storedSession = call.arguments.toString();
                result.success();
            } else if (call.method == u"clear"_s) {
                m_fixture->storedSession.reset();
                result.success();
            } else {
                result.notImplemented();
            }
        });
        // A bare widget stands at the bottom of the stack, so the first page a test pushes sits at
        // depth 2. reportDescriptionDecides counts on that number to show that nothing more was
        // opened.
        m_navigator->setRoot(new QWidget);
        m_navigator->show();
    }

    // Destroys the environment after each row, failed rows included. The borrowed pointers are
    // stale from here until init assigns them again.
    void cleanup()
    {
        m_admin.reset();
    }

    // The reply is a JSON value because a list may arrive as an object with items and totalCount
    // or as a bare array. A total of -1 is this table's mark for a load that has to fail; it is
    // not a number the page reports.
    void listPaging_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("nextOnFirst");
        // With 20 rows on a page, page index 0 ends at row 20 of 40, so there is a next page. On
        // index 1 the page ends at row 40 and there is none.
        QTest::newRow("40 records") << QJsonValue(QJsonObject{{u"items"_s, numberedRows(20)}, {u"totalCount"_s, 40}}) << qint64(40) << true;
        // Counts no list holds fail the load (-1) instead of being truncated or cast unchecked.
        QTest::newRow("fractional total") << QJsonValue(QJsonObject{{u"items"_s, numberedRows(20)}, {u"totalCount"_s, 20.7}})
                                          << qint64(-1) << false;
        QTest::newRow("total 1e300") << QJsonValue(QJsonObject{{u"items"_s, numberedRows(20)}, {u"totalCount"_s, 1e300}})
                                     << qint64(-1) << false;
        // From 2^53 on, a double no longer tells neighbouring integers apart: 9007199254740993
        // would arrive as this same value. The largest count that is still exact is one less, so
        // this one is refused.
        QTest::newRow("total 2^53") << QJsonValue(QJsonObject{{u"items"_s, numberedRows(20)}, {u"totalCount"_s, 9007199254740992.0}})
                                    << qint64(-1) << false;
        // A bare array brings no totalCount, so its own length is the total: 20 rows, and nothing
        // beyond them.
        QTest::newRow("bare full page") << QJsonValue(numberedRows(20)) << qint64(20) << false;
        // A missing items member together with a count of zero reads as an empty list and not as a
        // failed load.
        QTest::newRow("no items") << QJsonValue(QJsonObject{{u"totalCount"_s, 0}}) << qint64(0) << false;
    }

    // Covers three outcomes with one body: a refused total, a first page with nothing after it,
    // and a first page that leads to a second. The same reply serves both pages, so the change in
    // the buttons comes from the page index alone.
    void listPaging()
    {
        QFETCH(QJsonValue, reply);
        QFETCH(qint64, total);
        QFETCH(bool, nextOnFirst);
        m_fixture->server.reply("GET", api(u"Slider/GetAll"_s), DevReply::json(reply));
        AdminContentPage *page = list(u"/panel/content/slider"_s);
        if (total < 0) {
            // An absent error and an empty message both become an empty string here, so the check
            // demands a message that has something in it.
            QCOMPARE(page->error().value_or(QString()).isEmpty(), false);
            QCOMPARE(page->totalCount(), qint64(0));
            QVERIFY(!page->nextButton()->isEnabled());
            // The failure stands alone: no card says the list is empty.
            for (QWidget *card : page->cards())
                QVERIFY(!card->isVisibleTo(page));
            return;
        }
        QCOMPARE(page->totalCount(), total);
        QCOMPARE(page->nextButton()->isEnabled(), nextOnFirst);
        QVERIFY(!page->previousButton()->isEnabled());
        QCOMPARE(page->countText()->text(), persianNumber(total) + u" مورد"_s);
        // An empty list still has one card, but that card is a notice and not a row, so rows() is
        // empty while cards() holds one.
        if (page->rows().isEmpty()) {
            QCOMPARE(page->cards().size(), 1);
            QCOMPARE(page->cards().first()->findChild<TextBlock *>()->text(), u"موردی ثبت نشده است."_s);
        }
        if (!nextOnFirst)
            return;
        page->nextButton()->click();
        // The click only starts the load. The wait keeps the event loop running until the reply is
        // in, and only then are the query and the buttons worth reading.
        KORVATH_TRY_VERIFY(!page->isLoading());
        // The index sent to the server counts from zero, so the second page is sent as 1.
        QCOMPARE(lastQuery(u"Slider/GetAll"_s).queryItemValue(u"pageIndex"_s), u"1"_s);
        QVERIFY(!page->nextButton()->isEnabled());
        QVERIFY(page->previousButton()->isEnabled());
    }

    // Each resource has its own name for the search parameter: search, name or title. A key that
    // works for one list would go unnoticed by another.
    void searchKeys_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("key");
        QTest::newRow("previews") << u"/panel/content/match-preview"_s << u"MatchPreview/GetAll"_s << u"search"_s;
        QTest::newRow("codes") << u"/panel/base-info/country-calling-codes"_s << u"CountryCallingCode/GetAll"_s << u"name"_s;
        QTest::newRow("surveys") << u"/panel/content/survey"_s << u"Survey/GetAll"_s << u"title"_s;
    }

    void searchKeys()
    {
        QFETCH(QString, route);
        QFETCH(QString, action);
        QFETCH(QString, key);
        AdminContentPage *page = list(route);
        QUrlQuery query = lastQuery(action);
        // The key is part of the first request too, before anything has been typed. hasQueryItem
        // is also true for an item with an empty value.
        QVERIFY(query.hasQueryItem(key));
        QCOMPARE(query.queryItemValue(u"pageCount"_s), u"20"_s);
        // Spaces are put on both sides on purpose; the request is expected to carry the trimmed
        // word.
        page->searchField()->setText(u"  تاروان "_s);
        // The search is started from the keyboard, with Return in the line edit, so the field's
        // own wiring is tested and not just the page's search method.
        page->searchField()->lineEdit()->setFocus();
        QTest::keyClick(page->searchField()->lineEdit(), Qt::Key_Return);
        KORVATH_TRY_VERIFY(!page->isLoading());
        // Fully decoded, so that the value compares as plain text with no percent-encoding left in
        // it.
        QCOMPARE(lastQuery(action).queryItemValue(key, QUrl::FullyDecoded), u"تاروان"_s);
    }

    // Each needle matches through a different member of a code: its dial code, its two-letter code
    // or its name. The second column is the name of the single row expected to remain.
    void callingCodesFilteredHere_data()
    {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("found");
        QTest::newRow("dial code") << u"+49"_s << u"آلمان"_s;
        QTest::newRow("two letters") << u"TR"_s << u"ترکیه"_s;
        QTest::newRow("name") << u"عراق"_s << u"عراق"_s;
    }

    // For this resource the page filters and pages the reply itself, unlike lists where the server
    // does it. The request therefore keeps asking for index 0, while the rows shown depend on the
    // search text and the page reached.
    void callingCodesFilteredHere()
    {
        QFETCH(QString, needle);
        QFETCH(QString, found);
        AdminContentPage *page = list(u"/panel/base-info/country-calling-codes"_s);
        QCOMPARE(page->totalCount(), 8);
        page->searchField()->setText(needle);
        page->search();
        KORVATH_TRY_VERIFY(!page->isLoading());
        QCOMPARE(page->rows().size(), 1);
        QCOMPARE(page->rows().first().value(u"name"_s).toString(), found);
        QCOMPARE(lastQuery(u"CountryCallingCode/GetAll"_s).queryItemValue(u"pageIndex"_s), u"0"_s);
        // Paged here: 25 codes make two pages.
        QJsonArray many;
        // Ids 0 to 24: the first page takes 0 to 19 and the second 20 to 24, which is why five
        // rows follow and the first of them has id 20.
        for (int i = 0; i < 25; ++i)
            many.append(QJsonObject{{u"id"_s, i}, {u"name"_s, u"کشور"_s}, {u"dialCode"_s, u"+%1"_s.arg(i)}, {u"iso2"_s, u"XX"_s}});
        m_fixture->server.reply("GET", api(u"CountryCallingCode/GetAll"_s), DevReply::json(many));
        // The needle has to go first. None of the 25 made-up codes matches any of the three
        // needles, so the page would otherwise show nothing.
        page->searchField()->setText(QString());
        page->search();
        KORVATH_TRY_VERIFY(!page->isLoading());
        QCOMPARE(page->rows().size(), 20);
        page->nextPage();
        KORVATH_TRY_VERIFY(!page->isLoading());
        QCOMPARE(page->rows().size(), 5);
        QCOMPARE(page->rows().first().value(u"id"_s), QJsonValue(20));
    }

    // The version goes into the body only when the row has one that is not null. The first row's
    // title shows that other members are left out: the body is just the id.
    void deletes_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("without version") << QJsonObject{{u"id"_s, 11}, {u"title"_s, u"الف"_s}} << QJsonObject{{u"id"_s, 11}};
        QTest::newRow("null version") << QJsonObject{{u"id"_s, 11}, {u"rowVersion"_s, QJsonValue()}} << QJsonObject{{u"id"_s, 11}};
        QTest::newRow("with version") << QJsonObject{{u"id"_s, 11}, {u"rowVersion"_s, u"1"_s}}
                                      << QJsonObject{{u"id"_s, 11}, {u"rowVersion"_s, u"1"_s}};
    }

    void deletes()
    {
        QFETCH(QJsonObject, row);
        QFETCH(QJsonObject, body);
        AdminContentPage *page = list(u"/panel/content/slider"_s);
        // Queued before remove is called, because the confirmation is asked while remove runs.
        m_dialogs->answer(true);
        // The row is made by hand and need not be in the list: the body is built from the row
        // passed in.
        test::await(page->remove(row));
        QCOMPARE(m_dialogs->requests.last().title, u"حذف اسلایدر"_s);
        QCOMPARE(m_fixture->server.requestsTo(api(u"Slider/Delete"_s)).last().jsonBody(), body);
        // A removal that went through makes the page read its list again, so the test waits for
        // that load before it looks at the error.
        KORVATH_TRY_VERIFY(!page->isLoading());
        QVERIFY(!page->error());
    }

    // This resource is deleted with the DELETE method and the id in the query, where the slider
    // posts a JSON body. The second half shows the state after a failure: the page is uncertain
    // until a refresh succeeds.
    void callingCodeDelete()
    {
        AdminContentPage *page = list(u"/panel/base-info/country-calling-codes"_s);
        m_dialogs->answer(true);
        test::await(page->remove(page->rows().at(1)));
        const devserver::RecordedRequest sent = m_fixture->server.requestsTo(api(u"CountryCallingCode/Delete"_s)).last();
        QCOMPARE(sent.method, QByteArray("DELETE"));
        QCOMPARE(sent.query.queryItemValue(u"id"_s), u"2"_s);
        // The total comes from the list being read again after the removal, so it is waited for
        // and not compared at once: 8 codes less one.
        KORVATH_TRY_COMPARE(page->totalCount(), 7);
        // Any failure leaves the outcome open until the list is read again.
        m_fixture->server.replyOnce("DELETE", api(u"CountryCallingCode/Delete"_s), DevReply::failure(u"نه"_s));
        m_dialogs->answer(true);
        test::await(page->remove(page->rows().first()));
        QVERIFY(page->isUncertain());
        QCOMPARE(page->error().value_or(QString()), u"نتیجهٔ حذف مشخص نیست؛ ابتدا فهرست را تازه کنید."_s);
        // Reading the list again settles what the failed removal left open, and that is what
        // clears the uncertain state.
        page->refreshButton()->click();
        KORVATH_TRY_VERIFY(!page->isLoading());
        QVERIFY(!page->isUncertain());
    }

    // The fact a resource's rows show of their own, under the headline; none for the others.
    void rowFacts_data()
    {
        // An empty label means the resource adds no fact of its own. Start names the member of the
        // row whose text has to open the fact's value; for a match preview that is the league,
        // with the kick-off behind it.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("leftToRight");
        QTest::newRow("match previews: the league and the kick-off") << u"/panel/content/match-preview"_s << u"مسابقه"_s
                                                                     << u"league"_s << false;
        QTest::newRow("calling codes: the dial code") << u"/panel/base-info/country-calling-codes"_s << u"پیش‌شماره"_s
                                                      << u"dialCode"_s << true;
        QTest::newRow("slides: none") << u"/panel/content/slider"_s << QString() << QString() << false;
    }

    void rowFacts()
    {
        QFETCH(QString, route);
        QFETCH(QString, label);
        QFETCH(QString, start);
        QFETCH(bool, leftToRight);
        AdminContentPage *page = list(route);
        QVERIFY(!page->cards().isEmpty());
        const QJsonObject row = page->rows().first();
        QList<AdminFact *> own;
        // Only the two labels under test are collected. A card has other facts as well, and
        // counting those would make the size check depend on them.
        for (AdminFact *fact : page->cards().first()->findChildren<AdminFact *>()) {
            if (fact->label() == u"مسابقه"_s || fact->label() == u"پیش‌شماره"_s)
                own.append(fact);
        }
        if (label.isEmpty()) {
            QVERIFY(own.isEmpty());
            return;
        }
        QCOMPARE(own.size(), 1);
        QCOMPARE(own.first()->label(), label);
        // Needed for the next check to mean anything: every string starts with an empty one, so a
        // row without this member would pass it.
        QVERIFY(!row.value(start).toString().isEmpty());
        QVERIFY2(own.first()->value().startsWith(row.value(start).toString()), qPrintable(own.first()->value()));
        // A dial code is read from left to right even on a right-to-left page, while the league
        // and kick-off follow the page.
        QCOMPARE(own.first()->isLeftToRight(), leftToRight);
    }

    // The buttons are listed in the order they have to appear on a card. The two comment rows
    // differ only in permission 1029, so that is the one that brings the accept and reject
    // buttons.
    void rowActions_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QSet<qint64>>("permissions");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("add");
        QTest::newRow("comments, deciding") << u"/panel/content/comment"_s << QSet<qint64>{1078, 1028, 1029}
                                            << QStringList{u"تأیید"_s, u"رد"_s} << false;
        QTest::newRow("comments, reading") << u"/panel/content/comment"_s << QSet<qint64>{1078, 1028} << QStringList{} << false;
        QTest::newRow("surveys, all") << u"/panel/content/survey"_s << QSet<qint64>{1000}
                                      << QStringList{u"ویرایش"_s, u"حذف"_s, u"پرسش‌ها"_s, u"قفل / بازکردن"_s, u"پاسخ‌ها"_s, u"گزارش"_s} << true;
        QTest::newRow("surveys without 1054") << u"/panel/content/survey"_s << QSet<qint64>{1078, 1052, 1056}
                                              << QStringList{u"پاسخ‌ها"_s} << false;
        QTest::newRow("forms") << u"/panel/content/dynamic-form"_s << QSet<qint64>{1078, 1071, 1073, 1075}
                               << QStringList{u"ویرایش"_s, u"پاسخ‌ها"_s} << false;
    }

    void rowActions()
    {
        QFETCH(QString, route);
        QFETCH(QSet<qint64>, permissions);
        QFETCH(QStringList, buttons);
        QFETCH(bool, add);
        // Replaces the sign-in made by init. It has to come before the page is built, so that the
        // page is set up under these permissions.
        m_fixture->signIn(permissions);
        AdminContentPage *page = list(route);
        QVERIFY(!page->cards().isEmpty());
        QStringList shown;
        for (QAbstractButton *button : page->cards().first()->findChildren<QAbstractButton *>()) {
            // isVisibleTo asks whether the button would show if the card did, so a card that lies
            // outside the visible part of the list still reports its buttons correctly.
            if (button->isVisibleTo(page->cards().first()))
                shown.append(button->text());
        }
        QCOMPARE(shown, buttons);
        QCOMPARE(page->addButton()->isVisible(), add);
    }

    // A change made from a row is answered in the row, below its buttons: while it runs, when
    // it fails and once it is done, the list stands where it was and the pressed row in view.
    void rowChangesAnswerInTheirRow_data()
    {
        // The button is found by its text and the action is the write it sends. An empty failure
        // means the change went through; any other text is what the row has to say.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("action"); // the write
        QTest::addColumn<DevReply>("reply");
        QTest::addColumn<QString>("failure"); // what the row says; empty: it went through
        QTest::newRow("a comment turned down") << u"/panel/content/comment"_s << u"رد"_s << u"Comment/ChangeStatus"_s
                                               << DevReply::json(true) << QString();
        // A refusal is a definite answer, so the row says the change failed, without any doubt
        // about the outcome.
        QTest::newRow("a comment refused") << u"/panel/content/comment"_s << u"تأیید"_s << u"Comment/ChangeStatus"_s
                                           << DevReply::failure(u"نه"_s) << ConsolePage::failedMessage();
        QTest::newRow("a survey locked") << u"/panel/content/survey"_s << u"قفل / بازکردن"_s << u"Survey/ChangeStatus"_s
                                         << DevReply::json(true) << QString();
        // An empty 500 does not tell whether the slide was removed, so the row has to give the
        // uncertain message and not the failed one.
        QTest::newRow("a slide removed, its outcome unknown") << u"/panel/content/slider"_s << u"حذف"_s << u"Slider/Delete"_s
                                                              << DevReply::empty(500) << ConsolePage::uncertainMessage();
    }

    // Follows one press through its stages: the row shows it is busy while the reply is held back,
    // then either the failure or a list read again. At each stage the scroll position is compared
    // with the one noted before the press.
    void rowChangesAnswerInTheirRow()
    {
        QFETCH(QString, route);
        QFETCH(QString, button);
        QFETCH(QString, action);
        QFETCH(DevReply, reply);
        QFETCH(QString, failure);
        // Short enough for the shortest list to scroll.
        m_navigator->resize(460, 480);
        AdminContentPage *page = list(route);
        // At least two cards are needed for a row that is not the first. With two the index is 1;
        // with three or more it is 2.
        QVERIFY(page->cards().size() > 1);
        // A row past the list's top.
        const int index = int(qMin<qsizetype>(2, page->cards().size() - 1));
        // The row is looked up by index and the answer asked for anew each time, not kept as
        // pointers, so the watch keeps working if the list builds new cards after the change.
        // value() gives null for an index past the end.
        test::RowWatch watch(page->scrollArea(), [page, index] { return page->cards().value(index); }, [page] { return page->answer(); });
        QVERIFY(watch.scrollToMiddle());
        // The position is noted after scrolling and before the press, since moved() is measured
        // against it. Noting it any later would hide a jump caused by the press.
        watch.note();

        // Taken before the press, so that the wait below is for exactly one more request, whatever
        // was sent earlier.
        const int sent = m_fixture->server.requestCount(api(action));
        // The gate holds the reply back. Without it the answer could arrive before the busy state
        // was ever looked at.
        m_fixture->server.replyOnce("POST", api(action), reply.withGate(u"row"_s));
        // A removal is confirmed first.
        if (button == u"حذف"_s)
            m_dialogs->answer(true);
        QAbstractButton *pressed = AdminContentPage::cardButton(watch.row(), button);
        QVERIFY(pressed);
        QTest::mouseClick(pressed, Qt::LeftButton);

        // The answer has to appear inside the pressed row and be busy. Both are polled together
        // because the row's answer may not exist yet just after the click.
        KORVATH_TRY_VERIFY(watch.answerInRow() && watch.answerInRow()->isBusy());
        // moved() gives an empty text when the list stands where it was noted; otherwise its text
        // ends up in the failure message.
        QCOMPARE(watch.moved(), QString());
        QVERIFY(watch.shows(watch.answerInRow()->busyFeedback()));

        // Released once held: a gate opened before the request reaches it holds nothing.
        KORVATH_TRY_COMPARE(m_fixture->server.requestCount(api(action)), sent + 1);
        m_fixture->server.releaseGate(u"row"_s);
        KORVATH_TRY_VERIFY(!page->isBusy() && !page->isLoading());
        if (!failure.isEmpty()) {
            KORVATH_TRY_VERIFY(watch.answerInRow() && watch.answerInRow()->errorFeedback());
            QCOMPARE(watch.answerInRow()->errorFeedback()->message(), failure);
            QCOMPARE(watch.moved(), QString());
            QVERIFY(watch.shows(watch.answerInRow()->errorFeedback()));
            return;
        }
        // Read again where it stood.
        KORVATH_TRY_COMPARE(watch.moved(), QString());
        QVERIFY(!page->error());
    }

    // Rejecting the first comment sends its id and status 3 and nothing else. The list is then
    // read again, and the same row has to come back with that status.
    void commentDecision()
    {
        AdminContentPage *page = list(u"/panel/content/comment"_s);
        const QJsonObject first = page->rows().first();
        AdminContentPage::cardButton(page->cards().first(), u"رد"_s)->click();
        KORVATH_TRY_COMPARE(m_fixture->server.requestCount(api(u"Comment/ChangeStatus"_s)), 1);
        KORVATH_TRY_VERIFY(!page->isBusy() && !page->isLoading());
        QCOMPARE(m_fixture->server.requestsTo(api(u"Comment/ChangeStatus"_s)).last().jsonBody(),
                 QJsonObject({{u"id"_s, first.value(u"id"_s)}, {u"status"_s, 3}}));
        QCOMPARE(page->rows().first().value(u"status"_s), QJsonValue(3));
    }

    void commentsOfferNoForm()
    {
        // Full access grants the permissions the comments lack as well: still no form opens
        // and nothing is deleted, as the resource offers neither.
        AdminContentPage *page = list(u"/panel/content/comment"_s);
        const QJsonObject first = page->rows().first();
        // A call without a row asks for a new record's form and a call with one asks for an
        // existing record's. Both are called directly, as the comments have no buttons that would
        // do it.
        test::await(page->edit(std::nullopt));
        test::await(page->edit(first));
        test::await(page->remove(first));
        // Nothing was pushed over the list, and the empty dialog list shows that the removal
        // stopped before it even asked for confirmation.
        QCOMPARE(m_navigator->top(), page);
        QVERIFY(m_dialogs->requests.isEmpty());
        QVERIFY(!page->isBusy());
    }

    // The values are the dates put into the form, and sent tells whether a create request may
    // leave. The end has to lie after the start; equal times are already refused.
    void editDates_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QJsonObject>("values");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QByteArray>("zone"); // the machine's; empty: as it is
        QTest::newRow("start equals end") << u"/panel/content/slider"_s
                                          << QJsonObject{{u"startDate"_s, u"2030-01-01T00:00:00.000Z"_s}, {u"endDate"_s, u"2030-01-01T00:00:00.000Z"_s}}
                                          << false << QByteArray();
        QTest::newRow("start alone") << u"/panel/content/slider"_s << QJsonObject{{u"startDate"_s, u"2030-01-01T00:00:00.000Z"_s}} << true
                                     << QByteArray();
        // The page resource has other names for its two dates, yet the same order rule applies to
        // them.
        QTest::newRow("publish after expiry") << u"/panel/content/page"_s
                                              << QJsonObject{{u"publishDate"_s, u"2030-02-01T00:00:00Z"_s}, {u"expireDate"_s, u"2030-01-01T00:00:00Z"_s}}
                                              << false << QByteArray();
        // A time without a zone is the Tehran time the page shows, on any machine: 01:00 on
        // 21 March in Tehran is 21:30 UTC on the 20th.
        for (const char *zone : {"UTC", "Asia/Tehran", "America/New_York"}) {
            // The end, 01:00 in Tehran, is 21:30 UTC on the 20th and lies before the start at
            // 22:00 UTC, so it is refused. Read as UTC it would be 01:00 on the 21st, after the
            // start, and would pass wrongly; read in New York's time it would be later still.
            QTest::addRow("%s: zone-less end before a zoned start", zone)
                << u"/panel/content/slider"_s
                << QJsonObject{{u"startDate"_s, u"2024-03-20T22:00:00Z"_s}, {u"endDate"_s, u"2024-03-21T01:00:00"_s}} << false
                << QByteArray(zone);
            // The start is 21:30 UTC and the end 21:45 UTC, a quarter of an hour later, so this is
            // sent. Read as UTC, the start would be 01:00 on the 21st and the pair would be
            // refused wrongly.
            QTest::addRow("%s: zoned end after a zone-less start", zone)
                << u"/panel/content/slider"_s
                << QJsonObject{{u"startDate"_s, u"2024-03-21T01:00:00"_s}, {u"endDate"_s, u"2024-03-20T21:45:00Z"_s}} << true
                << QByteArray(zone);
        }
    }

    // Fills just enough of a new record for the dates to decide whether it is saved. One body
    // serves both resources, so each field is looked up and skipped where the form does not have
    // it.
    void editDates()
    {
        QFETCH(QString, route);
        QFETCH(QJsonObject, values);
        QFETCH(bool, sent);
        QFETCH(QByteArray, zone);
        // A named object, so that the zone holds until the function ends and covers both the
        // building of the form and the save.
        const ZoneScope machineZone(zone);
        const ContentResource &resource = resourceOf(route);
        // No id means a new record, so saving goes to the create endpoint.
        auto *page = push(new ContentEditPage(m_fixture->client.get(), resource, std::nullopt));
        QCOMPARE(page->title(), u"افزودن "_s + resource.title);
        ContentFields *form = page->form();
        for (const auto &[key, text] : {std::pair{u"title"_s, u"عنوان"_s}, std::pair{u"slug"_s, u"about-club"_s}}) {
            if (ContentInput *input = form->input(key))
                input->textField()->setText(text);
        }
        // The image's path is put both into the field's text and into the page's values, so the
        // two agree when the form is checked and the body is built.
        if (ContentInput *image = form->input(u"url"_s)) {
            image->textField()->setText(u"/files/cms/slider/a.jpg"_s);
            page->values().insert(u"url"_s, ContentValue(QJsonValue(u"/files/cms/slider/a.jpg"_s)));
        }
        if (ContentInput *blocks = form->input(u"blocks"_s))
            blocks->collection()->items().append(ContentValue(QJsonValue(QJsonObject{{u"blockType"_s, 1}})));
        // Each key in the table has to be a date field of its resource, as the input found for it
        // is used without a check.
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            form->input(it.key())->dateField()->setText(it.value().toString());
        const QString create = api(resource.create->actionText());
        test::await(page->save());
        // A refused pair of dates stops on the page: the count stays at zero and no request is
        // made that the server would have to turn down.
        QCOMPARE(m_fixture->server.requestCount(create), sent ? 1 : 0);
        if (!sent) {
            QCOMPARE(page->error().value_or(QString()), ContentEditPage::dateOrderText());
            return;
        }
        const QJsonObject body = m_fixture->server.requestsTo(create).last().jsonBody();
        // A new record has neither an id nor a version yet, so neither name may appear in the
        // body, not even with a null.
        QVERIFY(!body.contains(u"id"_s));
        QVERIFY(!body.contains(u"rowVersion"_s));
        // An empty date has to be sent as an explicit null. A missing member would read as
        // undefined, which is not equal to the null expected here.
        QCOMPARE(body.value(u"endDate"_s), values.contains(u"endDate"_s) ? values.value(u"endDate"_s) : QJsonValue());
        // The date goes out as it was typed: a start without a zone keeps its text and is not
        // rewritten in UTC.
        QCOMPARE(body.value(u"startDate"_s), values.value(u"startDate"_s));
    }

    // The variants are copies of one record with a member changed, so each row differs from the
    // editable one in a single respect, or in the lock and its reason.
    void editExisting_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<bool>("saveEnabled");
        QTest::addColumn<QString>("lockText");
        const QJsonObject base{{u"id"_s, 11}, {u"title"_s, u"اسلاید"_s}, {u"url"_s, u"/files/cms/a.jpg"_s}};
        // The id is the text 11 where the page needs a number. Saving is off, but the record is
        // not locked, so no lock text is expected.
        QJsonObject textId = base;
        textId.insert(u"id"_s, u"11"_s);
        QJsonObject locked = base;
        locked.insert(u"canEdit"_s, false);
        // Locked without a reason, the record shows a general text; the reason added below takes
        // the place of that text.
        QJsonObject reasoned = locked;
        reasoned.insert(u"lockReason"_s, u"انتشار یافته"_s);
        QTest::newRow("editable") << base << true << QString();
        QTest::newRow("id as text") << textId << false << QString();
        QTest::newRow("locked") << locked << false << u"زمان ویرایش گذشته است."_s;
        QTest::newRow("locked with reason") << reasoned << false << u"انتشار یافته"_s;
    }

    void editExisting()
    {
        QFETCH(QJsonObject, record);
        QFETCH(bool, saveEnabled);
        QFETCH(QString, lockText);
        m_fixture->server.reply("GET", api(u"Slider/Get"_s), DevReply::json(record));
        auto *page = push(new ContentEditPage(m_fixture->client.get(), resourceOf(u"/panel/content/slider"_s), 11));
        QCOMPARE(lastQuery(u"Slider/Get"_s).queryItemValue(u"id"_s), u"11"_s);
        QCOMPARE(page->saveButton()->isEnabled(), saveEnabled);
        // lockFact is null for a record that is not locked. Reading that as an empty text lets one
        // comparison cover the locked and the open rows.
        QCOMPARE(page->lockFact() ? page->lockFact()->value() : QString(), lockText);
        if (!lockText.isEmpty()) {
            QVERIFY(!page->form()->input(u"title"_s)->isActive());
            return;
        }
        if (!saveEnabled)
            return;
        // An update without a version sends the id and no version.
        m_fixture->server.reply("POST", api(u"Slider/Update"_s), DevReply::json(true));
        // A QPointer turns null when its object is destroyed, which is how the test sees that a
        // good save closed the page. The plain pointer must not be used after that.
        QPointer<ContentEditPage> guard(page);
        test::await(page->save());
        const QJsonObject body = m_fixture->server.requestsTo(api(u"Slider/Update"_s)).last().jsonBody();
        QCOMPARE(body.value(u"id"_s), QJsonValue(11));
        QVERIFY(!body.contains(u"rowVersion"_s));
        // The closed page is deleted through a deferred delete event, which may still be waiting
        // in the queue. Sending those events now makes the check below certain and not a matter of
        // timing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
    }

    // A new page goes out in field order, each block as "id", its fields, "order".
    void pageBodyInFieldOrder()
    {
        auto *page = push(new ContentEditPage(m_fixture->client.get(), resourceOf(u"/panel/content/page"_s), std::nullopt));
        ContentFields *form = page->form();
        form->input(u"title"_s)->textField()->setText(u"درباره"_s);
        form->input(u"slug"_s)->textField()->setText(u"about-club"_s);
        // A ValueList shares its items with the collection it came from: what is appended to this
        // local variable has to turn up in the saved body below.
        ValueList blocks = form->input(u"blocks"_s)->collection()->items();
        // The members are given in a jumbled order and only this block has an id. The body has to
        // put them in field order, leave the id out of the second block and number the blocks 0
        // and 1 by position.
        blocks.append(ContentValue(QJsonValue(QJsonObject{{u"surveyId"_s, QJsonValue()}, {u"dynamicFormId"_s, 5}, {u"blockType"_s, 2}, {u"id"_s, 7}})));
        blocks.append(ContentValue(QJsonValue(QJsonObject{{u"htmlContent"_s, u"<p>الف</p>"_s}, {u"blockType"_s, 1}})));
        test::await(page->save());
        // Compared as raw bytes, because a parsed QJsonObject sorts its keys and would hide the
        // order. Fields that were not touched appear with their defaults, or with null where there
        // is none.
        QCOMPARE(m_fixture->server.requestsTo(api(u"Page/Create"_s)).last().body,
                 QByteArray(R"({"title":"درباره","slug":"about-club","layoutType":1,"status":1,"publishDate":null,)"
                            R"("expireDate":null,"showInMenu":false,"menuOrder":0,"seoTitle":null,"seoDescription":null,)"
                            R"("isActive":true,"blocks":[{"id":7,"blockType":2,"htmlContent":null,"dynamicFormId":5,)"
                            R"("surveyId":null,"order":0},{"blockType":1,"htmlContent":"<p>الف</p>","dynamicFormId":null,)"
                            R"("surveyId":null,"order":1}]})"));
    }

    // An update adds "id" and "rowVersion" behind the fields.
    void updateBodyInFieldOrder()
    {
        // Several slider fields are missing from this record. They have to come back as nulls in
        // the update, while the order value of 2 is kept.
        m_fixture->server.reply("GET", api(u"Slider/Get"_s),
                                DevReply::json(QJsonObject{{u"url"_s, u"/files/cms/a.jpg"_s}, {u"title"_s, u"اسلاید"_s}, {u"rowVersion"_s, u"AAAB"_s},
                                                           {u"order"_s, 2}, {u"id"_s, 11}}));
        m_fixture->server.reply("POST", api(u"Slider/Update"_s), DevReply::json(true));
        auto *page = push(new ContentEditPage(m_fixture->client.get(), resourceOf(u"/panel/content/slider"_s), 11));
        test::await(page->save());
        QCOMPARE(m_fixture->server.requestsTo(api(u"Slider/Update"_s)).last().body,
                 QByteArray(R"({"title":"اسلاید","subtitle":null,"description":null,"url":"/files/cms/a.jpg","link":null,)"
                            R"("buttonText":null,"order":2,"startDate":null,"endDate":null,"id":11,"rowVersion":"AAAB"})"));
    }

    // Questions edited in their form keep the form's order; the others keep their own members.
    void questionsBodyInOrder()
    {
        // The questions come with orders 3 and 9, and the option has its members the wrong way
        // round. Only the first question is opened in its form, so one body shows both the edited
        // and the untouched kind.
        m_fixture->server.replyOnce(
            "GET", api(u"Survey/GetQuestions"_s),
            DevReply::json(QJsonArray{QJsonObject{{u"id"_s, 5}, {u"questionText"_s, u"الف"_s}, {u"order"_s, 3},
                                                  {u"options"_s, QJsonArray{QJsonObject{{u"optionText"_s, u"بله"_s}, {u"id"_s, 51}}}}},
                                      QJsonObject{{u"questionText"_s, u"ب"_s}, {u"order"_s, 9}}}));
        auto *page = push(new SurveyQuestionsPage(m_fixture->client.get(), 41));
        // Started without waiting for it: the edit cannot finish until the form it opens has been
        // submitted, so awaiting it here would block the test.
        auto editing = test::start(page->collection()->edit(0));
        KORVATH_TRY_VERIFY(qobject_cast<CollectionForm *>(m_navigator->top()));
        auto *itemForm = qobject_cast<CollectionForm *>(m_navigator->top());
        // The page is on top before its form exists, so the form is waited for separately before
        // it is submitted.
        KORVATH_TRY_VERIFY(itemForm->form());
        itemForm->submit();
        // Finishes the edit, so that the changed question is back in the list before the page
        // builds its body.
        editing.result();
        test::await(page->save());
        // The edited question carries all the form's fields, defaults included. The untouched one
        // keeps just its two members, though its order is rewritten too: 3 and 9 become 0 and 1,
        // after their places in the list.
        QCOMPARE(m_fixture->server.requestsTo(api(u"Survey/SaveQuestions"_s)).last().body,
                 QByteArray(R"({"surveyId":41,"questions":[{"id":5,"questionText":"الف","questionType":1,)"
                            R"("freeTextInputType":1,"order":0,"isRequired":false,"minSelect":null,"maxSelect":null,)"
                            R"("correctAnswerText":null,"options":[{"id":51,"optionText":"بله","description":null,)"
                            R"("order":0,"allowFreeText":false,"isCorrect":false}]},{"order":1,"questionText":"ب"}]})"));
    }

    // A question of options that nobody could answer (at least more than at most, or more than
    // it offers) is refused at its field by the question's form, and the list holding one is not
    // saved; a free-text question's bounds are not read.
    void unanswerableQuestionsAreRefused_data()
    {
        // The columns are the question's type, how many options it offers and its two bounds,
        // where a null is a bound that is not set. The last two say which field refuses it and
        // with what text.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("options");
        QTest::addColumn<QJsonValue>("least");
        QTest::addColumn<QJsonValue>("most");
        QTest::addColumn<QString>("key"); // the field refused; empty: the question passes
        QTest::addColumn<QString>("message");
        // Five is more than the two options as well, but the clash between the bounds is what gets
        // reported, at the upper bound.
        QTest::newRow("at least 5 and at most 2 of two options")
            << 2 << 2 << QJsonValue(5) << QJsonValue(2) << u"maxSelect"_s << SurveyQuestionsPage::boundsText();
        QTest::newRow("at least 3 of two options") << 2 << 2 << QJsonValue(3) << QJsonValue() << u"minSelect"_s
                                                   << u"حداقل انتخاب از شمار گزینه‌های قابل انتخاب (۲) بیشتر است."_s;
        // A single choice can take one answer however many options it offers, so the limit named
        // in the message is 1 and not 3.
        QTest::newRow("a single choice asking for two of three")
            << 1 << 3 << QJsonValue(2) << QJsonValue() << u"minSelect"_s << SurveyQuestionsPage::choicesText(1);
        QTest::newRow("at least 2 and at most 3 of three options") << 2 << 3 << QJsonValue(2) << QJsonValue(3) << QString()
                                                                   << QString();
        // Equal numbers pass: two required out of two offered can still be answered.
        QTest::newRow("at least as many as it offers") << 3 << 2 << QJsonValue(2) << QJsonValue(2) << QString() << QString();
        QTest::newRow("a free-text question") << 4 << 0 << QJsonValue(5) << QJsonValue(2) << QString() << QString();
    }

    // Checks the same rule in two places. The question's form has to refuse to close, and after it
    // is cancelled the page has to refuse to save the list that still holds the question.
    void unanswerableQuestionsAreRefused()
    {
        QFETCH(int, type);
        QFETCH(int, options);
        QFETCH(QJsonValue, least);
        QFETCH(QJsonValue, most);
        QFETCH(QString, key);
        QFETCH(QString, message);
        QJsonArray offered;
        for (int i = 0; i < options; ++i)
            offered.append(QJsonObject{{u"id"_s, 50 + i}, {u"optionText"_s, u"گزینه %1"_s.arg(i)}});
        m_fixture->server.replyOnce("GET", api(u"Survey/GetQuestions"_s),
                                    DevReply::json(QJsonArray{QJsonObject{{u"id"_s, 5}, {u"questionText"_s, u"کدام؟"_s},
                                                                          {u"questionType"_s, type}, {u"minSelect"_s, least},
                                                                          {u"maxSelect"_s, most}, {u"options"_s, offered}}}));
        auto *page = push(new SurveyQuestionsPage(m_fixture->client.get(), 41));
        KORVATH_TRY_VERIFY(page->collection());

        // The question's own form says so at the field and keeps it.
        auto editing = test::start(page->collection()->edit(0));
        KORVATH_TRY_VERIFY(qobject_cast<CollectionForm *>(m_navigator->top()));
        auto *itemForm = qobject_cast<CollectionForm *>(m_navigator->top());
        KORVATH_TRY_VERIFY(itemForm->form());
        itemForm->submit();
        if (!key.isEmpty()) {
            // The form is still on top, so the submit did not close it. The first invalid field
            // has to be the one that shows the message, and there must be no answer to hand back.
            QCOMPARE(m_navigator->top(), itemForm);
            QCOMPARE(itemForm->form()->input(key)->errorText(), message);
            QCOMPARE(itemForm->form()->firstInvalid(), itemForm->form()->input(key));
            QVERIFY(!itemForm->answer()->has_value());
            // Cancelling is what lets the started edit come to an end. The question goes back to
            // the list unchanged, still unanswerable, for the second half of the test.
            itemForm->cancel();
        }
        editing.result();
        KORVATH_TRY_COMPARE(m_navigator->top(), page);

        // The list holding it is not saved either.
        QPointer<SurveyQuestionsPage> guard(page);
        test::await(page->save());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_fixture->server.requestCount(api(u"Survey/SaveQuestions"_s)), key.isEmpty() ? 1 : 0);
        if (key.isEmpty()) {
            QVERIFY(!guard);
            return;
        }
        QVERIFY(guard);
        // On the list the message is prefixed with the question's own text, so the user can tell
        // which of several questions is meant.
        QCOMPARE(page->collection()->errorText(), u"کدام؟: "_s + message);
    }

    void questions()
    {
        auto *page = push(new SurveyQuestionsPage(m_fixture->client.get(), 41));
        QCOMPARE(lastQuery(u"Survey/GetQuestions"_s).queryItemValue(u"surveyId"_s), u"41"_s);
        // The list is shared with the page, so the third question appended here becomes part of
        // what the page will save.
        ValueList list = page->questions();
        QCOMPARE(list.size(), 2);
        list.append(ContentValue(QJsonValue(QJsonObject{{u"questionText"_s, u"سوم"_s}, {u"order"_s, 9}})));
        // Switching the collection off and on again must leave its items and their order as they
        // were.
        page->collection()->setFormEnabled(false);
        page->collection()->setFormEnabled(true);
        // The third question goes from index 2 to 1 and then from 1 to 0, which puts it first.
        page->collection()->moveUp(2);
        page->collection()->moveUp(1);
        const QJsonArray sent = QJsonDocument::fromJson(orderedJsonText(page->saveBody())).object().value(u"questions"_s).toArray();
        QCOMPARE(sent.at(0).toObject().value(u"questionText"_s), QJsonValue(u"سوم"_s));
        // The order sent is the position in the list, so the 9 the new question came with has to
        // become 0.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(sent.at(i).toObject().value(u"order"_s), QJsonValue(i));

        // A refused save keeps the edits and the button.
        m_fixture->server.replyOnce("POST", api(u"Survey/SaveQuestions"_s), DevReply::json(false));
        // The reply is a successful response whose body is false. The page has to take that as a
        // refusal and neither close nor drop the added question.
        test::await(page->save());
        QVERIFY(page->error());
        QVERIFY(page->saveButton()->isEnabled());
        QCOMPARE(page->questions().size(), 3);
        // A good save closes the page.
        QPointer<SurveyQuestionsPage> guard(page);
        test::await(page->save());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        const QJsonObject saved = m_fixture->server.requestsTo(api(u"Survey/SaveQuestions"_s)).last().jsonBody();
        QCOMPARE(saved.value(u"surveyId"_s), QJsonValue(41));
    }

    // The questions save from the footer: the press sends the list as it stands, and a refusal
    // stands by the button.
    void questionsSaveFromTheFooter()
    {
        auto *page = push(new SurveyQuestionsPage(m_fixture->client.get(), 41));
        KORVATH_TRY_VERIFY(page->footer() && page->footer()->isVisible());
        // Built before the first press and compared with both requests, so it shows that the
        // refused attempt changed nothing in what the second one sends.
        const QByteArray body = orderedJsonText(page->saveBody());
        m_fixture->server.replyOnce("POST", api(u"Survey/SaveQuestions"_s), DevReply::json(false));
        QTest::mouseClick(page->footer()->mainButton(), Qt::LeftButton);
        KORVATH_TRY_VERIFY(page->error());
        QVERIFY(page->errorFeedback());
        // The error has to be inside the footer, next to the button that was pressed, and not
        // somewhere up the page.
        QVERIFY(page->footer()->isAncestorOf(page->errorFeedback()));
        QPointer<SurveyQuestionsPage> guard(page);
        QTest::mouseClick(page->footer()->mainButton(), Qt::LeftButton);
        // The wait runs the event loop, and the page is closed and deleted within it, so no
        // deferred events need to be sent by hand.
        KORVATH_TRY_VERIFY(!guard);
        const auto sent = m_fixture->server.requestsTo(api(u"Survey/SaveQuestions"_s));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).body, body);
        QCOMPARE(sent.at(1).body, body);
    }

    void emptyAndFailedQuestions()
    {
        auto *empty = push(new SurveyQuestionsPage(m_fixture->client.get(), 42));
        QVERIFY(empty->saveButton()->isEnabled());
        QCOMPARE(orderedJsonText(empty->saveBody()), QByteArray(R"({"surveyId":42,"questions":[]})"));
        // One element is a number and not an object, and that alone fails the whole load, so that
        // a save cannot write back a list with parts missing.
        m_fixture->server.replyOnce("GET", api(u"Survey/GetQuestions"_s), DevReply::json(QJsonArray{QJsonObject{}, 3}));
        auto *failed = push(new SurveyQuestionsPage(m_fixture->client.get(), 41));
        QCOMPARE(failed->error().value_or(QString()), u"پرسش‌ها دریافت نشد."_s);
        // Either state is enough: the button may be hidden or shown but disabled. Calling save
        // directly then shows that the page refuses by itself and does not rely on the button.
        QVERIFY(!failed->saveButton()->isVisible() || !failed->saveButton()->isEnabled());
        test::await(failed->save());
        QCOMPARE(m_fixture->server.requestCount(api(u"Survey/SaveQuestions"_s)), 0);
    }

    // With 20 rows a page, index 2 ends at row 60. That covers 45 and also exactly 60, so there is
    // no next page; index 1 ends at row 40, which leaves more of the 60.
    void reportPaging_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("next");
        QTest::newRow("45 on index 2") << qint64(45) << 2 << false;
        QTest::newRow("60 on index 1") << qint64(60) << 1 << true;
        QTest::newRow("60 on index 2") << qint64(60) << 2 << false;
    }

    void reportPaging()
    {
        QFETCH(qint64, total);
        QFETCH(int, index);
        QFETCH(bool, next);
        // A report paged by page numbers, as the corporate change history is.
        constexpr Endpoint history = Endpoint::get(u"Corporate/History").signedIn();
        // The items are empty on purpose: the buttons have to follow the total and not the number
        // of rows that arrived.
        m_fixture->server.reply("GET", api(history.actionText()), DevReply::json(QJsonObject{{u"items"_s, QJsonArray()}, {u"totalCount"_s, total}}));
        // The starting query holds a page number that counts from 1, while pageIndex counts from
        // 0. The request after the clicks therefore has to say index + 1.
        auto *page = push(new ContentReportPage(m_fixture->client.get(), u"تاریخچه"_s, ContentReport{history}, 1000,
                                                {{u"page"_s, u"1"_s}, {u"pageSize"_s, u"20"_s}}));
        // Walks to the index one page at a time. Each click needs the previous load to be over, as
        // a click on a disabled button does nothing.
        for (int i = 0; i < index; ++i) {
            page->nextButton()->click();
            KORVATH_TRY_VERIFY(!page->isLoading());
        }
        QCOMPARE(page->pageIndex(), index);
        QCOMPARE(lastQuery(history.actionText()).queryItemValue(u"page"_s), QString::number(index + 1));
        QCOMPARE(lastQuery(history.actionText()).queryItemValue(u"pageSize"_s), u"20"_s);
        QCOMPARE(page->nextButton()->isEnabled(), next);
        QCOMPARE(page->previousButton()->isEnabled(), index > 0);
    }

    // Pages count from 1 here, and a next page exists while page times size is less than the
    // total: 1 × 20 is below 21, 2 × 20 is not. The busy row repeats the numbers of the row before
    // it, so only the enabled flag can account for the difference.
    void pagerEdges_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        QTest::addColumn<QString>("number");
        QTest::newRow("nothing listed") << 1 << qint64(0) << 20 << true << false << false << u"۱"_s;
        QTest::newRow("exactly one page") << 1 << qint64(20) << 20 << true << false << false << u"۱"_s;
        QTest::newRow("one row over") << 1 << qint64(21) << 20 << true << false << true << u"۱"_s;
        QTest::newRow("last page") << 2 << qint64(21) << 20 << true << true << false << u"۲"_s;
        QTest::newRow("middle page of ten") << 2 << qint64(30) << 10 << true << true << true << u"۲"_s;
        QTest::newRow("middle page, busy") << 2 << qint64(30) << 10 << false << false << false << u"۲"_s;
        QTest::newRow("two digits") << 12 << qint64(500) << 20 << true << true << true << u"۱۲"_s;
    }

    // "قبلی" from page 2, "بعدی" while rows lie beyond this page, neither while busy; a
    // button asks only while it is enabled, for the page before or after this one.
    void pagerEdges()
    {
        QFETCH(int, page);
        QFETCH(qint64, total);
        QFETCH(int, pageSize);
        QFETCH(bool, enabled);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        QFETCH(QString, number);
        // The pager is never shown or laid out, as enabled states, texts and signals can be read
        // without a window.
        ListPager pager;
        QSignalSpy previousAsked(&pager, &ListPager::previousRequested);
        QSignalSpy nextAsked(&pager, &ListPager::nextRequested);
        QSignalSpy pageAsked(&pager, &ListPager::pageRequested);
        pager.showPage(page, pageSize, total, enabled);
        QCOMPARE(pager.previousButton()->isEnabled(), previous);
        QCOMPARE(pager.nextButton()->isEnabled(), next);
        QCOMPARE(pager.pageNumber()->text(), number);
        // Both buttons are clicked in every row. QAbstractButton ignores click() while it is
        // disabled, so a disabled button has to leave its signal count at zero.
        pager.previousButton()->click();
        pager.nextButton()->click();
        QCOMPARE(previousAsked.size(), previous ? 1 : 0);
        QCOMPARE(nextAsked.size(), next ? 1 : 0);
        QList<int> asked;
        for (const QList<QVariant> &signal : std::as_const(pageAsked))
            asked.append(signal.first().toInt());
        // The expected pages are in the order of the clicks. On page 2 they are 1 and then 3:
        // asking does not move the pager, so the second click still counts from page 2.
        QList<int> expected;
        if (previous)
            expected.append(page - 1);
        if (next)
            expected.append(page + 1);
        QCOMPARE(asked, expected);
    }

    // All rows show page 3. A look may write that as the bare digit, as a phrase with the digit in
    // it, or not at all.
    void pagerLooks_data()
    {
        QTest::addColumn<PagerLook>("look");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("number"); // empty: no number shown
        QTest::newRow("console") << PagerLook::plain() << u"قبلی"_s << u"بعدی"_s << u"۳"_s;
        QTest::newRow("security lists") << PagerLook::pageWords() << u"صفحهٔ قبل"_s << u"صفحهٔ بعد"_s << u"۳"_s;
        QTest::newRow("role picker") << PagerLook::arrows() << u"قبل"_s << u"بعد"_s << u"صفحهٔ ۳"_s;
        QTest::newRow("reports") << PagerLook::withoutNumber() << u"قبلی"_s << u"بعدی"_s << QString();
        QTest::newRow("editorial desk") << PagerLook::ends() << u"قبلی"_s << u"بعدی"_s << QString();
    }

    // Each list's words, and a number drawn centred on the buttons' line: its box keeps the
    // text's own height (a box stretched to the row draws its text at the top) and shares the
    // buttons' middle, between them.
    void pagerLooks()
    {
        QFETCH(PagerLook, look);
        QFETCH(QString, previous);
        QFETCH(QString, next);
        QFETCH(QString, number);
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto *column = new QVBoxLayout(&window);
        auto *pager = new ListPager(look);
        // The layout gives the pager to the window, which stands on the stack and deletes it at
        // the end of the test.
        column->addWidget(pager);
        // Takes up the spare height of the window, so that the pager's row keeps its own height
        // and is not stretched.
        column->addStretch(1);
        // 100 rows at 20 a page make five pages, so page 3 lies in the middle with neighbours on
        // both sides.
        pager->showPage(3, 20, 100);
        window.resize(420, 200);
        window.show();
        // The positions below are read from the layout, which is only settled once the window is
        // on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window, test::waitCapMs));
        // Arrow buttons have no words on their face, so their words are looked for in the
        // tooltips.
        const bool arrows = look.buttons == PagerLook::Buttons::Arrows;
        QCOMPARE(arrows ? pager->previousButton()->toolTip() : pager->previousButton()->text(), previous);
        QCOMPARE(arrows ? pager->nextButton()->toolTip() : pager->nextButton()->text(), next);
        QCOMPARE(pager->pageNumber()->isVisible(), !number.isEmpty());
        const QRect before = pager->previousButton()->geometry();
        const QRect after = pager->nextButton()->geometry();
        // Right to left: the previous page's button stands at the start, on the right.
        QVERIFY(before.left() > after.right());
        QCOMPARE(before.center().y(), after.center().y());
        if (number.isEmpty())
            return;
        TextBlock *text = pager->pageNumber();
        QCOMPARE(text->text(), number);
        const QRect box = text->geometry();
        QCOMPARE(box.height(), text->heightForWidth(box.width()));
        // One pixel is allowed, because the centre of a box is rounded to whole pixels and boxes
        // of odd and even height round differently.
        QVERIFY2(qAbs(box.center().y() - before.center().y()) <= 1,
                 qPrintable(u"number %1, buttons %2"_s.arg(box.center().y()).arg(before.center().y())));
        // Right to left again: the number's left edge is past the next button and its right edge
        // stops short of the previous one.
        QVERIFY(box.left() > after.right() && box.right() < before.left());
    }

    // The key chooses how a value is written, so the same kind of value can come out differently
    // under another key: 12345 as a count is grouped, while a number that is an id is not.
    void factTexts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("state unknown") << u"state"_s << QJsonValue(5) << u"نامشخص"_s;
        QTest::newRow("state 3") << u"state"_s << QJsonValue(3) << u"منتشر شده"_s;
        QTest::newRow("action") << u"action"_s << QJsonValue(u"governance.confirm"_s) << u"تأیید"_s;
        QTest::newRow("other action") << u"action"_s << QJsonValue(u"x"_s) << u"ثبت تغییر"_s;
        QTest::newRow("yes") << u"isCorrect"_s << QJsonValue(true) << u"بله"_s;
        QTest::newRow("no") << u"isLocked"_s << QJsonValue(false) << u"خیر"_s;
        // A detail that is a JSON object with a reason shows that reason. An object without one,
        // like any other text, gives way to a general phrase, so raw JSON and raw text never reach
        // the reader in these rows.
        QTest::newRow("detail object") << u"detail"_s << QJsonValue(u"{\"x\":1}"_s) << u"تغییر نسخه ثبت شد."_s;
        QTest::newRow("detail reason") << u"detail"_s << QJsonValue(u"{\"reason\":\"اصلاح\"}"_s) << u"اصلاح"_s;
        QTest::newRow("detail plain") << u"detail"_s << QJsonValue(u"ویرایش"_s) << u"ثبت تغییر"_s;
        QTest::newRow("money") << u"amount"_s << QJsonValue(u"1250000"_s) << u"۱,۲۵۰,۰۰۰"_s;
        QTest::newRow("number") << u"count"_s << QJsonValue(12345) << u"۱۲,۳۴۵"_s;
        // An identifier is no quantity: a submission's or an actor's id is written as it is.
        QTest::newRow("an id") << u"id"_s << QJsonValue(8000) << u"۸۰۰۰"_s;
        QTest::newRow("an actor's id") << u"actorId"_s << QJsonValue(1234567) << u"۱۲۳۴۵۶۷"_s;
        // 20:30 UTC on 20 March is exactly midnight of the 21st in Tehran, at three and a half
        // hours ahead. A date taken from the UTC text would be a day early.
        QTest::newRow("date") << u"submittedAt"_s << QJsonValue(u"2024-03-20T20:30:00Z"_s) << persianDate(QDate(2024, 3, 21));
    }

    void factTexts()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QCOMPARE(reportFactText(key, value), text);
    }

    // Four widgets come from five members: a fact each for the title and the total, and a card for
    // each of the two items. The unknown member and the null one produce nothing.
    void reportObjectFacts()
    {
        const QJsonObject report{{u"title"_s, u"گزارش"_s},
                                 {u"totalCount"_s, 12},
                                 {u"items"_s, QJsonArray{QJsonObject{{u"id"_s, 1}}, QJsonObject{{u"id"_s, 2}}}},
                                 {u"unknown"_s, u"x"_s},
                                 {u"notes"_s, QJsonValue()}};
        const QList<QWidget *> facts = reportFacts(report);
        QCOMPARE(facts.size(), 4);
        QStringList labels;
        int cards = 0;
        for (QWidget *fact : facts) {
            if (auto *row = qobject_cast<AdminFact *>(fact))
                labels.append(row->label() + u"="_s + row->value());
            cards += qobject_cast<CardSurface *>(fact) ? 1 : 0;
            // The rows of items stand as cards by themselves, with no heading widget among the
            // results.
            QVERIFY(!qobject_cast<SectionHeading *>(fact));
        }
        QCOMPARE(cards, 2);
        QVERIFY(labels.contains(u"عنوان=گزارش"_s));
        QVERIFY(labels.contains(u"تعداد کل=۱۲"_s));
        // The widgets come back without an owner, so the caller deletes them when it does not
        // place them on a page.
        qDeleteAll(facts);
    }

    void hostileReports()
    {
        // Nested to the parser's limit, and very wide: cut, never frozen.
        QByteArray deep;
        // The parts fit together as 1000 opened objects, the number 1 and 1000 closings, so the
        // text is valid JSON and its depth is the only unusual thing about it.
        for (int i = 0; i < 1000; ++i)
            deep += "{\"data\":";
        deep += "1";
        for (int i = 0; i < 1000; ++i)
            deep += "}";
        QJsonObject wide;
        // Ten thousand members in one object, plus a list added behind them, against 5000 rows in
        // the array made next. Depth, width and length are each tried by a value of their own.
        for (int i = 0; i < 10000; ++i)
            wide.insert(u"title%1"_s.arg(i), i);
        wide.insert(u"items"_s, QJsonArray{QJsonObject{{u"id"_s, 1}}});
        QJsonArray many;
        for (int i = 0; i < 5000; ++i)
            many.append(QJsonObject{{u"id"_s, i}});
        for (const QJsonValue &value : {QJsonValue(QJsonDocument::fromJson(deep).object()), QJsonValue(wide), QJsonValue(many)}) {
            const QList<QWidget *> facts = reportFacts(value);
            // The bound is on the widgets returned at the top level, and it is the same for all
            // three values, however large they are.
            QVERIFY(facts.size() <= 402);
            qDeleteAll(facts);
        }
        // A row list that is not all objects is the page's load error.
        m_fixture->server.replyOnce("GET", api(u"Survey/GetResponses"_s), DevReply::json(QJsonObject{{u"items"_s, QJsonArray{1, 2}}}));
        auto *page = push(new ContentReportPage(m_fixture->client.get(), u"پاسخ‌ها"_s, admin_console::reports::surveyResponses, 1056,
                                                {{u"surveyId"_s, u"41"_s}, {u"pageIndex"_s, u"0"_s}, {u"pageCount"_s, u"20"_s}}));
        QCOMPARE(page->error().value_or(QString()), u"گزارش دریافت نشد."_s);
        // A total given as text does not fail a report that has a proper list of rows: the total
        // comes out as 0, and the error from the load before is gone.
        m_fixture->server.replyOnce("GET", api(u"Survey/GetResponses"_s), DevReply::json(QJsonObject{{u"items"_s, QJsonArray()}, {u"totalCount"_s, u"x"_s}}));
        page->load();
        KORVATH_TRY_VERIFY(!page->isLoading());
        QVERIFY(!page->error());
        QCOMPARE(page->totalCount(), 0);
    }

    // Format 1 is the PDF and 2 the spreadsheet, and bytes are valid only for their own format.
    // Both files are tried under the other format as well.
    void exportChecks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("valid");
        const QByteArray pdf = test::pdfFile().bytes;
        const QByteArray zip = test::zipFile().bytes;
        QTest::newRow("pdf") << pdf << 1 << true;
        QTest::newRow("three bytes") << QByteArray("%PD") << 1 << false;
        QTest::newRow("spreadsheet as pdf") << pdf << 2 << false;
        QTest::newRow("spreadsheet") << zip << 2 << true;
        QTest::newRow("zip as pdf") << zip << 1 << false;
        // More than their first bytes: a file cut short loses its end.
        QTest::newRow("only a pdf's first bytes") << QByteArray("%PDF-1.4") << 1 << false;
        // Dropping the last 8 bytes keeps the beginning intact, so a check that looked only at the
        // first bytes would wrongly accept the file.
        QTest::newRow("pdf cut short") << pdf.chopped(8) << 1 << false;
        QTest::newRow("only a spreadsheet's first bytes") << QByteArray("PK\x03\x04") << 2 << false;
        QTest::newRow("spreadsheet cut short") << zip.chopped(8) << 2 << false;
    }

    void exportChecks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, format);
        QFETCH(bool, valid);
        QCOMPARE(ContentReportPage::exportBytesValid(bytes, format), valid);
    }

    // A cancelled save has an empty notice because the user chose it: the page then claims neither
    // a saved file nor an error.
    void exports_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QVariant>("saveAnswer");
        QTest::addColumn<QString>("notice");
        QTest::newRow("pdf") << 1 << QVariant(true) << u"فایل گزارش ذخیره شد."_s;
        QTest::newRow("spreadsheet") << 2 << QVariant(true) << u"فایل گزارش ذخیره شد."_s;
        QTest::newRow("save cancelled") << 1 << QVariant(false) << QString();
    }

    void exports()
    {
        QFETCH(int, format);
        QFETCH(QVariant, saveAnswer);
        QFETCH(QString, notice);
        // The host's handler reads this member when the save is asked for, so setting it after
        // init is in time.
        m_saveAnswer = saveAnswer;
        auto *page = push(new ContentReportPage(m_fixture->client.get(), u"گزارش"_s, admin_console::reports::surveyReport, 1057,
                                                {{u"surveyId"_s, u"41"_s}}));
        QVERIFY(page->pdfButton()->isVisible());
        bool titled = false;
        // Looks through all the facts for the one with the survey's name, since its place among
        // the others is not what matters here.
        for (AdminFact *fact : page->findChildren<AdminFact *>())
            titled = titled || (fact->label() == u"پرسش‌نامه"_s && fact->value() == u"بهترین بازیکن نیم‌فصل"_s);
        QVERIFY(titled);
        // Answers the options sheet, which asks before the export is requested, so the answer has
        // to be waiting already.
        m_dialogs->answer(1);
        test::await(page->exportReport(format));
        const QUrlQuery query = lastQuery(u"Survey/ExportReport"_s);
        QCOMPARE(query.queryItemValue(u"format"_s), QString::number(format));
        QCOMPARE(query.queryItemValue(u"reportType"_s), u"3"_s);
        QCOMPARE(query.queryItemValue(u"includeCharts"_s), u"true"_s);
        QCOMPARE(query.queryItemValue(u"chartType"_s), u"1"_s);
        // The host is asked exactly once in every row, the cancelled one included, as it is the
        // host that reports the cancellation.
        QCOMPARE(m_saved.size(), 1);
        const QVariantMap saved = m_saved.first();
        // The name is made of the survey's id from the query, 41, and the extension that belongs
        // to the format.
        QCOMPARE(saved.value(u"filename"_s).toString(), format == 1 ? u"korvath-survey-41.pdf"_s : u"korvath-survey-41.xlsx"_s);
        QVERIFY(ContentReportPage::exportBytesValid(saved.value(u"bytes"_s).toByteArray(), format));
        QCOMPARE(page->notice().value_or(QString()), notice);
        QVERIFY(!page->error());
        QVERIFY(!page->isBusy());
    }

    // Every way of cutting a download is tried with both formats, so a check that works for one
    // kind of file alone does not pass.
    void cutExportKeepsNoFile_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<test::CutDownload>("cut");
        for (const auto &[name, cut] : test::cutDownloads()) {
            QTest::addRow("pdf: %s", name) << 1 << cut;
            QTest::addRow("spreadsheet: %s", name) << 2 << cut;
        }
    }

    // A report file that arrives short of itself, however it was cut, is the export's failure:
    // the host is never asked to save it.
    void cutExportKeepsNoFile()
    {
        QFETCH(int, format);
        QFETCH(test::CutDownload, cut);
        auto *page = push(new ContentReportPage(m_fixture->client.get(), u"گزارش"_s, admin_console::reports::surveyReport, 1057,
                                                {{u"surveyId"_s, u"41"_s}}));
        // The stand-in's own file, whole: it is saved.
        m_dialogs->answer(1);
        test::await(page->exportReport(format));
        QCOMPARE(m_saved.size(), 1);
        // Takes the whole file as the material to be cut and empties the list at the same time, so
        // any entry found later must come from the cut download.
        const QByteArray file = m_saved.takeFirst().value(u"bytes"_s).toByteArray();
        // Makes sure the file is long enough for a cut to take something real away from it.
        QVERIFY(file.size() > 1000);

        const QByteArray type = format == 1 ? "application/pdf" : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
        m_fixture->server.replyOnce("GET", api(u"Survey/ExportReport"_s), test::cutDownload(cut, file, type));
        m_dialogs->answer(1);
        test::await(page->exportReport(format));
        QCOMPARE(page->error().value_or(QString()), u"فایل گزارش دریافت یا ذخیره نشد."_s);
        // On failure the message compares the size offered with the size of the whole file, which
        // tells how much of the cut download got through.
        QVERIFY2(m_saved.isEmpty(), qPrintable(u"offered %1 of %2 bytes"_s.arg(m_saved.value(0).value(u"bytes"_s).toByteArray().size()).arg(file.size())));
        QVERIFY(!page->isBusy());
    }

    void exportRefused()
    {
        auto *page = push(new ContentReportPage(m_fixture->client.get(), u"گزارش"_s, admin_console::reports::surveyReport, 1057,
                                                {{u"surveyId"_s, u"41"_s}}));
        // A spreadsheet that is a PDF is refused before anything is saved.
        m_fixture->server.replyOnce("GET", api(u"Survey/ExportReport"_s), DevReply::raw(200, "%PDF-1.7 …", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
        m_dialogs->answer(1);
        // The response's type claims a spreadsheet while its bytes begin as a PDF, so the decision
        // has to rest on the bytes.
        test::await(page->exportReport(2));
        QCOMPARE(page->error().value_or(QString()), u"فایل گزارش دریافت یا ذخیره نشد."_s);
        QVERIFY(m_saved.isEmpty());
        // Closing the options sheet exports nothing.
        const int asked = m_fixture->server.requestCount(api(u"Survey/ExportReport"_s));
        // No answer is queued this time, which stands for closing the sheet. The request count has
        // to stay where it was.
        test::await(page->exportReport(1));
        QCOMPARE(m_fixture->server.requestCount(api(u"Survey/ExportReport"_s)), asked);
        // An id that is not a plain number gives no file name at all, so it cannot end up in the
        // name offered to the host.
        QCOMPARE(ContentReportPage::exportFileName(u"4x"_s, 1), std::nullopt);
    }

    // What a report page offers its report's description says, not the endpoint it reads: the
    // same endpoint read as a plain report is facts only.
    void reportDescriptionDecides_data()
    {
        // Each endpoint appears twice, once under its full description and once wrapped in a bare
        // ContentReport. The queries are the same within a pair, so only the description can
        // explain a difference.
        QTest::addColumn<ContentReport>("report");
        QTest::addColumn<QueryItems>("query");
        QTest::addColumn<bool>("rows");
        QTest::addColumn<QString>("rowButton");
        QTest::addColumn<bool>("exports");
        const QueryItems responses{{u"surveyId"_s, u"41"_s}, {u"pageIndex"_s, u"0"_s}, {u"pageCount"_s, u"20"_s}};
        const QueryItems submissions{{u"dynamicFormId"_s, u"81"_s}, {u"pageIndex"_s, u"0"_s}, {u"pageCount"_s, u"20"_s}};
        const QueryItems report{{u"surveyId"_s, u"41"_s}};
        namespace reports = admin_console::reports;
        namespace endpoints = admin_console::endpoints;
        QTest::newRow("survey responses") << reports::surveyResponses << responses << true << u"جزئیات پاسخ"_s << false;
        QTest::newRow("the responses' endpoint as a plain report")
            << ContentReport{endpoints::surveyResponses} << responses << false << QString() << false;
        QTest::newRow("form submissions") << reports::formSubmissions << submissions << true << u"حذف پاسخ"_s << false;
        QTest::newRow("the submissions' endpoint as a plain report")
            << ContentReport{endpoints::formSubmissions} << submissions << false << QString() << false;
        QTest::newRow("survey report") << reports::surveyReport << report << false << QString() << true;
        QTest::newRow("the report's endpoint as a plain report") << ContentReport{endpoints::surveyReport} << report << false << QString() << false;
    }

    void reportDescriptionDecides()
    {
        QFETCH(ContentReport, report);
        QFETCH(QueryItems, query);
        QFETCH(bool, rows);
        QFETCH(QString, rowButton);
        QFETCH(bool, exports);
        auto *page = push(new ContentReportPage(m_fixture->client.get(), u"گزارش"_s, report, 1000, query));
        QVERIFY(!page->error());
        QStringList rowButtons;
        // Only buttons inside the content are collected. The page's own buttons, such as the
        // export button checked below, are left out.
        for (QAbstractButton *button : page->content()->findChildren<QAbstractButton *>())
            rowButtons.append(button->text());
        // Both texts are tested in every row, so the wrong button showing up fails as surely as
        // the right one missing.
        QCOMPARE(rowButtons.contains(u"جزئیات پاسخ"_s), rowButton == u"جزئیات پاسخ"_s);
        QCOMPARE(rowButtons.contains(u"حذف پاسخ"_s), rowButton == u"حذف پاسخ"_s);
        QCOMPARE(page->pdfButton()->isVisible(), exports);
        // An action the description does not offer does nothing when asked for.
        if (!report.rowDetails) {
            page->responseDetail(QJsonObject{{u"id"_s, 1}});
            // Depth 2 is the root and this page, so no details page was opened.
            QCOMPARE(m_navigator->depth(), 2);
        }
        if (!report.exports)
            test::await(page->exportReport(1));
        if (!report.deletesRows)
            test::await(page->deleteSubmission(QJsonObject{{u"id"_s, 8001}}));
        // The calls stopped before asking anything: no options sheet, no confirmation and, as the
        // counts below show, no request.
        QVERIFY(m_dialogs->requests.isEmpty());
        QCOMPARE(m_fixture->server.requestCount(api(u"Survey/ExportReport"_s)), 0);
        QCOMPARE(m_fixture->server.requestCount(api(u"DynamicForm/CreateSubmissionDeleteChallenge"_s)), 0);
        // Rows the page acts on must all be objects; a report of facts shows any list.
        m_fixture->server.replyOnce("GET", api(report.endpoint.actionText()), DevReply::json(QJsonObject{{u"items"_s, QJsonArray{1, 2}}}));
        page->load();
        KORVATH_TRY_VERIFY(!page->isLoading());
        // The same bad list gives an error on a page whose rows have actions and none on a page of
        // facts, so the expected result is simply the rows column.
        QCOMPARE(page->error().has_value(), rows);
    }

    // A deletion takes two requests: one fetches a challenge, and the second sends the deletion
    // together with a token. Both have to name the same form and submission.
    void submissionDelete()
    {
        auto *page = push(new ContentReportPage(m_fixture->client.get(), u"پاسخ‌های فرم"_s, admin_console::reports::formSubmissions, 1075,
                                                {{u"dynamicFormId"_s, u"81"_s}, {u"pageIndex"_s, u"0"_s}, {u"pageCount"_s, u"20"_s}}));
        QCOMPARE(page->totalCount(), 23);
        QVERIFY(page->nextButton()->isEnabled());
        const QJsonObject first = contentRows(page->reply()).first();
        m_dialogs->answer(true);
        test::await(page->deleteSubmission(first));
        KORVATH_TRY_VERIFY(!page->isLoading() && !page->isBusy());
        QVERIFY2(!page->error(), qPrintable(page->error().value_or(QString())));
        QCOMPARE(page->totalCount(), 22);
        // Both bodies in the order the server reads them.
        const QByteArray id = QByteArray::number(first.value(u"id"_s).toInteger());
        QCOMPARE(m_fixture->server.requestsTo(api(u"DynamicForm/CreateSubmissionDeleteChallenge"_s)).last().body,
                 "{\"dynamicFormId\":81,\"id\":" + id + "}");
        const QByteArray sent = m_fixture->server.requestsTo(api(u"DynamicForm/DeleteSubmission"_s)).last().body;
        // The token differs from run to run, so the body is matched by shape and not compared. The
        // pattern ends in \z because $ would also accept a line break after the closing brace.
        static const QRegularExpression shape(u"^\\{\"dynamicFormId\":81,\"id\":([0-9]+),\"altchaToken\":\"[^\"]+\"\\}\\z"_s);
        const QRegularExpressionMatch match = shape.match(QString::fromUtf8(sent));
        QVERIFY2(match.hasMatch(), sent.constData());
        QCOMPARE(match.captured(1).toUtf8(), id);
    }

    // The last column counts challenge requests. Without a form id not even the first request may
    // go out; in the other rows the challenge is fetched and then found unusable.
    void submissionDeleteRefused_data()
    {
        QTest::addColumn<QString>("formId");
        QTest::addColumn<DevReply>("challenge");
        QTest::addColumn<int>("requests");
        QTest::newRow("no form id") << QString() << DevReply::json(u"x"_s) << 0;
        QTest::newRow("challenge not text") << u"81"_s << DevReply::json(5) << 1;
        // The challenge asks for an enormous cost. It has to be refused, not worked through, or
        // the page would be kept busy by whatever the server names.
        QTest::newRow("hostile challenge") << u"81"_s << DevReply::json(u"{\"parameters\":{\"cost\":99999999}}"_s) << 1;
    }

    void submissionDeleteRefused()
    {
        QFETCH(QString, formId);
        QFETCH(DevReply, challenge);
        QFETCH(int, requests);
        m_fixture->server.reply("POST", api(u"DynamicForm/CreateSubmissionDeleteChallenge"_s), challenge);
        QueryItems query{{u"pageIndex"_s, u"0"_s}, {u"pageCount"_s, u"20"_s}};
        // An empty id leaves the parameter out altogether, so this row tests a query without a
        // form and not one with a blank value.
        if (!formId.isEmpty())
            query.prepend({u"dynamicFormId"_s, formId});
        auto *page = push(new ContentReportPage(m_fixture->client.get(), u"پاسخ‌های فرم"_s, admin_console::reports::formSubmissions, 1075, query));
        m_dialogs->answer(true);
        test::await(page->deleteSubmission(QJsonObject{{u"id"_s, 8001}}));
        QCOMPARE(page->error().value_or(QString()), u"حذف پاسخ انجام نشد؛ وضعیت را تازه کنید."_s);
        QCOMPARE(m_fixture->server.requestCount(api(u"DynamicForm/CreateSubmissionDeleteChallenge"_s)), requests);
        QCOMPARE(m_fixture->server.requestCount(api(u"DynamicForm/DeleteSubmission"_s)), 0);
        // The deletion itself was never sent, so its outcome is known: nothing was removed. The
        // page may therefore report a failure without becoming uncertain.
        QVERIFY(!page->isUncertain());
    }

    // Signs in with permissions that open none of the content lists and visits every resource.
    // Each page has to show the denial straight away, so no load is waited for.
    void editorSeesNoAccess()
    {
        QSet<qint64> editor{1078, 1011, 1012};
        // Both ends are included, which adds the twelve permissions from 1016 to 1027 to the three
        // above.
        for (qint64 permission = 1016; permission <= 1027; ++permission)
            editor.insert(permission);
        m_fixture->signIn(editor);
        for (const ContentResource &resource : contentResources()) {
            auto *page = new AdminContentPage(m_fixture->client.get(), resource);
            m_navigator->push(page);
            QVERIFY(page->showsDenied());
        }
        // The slider's list stands as the sample: a denied page must not ask the server for its
        // rows at all.
        QCOMPARE(m_fixture->server.requestCount(api(u"Slider/GetAll"_s)), 0);
    }
};


// The test class is declared in a source file and not in a header, so the moc output has to be
// included below it for its signals and slots code to be built.
KORVATH_TEST_MAIN(ContentPagesTest)
#include "content_pages_test.moc"
