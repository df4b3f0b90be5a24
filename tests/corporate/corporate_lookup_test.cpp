// The corporate record picker against the stand-in (requests, paging, filters, captions, the
// sheet and the form kit's plug), and the stand-in's own rules for corporate changes:
// permissions first, request ids held with their body, single-use action tokens.
#include "admin_console/admin_sheet.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_form_plugs.h"
#include "admin_console/content_input.h"
#include "corporate/admin_corporate_lookup.h"
#include "corporate/corporate_payload.h"
#include "corporate/corporate_routes.h"
#include "core/kit/error_feedback.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/net/portal_client.h"
#include "corporate_test_case.h"
#include "test_main.h"
#include "test_support.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::CorporateFault;
using korvath::devserver::DevReply;
using korvath::test::CorporateFixture;
using korvath::test::PortalFixture;

namespace {

// Reads the text off the row buttons instead of the loaded items, so a test sees the caption the
// picker chose for each row, including its stand-by text for a row with no name.
QStringList rowCaptions(const CorporateRecordLookup *lookup)
{
    QStringList captions;
    for (QAbstractButton *row : lookup->rowButtons())
        captions.append(row->text());
    return captions;
}

// Goes through QVariant because ids come both as numbers and as texts: QJsonValue::toString() on
// the number 1 gives an empty string, while this gives "1".
QStringList rowIds(const CorporateRecordLookup *lookup)
{
    QStringList ids;
    for (const QJsonObject &row : lookup->items())
        ids.append(row.value(u"id"_s).toVariant().toString());
    return ids;
}

// What the stand-in answered to a raw request.
struct Answer
{
    // Stays 0 when no HTTP answer came within the wait, so a request that timed out cannot pass
    // for any status a test expects.
    int status = 0;
    // The "data" member of the reply's JSON object. It is undefined when the body is empty, is not
    // JSON or has no such member; toString() and toObject() then give empty values.
    QJsonValue data;
};

} // namespace

class CorporateLookupTest : public QObject, private test::CorporateTestCase
{
    Q_OBJECT

private:
    // Carries only the raw requests of post(). It is apart from the portal client, so no session,
    // renewal or retry of the client takes part in them.
    std::unique_ptr<QNetworkAccessManager> m_network;

    // Opens the sheet with the scripted dialogs held open; the picker inside once its first
    // load ended.
    CorporateRecordLookup *openSheet(const QString &kind, std::unique_ptr<test::Started<std::optional<QJsonObject>>> &run)
    {
        // The sheet stays open after this returns. Every caller has to end it with
        // dialogs->answer() and then take run->result().
        fixture().dialogs->holdUnanswered = true;
        QPointer<QDialog> shown;
        fixture().dialogs->onShow = [&shown](QDialog *dialog) { shown = dialog; };
        // The running call is handed to the caller through run, since it outlives this method: it
        // finishes when the sheet is answered, and the caller reads the chosen record from it.
        run = std::make_unique<test::Started<std::optional<QJsonObject>>>(
            CorporateRecordLookup::open(fixture().root, client(), kind, u"انتخاب"_s));
        const bool opened = test::waitUntil([&shown] { return bool(shown); });
        // The hook holds a reference to the local shown, so it must be gone before this method
        // returns; a later dialog would otherwise write to a variable that no longer exists.
        fixture().dialogs->onShow = {};
        if (!opened)
            return nullptr;
        auto *lookup = shown->findChild<CorporateRecordLookup *>();
        // A sheet without a picker falls through and returns null as well, so the callers' one
        // QVERIFY(lookup) covers no sheet, no picker and a first load that did not end in time.
        if (lookup && !test::waitUntil([lookup] { return !lookup->isLoading(); }))
            return nullptr;
        return lookup;
    }

    // Waits for the end of a load that has already begun. Call it right after the click or
    // search() that starts one: if loading were not yet on, it would return at once and the checks
    // would see the old page.
    static bool settle(CorporateRecordLookup *lookup)
    {
        return test::waitUntil([lookup] { return !lookup->isLoading(); });
    }

    // Sends one request and blocks until its answer. The body is taken as bytes, not JSON, so a
    // test can send text that does not parse or repeat a request byte for byte.
    Answer post(const QString &action, const QByteArray &body, const QString &accessToken)
    {
        QNetworkRequest request(fixture().server().origin().resolved(QUrl(PortalFixture::api(action))));
        request.setSslConfiguration(test::trustingTls(fixture().server()));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // An empty token leaves the header out altogether, which is the case of a caller who is
        // not signed in, not of one with a bad token.
        if (!accessToken.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
        QNetworkReply *reply = m_network->post(request, body);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // wait() looks for a further finished signal, so it is skipped for a reply that has
        // already ended; otherwise it would sit out the whole cap.
        if (!reply->isFinished())
            finished.wait(test::waitCapMs);
        Answer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.data = QJsonDocument::fromJson(reply->readAll()).object().value(u"data"_s);
        reply->deleteLater();
        return answer;
    }

    // Has the portal issue a token directly, with no sign-in through the client. The user matters
    // as much as the permissions: action tokens belong to the user they were issued to.
    QString accessToken(const QSet<qint64> &permissions, const QString &user = u"clerk"_s)
    {
        return fixture().portal->issueTokens(permissions, 3600, user).value(u"accessToken"_s).toString();
    }

    // The body that asks Corporate/Challenge for an action token. The token is bound to both the
    // action and the request id, so the save that follows has to carry the same id.
    QByteArray tokenBody(const QString &action, const QString &requestId)
    {
        return orderedJsonText(test::tokenRequest(action, requestId));
    }

    // A new term's save. Calls that differ only in the title give two bodies under one request id
    // and token, which is how requestIdsHoldTheirBody() provokes its conflict.
    QByteArray termSave(const QString &requestId, const QString &altchaToken, const QString &title)
    {
        return orderedJsonText(test::newTermSave(requestId, altchaToken, title));
    }

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }

    void init()
    {
        m_corporate = std::make_unique<CorporateFixture>();
        m_network = std::make_unique<QNetworkAccessManager>();
    }

    void cleanup()
    {
        // The manager goes before the fixture whose server it talks to, and takes with it any
        // reply it still owns.
        m_network.reset();
        m_corporate.reset();
        // The form kit's plugs are set globally, and theFormKitPicksThroughThePlug() fills them.
        // Emptying them here keeps one test's registration from reaching the next.
        setContentFormPlugs({});
    }

    void peopleAndParties_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("naturalOnly");
        // Rows left for page 2 after a full first page of 20: people are 21 in all, so 1 is left;
        // parties are 25, so 5 are left.
        QTest::addColumn<int>("secondPage");
        QTest::newRow("people") << u"people"_s << true << 1;
        QTest::newRow("parties") << u"parties"_s << false << 5;
    }

    void peopleAndParties()
    {
        QFETCH(QString, kind);
        QFETCH(bool, naturalOnly);
        QFETCH(int, secondPage);
        signIn({1107});
        std::unique_ptr<test::Started<std::optional<QJsonObject>>> run;
        CorporateRecordLookup *lookup = openSheet(kind, run);
        QVERIFY(lookup);
        const devserver::RecordedRequest request = fixture().requestsTo(u"Corporate/PeopleLookup"_s).last();
        QCOMPARE(request.method, QByteArray("POST"));
        // Compared as text, so the order of the keys counts along with their values. The request
        // counts pages from 0, while the pager shows them from 1.
        QCOMPARE(request.body, orderedJsonText(OrderedJson{{"search", ""}, {"naturalOnly", naturalOnly}, {"pageIndex", 0}, {"pageCount", 20}}));
        // A full plain page counts one more row, so the next page can be reached.
        QCOMPARE(lookup->items().size(), 20);
        // Parties also say 21 here although 25 exist: a plain page brings no count, so the picker
        // knows only that a full page may have a next one.
        QCOMPARE(lookup->total(), qint64(21));
        QVERIFY(lookup->nextButton()->isEnabled());
        QVERIFY(!lookup->previousButton()->isEnabled());
        QCOMPARE(lookup->pageNumber()->text(), u"۱"_s);
        QVERIFY(lookup->searchField());
        lookup->nextButton()->click();
        QVERIFY(settle(lookup));
        QCOMPARE(lookup->items().size(), secondPage);
        QCOMPARE(lookup->pageNumber()->text(), u"۲"_s);
        // The second page holds fewer than 20 rows, which tells the picker that it is the last.
        QVERIFY(!lookup->nextButton()->isEnabled());
        QVERIFY(lookup->previousButton()->isEnabled());
        QCOMPARE(CorporateFixture::orderedBody(fixture().requestsTo(u"Corporate/PeopleLookup"_s).last())["pageIndex"], OrderedJson(1));

        // A search starts again from page 1, with the trimmed text.
        lookup->searchField()->setText(u"  رستمی "_s);
        lookup->searchButton()->click();
        QVERIFY(settle(lookup));
        // The search was pressed on page 2. Had the page been kept, the one match would lie before
        // the page asked for and the list would look empty.
        QCOMPARE(lookup->page(), 1);
        const OrderedJson searched = CorporateFixture::orderedBody(fixture().requestsTo(u"Corporate/PeopleLookup"_s).last());
        QCOMPARE(searched["search"], OrderedJson("رستمی"));
        QCOMPARE(searched["pageIndex"], OrderedJson(0));
        QCOMPARE(rowCaptions(lookup), QStringList{u"مهدی رستمی"_s});
        // Submitting the field searches too.
        lookup->searchField()->setText(u"نمی‌یابد"_s);
        // Emits the line edit's own signal instead of sending a key, so the check does not depend
        // on which widget has the focus.
        Q_EMIT lookup->searchField()->lineEdit()->returnPressed();
        QVERIFY(settle(lookup));
        QVERIFY(lookup->items().isEmpty());
        // isHidden() asks for the widget's own flag and not whether its parents are on screen, so
        // it also holds for a sheet that the scripted dialogs never really show.
        QVERIFY(!lookup->emptyText()->isHidden());
        // 0 is QDialog::Rejected: closing without a choice gives no record, not an empty one.
        fixture().dialogs->answer(0);
        QCOMPARE(run->result(), std::nullopt);
    }

    // Projects come as a plain list in pages of 100, whatever page size is asked for. The picker
    // asks for 20 and must still judge a full page and the total by 100, which the numbers below
    // follow.
    void pagesOfProjects()
    {
        signIn({1110});
        std::unique_ptr<test::Started<std::optional<QJsonObject>>> run;
        CorporateRecordLookup *lookup = openSheet(u"projects"_s, run);
        QVERIFY(lookup);
        QVERIFY(!lookup->searchField());
        const QUrlQuery query = fixture().requestsTo(u"Corporate/ProjectOptions"_s).last().query;
        QCOMPARE(query.queryItemValue(u"page"_s), u"1"_s);
        QCOMPARE(query.queryItemValue(u"pageSize"_s), u"20"_s);
        QCOMPARE(lookup->items().size(), 100);
        // 100 rows received plus one for a possible next page.
        QCOMPARE(lookup->total(), qint64(101));
        QVERIFY(lookup->nextButton()->isEnabled());
        lookup->nextButton()->click();
        QVERIFY(settle(lookup));
        QCOMPARE(lookup->items().size(), 99);
        // Page 2 has 99 rows, fewer than 100, so it is the last and the total is exact: 100 + 99 =
        // 199. Counting the earlier page as the 20 asked for would give 119.
        QCOMPARE(lookup->total(), qint64(199));
        QVERIFY(!lookup->nextButton()->isEnabled());
        lookup->previousButton()->click();
        QVERIFY(settle(lookup));
        QCOMPARE(lookup->page(), 1);
        // The total is worked out from the page just read, so going back gives 101 again and not
        // the 199 learned on page 2.
        QCOMPARE(lookup->total(), qint64(101));
        fixture().dialogs->answer(0);
        run->result();
    }

    // The kinds whose records come from the registers' own lists. ids are the rows left after the
    // picker's filter, in the order shown, while total stays the server's count: "entriesOut"
    // shows 3 rows under a total of 8.
    void registerLists_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<qint64>("total");
        QTest::newRow("terms, all states") << u"terms"_s << u"Corporate/GetTerms"_s
                                           << QStringList{u"terms-4"_s, u"terms-3"_s, u"terms-2"_s, u"terms-1"_s} << qint64(4);
        QTest::newRow("entriesOut: no drafts, no income") << u"entriesOut"_s << u"Corporate/GetFinanceEntries"_s
                                                          << QStringList{u"finance-6"_s, u"finance-4"_s, u"finance-3"_s} << qint64(8);
        // The two finance filters are not opposites: finance-6 passes both, and finance-2,
        // finance-7 and finance-8 pass neither.
        QTest::newRow("entries: income, cash, loans") << u"entries"_s << u"Corporate/GetFinanceEntries"_s
                                                      << QStringList{u"finance-6"_s, u"finance-5"_s, u"finance-1"_s} << qint64(8);
        QTest::newRow("accounts: confirmed and published") << u"accounts"_s << u"Corporate/GetAccounts"_s
                                                           << QStringList{u"accounts-2"_s, u"accounts-1"_s} << qint64(4);
        // The same register read for a document's owner has no filter, so all 8 entries are
        // offered, drafts included.
        QTest::newRow("owners of documents") << u"document-9"_s << u"Corporate/GetFinanceEntries"_s
                                             << QStringList{u"finance-8"_s, u"finance-7"_s, u"finance-6"_s, u"finance-5"_s,
                                                            u"finance-4"_s, u"finance-3"_s, u"finance-2"_s, u"finance-1"_s}
                                             << qint64(8);
        QTest::newRow("metrics") << u"document-16"_s << u"Corporate/GetMetrics"_s << QStringList{u"metrics-4"_s, u"metrics-3"_s, u"metrics-2"_s, u"metrics-1"_s}
                                 << qint64(4);
    }

    void registerLists()
    {
        QFETCH(QString, kind);
        QFETCH(QString, action);
        QFETCH(QStringList, ids);
        QFETCH(qint64, total);
        signIn({1000});
        std::unique_ptr<test::Started<std::optional<QJsonObject>>> run;
        CorporateRecordLookup *lookup = openSheet(kind, run);
        QVERIFY(lookup);
        QVERIFY(!lookup->error());
        const QUrlQuery query = fixture().requestsTo(action).last().query;
        // The whole query is compared to show that no filter is sent. The kinds that read
        // Corporate/GetFinanceEntries send the same request and differ only in the rows the picker
        // keeps.
        QCOMPARE(query.toString(QUrl::FullyDecoded), u"page=1&pageSize=20"_s);
        QCOMPARE(rowIds(lookup), ids);
        QCOMPARE(lookup->total(), total);
        QCOMPARE(lookup->rowButtons().size(), ids.size());
        fixture().dialogs->answer(0);
        run->result();
    }

    void failuresOfTheList_data()
    {
        QTest::addColumn<QString>("kind");
        // Empty for a kind the picker has no list for. That case has to fail with no request at
        // all, so there is no answer to spoil.
        QTest::addColumn<std::optional<CorporateFault>>("fault");
        QTest::newRow("a kind without a list") << u"document-6"_s << std::optional<CorporateFault>();
        QTest::newRow("a server failure") << u"terms"_s << std::optional<CorporateFault>(CorporateFault::ServerErrorBeforeApply);
        // The reply arrives as a success but holds an object where the rows should be. It must
        // count as a failure and not as a list with no rows.
        QTest::newRow("an object for a list") << u"terms"_s << std::optional<CorporateFault>(CorporateFault::ObjectForList);
        QTest::newRow("a plain list turned object") << u"projects"_s << std::optional<CorporateFault>(CorporateFault::ObjectForList);
        QTest::newRow("forbidden") << u"people"_s << std::optional<CorporateFault>(CorporateFault::Forbidden);
    }

    void failuresOfTheList()
    {
        QFETCH(QString, kind);
        QFETCH(std::optional<CorporateFault>, fault);
        signIn({1000});
        // The action the fault is set on. "document-6" also ends at the people's action, which
        // does no harm: it has no fault, and action is not used again.
        const QString action = kind == u"terms"_s ? u"Corporate/GetTerms"_s
            : kind == u"projects"_s              ? u"Corporate/ProjectOptions"_s
                                                 : u"Corporate/PeopleLookup"_s;
        // Set before the sheet opens, because openSheet() waits for the first load and the fault
        // has to meet that one.
        if (fault)
            fixture().store().setFault(action, *fault);
        // Only what the picker asks counts: the sign-in's own reads may still be arriving.
        const auto corporateRequests = [this] {
            const QString corporate = PortalFixture::api(u"Corporate/"_s);
            int count = 0;
            for (const devserver::RecordedRequest &request : fixture().server().requests())
                count += request.path.startsWith(corporate) ? 1 : 0;
            return count;
        };
        const int before = corporateRequests();
        std::unique_ptr<test::Started<std::optional<QJsonObject>>> run;
        CorporateRecordLookup *lookup = openSheet(kind, run);
        QVERIFY(lookup);
        // One text for every cause, the refused permission included. The picker's denied message
        // is kept for a session that ended, as accessEndsWithTheSession() shows.
        QCOMPARE(lookup->error(), std::optional<QString>(CorporateRecordLookup::loadFailureText()));
        QVERIFY(lookup->errorFeedback());
        QVERIFY(!lookup->retryButton()->isHidden());
        QVERIFY(lookup->items().isEmpty());
        QVERIFY(lookup->rowButtons().isEmpty());
        if (!fault) {
            // The picker turned the kind down by itself. Retry is not pressed in this case, since
            // it would have no list to bring.
            QCOMPARE(corporateRequests(), before);
        } else {
            // The fault was one-shot: trying again lists the rows.
            lookup->retryButton()->click();
            QVERIFY(settle(lookup));
            QVERIFY(!lookup->error());
            QVERIFY(!lookup->items().isEmpty());
            QVERIFY(lookup->retryButton()->isHidden());
        }
        fixture().dialogs->answer(0);
        run->result();
    }

    // A register's reply without totalCount is still a good page for the picker: 4 rows are fewer
    // than a full page, so the total is 4 and there is no next page. The corporate list pages are
    // stricter and show a missing count as a failure.
    void totalWithoutCount()
    {
        signIn({1106});
        fixture().store().setFault(u"Corporate/GetTerms"_s, CorporateFault::NoTotalCount);
        std::unique_ptr<test::Started<std::optional<QJsonObject>>> run;
        CorporateRecordLookup *lookup = openSheet(u"terms"_s, run);
        QVERIFY(lookup);
        QCOMPARE(lookup->total(), qint64(4));
        QVERIFY(!lookup->nextButton()->isEnabled());
        fixture().dialogs->answer(0);
        run->result();
    }

    void captionsAndTheTakenRow()
    {
        signIn({1000});
        // One row for each way to a caption: a name inside data, nothing usable at all, and a name
        // beside a title, where the name wins. The second row also has a member the picker does
        // not use, to see whether it survives being taken.
        const QJsonArray items{QJsonObject{{u"id"_s, 1}, {u"data"_s, QJsonObject{{u"personNameAtAppointment"_s, u"نرگس فلاحی"_s}}}},
                               QJsonObject{{u"id"_s, 2}, {u"data"_s, QJsonObject{}}, {u"extra"_s, QJsonArray{1, 2}}},
                               QJsonObject{{u"id"_s, 3}, {u"name"_s, u"کاوه"_s}, {u"title"_s, u"سمت"_s}}};
        fixture().server().replyOnce("GET", PortalFixture::api(u"Corporate/GetAppointments"_s),
                                     DevReply::json(QJsonObject{{u"items"_s, items}, {u"totalCount"_s, 3}}));
        std::unique_ptr<test::Started<std::optional<QJsonObject>>> run;
        CorporateRecordLookup *lookup = openSheet(u"document-2"_s, run);
        QVERIFY(lookup);
        QCOMPARE(rowCaptions(lookup), (QStringList{u"نرگس فلاحی"_s, u"رکورد"_s, u"کاوه"_s}));
        // Takes the row without a name, since the stand-by caption must not make a row unusable.
        // The click comes before the answer so that the accepted sheet has a record to hand back.
        lookup->rowButtons().at(1)->click();
        fixture().dialogs->answer(int(QDialog::Accepted));
        const std::optional<QJsonObject> taken = run->result();
        QVERIFY(taken);
        // The record comes back whole, extra member included, and not cut down to its id and
        // caption.
        QCOMPARE(*taken, items.at(1).toObject());
    }

    void theFormKitPicksThroughThePlug()
    {
        signIn({1107});
        // Puts the corporate picker into the form kit's plug. The form kit opens the picker
        // through this plug, so without the call the field would have nothing to choose with.
        registerCorporatePages();
        QVERIFY(contentFormPlugs().chooseCorporateRecord);
        // The form writes into this map, and the test reads the pick back from it; it therefore
        // has to live as long as the fields are in use.
        ValueMap values;
        // The part of the kind after "corporate:" becomes the picker's kind, here "people", and
        // the field's label becomes the sheet's title.
        auto *fields = new ContentFields(client(), {ContentField{.key = u"shareholderId"_s, .label = u"انتخاب شخص"_s,
                                                                 .kind = u"corporate:people"_s, .required = true}},
                                         values, true);
        fixture().root->setLayout(new QVBoxLayout);
        fixture().root->layout()->addWidget(fields);
        fixture().dialogs->holdUnanswered = true;
        QPointer<QDialog> shown;
        fixture().dialogs->onShow = [&shown](QDialog *dialog) { shown = dialog; };
        test::Started<void> picking(fields->input(u"shareholderId"_s)->pickCorporateRecord());
        KORVATH_TRY_VERIFY(shown);
        QVERIFY(qobject_cast<AdminSheet *>(shown.data()));
        QCOMPARE(shown->windowTitle(), u"انتخاب شخص"_s);
        auto *lookup = shown->findChild<CorporateRecordLookup *>();
        QVERIFY(lookup);
        QCOMPARE(lookup->kind(), u"people"_s);
        QVERIFY(settle(lookup));
        lookup->rowButtons().first()->click();
        fixture().dialogs->answer(int(QDialog::Accepted));
        picking.result();
        // One pick writes two values: the record's id under the field's key, and its caption under
        // the key with "Label" added, so the form can show a name for the number.
        QCOMPARE(values.value(u"shareholderId"_s).toJson(), QJsonValue(1));
        QCOMPARE(values.value(u"shareholderIdLabel"_s).toJson(), QJsonValue(u"مهدی رستمی"_s));
        // The field is required, so this passes only because the pick has filled it.
        QVERIFY(fields->validate());
    }

    void escapeDismissesTheSheet()
    {
        signIn({1107});
        // The application's own dialogs: a real sheet over the window.
        fixture().dialogs.reset();
        test::Started<std::optional<QJsonObject>> run(CorporateRecordLookup::open(fixture().root, client(), u"terms"_s, u"دوره"_s));
        AdminSheet *sheet = nullptr;
        // The assignment is part of the condition: the macro asks for the sheet again and again
        // until one is shown, and sheet then points to it.
        KORVATH_TRY_VERIFY((sheet = shownSheet()));
        auto *lookup = sheet->findChild<CorporateRecordLookup *>();
        QVERIFY(settle(lookup));
        QCOMPARE(lookup->items().size(), 4);
        // Three quarters of the window high.
        QVERIFY(qAbs(sheet->height() - fixture().navigator->window()->height() * 3 / 4) <= 1);
        // A dismissal by key must end the waiting call with no record, as answer(0) does for the
        // scripted dialogs. If it did not, result() would have nothing to return.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QCOMPARE(run.result(), std::nullopt);
    }

    // The search and the pager pressed from the keyboard in the real sheet: their buttons wait
    // disabled while the page is read, and the keyboard is on the pressed one again once it is
    // shown, never on the sheet's cancel, which a second key would press.
    void theKeyboardStaysWithTheLookup_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<int>("key");
        QTest::newRow("the search by Enter") << u"search"_s << int(Qt::Key_Return);
        QTest::newRow("the search by Space") << u"search"_s << int(Qt::Key_Space);
        QTest::newRow("the next page by Enter") << u"next"_s << int(Qt::Key_Return);
    }

    void theKeyboardStaysWithTheLookup()
    {
        QFETCH(QString, pressed);
        QFETCH(int, key);
        signIn({1107});
        // Real dialogs again: the focus can be followed only in a sheet that is a window on the
        // screen.
        fixture().dialogs.reset();
        test::Started<std::optional<QJsonObject>> run(CorporateRecordLookup::open(fixture().root, client(), u"people"_s, u"شخص"_s));
        AdminSheet *sheet = nullptr;
        KORVATH_TRY_VERIFY((sheet = shownSheet()));
        auto *lookup = sheet->findChild<CorporateRecordLookup *>();
        QVERIFY(settle(lookup));
        // QApplication::focusWidget() is null while none of the application's windows is active,
        // so the focus checks mean nothing before this.
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QAbstractButton *button = pressed == u"search"_s ? lookup->searchButton() : lookup->nextButton();
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key(key));
        // Loading has to be on as soon as the key is handled. This proves that the button was
        // pressed, and it lets settle() wait for the right load.
        QVERIFY(lookup->isLoading());
        QVERIFY(settle(lookup));
        // On the last page the next button waits disabled; the previous one stands beside it.
        QWidget *want = button->isEnabled() ? button : lookup->previousButton();
        // Polled, because the focus may return a moment after loading ends. In the "next" case the
        // people's 21 rows make page 2 the last, so the previous button is expected.
        KORVATH_TRY_VERIFY2(QApplication::focusWidget() == want,
                            qPrintable(u"the focus is on "_s + (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName() + u' ' + QString::fromLatin1(QApplication::focusWidget()->metaObject()->className()) : u"nothing"_s)));
        QTest::keyClick(sheet, Qt::Key_Escape);
        QCOMPARE(run.result(), std::nullopt);
    }

    // At the window's 460 wide the people sheet (search row, rows, pager, retry) keeps
    // within the sheet, also with a long name and an error shown.
    void sheetFitsTheWindow()
    {
        signIn({1107});
        fixture().dialogs.reset();
        const QString longName = u"شرکت سرمایه‌گذاری و توسعهٔ فرهنگی و ورزشی هواداران باشگاه با مسئولیت محدود"_s;
        // A reply of only two rows, one with a name far too long for the sheet's width, takes the
        // place of the usual people for the first load.
        fixture().server().replyOnce("POST", PortalFixture::api(u"Corporate/PeopleLookup"_s),
                                     DevReply::json(QJsonArray{QJsonObject{{u"id"_s, 1}, {u"name"_s, longName}},
                                                               QJsonObject{{u"id"_s, 2}, {u"name"_s, u"مهدی رستمی"_s}}}));
        test::Started<std::optional<QJsonObject>> run(CorporateRecordLookup::open(fixture().root, client(), u"people"_s, u"انتخاب شخص"_s));
        AdminSheet *sheet = nullptr;
        KORVATH_TRY_VERIFY((sheet = shownSheet()));
        auto *lookup = sheet->findChild<CorporateRecordLookup *>();
        QVERIFY(settle(lookup));
        QCOMPARE(lookup->rowButtons().size(), 2);
        QVERIFY(sheet->width() <= fixture().navigator->window()->width());
        // Lets pending layout work finish; the positions measured below would otherwise be those
        // from before the rows were placed.
        QCoreApplication::processEvents();
        QStringList spills = CorporateFixture::spills(sheet);
        QVERIFY2(spills.isEmpty(), qPrintable(spills.join(u"; "_s)));
        // The load failure with its retry button.
        fixture().server().replyOnce("POST", PortalFixture::api(u"Corporate/PeopleLookup"_s), DevReply::json(QJsonObject()));
        // This load gets an object instead of a list, so the error and its retry button are added
        // to the sheet and its width is measured once more.
        lookup->search();
        QVERIFY(settle(lookup));
        QVERIFY(lookup->error());
        QCoreApplication::processEvents();
        spills = CorporateFixture::spills(sheet);
        QVERIFY2(spills.isEmpty(), qPrintable(spills.join(u"; "_s)));
        QTest::keyClick(sheet, Qt::Key_Escape);
        QCOMPARE(run.result(), std::nullopt);
    }

    void accessEndsWithTheSession()
    {
        signIn({1107});
        // The gate holds this answer back until the test lets it go, so the session can change
        // while the read is under way.
        fixture().server().replyOnce("GET", PortalFixture::api(u"Corporate/GetTerms"_s),
                                     DevReply::json(QJsonObject{{u"items"_s, QJsonArray{QJsonObject{{u"id"_s, 1}}}}}).withGate(u"list"_s));
        fixture().dialogs->holdUnanswered = true;
        QPointer<QDialog> shown;
        fixture().dialogs->onShow = [&shown](QDialog *dialog) { shown = dialog; };
        test::Started<std::optional<QJsonObject>> run(CorporateRecordLookup::open(fixture().root, client(), u"terms"_s, u"دوره"_s));
        KORVATH_TRY_VERIFY(shown);
        auto *lookup = shown->findChild<CorporateRecordLookup *>();
        QVERIFY(lookup->isLoading());
        QVERIFY(!lookup->showsDenied());
        // Signs in anew with the same permission. What ends the picker's access is therefore the
        // change of session and not a lost right.
        signIn({1107});
        fixture().server().releaseGate(u"list"_s);
        KORVATH_TRY_VERIFY(!lookup->isLoading());
        // The reply that was let go belongs to the old session. Its row must not appear under the
        // new one, though the reply itself is a success.
        QVERIFY(lookup->showsDenied());
        QCOMPARE(lookup->deniedText()->text(), CorporateRecordLookup::deniedMessage());
        QVERIFY(lookup->items().isEmpty());
        // Nothing can be taken any more, nor loaded.
        QSignalSpy chosen(lookup, &CorporateRecordLookup::chosen);
        // Called directly, as a click that was already on its way would do. The picker must refuse
        // it without emitting chosen, or a record of the old session would reach the form.
        lookup->take(QJsonObject{{u"id"_s, 1}});
        QCOMPARE(chosen.size(), 0);
        const int before = fixture().requestsTo(u"Corporate/GetTerms"_s).size();
        // load() still ends normally when access is gone, so whoever awaits it is not left
        // hanging; it just sends no request.
        test::await(lookup->load());
        QCOMPARE(fixture().requestsTo(u"Corporate/GetTerms"_s).size(), before);
        fixture().dialogs->answer(0);
        run.result();
    }

    // The stand-in's rules.

    void everyCorporateRouteChecksItsPermissionFirst_data()
    {
        QTest::addColumn<QString>("action");
        // Challenges, reads, lookups and changes together, so the order of checks is shown for
        // each sort of route and not for changes alone.
        for (const char *action : {"Corporate/Challenge", "Corporate/GetTerms", "Corporate/GetFinanceEntries",
                                   "Corporate/GetMetrics", "Corporate/GetReportSnapshots", "Corporate/PeopleLookup",
                                   "Corporate/SurveyLookup", "Corporate/ProjectOptions", "Corporate/SaveTerm",
                                   "Corporate/SaveBudget", "Corporate/GeneratePayroll"})
            QTest::newRow(action) << QString::fromLatin1(action);
    }

    void everyCorporateRouteChecksItsPermissionFirst()
    {
        QFETCH(QString, action);
        // Whatever the body, faults included: the token and its permission come first.
        fixture().store().setFault(action, CorporateFault::ServerErrorBeforeApply);
        // The fault set above would answer with a server error if it were looked at first; 401
        // shows that the missing token comes before it.
        QCOMPARE(post(action, "{}", QString()).status, 401);
        // The body does not parse, yet the answer is 403 and not 400: the permission is checked
        // before the body is read.
        QCOMPARE(post(action, "not json", accessToken({1078, 1138, 1012}, u"demo"_s)).status, 403);
        // A user with many permissions, 1016 to 1027 among them, but none that opens a corporate
        // route. Having a lot of rights elsewhere must not help.
        QSet<qint64> editor{1078, 1011, 1012};
        for (qint64 permission = 1016; permission <= 1027; ++permission)
            editor.insert(permission);
        QCOMPARE(post(action, "{}", accessToken(editor, u"editor"_s)).status, 403);
        // The fault is still waiting, so none of the three refused requests got as far as using it
        // up.
        QCOMPARE(fixture().store().pendingFaults(action), 1);
    }

    void requestIdsHoldTheirBody()
    {
        const QString staff = accessToken({1078, 1107});
        const QString requestId = corporateRequestId();
        const QString token = post(u"Corporate/Challenge"_s, tokenBody(u"terms.save"_s, requestId), staff).data.toString();
        QVERIFY(!token.isEmpty());
        const QByteArray body = termSave(requestId, token, u"دورهٔ نخست"_s);
        const Answer first = post(u"Corporate/SaveTerm"_s, body, staff);
        QCOMPARE(first.status, 200);
        // The request id of a create becomes the new record's id. The count at the end relies on
        // this to find the record.
        QCOMPARE(first.data.toObject().value(u"id"_s).toString(), requestId);
        // The same request again: the same outcome, nothing made twice.
        const Answer again = post(u"Corporate/SaveTerm"_s, body, staff);
        // The token was spent by the first save, yet the repeat succeeds: a known request id with
        // the same body gets the held outcome before its token is looked at. A client that lost
        // the answer can thus send the same request again.
        QCOMPARE(again.status, 200);
        QCOMPARE(again.data, first.data);
        // The same id with another body.
        QCOMPARE(post(u"Corporate/SaveTerm"_s, termSave(requestId, token, u"دورهٔ دیگر"_s), staff).status, 409);
        // The store is shared with the server, so its records are read under its mutex. The lock
        // lasts to the end of the test; no request may follow it here.
        QMutexLocker lock(&fixture().store().mutex());
        int made = 0;
        for (const QJsonObject &record : fixture().store().records(u"terms"_s))
            made += record.value(u"id"_s).toString() == requestId ? 1 : 0;
        QCOMPARE(made, 1);
    }

    // Each refused row changes just one of the three things a token is bound to: the request id,
    // the action or the user.
    void actionTokensAreSingleUse_data()
    {
        QTest::addColumn<QString>("issuedFor");     // action
        QTest::addColumn<QString>("issuedTo");      // user
        QTest::addColumn<bool>("sameRequestId");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("its own request") << u"terms.save"_s << u"clerk"_s << true << true;
        QTest::newRow("another request") << u"terms.save"_s << u"clerk"_s << false << false;
        QTest::newRow("another action") << u"meetings.save"_s << u"clerk"_s << true << false;
        QTest::newRow("another user") << u"terms.save"_s << u"auditor"_s << true << false;
    }

    void actionTokensAreSingleUse()
    {
        QFETCH(QString, issuedFor);
        QFETCH(QString, issuedTo);
        QFETCH(bool, sameRequestId);
        QFETCH(bool, accepted);
        const QString clerk = accessToken({1078, 1107});
        const QString requestId = corporateRequestId();
        // Both users get the same permissions, so in the "another user" row only the owner of the
        // token can be the reason for the refusal. A false sameRequestId asks for the token under
        // a fresh id that the save does not carry.
        const QString token = post(u"Corporate/Challenge"_s, tokenBody(issuedFor, sameRequestId ? requestId : corporateRequestId()),
                                   accessToken({1078, 1107}, issuedTo))
                                  .data.toString();
        QVERIFY(!token.isEmpty());
        // The save is the same in every row, a term saved by clerk; only the way its token was
        // obtained differs.
        const Answer answer = post(u"Corporate/SaveTerm"_s, termSave(requestId, token, u"دوره"_s), clerk);
        QCOMPARE(answer.status, accepted ? 200 : 400);
        // Spent either way: the same token on a new request is refused.
        const QString next = corporateRequestId();
        QCOMPARE(post(u"Corporate/SaveTerm"_s, termSave(next, token, u"دوره"_s), clerk).status, 400);
    }

    void tokensNeedTheActionsPermission()
    {
        const QString governance = accessToken({1078, 1107});
        QCOMPARE(post(u"Corporate/Challenge"_s, tokenBody(u"terms.save"_s, u"r"_s), governance).status, 200);
        // The action is known but belongs to another permission, hence 403. An action that does
        // not exist gets 400 below, as does a request id sent as a number instead of a text.
        QCOMPARE(post(u"Corporate/Challenge"_s, tokenBody(u"finance.save"_s, u"r"_s), governance).status, 403);
        QCOMPARE(post(u"Corporate/Challenge"_s, tokenBody(u"no.such"_s, u"r"_s), governance).status, 400);
        QCOMPARE(post(u"Corporate/Challenge"_s, R"({"action":"terms.save","requestId":7})", governance).status, 400);
        // Of the four requests only the first was granted, and refused ones do not count as
        // issued.
        QCOMPARE(fixture().store().challengesIssued(), 1);
    }

    // Walks one record, terms-3, through the version rules in order. The refused saves come first
    // and must leave it at "v1", or the edit that should succeed would itself be stale.
    void savesKeepVersions()
    {
        const QString clerk = accessToken({1078, 1107, 1108});
        const auto save = [&](const QString &id, const QString &version, bool editConfirmed) {
            // Every save gets its own request id and token, so a refusal comes from the record's
            // rules and not from a repeated id or a spent token. Refusals of this kind show as
            // data false.
            const QString requestId = corporateRequestId();
            const QString token = post(u"Corporate/Challenge"_s, tokenBody(u"terms.save"_s, requestId), clerk).data.toString();
            OrderedJson record{{"id", id.toStdString()}, {"version", version.toStdString()}, {"requestId", requestId.toStdString()},
                               {"altchaToken", token.toStdString()}, {"editConfirmed", editConfirmed},
                               {"data", {{"title", "ویرایش"}, {"startsOn", "2023-03-21"}}}};
            return post(u"Corporate/SaveTerm"_s, orderedJsonText(OrderedJson{{"record", record}}), clerk);
        };
        // An existing id with an empty version: create only.
        QCOMPARE(save(u"terms-3"_s, QString(), true).data, QJsonValue(false));
        // A stale version.
        QCOMPARE(save(u"terms-3"_s, u"v0"_s, true).data, QJsonValue(false));
        // A confirmed record is edited only when the edit says so; it turns back into a draft.
        QCOMPARE(save(u"terms-3"_s, u"v1"_s, false).data, QJsonValue(false));
        const Answer edited = save(u"terms-3"_s, u"v1"_s, true);
        const QString version = edited.data.toObject().value(u"version"_s).toString();
        QVERIFY(!version.isEmpty() && version != u"v1"_s);
        // The version that was right a moment ago is stale now. Of two editors who both read "v1",
        // the second cannot overwrite the first.
        QCOMPARE(save(u"terms-3"_s, u"v1"_s, true).data, QJsonValue(false));
        QMutexLocker lock(&fixture().store().mutex());
        const QJsonObject *record = fixture().store().record(u"terms"_s, u"terms-3"_s);
        // The edit was accepted, but it took the confirmation away: the record's state is 1, a
        // draft, and it has to be confirmed again.
        QCOMPARE(record->value(u"state"_s).toInt(), 1);
        QCOMPARE(record->value(u"version"_s).toString(), version);
        // An archived record is never edited.
        lock.unlock();
        // The version and the edit flag are the ones that worked for terms-3, so the archived
        // state alone is the reason for the refusal. The store was unlocked first because the
        // server needs it to handle this save.
        QCOMPARE(save(u"terms-1"_s, u"v1"_s, true).data, QJsonValue(false));
    }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file
// and not in a header.
KORVATH_TEST_MAIN(CorporateLookupTest)
#include "corporate_lookup_test.moc"
