// The people and shareholders register against the stand-in: its search body, rows and pager,
// its failures, the person file's body, failures and follow-up, the edits leaving asks about, the
// account link and its picker, and the protection of old files in batches.
#include "admin_console/admin_fact.h"
#include "admin_console/admin_routes.h"
#include "admin_console/admin_sheet.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "core/kit/card_surface.h"
#include "core/kit/form_text_field.h"
#include "core/kit/page_navigator.h"
#include "core/kit/text_block.h"
#include "core/net/portal_client.h"
#include "core/text/persian_format.h"
#include "corporate/admin_corporate_people.h"
#include "corporate/corporate_command_page.h"
#include "corporate/corporate_mutation.h"
#include "corporate/corporate_payload.h"
#include "corporate/corporate_routes.h"
#include "corporate_test_case.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QProgressBar>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::CorporateFault;
using korvath::test::CorporateFixture;

namespace {

// Drives the register pages and the account picker through their buttons and fields, then checks
// what is shown against the exact requests the fixture's server recorded. Every test gets a fresh
// fixture from init(), signs in with the permission numbers it needs, and opens its page only
// after that. Replies and faults are planted before the step that sends the request, and the
// answer to a yes-or-no question is queued before the click or call that asks it. Saving closes
// the person file, so its tests read what they need from the page first and watch its end through
// a QPointer.
const QString peopleSearch = u"Shareholder/Search"_s;
const QString findUsers = u"Shareholder/FindUsers"_s;
const QString personSave = u"Shareholder/Save"_s;
const QString protectPeople = u"Corporate/ProtectPeople"_s;

} // namespace

// Qt Test runs the private slots as tests in the order they are declared; the helpers above them
// are plain private methods and are not run. A slot ending in _data fills the rows for the slot of
// the same name, which then runs once per row. The base is inherited privately, so its helpers
// stay inside this class.
class CorporatePeopleTest : public QObject, private test::CorporateTestCase
{
    Q_OBJECT

private:
    // Opens a person file directly, with no list page of its own underneath. The record is moved
    // into the page. After a step that may close the file, the returned pointer may only be
    // compared, not used.
    CorporatePeopleEditor *openPerson(std::optional<QJsonObject> record)
    {
        return push(new CorporatePeopleEditor(client(), std::move(record)));
    }

    // Reads the server's side, not the page's. Calling it again after a save therefore tells
    // whether the change was really written, as the tests of failed and uncertain saves do.
    QJsonObject storedPerson(qint64 id) { return stored(u"shareholders"_s, id); }

    // The body of the last person save.
    OrderedJson lastPersonSave() { return lastBody(personSave); }

    // The label and value rows of the people list's cards, one list per card.
    static QList<QStringList> personCardFacts(AdminCorporatePeoplePage *page)
    {
        // The search goes through the whole subtree by object name, so a card must be named
        // personCard to be counted. Facts are joined as "label: value" in child order, which makes
        // a comparison with this list sensitive to missing, extra and reordered rows.
        QList<QStringList> cards;
        for (CardSurface *card : page->rowList()->findChildren<CardSurface *>(u"personCard"_s)) {
            QStringList facts;
            for (AdminFact *fact : card->findChildren<AdminFact *>())
                facts.append(fact->label() + u": "_s + fact->value());
            cards.append(facts);
        }
        return cards;
    }

    // Confirms the save question and waits until the file page is gone.
    bool saveAndClose(CorporatePeopleEditor *page)
    {
        // The page deletes itself some time after the click, so the raw pointer can't tell when it
        // is gone; the QPointer turns null at that moment. If the save fails the page stays, the
        // wait runs out and the result is false.
        QPointer<CorporatePeopleEditor> guard(page);
        // Queued before the click, because the question may come up while click() is still
        // running.
        dialogs().answer(true);
        page->saveButton()->click();
        return test::waitUntil([&guard] { return !guard; });
    }

private Q_SLOTS:
    // The direction belongs to the whole application, so it is set once, before any test creates a
    // widget.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    // Runs before every data row as well as every test, so planted faults, recorded requests and
    // saved changes can't leak from one row into the next.
    void init() { m_corporate = std::make_unique<CorporateFixture>(); }
    // Qt Test calls this after a failed check too, although the failed test has returned early, so
    // the fixture is always torn down before the next init().
    void cleanup() { m_corporate.reset(); }

    void peopleSearchSendsTheTrimmedText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("names");
        // Three spaces trim to an empty text. The search key is still sent, with "" as its value,
        // and all five stored files come back.
        QTest::newRow("only spaces") << u"   "_s << QByteArray("{\"page\":1,\"pageSize\":20,\"search\":\"\"}")
                                     << QStringList{u"مهدی رستمی"_s, u"نرگس فلاحی"_s, u"شرکت پوشاک ورزشی آوا"_s,
                                                    u"مؤسسهٔ فرهنگی هواداران"_s, u"بهار طاهری"_s};
        QTest::newRow("spaces around a name") << u"  آوا "_s << (u"{\"page\":1,\"pageSize\":20,\"search\":\"آوا\"}"_s).toUtf8()
                                              << QStringList{u"شرکت پوشاک ورزشی آوا"_s};
        QTest::newRow("no such name") << u"ناشناس"_s << (u"{\"page\":1,\"pageSize\":20,\"search\":\"ناشناس\"}"_s).toUtf8() << QStringList();
    }

    void peopleSearchSendsTheTrimmedText()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, names);
        signIn({1084});
        AdminCorporatePeoplePage *page = openLoaded<AdminCorporatePeoplePage>();
        QCOMPARE(page->rows().size(), 5);
        // Away from page 1 first: a search starts again from the first page.
        fixture().server().replyOnce("POST", test::PortalFixture::api(peopleSearch),
                                     devserver::DevReply::json(QJsonObject{{u"items"_s, QJsonArray()}, {u"totalCount"_s, 45}}));
        // The planted reply claims 45 files. At 20 to a page that makes three pages, so the next
        // button is enabled and page 2 can be reached; the five stored files alone would leave it
        // disabled. The reply is used up here, and later searches get the stored files again.
        page->search();
        KORVATH_TRY_VERIFY(!page->isLoading());
        page->nextButton()->click();
        KORVATH_TRY_VERIFY(!page->isLoading());
        QCOMPARE(page->pageNumber(), 2);
        page->searchField()->setText(typed);
        // The key goes to the inner line edit, which has the keyboard handling, so this covers the
        // path from Return to the search and not just a direct call of search().
        QTest::keyClick(page->searchField()->lineEdit(), Qt::Key_Return);
        KORVATH_TRY_VERIFY(!page->isLoading());
        QCOMPARE(page->pageNumber(), 1);
        // The last request is the one that Return caused; its body must say page 1 again although
        // the pager stood on page 2.
        QCOMPARE(fixture().requestsTo(peopleSearch).last().body, body);
        QStringList shown;
        for (const QJsonObject &row : page->rows())
            shown.append(row.value(u"fullName"_s).toString());
        QCOMPARE(shown, names);
        QCOMPARE(page->countLine()->text(), persianNumber(names.size()) + u" پرونده"_s);
        // Checked in both directions: the empty text must be the only text block when no names are
        // expected, and must not stand alone when there are some.
        const QList<TextBlock *> texts = page->rowList()->findChildren<TextBlock *>();
        QCOMPARE(names.isEmpty(), texts.size() == 1 && texts.first()->text() == AdminCorporatePeoplePage::emptyText());
    }

    void peopleRowsShowTheirFacts_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QStringList>("facts");
        // The base row has no e-mail, Telegram or account key at all. The rows below add keys to
        // it one by one, so each shows what a missing, null or empty value does.
        const QJsonObject base{{u"id"_s, 9}, {u"fullName"_s, u"آزمون"_s}, {u"recordKind"_s, 1}, {u"shares"_s, 1200}};
        // These three facts stand on every card. A missing account still gets its line, with a
        // dash.
        const QStringList first{u"نوع پرونده: شخص حقیقی"_s, u"سهام: ۱,۲۰۰"_s, u"حساب متصل: —"_s};
        QJsonObject row = base;
        QTest::newRow("no e-mail, no Telegram") << row << first;
        row.insert(u"email"_s, u""_s);
        row.insert(u"telegramHandle"_s, QJsonValue());
        // An empty text and a null differ: the e-mail "" gives a line with a dash, while the null
        // Telegram gives no line, just like a missing key. The next row swaps the two to prove
        // that both fields follow the same rule.
        QTest::newRow("an empty e-mail, a null Telegram") << row << first + QStringList{u"ایمیل: —"_s};
        // Back to the base first, or the keys inserted for the previous row would stay in this
        // one.
        row = base;
        row.insert(u"email"_s, QJsonValue());
        row.insert(u"telegramHandle"_s, u""_s);
        QTest::newRow("a null e-mail, an empty Telegram") << row << first + QStringList{u"تلگرام: —"_s};
        row = base;
        row.insert(u"recordKind"_s, 2);
        row.insert(u"userName"_s, u"avasport"_s);
        row.insert(u"email"_s, u"info@ava.example"_s);
        row.insert(u"telegramHandle"_s, u"@avasport"_s);
        QTest::newRow("a linked legal person") << row
                                               << QStringList{u"نوع پرونده: شخص حقوقی"_s, u"سهام: ۱,۲۰۰"_s, u"حساب متصل: avasport"_s,
                                                              u"ایمیل: info@ava.example"_s, u"تلگرام: @avasport"_s};
        row = base;
        row.remove(u"shares"_s);
        // The kind is read as a number only. The text "2" does not count as 2, so the card falls
        // back to the natural person. The missing share count shows a dash and not zero, and an
        // empty account name shows the same dash as a missing one.
        row.insert(u"recordKind"_s, u"2"_s);
        row.insert(u"userName"_s, u""_s);
        QTest::newRow("no shares, a kind as text, an empty account")
            << row << QStringList{u"نوع پرونده: شخص حقیقی"_s, u"سهام: —"_s, u"حساب متصل: —"_s};
    }

    void peopleRowsShowTheirFacts()
    {
        QFETCH(QJsonObject, row);
        QFETCH(QStringList, facts);
        // Planted before the page opens, since opening it sends the first search. One use is
        // enough because the test never searches again.
        fixture().server().replyOnce("POST", test::PortalFixture::api(peopleSearch),
                                     devserver::DevReply::json(QJsonObject{{u"items"_s, QJsonArray{row}}, {u"totalCount"_s, 1}}));
        signIn({1084});
        AdminCorporatePeoplePage *page = openLoaded<AdminCorporatePeoplePage>();
        // Comparing the outer list as well proves that there is exactly one card, not only that
        // one card has the right facts.
        QCOMPARE(personCardFacts(page), QList<QStringList>{facts});
        // Without 1085 a card offers no file.
        QCOMPARE(page->rowList()->findChildren<QAbstractButton *>(u"personEdit"_s).size(), 0);
        QVERIFY(!page->newButton()->isVisible());
        QVERIFY(!page->protectButton()->isVisible());
    }

    void peoplePagerFollowsTheTotal_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("secondPage");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        // A page holds 20. With a total of 20 everything fits on page 1, so neither button works;
        // with 21 one file is left for page 2, which then has a previous page but no next one.
        QTest::newRow("20 on page 1") << 20 << false << false << false;
        QTest::newRow("21 on page 1") << 21 << false << false << true;
        QTest::newRow("page 2 of 21") << 21 << true << true << false;
    }

    void peoplePagerFollowsTheTotal()
    {
        QFETCH(int, total);
        QFETCH(bool, secondPage);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        // Each reply carries a single item whatever the total, so the buttons can only be right if
        // they follow totalCount and not the number of rows received.
        const QJsonObject reply{{u"items"_s, QJsonArray{QJsonObject{{u"id"_s, 1}, {u"fullName"_s, u"آزمون"_s}}}}, {u"totalCount"_s, total}};
        // A lasting reply rather than a one-time one, because the last data row searches twice and
        // both pages need the same total.
        fixture().server().reply("POST", test::PortalFixture::api(peopleSearch), devserver::DevReply::json(reply));
        signIn({1084});
        AdminCorporatePeoplePage *page = openLoaded<AdminCorporatePeoplePage>();
        if (secondPage) {
            page->nextButton()->click();
            KORVATH_TRY_VERIFY(!page->isLoading());
            QCOMPARE(fixture().requestsTo(peopleSearch).last().jsonBody().value(u"page"_s), QJsonValue(2));
        }
        QCOMPARE(page->previousButton()->isEnabled(), previous);
        QCOMPARE(page->nextButton()->isEnabled(), next);
        // A disabled button's page stays where it is.
        const int sent = fixture().requestsTo(peopleSearch).size();
        // Called directly, since a click on a disabled button never reaches the method. This way
        // the method's own limit is tested, and a refused step must leave the request count as it
        // was.
        if (!next)
            page->nextPage();
        if (!previous)
            page->previousPage();
        QCOMPARE(fixture().requestsTo(peopleSearch).size(), sent);
    }

    void peopleListFailuresShowTheirText_data()
    {
        QTest::addColumn<CorporateFault>("fault");
        // A server error and two replies of the wrong shape. Each must end in the same failure
        // text with no rows, so a half-usable reply is never shown as a list.
        QTest::newRow("500") << CorporateFault::ServerErrorBeforeApply;
        QTest::newRow("an object for the items") << CorporateFault::ObjectForList;
        QTest::newRow("no total count") << CorporateFault::NoTotalCount;
    }

    void peopleListFailuresShowTheirText()
    {
        QFETCH(CorporateFault, fault);
        // The fault strikes one request. That is why the retry further down succeeds and brings
        // the five files without anything being reset here.
        fixture().store().setFault(peopleSearch, fault);
        signIn({1084});
        AdminCorporatePeoplePage *page = openLoaded<AdminCorporatePeoplePage>();
        QCOMPARE(page->error(), std::optional<QString>(AdminCorporatePeoplePage::failureText()));
        QVERIFY(page->rows().isEmpty());
        QVERIFY(page->retryButton()->isVisible());
        page->retryButton()->click();
        KORVATH_TRY_VERIFY(!page->isLoading());
        // A good load has to clear the old error as well as fill the rows; otherwise the failure
        // text would stay beside a working list.
        QCOMPARE(page->error(), std::optional<QString>());
        QCOMPARE(page->rows().size(), 5);
    }

    void personSavesSendTheirBody_data()
    {
        QTest::addColumn<qint64>("id"); // 0: a new file
        QTest::addColumn<QString>("account"); // "": unlinked before saving
        // A default QJsonValue is null, so the rows below expect an explicit null in the body. The
        // key list is checked too, which means a missing key would not pass for null.
        QTest::addColumn<QJsonValue>("userId");
        // The account the file had when it was opened, sent beside the new one. File 1 starts with
        // account 7: unlinking sends null with 7 expected, linking account 9 sends 9 with 7 still
        // expected. A new file has no earlier account and sends null here even when it links one.
        QTest::addColumn<QJsonValue>("expectedUserId");
        QTest::newRow("a new file") << qint64(0) << QString() << QJsonValue() << QJsonValue();
        QTest::newRow("a new file linked to an account") << qint64(0) << u"navaei.s"_s << QJsonValue(12) << QJsonValue();
        QTest::newRow("an account unlinked") << qint64(1) << QString() << QJsonValue() << QJsonValue(7);
        QTest::newRow("another account linked") << qint64(1) << u"amiri.k"_s << QJsonValue(9) << QJsonValue(7);
    }

    void personSavesSendTheirBody()
    {
        QFETCH(qint64, id);
        QFETCH(QString, account);
        QFETCH(QJsonValue, userId);
        QFETCH(QJsonValue, expectedUserId);
        signIn({1084, 1085});
        AdminCorporatePeoplePage *list = openLoaded<AdminCorporatePeoplePage>();
        // For id 0 the result is not used: a new file is opened with no record, and the comparison
        // with the stored name is skipped.
        const QJsonObject record = storedPerson(id);
        // Counted before the file opens, so the reload after the save can be told from the load
        // that opened the list.
        const int loads = fixture().requestsTo(peopleSearch).size();
        // The call is kept running while the test works on the file page; its result is collected
        // only after that page has closed.
        test::Started<void> opened(list->openPerson(id ? std::optional<QJsonObject>(record) : std::nullopt));
        auto *page = qobject_cast<CorporatePeopleEditor *>(fixture().navigator->top());
        QVERIFY(page);
        QCOMPARE(page->isNew(), id == 0);
        if (id == 0) {
            // A new file starts as kind 1 with zero shares. The kind is left alone below and must
            // arrive as 1, while the shares are typed over.
            QCOMPARE(page->values().value(u"recordKind"_s).toJson(), QJsonValue(1));
            QCOMPARE(page->values().value(u"shares"_s).toJson(), QJsonValue(0));
            type(page->form(), u"fullName"_s, u"صبا نوایی"_s);
            type(page->form(), u"shares"_s, u"2500"_s);
        }
        // Every row unlinks first, including the new files that have no account, so the link made
        // next starts from nothing. On file 1 this also shows that unlinking and then linking
        // still sends the original account as the expected one.
        page->unlinkButton()->click();
        QCOMPARE(page->accountFact()->value(), u"—"_s);
        if (!account.isEmpty())
            page->linkAccount(QJsonObject{{u"id"_s, userId}, {u"userName"_s, account}});
        QCOMPARE(page->accountFact()->value(), account.isEmpty() ? u"—"_s : account);
        // Read now, because the page no longer exists once saveAndClose() returns.
        const QString requestId = page->requestId();
        QVERIFY(saveAndClose(page));
        opened.result();
        QCOMPARE(dialogs().requests.first().title, u"ذخیرهٔ پرونده"_s);
        QCOMPARE(dialogs().requests.first().message, u"اطلاعات و اتصال حساب بررسی و ذخیره شود؟"_s);

        const OrderedJson body = lastPersonSave();
        // The twelve keys must come in exactly this order. Form fields lead, then the id and the
        // account, then the values expected on the server, and last the request id with its token.
        QCOMPARE(CorporateFixture::keysOf(body),
                 (QStringList{u"fullName"_s, u"recordKind"_s, u"shares"_s, u"telegramHandle"_s, u"email"_s, u"id"_s, u"userId"_s,
                              u"expectedShares"_s, u"expectedUserId"_s, u"expectedVersion"_s, u"requestId"_s, u"altchaToken"_s}));
        QCOMPARE(body["id"].get<qint64>(), id);
        QCOMPARE(toOrderedJson(userId), body["userId"]);
        QCOMPARE(toOrderedJson(expectedUserId), body["expectedUserId"]);
        if (id == 0) {
            // There is no earlier state to compare a new file with, so the expected values are
            // null rather than zero or an empty text.
            QVERIFY(body["expectedShares"].is_null());
            QVERIFY(body["expectedVersion"].is_null());
            QCOMPARE(body["shares"].get<qint64>(), 2500);
            QCOMPARE(body["recordKind"].get<int>(), 1);
        } else {
            // Nothing was typed into file 1, so these are its stored share count and version, sent
            // back for the server to compare with what it holds.
            QCOMPARE(body["expectedShares"].get<qint64>(), 120000);
            QCOMPARE(body["expectedVersion"].get<std::string>(), "v1");
            QCOMPARE(body["fullName"].get<std::string>(), record.value(u"fullName"_s).toString().toStdString());
        }
        QCOMPARE(body["requestId"].get<std::string>(), requestId.toStdString());
        // The token is asked for with the same request id that the save then carries, so the two
        // belong together. An id renewed between the two steps would fail here.
        const devserver::RecordedRequest token = fixture().requestsTo(test::challengeAction).last();
        QCOMPARE(token.body, QByteArray("{\"action\":\"shareholders.save\",\"requestId\":\"" + requestId.toUtf8() + "\"}"));
        // The stand-in kept it, and the list loaded again.
        KORVATH_TRY_VERIFY(fixture().requestsTo(peopleSearch).size() > loads);
        // This wait comes second on purpose. Before the reload has begun the list isn't loading
        // either, so waiting for this alone could pass too early and read the old rows.
        KORVATH_TRY_VERIFY(!list->isLoading());
        // A new file's id isn't known to the test, so that file is found by the name typed above;
        // an existing one is found by its id.
        const auto saved = std::find_if(list->rows().cbegin(), list->rows().cend(), [&](const QJsonObject &row) {
            return id ? row.value(u"id"_s).toInteger() == id : row.value(u"fullName"_s) == QJsonValue(u"صبا نوایی"_s);
        });
        QVERIFY(saved != list->rows().cend());
        QCOMPARE(saved->value(u"userId"_s), userId);
        QCOMPARE(saved->value(u"userName"_s), account.isEmpty() ? QJsonValue() : QJsonValue(account));
    }

    void personSaveFailures_data()
    {
        // Names the step that breaks. The save asks its question, then gets a token, then sends,
        // so the columns below tell how far it came. With an empty action no fault is set and the
        // fault column is ignored.
        QTest::addColumn<QString>("action"); // the action that fails, "" for none
        QTest::addColumn<CorporateFault>("fault");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("error"); // "" for none
        QTest::addColumn<bool>("newRequestId");
        QTest::addColumn<int>("saves");
        // Declining is not an error: no text appears, the request id is kept, and neither a token
        // nor a save is requested.
        QTest::newRow("the question declined") << QString() << CorporateFault::ReplyFalse << false << QString() << false << 0;
        // Without a token no save was sent, so the request id hasn't been used and stays valid for
        // the next try.
        QTest::newRow("no token") << test::challengeAction << CorporateFault::ServerErrorBeforeApply << true
                                  << CorporatePeopleEditor::startFailureText() << false << 0;
        QTest::newRow("a token that is no text") << test::challengeAction << CorporateFault::WrongId << true
                                                 << CorporatePeopleEditor::startFailureText() << false << 0;
        // Here the save was sent and clearly refused. That request is over, and the next try needs
        // a new id. A false reply and a 403 are treated alike.
        QTest::newRow("refused") << personSave << CorporateFault::ReplyFalse << true << CorporateMutation::refusedText() << true << 1;
        QTest::newRow("403") << personSave << CorporateFault::Forbidden << true << CorporateMutation::refusedText() << true << 1;
    }

    void personSaveFailures()
    {
        QFETCH(QString, action);
        QFETCH(CorporateFault, fault);
        QFETCH(bool, confirmed);
        QFETCH(QString, error);
        QFETCH(bool, newRequestId);
        QFETCH(int, saves);
        // For the token, the WrongId row only marks this case: the reply is an empty object where
        // a text is expected. It has to be planted on the server directly, while the other faults
        // go through the store.
        if (action == test::challengeAction && fault == CorporateFault::WrongId)
            fixture().server().replyOnce("POST", test::PortalFixture::api(test::challengeAction), devserver::DevReply::json(QJsonObject()));
        else if (!action.isEmpty())
            fixture().store().setFault(action, fault);
        signIn({1084, 1085});
        CorporatePeopleEditor *page = openPerson(storedPerson(2));
        const QString first = page->requestId();
        dialogs().answer(confirmed);
        test::await(page->save());
        QCOMPARE(page->error(), error.isEmpty() ? std::nullopt : std::optional<QString>(error));
        QCOMPARE(page->requestId() != first, newRequestId);
        QCOMPARE(fixture().requestsTo(personSave).size(), saves);
        // The token is fetched only after a yes, so a declined question must leave this count at
        // zero.
        QCOMPARE(fixture().requestsTo(test::challengeAction).size(), confirmed ? 1 : 0);
        // In all these cases the outcome is known, so the page goes back to an ordinary save and
        // does not turn to following up an open request.
        QVERIFY(!page->isUncertain());
        QVERIFY(!page->hasPending());
        QCOMPARE(page->saveButton()->text(), u"ذخیرهٔ پرونده"_s);
        QCOMPARE(fixture().navigator->top(), page);
        // The version is still v1, which proves that nothing was written on the server, whatever
        // the page shows.
        QCOMPARE(storedPerson(2).value(u"version"_s).toString(), u"v1"_s);
    }

    void uncertainPersonSavesFollowUpTheSameRequest()
    {
        signIn({1084, 1085});
        CorporatePeopleEditor *page = openPerson(storedPerson(21));
        type(page->form(), u"shares"_s, u"810000"_s);
        // The server stores the change and then answers with an error. The page can't know whether
        // the save took effect, which is what makes the outcome uncertain and not failed.
        fixture().store().setFault(personSave, CorporateFault::ServerErrorAfterApply);
        dialogs().answer(true);
        test::await(page->save());
        QVERIFY(page->isUncertain());
        QCOMPARE(page->saveButton()->text(), CorporateMutation::followUpLabel());
        QVERIFY(page->saveButton()->isEnabled());
        // The form and both account buttons are locked so that the pending request can't drift
        // from what is on screen. Only the follow-up button stays usable.
        QVERIFY(!page->form()->isFormEnabled());
        QVERIFY(!page->chooseAccountButton()->isEnabled());
        QVERIFY(!page->unlinkButton()->isEnabled());
        QPointer<CorporatePeopleEditor> guard(page);
        page->saveButton()->click();
        KORVATH_TRY_VERIFY(!guard);
        const QList<devserver::RecordedRequest> sent = fixture().requestsTo(personSave);
        QCOMPARE(sent.size(), 2);
        // The repeat must match to the last byte, request id and token included, so that it is the
        // same request again and not a second change. A fresh token would alter the body, hence
        // the single challenge below.
        QCOMPARE(sent.at(1).body, sent.at(0).body);
        QCOMPARE(fixture().requestsTo(test::challengeAction).size(), 1);
        // Asked once, before the first send only.
        QCOMPARE(dialogs().requests.size(), 1);
        QCOMPARE(storedPerson(21).value(u"shares"_s).toInteger(), 810000);
    }

    void personEditsAskBeforeLeaving()
    {
        signIn({1084, 1085});
        CorporatePeopleEditor *page = openPerson(storedPerson(25));
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        type(page->form(), u"telegramHandle"_s, u"@taheri"_s);
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        // The answer "no" keeps the page open and its edit in place.
        dialogs().answer(false);
        fixture().navigator->goBack();
        KORVATH_TRY_COMPARE(dialogs().requests.size(), 1);
        // Being asked and acting on the answer are separate steps. Running the event loop gives a
        // wrong close the chance to happen before the page is checked.
        QCoreApplication::processEvents();
        QCOMPARE(fixture().navigator->top(), page);
        // File 25 has no handle, so an empty field equals what was loaded. The page compares
        // values and does not just remember that something was typed.
        type(page->form(), u"telegramHandle"_s, QString());
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        // A changed link is an edit too.
        page->unlinkButton()->click();
        // The text is back to its loaded state by now, so only the removed account can count as
        // the edit.
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        dialogs().answer(true);
        fixture().navigator->goBack();
        // The page may be deleted by this point, so its address is compared and nothing on it is
        // read.
        KORVATH_TRY_VERIFY(fixture().navigator->top() != page);
        QCOMPARE(dialogs().requests.size(), 2);
    }

    void accountPickerSearches_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // "" when nothing may go out
        QTest::addColumn<QStringList>("found");
        QTest::newRow("empty") << QString() << QString() << QStringList();
        QTest::newRow("one letter") << u"a"_s << QString() << QStringList();
        // Length is measured after trimming: "  n  " is one letter and sends nothing. Too short a
        // text is no error either, just an empty result.
        QTest::newRow("one letter in spaces") << u"  n  "_s << QString() << QStringList();
        QTest::newRow("two letters in spaces") << u" sp "_s << u"sp"_s << QStringList{u"avasport"_s};
        // The text may stand anywhere in the name: "av" begins the first account and is the second
        // and third letter of the other.
        QTest::newRow("two accounts") << u"av"_s << u"av"_s << QStringList{u"avasport"_s, u"navaei.s"_s};
        // The dot is taken literally. As a pattern, ".s" would also match the "as" inside
        // avasport.
        QTest::newRow("a dot") << u".s"_s << u".s"_s << QStringList{u"navaei.s"_s};
        QTest::newRow("none") << u"zz"_s << u"zz"_s << QStringList();
    }

    void accountPickerSearches()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(QStringList, found);
        signIn({1084, 1085});
        auto *picker = new CorporateAccountPicker(client());
        // The picker has no parent and is never given to a dialog here, so the test has to delete
        // it itself, also when a check fails and returns early.
        std::unique_ptr<CorporateAccountPicker> owned(picker);
        QVERIFY(picker->isAllowed());
        // The picker is never shown in this test, so isVisible() would be false in any case.
        // isVisibleTo() tells whether the bar would appear if the picker did.
        QVERIFY(!picker->progressBar()->isVisibleTo(picker));
        picker->searchField()->setText(typed);
        picker->searchButton()->click();
        KORVATH_TRY_VERIFY(!picker->isSearching());
        const QList<devserver::RecordedRequest> requests = fixture().requestsTo(findUsers);
        QCOMPARE(requests.size(), sent.isEmpty() ? 0 : 1);
        if (!sent.isEmpty())
            QCOMPARE(requests.first().query.queryItemValue(u"search"_s, QUrl::FullyDecoded), sent);
        QStringList names;
        for (QAbstractButton *button : picker->resultButtons())
            names.append(button->text());
        QCOMPARE(names, found);
        // Finding nobody, or not searching at all, leaves the error unset; that is kept for failed
        // requests.
        QCOMPARE(picker->error(), std::optional<QString>());
        if (found.isEmpty())
            return;
        QSignalSpy chosen(picker, &CorporateAccountPicker::chosen);
        picker->resultButtons().first()->click();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().toJsonObject().value(u"userName"_s).toString(), found.first());
        // Another account, and nothing can be taken any more.
        signIn({1084, 1085});
        QVERIFY(!picker->isAllowed());
        // The picker belongs to the session it was made in, so even a sign-in with the same
        // permissions ends it. take() is called directly to show that it refuses by itself,
        // without relying on its buttons.
        picker->take(picker->results().first());
        QCOMPARE(chosen.size(), 1);
    }

    void accountPickerFailures_data()
    {
        // Undefined is a mark for the test and not a reply; it can't be confused with null, which
        // a server could send.
        QTest::addColumn<QJsonValue>("reply"); // undefined: a 500
        QTest::newRow("500") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("an object for the list") << QJsonValue(QJsonObject{{u"id"_s, 1}, {u"userName"_s, u"one"_s}});
        // One bad entry spoils the whole reply. The valid account before the 7 must not be
        // offered, so the results are expected to be empty.
        QTest::newRow("a result that is no object") << QJsonValue(QJsonArray{QJsonObject{{u"id"_s, 1}, {u"userName"_s, u"one"_s}}, 7});
    }

    void accountPickerFailures()
    {
        QFETCH(QJsonValue, reply);
        if (reply.isUndefined())
            fixture().store().setFault(findUsers, CorporateFault::ServerErrorBeforeApply);
        else
            fixture().server().replyOnce("GET", test::PortalFixture::api(findUsers), devserver::DevReply::json(reply));
        signIn({1084, 1085});
        CorporateAccountPicker picker(client());
        // Two letters is the shortest text that is sent; with one the planted failure would never
        // be reached.
        picker.searchField()->setText(u"on"_s);
        QTest::keyClick(picker.searchField()->lineEdit(), Qt::Key_Return);
        KORVATH_TRY_VERIFY(!picker.isSearching());
        QCOMPARE(picker.error(), std::optional<QString>(CorporateAccountPicker::failureText()));
        QCOMPARE(picker.errorText()->text(), CorporateAccountPicker::failureText());
        QVERIFY(picker.errorText()->isVisibleTo(&picker));
        QVERIFY(picker.results().isEmpty());
        QVERIFY(picker.resultButtons().isEmpty());
    }

    void choosingAnAccountLinksIt()
    {
        signIn({1084, 1085});
        CorporatePeopleEditor *page = openPerson(storedPerson(2));
        QCOMPARE(page->accountFact()->value(), u"—"_s);
        // Must be set before chooseAccount() runs. The dialog then stays open until the test
        // answers it, which leaves time to search and pick inside it.
        fixture().dialogs->holdUnanswered = true;
        QPointer<QDialog> shown;
        // The callback writes to a local variable through a reference, so it is cleared again
        // below before that variable goes out of scope.
        fixture().dialogs->onShow = [&shown](QDialog *dialog) { shown = dialog; };
        test::Started<void> choosing(page->chooseAccount());
        KORVATH_TRY_VERIFY(shown);
        QCOMPARE(shown->windowTitle(), u"انتخاب حساب موجود"_s);
        auto *picker = shown->findChild<CorporateAccountPicker *>();
        QVERIFY(picker);
        picker->searchField()->setText(u"fal"_s);
        test::await(picker->find());
        QCOMPARE(picker->resultButtons().size(), 1);
        picker->resultButtons().first()->click();
        // The click above made the choice. The held dialog still has to be ended by the test, and
        // the page takes the account only after that.
        fixture().dialogs->answer(int(QDialog::Accepted));
        choosing.result();
        fixture().dialogs->onShow = {};
        // The link is two values, the id that is sent and the name that is shown. Both must change
        // together, or the page would show one account and save another.
        QCOMPARE(page->values().value(u"userId"_s).toJson(), QJsonValue(8));
        QCOMPARE(page->values().value(u"userName"_s).toJson(), QJsonValue(u"falahi.n"_s));
        QCOMPARE(page->accountFact()->value(), u"falahi.n"_s);
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
    }

    void escapeDismissesTheAccountPicker()
    {
        signIn({1084, 1085});
        CorporatePeopleEditor *page = openPerson(storedPerson(1));
        // The application's own dialogs: a real sheet over the window.
        fixture().dialogs.reset();
        test::Started<void> choosing(page->chooseAccount());
        AdminSheet *sheet = nullptr;
        // The inner parentheses mark an intended assignment: each try looks again and keeps the
        // sheet once it is there.
        KORVATH_TRY_VERIFY((sheet = shownSheet()));
        // The sheet takes six tenths of the window's height; one pixel is allowed for rounding.
        QVERIFY(qAbs(sheet->height() - fixture().navigator->window()->height() * 6 / 10) <= 1);
        auto *picker = sheet->findChild<CorporateAccountPicker *>();
        picker->searchField()->setText(u"ir"_s);
        test::await(picker->find());
        // A result is on offer but not clicked, so Escape must drop it and leave account 7 linked
        // with nothing to save.
        QCOMPARE(picker->results().size(), 1);
        QTest::keyClick(sheet, Qt::Key_Escape);
        choosing.result();
        QCOMPARE(page->values().value(u"userId"_s).toJson(), QJsonValue(7));
        QCOMPARE(page->accountFact()->value(), u"rostami.m"_s);
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
    }

    void protectionRunsInBatchesWithoutAReload()
    {
        signIn({1084, 1127});
        registerCorporatePages();
        // The page is made through its route instead of its constructor, so this also proves that
        // registration connects the path to this page. Without registerCorporatePages() there
        // would be no maker to call.
        const AdminPageMaker maker = adminPageMaker(u"/panel/corporate"_s);
        QVERIFY(maker);
        auto *page = qobject_cast<AdminCorporatePeoplePage *>(maker(client(), u"/panel/corporate"_s));
        QVERIFY(page);
        fixture().navigator->push(page);
        KORVATH_TRY_VERIFY(!page->isLoading());
        QVERIFY(page->protectButton()->isVisible());
        QVERIFY(!page->newButton()->isVisible());
        const int loads = fixture().requestsTo(peopleSearch).size();
        // What the two runs must report: two files converted with more left, then the last one
        // with nothing left. One run handles a single batch, so the user has to start the command
        // again for the rest.
        const QList<std::pair<int, bool>> batches{{2, true}, {1, false}};
        for (const auto &[converted, more] : batches) {
            page->protectButton()->click();
            auto *command = qobject_cast<CorporateCommandPage *>(fixture().navigator->top());
            QVERIFY(command);
            QCOMPARE(command->title(), u"حفاظت از پرونده‌های قدیمی"_s);
            dialogs().answer(true);
            test::await(command->submit());
            // The card appears only once the reply has been handled; the result rows are read
            // after it.
            KORVATH_TRY_VERIFY(command->resultCard());
            QStringList rows;
            for (AdminFact *fact : command->resultRows())
                rows.append(fact->label() + u": "_s + fact->value());
            QCOMPARE(rows, (QStringList{u"پرونده‌های حفاظت‌شده: "_s + persianNumber(converted),
                                        u"بخش دیگری باقی است: "_s + (more ? u"بله"_s : u"خیر"_s)}));
            const OrderedJson body = CorporateFixture::orderedBody(fixture().requestsTo(protectPeople).last());
            // The command sends no files and no count, only the request id and token. Which files
            // belong to the batch is decided by the server.
            QCOMPARE(CorporateFixture::keysOf(body), (QStringList{u"requestId"_s, u"altchaToken"_s}));
            QCOMPARE(fixture().requestsTo(test::challengeAction).last().jsonBody().value(u"action"_s).toString(), u"people.protect"_s);
            QPointer<CorporateCommandPage> guard(command);
            fixture().navigator->goBack();
            KORVATH_TRY_VERIFY(!guard);
            QCOMPARE(fixture().navigator->top(), page);
        }
        // Coming back from either run must not search again, so the count is the one taken before
        // the first run.
        QCOMPARE(fixture().requestsTo(peopleSearch).size(), loads);
    }
};

// The .moc include below it is needed because a Q_OBJECT class defined in a .cpp file has its
// generated code compiled in that same file.
KORVATH_TEST_MAIN(CorporatePeopleTest)
#include "corporate_people_test.moc"
