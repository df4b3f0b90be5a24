// The corporate registers against the stand-in: the company assets (the list's query, the body
// a file saves, its custodian modes and disclosure, its photos: their bytes, decoding, order and
// uploads), the metrics register page (its reads together, the range, the pager, the state
// buttons) with the metric record page (the body it saves, its checks, its kinds, read-only
// records, the follow-up of an unknown outcome), and the people register (its search body,
// rows and pager, the person file's body, the account link and picker, the protection batch).
#include "admin_console/admin_fact.h"
#include "admin_console/admin_routes.h"
#include "admin_console/admin_sheet.h"
#include "admin_console/collapsible_section.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "core/channel/method_channel.h"
#include "core/channel/method_codec.h"
#include "core/kit/card_surface.h"
#include "core/kit/chip.h"
#include "core/kit/form_text_field.h"
#include "core/kit/page_navigator.h"
#include "core/kit/solar_date_field.h"
#include "core/kit/text_block.h"
#include "core/net/portal_client.h"
#include "core/text/persian_format.h"
#include "corporate/admin_corporate_assets.h"
#include "corporate/admin_corporate_metrics.h"
#include "corporate/admin_corporate_people.h"
#include "corporate/corporate_asset_editor.h"
#include "corporate/corporate_command_page.h"
#include "corporate/corporate_metric_editor.h"
#include "corporate/corporate_mutation.h"
#include "corporate/corporate_payload.h"
#include "corporate/corporate_routes.h"
#include "corporate/corporate_scoped_action.h"
#include "corporate_test_case.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::CorporateFault;
using korvath::test::CorporateFixture;

namespace {

// The action paths used below. The same text serves requestsTo, which counts and reads what
// arrived, setFault, which makes one action fail, and PortalFixture::api, which builds the path
// for a canned reply. A text that differs from what a page calls would count zero requests, so a
// check that nothing was sent would pass without testing anything.
const QString getMetrics = u"Corporate/GetMetrics"_s;
const QString observation = u"Corporate/MetricObservation"_s;
const QString production = u"Corporate/MetricProduction"_s;
const QString saveMetric = u"Corporate/SaveMetric"_s;
const QString changeMetric = u"Corporate/ChangeMetric"_s;
const QString assetList = u"CorporateAssets/List"_s;
const QString assetPhotos = u"CorporateAssets/Photos"_s;
const QString assetSave = u"CorporateAssets/Save"_s;
const QString assetUpload = u"CorporateAssets/UploadPhoto"_s;
const QString peopleSearch = u"Shareholder/Search"_s;
const QString findUsers = u"Shareholder/FindUsers"_s;
const QString personSave = u"Shareholder/Save"_s;
const QString protectPeople = u"Corporate/ProtectPeople"_s;

// Encodes a plain green picture in memory at quality 80. The buffer writes straight into the byte
// array, so no file is involved. The tests choose the size for its shape: 1200 by 300 to see a
// wide photo scaled down, 8 by 8 where only the photo's identity matters.
QByteArray jpegBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// Wraps any bytes in a JPEG data URL without checking that they are a picture. Tests rely on that
// to send text or a run of one letter under a valid prefix, which separates the check of the URL
// from the decoding of the image.
QString jpegDataUrl(const QByteArray &bytes)
{
    return u"data:image/jpeg;base64,"_s + QString::fromLatin1(bytes.toBase64());
}

// Collects the texts of the buttons below a widget at any depth, in the order of the child tree. A
// null name matches every button, which is how the photo test counts all the buttons of a card. An
// empty string that is not null would match only the buttons without an object name.
QStringList buttonTexts(QWidget *within, const QString &name)
{
    QStringList texts;
    for (QAbstractButton *button : within->findChildren<QAbstractButton *>(name))
        texts.append(button->text());
    return texts;
}

} // namespace

// Tests of three registers and their file pages against one fixture, made new for each data row. A
// test sets its faults and canned replies first, signs in with the permissions of the row, then
// opens a page, because opening already sends the first load. It then acts through the page's own
// buttons and inputs, waits for the reply, and compares the recorded requests, the page's state
// and the stored records. The helpers at the top open pages and read saved bodies, and the slots
// follow register by register.
class CorporateRegistersTest : public QObject, private test::CorporateTestCase
{
    Q_OBJECT

private:
    // Opens the list with its first load already sent and answered. Tests build on that when they
    // count: one request to the list is the opening, and a second one is the search under test.
    AdminCorporateAssetsPage *openAssets()
    {
        auto *page = new AdminCorporateAssetsPage(client());
        pushLoaded(page);
        return page;
    }

    QJsonObject storedAsset(const QString &id) { return stored(u"assets"_s, id); }

    // An asset's file page, its photos loaded and decoded when it has any.
    CorporateAssetEditor *openAsset(std::optional<QJsonObject> record)
    {
        auto *page = new CorporateAssetEditor(client(), std::move(record));
        // The spy has to exist before the page is pushed. Pushing starts the photo load, and a
        // decode signalled before the spy was connected would be lost and leave the wait below to
        // run out.
        QSignalSpy decoded(page, &CorporateAssetEditor::photosDecoded);
        // Requests are counted relative to this number, so that opening a second file in one test
        // would wait for its own load and not be satisfied by an earlier one.
        const int before = fixture().requestsTo(assetPhotos).size();
        m_corporate->navigator->push(page);
        // A new file has no photos to wait for, so existed() skips the wait. For a stored one both
        // parts must hold: the request arrived, and the page either decoded its photos or set an
        // error. Accepting the error lets the wait end on a failed load. After ten seconds only a
        // warning is logged and the page is returned as it is, so the test's own checks report the
        // failure.
        if (page->existed() && !test::waitUntil([&] { return fixture().requestsTo(assetPhotos).size() > before && (decoded.size() > 0 || page->error()); }, 10000))
            qWarning("the photos did not load");
        return page;
    }

    // The body of the last asset save.
    OrderedJson lastAssetSave() { return lastBody(assetSave); }

    AdminCorporateMetricsPage *openRegister()
    {
        // Opening the register loads the records and the observations together, so after this call
        // a test finds one request to each and can compare records() and observations() at once.
        auto *page = new AdminCorporateMetricsPage(client());
        pushLoaded(page);
        return page;
    }

    CorporateMetricEditor *openEditor(std::optional<QJsonObject> record)
    {
        // Without a record the editor starts a new one, with the chips that choose daily or
        // monthly. With a record it edits that one, and those chips are not made.
        return push(new CorporateMetricEditor(client(), std::move(record)));
    }

    QJsonObject storedMetric(const QString &id) { return stored(u"metrics"_s, id); }

    // The "data" of the last save that reached the stand-in.
    OrderedJson lastSavedRecord()
    {
        // What comes back is the whole "record" member of the body: id, version, request id,
        // token, the editConfirmed flag, and the "data" object inside it. When the body is no
        // object or has no such member, the result is a JSON null.
        const OrderedJson body = lastBody(saveMetric);
        return body.is_object() && body.contains("record") ? body["record"] : OrderedJson();
    }

    static void choose(ContentFields *form, const QString &key, const QJsonValue &value)
    {
        // Sets an input by its key through change(), for fields that are chosen rather than typed,
        // such as the month or the channel. QVERIFY2 returns only from this helper: an unknown key
        // marks the test as failed and names the key, but the calling test carries on with its
        // next line.
        ContentInput *input = form->input(key);
        QVERIFY2(input, qPrintable(key));
        input->change(ContentValue(value));
    }

    AdminCorporatePeoplePage *openPeople()
    {
        // Opens the people list with its first search answered. As with the other registers, that
        // opening request is part of every later count of searches.
        auto *page = new AdminCorporatePeoplePage(client());
        pushLoaded(page);
        return page;
    }

    CorporatePeopleEditor *openPerson(std::optional<QJsonObject> record)
    {
        // Pushes the file page directly, without the list below it. Tests that check the list's
        // reload after a save go through the list's own openPerson instead.
        return push(new CorporatePeopleEditor(client(), std::move(record)));
    }

    // People have numeric ids, unlike assets and metrics. The save test also calls this with 0 for
    // a new file, and in that case does not use the record it gets.
    QJsonObject storedPerson(qint64 id) { return stored(u"shareholders"_s, id); }

    // The body of the last person save.
    OrderedJson lastPersonSave() { return lastBody(personSave); }

    // The label and value rows of the people list's cards, one list per card.
    static QList<QStringList> personCardFacts(AdminCorporatePeoplePage *page)
    {
        // Builds one text per fact, such as a label, a colon and its value. Since a fact that is
        // not made leaves no entry, a test can tell a row that is absent from one that shows a
        // dash.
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
        // The guard turns null when the page is deleted, which is the sign that the save went
        // through. The answer is queued before the click because the question comes up while the
        // save runs. After a true result the page pointer must no longer be used; false means the
        // page was still there after ten seconds.
        QPointer<CorporatePeopleEditor> guard(page);
        dialogs().answer(true);
        page->saveButton()->click();
        return test::waitUntil([&guard] { return !guard; }, 10000);
    }

private Q_SLOTS:
    // Set once for the whole run, before any widget exists, so that every page under test is laid
    // out from right to left.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    // Runs before every test function and every data row. Request counts therefore start at zero
    // and stored records at version "v1" each time, which the exact counts and version checks
    // below depend on.
    void init() { m_corporate = std::make_unique<CorporateFixture>(); }
    // Qt calls this after a failed row as well, so a check that returns early cannot leave its
    // requests, faults or queued answers to the next row.
    void cleanup() { m_corporate.reset(); }

    // ---- the assets register ----

    void assetListQueryFollowsTheFilters_data()
    {
        // The query column holds only what follows the page and page size, and must match in order
        // as well as in content. The ids are the rows expected in the order the list shows them.
        QTest::addColumn<QJsonObject>("filters");
        QTest::addColumn<QString>("query"); // after page and pageSize
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("none") << QJsonObject() << QString() << QStringList{u"asset-3"_s, u"asset-2"_s, u"asset-1"_s};
        // The site filter is a choice with three values that become a flag or nothing: 2 sends
        // published=true, 1 sends published=false, and 0 leaves the parameter out.
        QTest::newRow("shown on the site") << QJsonObject{{u"publication"_s, 2}} << u"&published=true"_s << QStringList{u"asset-1"_s};
        QTest::newRow("internal") << QJsonObject{{u"publication"_s, 1}} << u"&published=false"_s
                                  << QStringList{u"asset-3"_s, u"asset-2"_s};
        // Zero means "all" for the category and the condition too. The query must then be the same
        // as with no filters at all, not one that asks for category 0.
        QTest::newRow("all of them, as zeros") << QJsonObject{{u"publication"_s, 0}, {u"category"_s, 0}, {u"condition"_s, 0}} << QString()
                                               << QStringList{u"asset-3"_s, u"asset-2"_s, u"asset-1"_s};
        QTest::newRow("category and condition") << QJsonObject{{u"category"_s, 3}, {u"condition"_s, 1}} << u"&category=3&condition=1"_s
                                                << QStringList{u"asset-2"_s};
        // The space is sent as typed. It appears here as a plain space because the comparison
        // below uses the fully decoded query.
        QTest::newRow("a spaced number as typed") << QJsonObject{{u"assetNumber"_s, u"RS 1002"_s}} << u"&assetNumber=RS 1002"_s
                                                  << QStringList{u"asset-2"_s};
        QTest::newRow("an empty number") << QJsonObject{{u"assetNumber"_s, u""_s}} << QString()
                                         << QStringList{u"asset-3"_s, u"asset-2"_s, u"asset-1"_s};
    }

    void assetListQueryFollowsTheFilters()
    {
        // The filters are put straight into the page and the search button sends them. Signed in
        // with 1130 alone, the user may see the list but gets no button for a new asset.
        QFETCH(QJsonObject, filters);
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        signIn({1130});
        AdminCorporateAssetsPage *page = openAssets();
        QVERIFY(!page->newButton()->isVisibleTo(page));
        for (auto it = filters.begin(); it != filters.end(); ++it)
            page->filters().insert(it.key(), ContentValue(it.value()));
        page->searchButton()->click();
        // Two requests, because opening the page already sent one. The wait for isLoading follows
        // separately: the server records a request before the page has dealt with its reply, and
        // the rows would still be the old ones.
        QTRY_COMPARE(fixture().requestsTo(assetList).size(), 2);
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(fixture().requestsTo(assetList).last().query.toString(QUrl::FullyDecoded), u"page=1&pageSize=20"_s + query);
        QStringList shown;
        for (const QJsonObject &row : page->rows())
            shown.append(row.value(u"id"_s).toString());
        QCOMPARE(shown, ids);
        // The count line uses Persian digits and the total of the reply, so a filter that finds
        // one asset must also bring the number down to one.
        QCOMPARE(page->countLine()->text(), persianNumber(ids.size()) + u" قلم"_s);
    }

    void assetFilterSheetAppliesACopy()
    {
        signIn({1130});
        AdminCorporateAssetsPage *page = openAssets();
        // This goes into the page's filters without a search. It reaches the server only with the
        // next load, which is why the dismissed sheet must leave the count at one and the applied
        // sheet must send it along with its own choice.
        page->filters().insert(u"assetNumber"_s, ContentValue(QJsonValue(u"RS-1001"_s)));
        // Dismissed: the filters stay as they were and nothing loads.
        dialogs().answer(int(QDialog::Rejected));
        test::await(page->openFilters());
        // Still the single request from opening the page: closing the sheet without applying it
        // loads nothing.
        QCOMPARE(fixture().requestsTo(assetList).size(), 1);
        // Applied: the copy's choices join the filters, at page 1.
        dialogs().onShow = [](QDialog *dialog) {
            auto *form = dialog->findChild<ContentFields *>();
            form->input(u"publication"_s)->change(ContentValue(QJsonValue(2)));
        };
        dialogs().answer(int(QDialog::Accepted));
        // The change is made inside the open sheet by onShow, and the accepted answer then closes
        // it. The resulting query carries the number set earlier, the publication value 2 as
        // published=true, and page 1.
        test::await(page->openFilters());
        QTRY_COMPARE(fixture().requestsTo(assetList).size(), 2);
        QCOMPARE(fixture().requestsTo(assetList).last().query.toString(QUrl::FullyDecoded),
                 u"page=1&pageSize=20&assetNumber=RS-1001&published=true"_s);
        // The sheet is taller than its filters: they stay at their heights, the space below.
        int spare = -1;
        // Its chips and fields keep the sheets' side margins, clear of the edges.
        int sideRoom = -1;
        dialogs().onShow = [&spare, &sideRoom](QDialog *dialog) {
            spare = CorporateFixture::spareBelowSheetBody(dialog);
            sideRoom = CorporateFixture::sheetBodySideRoom(dialog);
        };
        dialogs().answer(int(QDialog::Rejected));
        test::await(page->openFilters());
        // The function holds references to the two local numbers. It is removed before they go out
        // of scope, since a later dialog would otherwise write through dead references.
        dialogs().onShow = {};
        QVERIFY2(spare > 0, qPrintable(QString::number(spare)));
        QVERIFY2(sideRoom >= AdminSheet::formMargins().left(), qPrintable(QString::number(sideRoom)));
    }

    void assetSaveBodies_data()
    {
        // The expected object lists only the members a row is about; the other members of the
        // saved data are not compared. A JSON null in it is a real expectation, because a member
        // that is absent reads as undefined, which does not equal null.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSet<qint64>>("permissions");
        QTest::addColumn<QList<int>>("modes"); // chosen in order before saving
        QTest::addColumn<QJsonObject>("expected"); // members of the saved data
        // What a file without a stored disclosure must send when the user cannot see that part of
        // the form: nothing is public. The last row pairs it with showImages false.
        const QJsonObject hidden{{u"published"_s, false}, {u"showName"_s, false}, {u"showAmount"_s, false}, {u"publicSummary"_s, u""_s}};
        // The custodian takes one of three forms, chosen by chips in the order none, registered,
        // external. A registered one fills custodianId and leaves externalCustodian null, an
        // external one does the reverse, and none leaves both null. Both keys are sent in each
        // case.
        QTest::newRow("registered custodian, 1133") << u"asset-1"_s << QSet<qint64>{1130, 1131, 1133} << QList<int>()
                                                    << QJsonObject{{u"custodianId"_s, 2}, {u"externalCustodian"_s, QJsonValue()}};
        QTest::newRow("mode 0 sends both keys null") << u"asset-1"_s << QSet<qint64>{1130, 1131, 1133} << QList<int>{0}
                                                     << QJsonObject{{u"custodianId"_s, QJsonValue()}, {u"externalCustodian"_s, QJsonValue()}};
        // This file starts with an external custodian. Going through the external chip to the
        // registered one must drop the external person from the body, and the id 3 is the one the
        // test body puts in, because the file had no registered custodian.
        QTest::newRow("mode 2 then 1") << u"asset-2"_s << QSet<qint64>{1130, 1131, 1133} << QList<int>{2, 1}
                                       << QJsonObject{{u"externalCustodian"_s, QJsonValue()}, {u"custodianId"_s, 3}};
        QTest::newRow("with 1133 the form's disclosure, missing texts empty")
            << u"asset-2"_s << QSet<qint64>{1130, 1131, 1133} << QList<int>()
            << QJsonObject{{u"disclosure"_s, QJsonObject{{u"published"_s, false}, {u"showName"_s, true}, {u"showAmount"_s, true}, {u"publicSummary"_s, u""_s}}},
                           {u"serialNumber"_s, u""_s}, {u"notes"_s, u""_s},
                           {u"externalCustodian"_s, QJsonObject{{u"fullName"_s, u"علی کاظمی"_s}, {u"phone"_s, u"09120000000"_s}, {u"address"_s, u""_s}}},
                           {u"custodianId"_s, QJsonValue()}};
        // A user without 1133 has no disclosure input, so the save must carry the stored
        // disclosure and showImages unchanged. Sending the form's defaults instead would silently
        // change what the site shows.
        QTest::newRow("without 1133 the stored disclosure stays")
            << u"asset-1"_s << QSet<qint64>{1130, 1131} << QList<int>()
            << QJsonObject{{u"disclosure"_s, QJsonObject{{u"published"_s, true}, {u"showName"_s, false}, {u"showAmount"_s, false}, {u"publicSummary"_s, u"دوربین اصلی پوشش مسابقات"_s}}},
                           {u"showImages"_s, true}};
        // Compare this with the row two above for the same file: with 1133 the form's defaults
        // give showName and showAmount true, while here, with no form part and nothing stored,
        // every flag is false.
        QTest::newRow("without 1133 and none stored") << u"asset-2"_s << QSet<qint64>{1130, 1131} << QList<int>()
                                                      << QJsonObject{{u"disclosure"_s, hidden}, {u"showImages"_s, false}};
    }

    void assetSaveBodies()
    {
        QFETCH(QString, id);
        QFETCH(QSet<qint64>, permissions);
        QFETCH(QList<int>, modes);
        QFETCH(QJsonObject, expected);
        signIn(permissions);
        CorporateAssetEditor *page = openAsset(storedAsset(id));
        // The permission decides whether the input exists at all. Code that reads the form must
        // therefore allow for a null disclosure input.
        QCOMPARE(page->form()->input(u"disclosure"_s) != nullptr, permissions.contains(1133));
        // Each number serves both as the index of a chip and as the mode expected afterwards, so
        // the chips must stay in the order of the AssetCustodianMode values.
        for (int mode : modes)
            page->custodianChips().at(mode)->click();
        if (!modes.isEmpty())
            QCOMPARE(int(page->custodianMode()), modes.last());
        // A person picked for a file that had none.
        if (page->custodianMode() == AssetCustodianMode::Registered && page->values().value(u"custodianId"_s).isNull())
            page->values().insert(u"custodianId"_s, ContentValue(QJsonValue(3)));
        // Nothing is queued in the dialogs here. The page saves without a question, closes itself,
        // and is deleted, which turns the guard null. From then on only the recorded request and
        // the store may be read.
        QPointer<CorporateAssetEditor> guard(page);
        page->saveButton()->click();
        QTRY_VERIFY(!guard);
        const OrderedJson body = lastAssetSave();
        // The list is in the order in which the keys were written, so a reordered envelope fails
        // as well as one with a key too many.
        QCOMPARE(CorporateFixture::keysOf(body), (QStringList{u"id"_s, u"version"_s, u"requestId"_s, u"data"_s}));
        QCOMPARE(body["id"].get<std::string>(), id.toStdString());
        QCOMPARE(body["version"].get<std::string>(), "v1");
        // Asset saves need no challenge token, unlike the saves of metrics and people further
        // down.
        QCOMPARE(fixture().requestsTo(test::challengeAction).size(), 0);
        // The data is turned from the ordered JSON into a Qt object so that whole nested values,
        // such as the disclosure, can be compared with the expected ones in a single step, without
        // regard to key order.
        const QJsonObject data = QJsonDocument::fromJson(QByteArray::fromStdString(body["data"].dump())).object();
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(data.value(it.key()), it.value());
        // Checked for every row, including those that expect nothing about the custodian: the two
        // keys must be in the body even when their value is null.
        QVERIFY(data.contains(u"custodianId"_s));
        QVERIFY(data.contains(u"externalCustodian"_s));
        // A changed version shows that the server really applied the save and did not just receive
        // it.
        QVERIFY(storedAsset(id).value(u"version"_s).toString() != u"v1"_s);
    }

    void assetEditsAskBeforeLeaving()
    {
        signIn({1130, 1131});
        CorporateAssetEditor *page = openAsset(storedAsset(u"asset-2"_s));
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        // Typing into the text field goes the way a user's input does, so it tests that the form
        // passes the edit on to the page's unsaved state.
        page->form()->input(u"location"_s)->textField()->setText(u"انبار دوم"_s);
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        // Another custodian mode makes the form again over the same values: the edit still counts.
        page->custodianChips().at(0)->click();
        QCOMPARE(page->custodianMode(), AssetCustodianMode::None);
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        // False answers the question about leaving: stay. After the question has been recorded,
        // pending events are processed once, so that a page that closed in spite of the answer
        // would be gone by the next check.
        dialogs().answer(false);
        fixture().navigator->goBack();
        QTRY_COMPARE(dialogs().requests.size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(fixture().navigator->top(), page);
        // Unsaved changes are found by comparing with the loaded values, not by remembering that
        // something was typed. Putting the stored location back leaves nothing to lose, even
        // though the custodian chip stays on none.
        page->form()->input(u"location"_s)->textField()->setText(u"استودیو"_s);
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
    }

    void newAssetsKeepTheirIdAcrossARefusal()
    {
        // A new file has no photo list, since there is no stored asset yet to attach a photo to.
        // It does have an id of its own from the start, along with the value 1 as category and
        // condition.
        signIn({1130, 1131});
        CorporateAssetEditor *page = openAsset(std::nullopt);
        QVERIFY(!page->photoList());
        QCOMPARE(page->values().value(u"category"_s).scalar(), QJsonValue(1));
        QCOMPARE(page->values().value(u"condition"_s).scalar(), QJsonValue(1));
        const QString id = page->row().value(u"id"_s).toString();
        page->form()->input(u"title"_s)->textField()->setText(u"نورافکن"_s);
        page->form()->input(u"assetNumber"_s)->textField()->setText(u"RS-1001"_s);
        // The time part is there on purpose. The body checked below must carry only the day,
        // "2024-02-01".
        page->form()->input(u"purchasedOn"_s)->dateField()->setText(u"2024-02-01T00:00:00.000Z"_s);
        page->form()->input(u"purchasePrice"_s)->textField()->setText(u"1000"_s);
        // The stand-in refuses an existing id with an empty version: the id is taken by now.
        {
            QMutexLocker lock(&fixture().store().mutex());
            QJsonObject taken = fixture().store().records(u"assets"_s).first();
            taken.insert(u"id"_s, id);
            fixture().store().records(u"assets"_s).append(taken);
        }
        // After a refusal the page keeps the asset's id but takes a new request id. The same
        // request id would mark the next try as a repeat of the refused one, and a new asset id
        // would make it a different asset.
        const QString first = page->requestId();
        test::await(page->save());
        QCOMPARE(page->error(), std::optional<QString>(CorporateMutation::refusedText()));
        QCOMPARE(page->row().value(u"id"_s).toString(), id);
        QVERIFY(page->requestId() != first);
        const OrderedJson body = lastAssetSave();
        QCOMPARE(body["id"].get<std::string>(), id.toStdString());
        // An empty version marks the save as a creation. That is what makes the server refuse it
        // when the id already exists.
        QCOMPARE(body["version"].get<std::string>(), "");
        QCOMPARE(body["data"]["purchasedOn"].get<std::string>(), "2024-02-01");
        // A field the user left alone is sent as an empty text, not as null and not left out.
        QCOMPARE(body["data"]["brand"].get<std::string>(), "");
    }

    void assetPhotoBytesKeepsTheLimits_data()
    {
        // Each row pairs a value of the dataUrl member with the number of bytes it must give. The
        // value is untyped JSON on purpose, since a reply may hold something other than a text.
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("bytes"); // -1: none
        const QByteArray jpeg = jpegBytes(40, 30);
        QTest::newRow("a JPEG") << QJsonValue(jpegDataUrl(jpeg)) << int(jpeg.size());
        // The same good bytes under a PNG prefix: the type named in the URL decides, before the
        // content is looked at.
        QTest::newRow("a PNG data URL") << QJsonValue(u"data:image/png;base64,"_s + QString::fromLatin1(jpeg.toBase64())) << -1;
        QTest::newRow("not a text") << QJsonValue(12) << -1;
        QTest::newRow("no bytes") << QJsonValue(u"data:image/jpeg;base64,"_s) << -1;
        QTest::newRow("bad Base64") << QJsonValue(u"data:image/jpeg;base64,@@@@"_s) << -1;
        // One trailing line break is enough to refuse a URL that is otherwise valid. A pattern
        // whose end anchor allows a final newline would let this row through.
        QTest::newRow("a final line break") << QJsonValue(jpegDataUrl(jpeg) + u"\n"_s) << -1;
        // The limit is on the decoded bytes. Both 524,288 and 524,289 bytes encode to 699,052
        // Base64 characters, so the two URLs are equally long and only the decoded size separates
        // the accepted row from the refused one. The bytes are no picture either: this function
        // checks the wrapping and leaves the image to the decoder.
        QTest::newRow("524,288 bytes") << QJsonValue(jpegDataUrl(QByteArray(524288, 'x'))) << 524288;
        QTest::newRow("524,289 bytes") << QJsonValue(jpegDataUrl(QByteArray(524289, 'x'))) << -1;
        // The prefix counts toward the length of the URL. Its 23 characters and 719,978 letters
        // make the 720,001 of the row below.
        const QString prefix = u"data:image/jpeg;base64,"_s;
        QTest::newRow("720,001 characters") << QJsonValue(prefix + QString(720001 - prefix.size(), u'A')) << -1;
    }

    void assetPhotoBytesKeepsTheLimits()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, bytes);
        const std::optional<QByteArray> decoded = assetPhotoBytes(value);
        // An empty result means refused, so the expected -1 becomes "no value" here. A URL with a
        // valid prefix and no bytes also counts as refused, not as an empty photo.
        QCOMPARE(decoded.has_value(), bytes >= 0);
        if (decoded)
            QCOMPARE(decoded->size(), bytes);
    }

    void assetPhotosShowWhatDecodes()
    {
        // Three photos that fail at different stages: the first decodes, the second has a URL that
        // assetPhotoBytes refuses, and the third has a valid URL around bytes that are no image.
        const QByteArray wide = jpegBytes(1200, 300);
        const QJsonArray photos{
            QJsonObject{{u"id"_s, u"p-1"_s}, {u"version"_s, u"v1"_s}, {u"dataUrl"_s, jpegDataUrl(wide)}},
            QJsonObject{{u"id"_s, u"p-2"_s}, {u"version"_s, u"v1"_s}, {u"dataUrl"_s, u"data:image/png;base64,AAAA"_s}},
            QJsonObject{{u"id"_s, u"p-3"_s}, {u"version"_s, u"v1"_s}, {u"dataUrl"_s, jpegDataUrl(QByteArray("not a picture"))}},
        };
        // The reply is set before the page is opened, because the page loads its photos when it is
        // pushed. It is used for one request only.
        fixture().server().replyOnce("GET", test::PortalFixture::api(assetPhotos), devserver::DevReply::json(photos));
        signIn({1130, 1131, 1132});
        CorporateAssetEditor *page = openAsset(storedAsset(u"asset-1"_s));
        QCOMPARE(page->photos().size(), 3);
        // Decoded to the box it is drawn in: at most 800 pixels wide and 170 high.
        const QList<QImage> images = page->decodedPhotos();
        // Height is the tighter limit: 170 of 300 is a factor of about 0.567, against 800 of 1200,
        // about 0.667. A width of 1200 times 170 / 300 gives 680. The decoded list keeps a null
        // image for each photo that failed, so an index means the same photo in both lists.
        QCOMPARE(images.at(0).size(), QSize(680, 170));
        QVERIFY(images.at(1).isNull());
        QVERIFY(images.at(2).isNull());
        const QList<CardSurface *> cards = page->photoList()->findChildren<CardSurface *>(u"assetPhoto"_s);
        QCOMPARE(cards.size(), 3);
        // A refused data URL shows nothing; bytes that are no picture say so; every card keeps its buttons.
        QCOMPARE(cards.at(1)->findChildren<TextBlock *>().size(), 0);
        // The two failures look different to the user. The card with the refused URL has no text
        // at all, while this one has exactly one line, saying the picture cannot be shown.
        QCOMPARE(cards.at(2)->findChildren<TextBlock *>().size(), 1);
        QCOMPARE(cards.at(2)->findChildren<TextBlock *>().first()->text(), CorporateAssetEditor::undecodableText());
        // The buttons must stay even where no picture can be drawn, or a broken photo could not be
        // moved or handled at all from the page.
        for (CardSurface *card : cards)
            QCOMPARE(buttonTexts(card, QString()).size(), 2);
    }

    // The photo section says "none" only once a list has said so: before the first list it
    // claims nothing, and a failed load shows its failure alone; a later failure keeps the
    // photos shown.
    void photoSectionShowsOnlyWhatIsKnown_data()
    {
        // The two bool columns are about lines inside the photo section, and the last column is
        // the number of cards. The page's own error is checked apart from them.
        QTest::addColumn<QString>("reply"); // "failure", "empty", "held" or "failure after photos"
        QTest::addColumn<bool>("failure");
        QTest::addColumn<bool>("none");
        QTest::addColumn<int>("photos");
        QTest::newRow("failed first load") << u"failure"_s << true << false << 0;
        QTest::newRow("no photos") << u"empty"_s << false << true << 0;
        QTest::newRow("still loading") << u"held"_s << false << false << 0;
        // Here the failure column is false although the second load fails: the photo stays and the
        // section shows no failure line. The page's error is set all the same, which the test
        // derives from the reply's name beginning with "failure".
        QTest::newRow("failure after photos") << u"failure after photos"_s << false << false << 1;
    }

    void photoSectionShowsOnlyWhatIsKnown()
    {
        QFETCH(QString, reply);
        QFETCH(bool, failure);
        QFETCH(bool, none);
        QFETCH(int, photos);
        const QString path = test::PortalFixture::api(assetPhotos);
        // The canned reply must be waiting before the page is pushed. The case with a failure
        // after photos sets none here, so its first load is answered from the store and brings the
        // one photo of the file.
        if (reply == u"failure"_s)
            fixture().server().replyOnce("GET", path, devserver::DevReply::failure(u"خطا"_s).withStatus(500));
        else if (reply == u"empty"_s)
            fixture().server().replyOnce("GET", path, devserver::DevReply::json(QJsonArray()));
        else if (reply == u"held"_s)
            fixture().server().replyOnce("GET", path, devserver::DevReply::json(QJsonArray()).withGate(u"photos"_s));
        signIn({1130, 1131});
        const int before = fixture().requestsTo(assetPhotos).size();
        // The page is made by hand and not through openAsset, which waits for a decode or an
        // error. With the held reply neither would come, and that wait would use up its ten
        // seconds.
        auto *page = new CorporateAssetEditor(client(), storedAsset(u"asset-2"_s));
        QSignalSpy decoded(page, &CorporateAssetEditor::photosDecoded);
        m_corporate->navigator->push(page);
        QTRY_COMPARE(fixture().requestsTo(assetPhotos).size(), before + 1);
        if (reply == u"failure after photos"_s) {
            QTRY_COMPARE(decoded.size(), 1);
            QCOMPARE(page->photos().size(), 1);
            // Set only after the first load has ended, so that the failing reply is taken by the
            // reload and not by the load that opens the page.
            fixture().server().replyOnce("GET", path, devserver::DevReply::failure(u"خطا"_s).withStatus(500));
            test::await(page->reloadPhotos());
        } else if (reply == u"held"_s) {
            // No reply is coming while the gate is closed, so there is nothing to wait for.
            // Processing events once lets the page draw its loading state before the section is
            // examined.
            QCoreApplication::processEvents();
        } else {
            QTRY_VERIFY(decoded.size() == 1 || page->error());
        }
        const QList<TextBlock *> failures = page->photoList()->findChildren<TextBlock *>(u"photoFailure"_s);
        const QList<TextBlock *> nones = page->photoList()->findChildren<TextBlock *>(u"noPhotos"_s);
        QCOMPARE(!failures.isEmpty(), failure);
        if (failure)
            QCOMPARE(failures.first()->text(), CorporateAssetEditor::photoFailureText());
        QCOMPARE(!nones.isEmpty(), none);
        if (none)
            QCOMPARE(nones.first()->text(), u"تصویری ثبت نشده است."_s);
        QCOMPARE(page->photoList()->findChildren<CardSurface *>(u"assetPhoto"_s).size(), photos);
        // True for both kinds of failure, while the failure line above belongs only to a section
        // that has no list yet.
        QCOMPARE(page->error().has_value(), reply.startsWith(u"failure"_s));
        // Lets the held reply go before the fixture is taken down, so that the request does not
        // stay open. In the other rows no reply waits at this gate.
        fixture().server().releaseGate(u"photos"_s);
    }

    void theNewestPhotoLoadWins()
    {
        // Two loads overlap here. The older one is kept waiting at a gate while the newer one is
        // answered, and its late reply must not replace the newer list.
        signIn({1130, 1131});
        CorporateAssetEditor *page = openAsset(storedAsset(u"asset-1"_s));
        QCOMPARE(page->photos().size(), 2);
        // An older load answers last, with one photo: it is dropped.
        const QJsonArray old{QJsonObject{{u"id"_s, u"old"_s}, {u"version"_s, u"v1"_s}, {u"dataUrl"_s, jpegDataUrl(jpegBytes(8, 8))}}};
        devserver::DevReply held = devserver::DevReply::json(old);
        held.withGate(u"old-photos"_s);
        fixture().server().replyOnce("GET", test::PortalFixture::api(assetPhotos), held);
        const int before = fixture().requestsTo(assetPhotos).size();
        // Starts the reload without waiting for its end. The object keeps the running task so that
        // its result can be collected further down.
        test::Started<void> older(page->reloadPhotos());
        // The older request must have arrived before the newer one is sent. Otherwise the newer
        // one could take the held reply, which is good for a single request, and the test would
        // wait on the wrong load.
        QTRY_COMPARE(fixture().requestsTo(assetPhotos).size(), before + 1);
        test::await(page->reloadPhotos());
        QCOMPARE(page->photos().size(), 2);
        fixture().server().releaseGate(u"old-photos"_s);
        // Waits until the older load has run to its end. Only then does an unchanged list prove
        // that its photo was dropped and is not just still on its way.
        older.result();
        QCOMPARE(page->photos().size(), 2);
        QVERIFY(page->photos().first().value(u"id"_s).toString() != u"old"_s);
    }

    void mainPhotoGoesFirst()
    {
        {
            // A third photo is added because two are not enough to tell the orders apart: with
            // two, reversing the list looks the same as moving one photo to the front. With three,
            // choosing the second of a, b, c must give b, a, c.
            QMutexLocker lock(&fixture().store().mutex());
            QList<QJsonObject> &photos = fixture().store().records(u"assetPhotos"_s);
            QJsonObject third = photos.at(1);
            third.insert(u"id"_s, u"assetPhotos-third"_s);
            photos.insert(2, third);
        }
        signIn({1130, 1131});
        CorporateAssetEditor *page = openAsset(storedAsset(u"asset-1"_s));
        QStringList before;
        for (const QJsonObject &photo : page->photos())
            before.append(photo.value(u"id"_s).toString());
        QCOMPARE(before.size(), 3);
        // The task runs until it has pushed the confirmation page, which is why the top of the
        // navigator can be read straight afterwards. It ends only once that page has been
        // submitted.
        test::Started<void> run(page->choosePhoto(page->photos().at(1)));
        auto *action = qobject_cast<CorporateScopedAction *>(fixture().navigator->top());
        QVERIFY(action);
        // The answer is queued first, because the submit button leads to a question before
        // anything is sent.
        dialogs().answer(true);
        action->submitButton()->click();
        run.result();
        const OrderedJson body = CorporateFixture::orderedBody(fixture().requestsTo(u"CorporateAssets/OrderPhotos"_s).last());
        QCOMPARE(CorporateFixture::keysOf(body), (QStringList{u"assetId"_s, u"photos"_s, u"requestId"_s}));
        QCOMPARE(body["assetId"].get<std::string>(), "asset-1");
        QStringList sent;
        for (const OrderedJson &photo : body["photos"])
            sent.append(QString::fromStdString(photo["id"].get<std::string>()));
        // The body names every photo of the asset in the new order, not just the chosen one. The
        // others keep their order among themselves.
        QCOMPARE(sent, (QStringList{before.at(1), before.at(0), before.at(2)}));
        // The page shows the new order only after its photos have been loaded again, so this waits
        // rather than comparing at once.
        QTRY_COMPARE(page->photos().first().value(u"id"_s).toString(), before.at(1));
    }

    void archivedAssetsAreReadOnlyButTheirPhotosAreNot()
    {
        {
            // The archived asset gets a photo by copying an existing one. Both the asset id and
            // the photo's own id are changed; otherwise it would still belong to the first asset
            // or share an id with the original.
            QMutexLocker lock(&fixture().store().mutex());
            QJsonObject photo = fixture().store().records(u"assetPhotos"_s).first();
            photo.insert(u"assetId"_s, u"asset-3"_s);
            photo.insert(u"id"_s, u"assetPhotos-archived"_s);
            fixture().store().records(u"assetPhotos"_s).append(photo);
        }
        signIn({1130, 1131, 1132});
        CorporateAssetEditor *page = openAsset(storedAsset(u"asset-3"_s));
        QVERIFY(!page->isEditable());
        QVERIFY(!page->form()->isFormEnabled());
        // The custodian chips stand outside the form, so disabling the form does not cover them
        // and they need their own check.
        for (Chip *chip : page->custodianChips())
            QVERIFY(!chip->isEnabled());
        QVERIFY(!page->saveButton()->isEnabled());
        // Adding is off for an archived file, but the buttons on its existing photos stay on, as
        // the end of the test shows.
        QVERIFY(!page->addPhotoButton()->isEnabled());
        QCOMPARE(page->photos().size(), 1);
        const QList<QAbstractButton *> photoButtons = page->photoList()->findChildren<QAbstractButton *>();
        QCOMPARE(photoButtons.size(), 2);
        for (QAbstractButton *button : photoButtons)
            QVERIFY(button->isEnabled());
    }

    void uploadsArriveAsJpeg()
    {
        // The folder is deleted with its files when this object goes out of scope. It must outlive
        // every click that picks the file, so it is declared at the start of the test.
        QTemporaryDir folder;
        const QString path = folder.filePath(u"photo.png"_s);
        QImage picture(900, 600, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        QVERIFY(picture.save(path, "PNG"));
        // Takes the place of the platform's image picker: the page asks the host for a picture and
        // gets this path at once, with no dialog. The function copies the path, so it stays valid
        // for the second click.
        fixture().portal->hostMethods.insert(u"pickImage"_s, [path](const MethodCall &, const MethodResult &result) { result.success(path); });
        signIn({1130, 1131});
        CorporateAssetEditor *page = openAsset(storedAsset(u"asset-2"_s));
        QCOMPARE(page->photos().size(), 1);
        // Created after the page has opened, so the decode of the first load is not in it. The
        // single signal awaited below belongs to the reload after the upload.
        QSignalSpy decoded(page, &CorporateAssetEditor::photosDecoded);
        page->addPhotoButton()->click();
        QTRY_COMPARE(decoded.size(), 1);
        QCOMPARE(page->photos().size(), 2);
        // The file picked was a PNG. That assetPhotoBytes accepts the stored photo shows that it
        // was sent as a JPEG and within the size limit.
        QVERIFY(assetPhotoBytes(page->photos().last().value(u"dataUrl"_s)));
        // The 900 by 600 picture is limited by its height: 900 times 170 / 600 is 255.
        QCOMPARE(page->decodedPhotos().last().size(), QSize(255, 170));
        const QJsonObject body = fixture().requestsTo(u"CorporateAssets/UploadPhoto"_s).last().jsonBody();
        // QJsonObject gives its keys sorted by name, so this checks which keys are there and not
        // the order in which they were sent.
        QCOMPARE(body.keys(), (QStringList{u"assetId"_s, u"base64"_s, u"requestId"_s}));
        // A refused file is said so, and nothing is sent.
        QFile::resize(path, 3000000);
        page->addPhotoButton()->click();
        // The same file has been stretched to 3,000,000 bytes by now. The page must refuse it
        // before sending, so the upload count stays at one, and it must not stay busy, or no other
        // action could follow.
        QTRY_COMPARE(page->error(), std::optional<QString>(CorporateAssetEditor::uploadFailureText()));
        QCOMPARE(fixture().requestsTo(u"CorporateAssets/UploadPhoto"_s).size(), 1);
        QVERIFY(!page->isBusy());
    }

    // A save and a photo upload wait for their follow-up apart: the save button follows up
    // only a save and otherwise saves the form, "پیگیری درخواست تصویر" only an upload, and
    // neither closes the file page for the other's write.
    void assetSaveAndUploadWaitApart()
    {
        // As in the upload test, the folder has to live through the whole test: it holds the
        // picture that the picker's path leads to.
        QTemporaryDir folder;
        const QString path = folder.filePath(u"photo.png"_s);
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        QVERIFY(picture.save(path, "PNG"));
        fixture().portal->hostMethods.insert(u"pickImage"_s, [path](const MethodCall &, const MethodResult &result) { result.success(path); });
        signIn({1130, 1131});
        CorporateAssetEditor *page = openAsset(storedAsset(u"asset-2"_s));
        QPointer<CorporateAssetEditor> guard(page);
        // The number of photos and the save button's label are noted before anything fails, so
        // that later checks can ask for exactly one more photo and for the same label.
        const qsizetype photos = page->photos().size();
        const QString saveLabel = page->saveButton()->text();
        using Kind = CorporateMutation::WriteKind;

        // The server kept the photo but the page cannot know.
        fixture().store().setFault(assetUpload, CorporateFault::ServerErrorAfterApply);
        page->addPhotoButton()->click();
        // The button appears only when the outcome of an upload is unknown. Waiting for the page
        // to stop being busy as well makes sure that the enabled states below are the settled
        // ones.
        QTRY_VERIFY(page->photoFollowUpButton()->isVisibleTo(page) && !page->isBusy());
        // The form is still the user's to save; another photo waits until this one is known.
        QCOMPARE(page->saveButton()->text(), saveLabel);
        QVERIFY(page->saveButton()->isEnabled());
        QVERIFY(page->form()->isFormEnabled());
        QVERIFY(!page->addPhotoButton()->isEnabled());
        // Without an argument hasPending() speaks of the save alone, so it is false here while the
        // upload waits. Code that wants to know about the photo has to name the kind.
        QVERIFY(page->hasPending(Kind::Upload));
        QVERIFY(!page->hasPending());

        // The brand goes out with the form, and that save's outcome is unknown too.
        page->form()->input(u"brand"_s)->textField()->setText(u"سونی"_s);
        // This fault applies the write and then answers with a server error, so the record is
        // changed while the page cannot tell. Only a repeat of the same request can settle it.
        fixture().store().setFault(assetSave, CorporateFault::ServerErrorAfterApply);
        page->saveButton()->click();
        QTRY_VERIFY(page->hasPending() && !page->isBusy());
        QVERIFY(guard);
        // One request each so far: the click on the save button saved the form and did not resend
        // the waiting upload.
        QCOMPARE(requestsTo(assetUpload).size(), 1);
        QCOMPARE(requestsTo(assetSave).size(), 1);
        QCOMPARE(lastAssetSave()["data"]["brand"], OrderedJson("سونی"));
        QCOMPARE(page->saveButton()->text(), CorporateMutation::followUpLabel());
        QVERIFY(page->photoFollowUpButton()->isVisibleTo(page));

        // The photo's follow-up resends the upload alone, shows the photo and keeps the page.
        QSignalSpy decoded(page, &CorporateAssetEditor::photosDecoded);
        page->photoFollowUpButton()->click();
        QTRY_COMPARE(decoded.size(), 1);
        QVERIFY(guard);
        const QList<devserver::RecordedRequest> uploads = requestsTo(assetUpload);
        QCOMPARE(uploads.size(), 2);
        // The bodies are compared byte for byte. The repeat must carry the first request's id and
        // picture, so that the server can recognise it as the same upload.
        QCOMPARE(uploads.at(1).body, uploads.at(0).body);
        QCOMPARE(requestsTo(assetSave).size(), 1);
        // One more photo, not two, although the upload arrived twice and was applied the first
        // time.
        QCOMPARE(page->photos().size(), photos + 1);
        QVERIFY(!page->hasPending(Kind::Upload));
        // With only the save waiting, there is no photo to follow up.
        QVERIFY(!page->photoFollowUpButton()->isVisibleTo(page));
        QCOMPARE(page->saveButton()->text(), CorporateMutation::followUpLabel());

        // The save's follow-up resends the save alone and closes the page.
        page->saveButton()->click();
        QTRY_VERIFY(!guard);
        const QList<devserver::RecordedRequest> saves = requestsTo(assetSave);
        QCOMPARE(saves.size(), 2);
        // Equal bodies again: the follow-up sends the stored request and not a new one built from
        // the form.
        QCOMPARE(saves.at(1).body, saves.at(0).body);
        // Still two, the first upload and its own follow-up. Closing the page with the save sent
        // no third one.
        QCOMPARE(requestsTo(assetUpload).size(), 2);
        QCOMPARE(storedAsset(u"asset-2"_s).value(u"data"_s).toObject().value(u"brand"_s).toString(), u"سونی"_s);
    }

    // ---- the metrics register ----


    void registerReadsTheRange_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // The query is a list so that the test can join it after the page and page size. One end
        // of a range may be given alone and is then the only one sent.
        QTest::addColumn<QStringList>("query"); // of the page request after page and pageSize
        QTest::addColumn<bool>("produces");
        QTest::newRow("no range") << QString() << QString() << QStringList() << false;
        QTest::newRow("from alone") << u"2024-10-01T00:00:00.000Z"_s << QString() << QStringList{u"from=2024-10-01"_s} << false;
        QTest::newRow("to alone") << QString() << u"2024-10-31"_s << QStringList{u"to=2024-10-31"_s} << false;
        // Both ends are needed before the production figures are asked for. A time of day or a
        // zone in the input is cut off, so 10:30 on 1 October still sends "2024-10-01".
        QTest::newRow("both, a time of day cut") << u"2024-10-01T10:30:00"_s << u"2024-10-06T00:00:00.000Z"_s
                                                 << QStringList{u"from=2024-10-01"_s, u"to=2024-10-06"_s} << true;
    }

    void registerReadsTheRange()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, query);
        QFETCH(bool, produces);
        signIn({1125});
        AdminCorporateMetricsPage *page = openRegister();
        // Opening without a range reads the page of records and the observations, one request
        // each, and leaves out the production, which needs a range.
        QCOMPARE(page->records().size(), 4);
        QCOMPARE(page->observations().size(), 3);
        QCOMPARE(fixture().requestsTo(observation).size(), 1);
        QCOMPARE(fixture().requestsTo(production).size(), 0);
        QVERIFY(!page->newButton()->isVisibleTo(page));
        QVERIFY(!page->observationSection()->isExpanded());

        if (!from.isEmpty())
            page->rangeForm()->input(u"from"_s)->change(ContentValue(QJsonValue(from)));
        if (!to.isEmpty())
            page->rangeForm()->input(u"to"_s)->change(ContentValue(QJsonValue(to)));
        page->showButton()->click();
        // Again the second request, the first being the opening of the page. The observations are
        // also read anew, so their count rises with it.
        QTRY_COMPARE(fixture().requestsTo(getMetrics).size(), 2);
        QTRY_VERIFY(!page->isLoading());
        const devserver::RecordedRequest sent = fixture().requestsTo(getMetrics).last();
        QCOMPARE(sent.query.toString(QUrl::FullyDecoded), (QStringList{u"page=1"_s, u"pageSize=20"_s} + query).join(u'&'));
        QCOMPARE(fixture().requestsTo(observation).size(), 2);
        QCOMPARE(fixture().requestsTo(production).size(), produces ? 1 : 0);
        // The section is shown only while there is a full range to report on. With one end or none
        // it must be hidden and not just empty.
        QCOMPARE(page->productionSection()->isVisibleTo(page), produces);
        if (produces) {
            // This request takes the range alone. It has no page or page size, since its reply is
            // not paged.
            QCOMPARE(fixture().requestsTo(production).last().query.toString(QUrl::FullyDecoded), u"from=2024-10-01&to=2024-10-06"_s);
            // Site 10 items, Aparat 5, YouTube 1, summed over the range's days.
            QCOMPARE(page->production().size(), 3);
            QCOMPARE(page->production().at(0).value(u"contentCount"_s).toDouble(), 10.0);
        }
        QVERIFY(!page->error());
    }

    void registerPagesAtTwenty_data()
    {
        // The two rows stand on both sides of a full page: 20 records fit on page 1, and the 21st
        // makes a second page.
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("nextEnabled");
        QTest::newRow("20") << 20 << false;
        QTest::newRow("21") << 21 << true;
    }

    void registerPagesAtTwenty()
    {
        QFETCH(int, records);
        QFETCH(bool, nextEnabled);
        {
            QMutexLocker lock(&fixture().store().mutex());
            QList<QJsonObject> &stored = fixture().store().records(u"metrics"_s);
            const QJsonObject copy = stored.first();
            // The store is filled with copies of its first record. They all share one id, which is
            // enough here because only the number of rows and the total are checked.
            while (stored.size() < records)
                stored.append(copy);
        }
        signIn({1125});
        AdminCorporateMetricsPage *page = openRegister();
        QCOMPARE(page->totalCount(), qint64(records));
        // The page shows 20 rows in both cases. Only the total tells the pager whether a next page
        // exists.
        QCOMPARE(page->records().size(), 20);
        QVERIFY(!page->previousButton()->isEnabled());
        QCOMPARE(page->nextButton()->isEnabled(), nextEnabled);
        if (!nextEnabled)
            return;
        page->nextButton()->click();
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(page->pageNumber(), 2);
        QCOMPARE(fixture().requestsTo(getMetrics).last().query.queryItemValue(u"page"_s), u"2"_s);
        // Page 2 holds the one record left over from 21, and the buttons change places: back is
        // possible, forward is not.
        QCOMPARE(page->records().size(), 1);
        QVERIFY(page->previousButton()->isEnabled());
        QVERIFY(!page->nextButton()->isEnabled());
        // The range button starts again at page 1.
        page->showButton()->click();
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(page->pageNumber(), 1);
    }

    void registerRefusesMalformedReplies_data()
    {
        // Besides a plain server error, these are replies that arrive as a success but have the
        // wrong shape. The page must treat them as failures and not show them as an empty
        // register.
        QTest::addColumn<QString>("action");
        QTest::addColumn<CorporateFault>("fault");
        QTest::newRow("page without a total") << getMetrics << CorporateFault::NoTotalCount;
        QTest::newRow("items as an object") << getMetrics << CorporateFault::ObjectForList;
        QTest::newRow("observations as an object") << observation << CorporateFault::ObjectForList;
        QTest::newRow("observations fail") << observation << CorporateFault::ServerErrorBeforeApply;
    }

    void registerRefusesMalformedReplies()
    {
        QFETCH(QString, action);
        QFETCH(CorporateFault, fault);
        // Set before the page opens, so the fault meets the first load. It is used up by that
        // request: the retry below gets a normal answer without any reset.
        fixture().store().setFault(action, fault);
        signIn({1125});
        AdminCorporateMetricsPage *page = openRegister();
        QCOMPARE(page->error(), std::optional<QString>(AdminCorporateMetricsPage::failureText()));
        // The reads count as one. When the observations fail, the records that arrived well are
        // not shown either, so the page does not present half a register as the whole.
        QVERIFY(page->records().isEmpty());
        QVERIFY(page->observations().isEmpty());
        // The retry loads again, and now succeeds.
        page->retryButton()->click();
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(!page->error());
        QCOMPARE(page->records().size(), 4);
    }

    void recordCardsOfferTheirStateChanges_data()
    {
        // The buttons column lists the texts in the order they stand on the card. An empty list
        // means that the card offers no state change, though it still has its details button.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSet<qint64>>("permissions");
        QTest::addColumn<QStringList>("buttons");
        const QSet<qint64> all{1125, 1126, 1124};
        // Confirming a draft goes with 1126, and publishing with 1124. The next row shows that
        // 1124 alone gives nothing on a draft, because a draft must be confirmed before it can be
        // published.
        QTest::newRow("draft, save") << u"metrics-2"_s << QSet<qint64>{1125, 1126} << QStringList{u"تأیید آمار"_s};
        QTest::newRow("draft, publish only") << u"metrics-2"_s << QSet<qint64>{1125, 1124} << QStringList();
        QTest::newRow("confirmed, all") << u"metrics-4"_s << all << QStringList{u"انتشار آمار"_s, u"بازگشت به پیش‌نویس"_s};
        // An observation can be published like any confirmed record but offers no return to draft,
        // even to a user with all three permissions.
        QTest::newRow("confirmed observation") << u"metrics-3"_s << all << QStringList{u"انتشار آمار"_s};
        QTest::newRow("published, all") << u"metrics-1"_s << all << QStringList{u"توقف انتشار"_s, u"بازگشت به پیش‌نویس"_s};
        // A published record needs more than 1126: with that alone the return to draft is not
        // offered either, while the row above, which has 1124 as well, gets both buttons.
        QTest::newRow("published, save only") << u"metrics-1"_s << QSet<qint64>{1125, 1126} << QStringList();
        QTest::newRow("view only") << u"metrics-4"_s << QSet<qint64>{1125} << QStringList();
    }

    void recordCardsOfferTheirStateChanges()
    {
        QFETCH(QString, id);
        QFETCH(QSet<qint64>, permissions);
        QFETCH(QStringList, buttons);
        signIn(permissions);
        AdminCorporateMetricsPage *page = openRegister();
        QCOMPARE(page->newButton()->isVisibleTo(page), permissions.contains(1126));
        // Newest first: metrics-4 … metrics-1, one card each.
        const QList<CardSurface *> cards = page->recordList()->findChildren<CardSurface *>(Qt::FindDirectChildrenOnly);
        QCOMPARE(cards.size(), 4);
        // The number after the eight characters of "metrics-" gives the place in the list, newest
        // first: metrics-4 becomes 0 and metrics-1 becomes 3. This holds only while the store has
        // these four records.
        const int index = 4 - QStringView(id).mid(8).toInt();
        QCOMPARE(buttonTexts(cards.at(index), u"metricOperation"_s), buttons);
        QCOMPARE(buttonTexts(cards.at(index), u"metricDetails"_s), QStringList{u"جزئیات آمار"_s});
    }

    void stateChangesNameTheirTokensAndReasons_data()
    {
        // The token's action and the permission go in pairs: metrics.save with 1126 and
        // reports.publish with 1124. Steps that take something back, withdraw and revise, require
        // a reason, and the two that move forward leave it optional.
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("permission");
        QTest::addColumn<bool>("reasonRequired");
        QTest::newRow("confirm") << int(MetricOperation::Confirm) << u"تأیید آمار"_s << u"metrics.save"_s << qint64(1126) << false;
        QTest::newRow("publish") << int(MetricOperation::Publish) << u"انتشار آمار"_s << u"reports.publish"_s << qint64(1124) << false;
        QTest::newRow("withdraw") << int(MetricOperation::Withdraw) << u"توقف انتشار آمار"_s << u"reports.publish"_s << qint64(1124) << true;
        QTest::newRow("revise") << int(MetricOperation::Revise) << u"بازگشت به پیش‌نویس"_s << u"metrics.save"_s << qint64(1126) << true;
    }

    void stateChangesNameTheirTokensAndReasons()
    {
        QFETCH(int, operation);
        QFETCH(QString, title);
        QFETCH(QString, action);
        QFETCH(qint64, permission);
        QFETCH(bool, reasonRequired);
        // The description of an operation is built from a row alone, so this test needs no page,
        // no sign-in and no server.
        const QJsonObject row{{u"id"_s, u"metrics-4"_s}, {u"version"_s, u"v1"_s}, {u"state"_s, 2}};
        const CorporateScopedActionShape shape = metricOperationAction(row, MetricOperation(operation));
        QCOMPARE(shape.title, title);
        QCOMPARE(shape.path, changeMetric);
        QCOMPARE(shape.action, std::optional<QString>(action));
        QCOMPARE(shape.permission, permission);
        QVERIFY(shape.wrapInRecord);
        // The state shown to the user travels along as the expected one. The server can then
        // refuse the change if the record has moved on in the meantime.
        QCOMPARE(shape.basePayload["expectedState"].get<int>(), 2);
        QCOMPARE(shape.fields.size(), 1);
        QCOMPARE(shape.fields.first().key, u"reason"_s);
        QCOMPARE(shape.fields.first().maxLength, 2000);
        QCOMPARE(shape.fields.first().required, reasonRequired);
    }

    void withdrawingRunsAndReloads()
    {
        signIn({1125, 1126, 1124});
        AdminCorporateMetricsPage *page = openRegister();
        const int loads = fixture().requestsTo(getMetrics).size();
        // The change runs as a task that waits for the page it pushes. That page is on top at
        // once, and the task ends after it has been submitted.
        test::Started<void> run(page->changeState(storedMetric(u"metrics-1"_s), MetricOperation::Withdraw));
        auto *action = qobject_cast<CorporateScopedAction *>(fixture().navigator->top());
        QVERIFY(action);
        // The reason is required: nothing is asked or sent without it.
        action->submitButton()->click();
        // The submit without a reason must stop at the form, before the question. Had a question
        // come up here, it would show in this count.
        QCOMPARE(dialogs().requests.size(), 0);
        action->form()->input(u"reason"_s)->textField()->setText(u"ارقام بازبینی می‌شود"_s);
        dialogs().answer(true);
        action->submitButton()->click();
        run.result();
        // The list loads once more after the change. The number is counted from the loads before
        // it, since opening the page sent its own.
        QTRY_COMPARE(fixture().requestsTo(getMetrics).size(), loads + 1);
        const OrderedJson body = CorporateFixture::orderedBody(fixture().requestsTo(changeMetric).last());
        // The operation's own members come first, and the id, version, request id and token sit
        // together inside "record". That is the effect of wrapInRecord in the action's
        // description.
        QCOMPARE(CorporateFixture::keysOf(body), (QStringList{u"expectedState"_s, u"operation"_s, u"reason"_s, u"record"_s}));
        QCOMPARE(CorporateFixture::keysOf(body["record"]), (QStringList{u"id"_s, u"version"_s, u"requestId"_s, u"altchaToken"_s}));
        QCOMPARE(body["operation"].get<std::string>(), "withdraw");
        // Withdrawing takes the record back to state 2 and not to 1, the state in which a newly
        // saved record starts.
        QCOMPARE(storedMetric(u"metrics-1"_s).value(u"state"_s).toInt(), 2);
        QCOMPARE(fixture().requestsTo(test::challengeAction).last().jsonBody().value(u"action"_s).toString(), u"reports.publish"_s);
    }

    // ---- the record page ----

    void newRecordsSaveTheirBody_data()
    {
        // For a daily record the year and month are sent as 0 and the days are the ones chosen.
        // For a monthly one the days are derived from the Persian year and month.
        QTest::addColumn<bool>("monthly");
        QTest::addColumn<qint64>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("daily") << false << qint64(0) << 0 << u"2024-10-05"_s << u"2024-10-05"_s;
        // Mehr has 30 days: 22 September to 21 October 2024, both included.
        QTest::newRow("monthly Mehr 1403") << true << qint64(1403) << 7 << u"2024-09-22"_s << u"2024-10-21"_s;
        // Esfand has 30 days only in a leap year. From 19 February 2025 the 30th day is 20 March,
        // whereas a count of 29 would stop on 19 March.
        QTest::newRow("monthly Esfand of a leap year") << true << qint64(1403) << 12 << u"2025-02-19"_s << u"2025-03-20"_s;
        // The years 1300 and 1600 are the first and last that are accepted. The refusal test below
        // uses 1299 and 1601, one step outside each end.
        QTest::newRow("monthly, first year") << true << qint64(1300) << 1 << u"1921-03-21"_s << u"1921-04-20"_s;
        QTest::newRow("monthly, last year") << true << qint64(1600) << 1 << u"2221-03-21"_s << u"2221-04-20"_s;
    }

    void newRecordsSaveTheirBody()
    {
        QFETCH(bool, monthly);
        QFETCH(qint64, year);
        QFETCH(int, month);
        QFETCH(QString, from);
        QFETCH(QString, to);
        signIn({1125, 1126});
        CorporateMetricEditor *page = openEditor(std::nullopt);
        QVERIFY(page->isNew());
        QVERIFY(page->dailyChip()->isChecked());
        // The record's id and the request's id are separate values. The first stays with the
        // record, and the second names one attempt to save it.
        QVERIFY(page->id() != page->requestId());
        if (monthly)
            page->monthlyChip()->click();
        QCOMPARE(page->isMonthly(), monthly);
        ContentFields *form = page->form();
        if (monthly) {
            type(form, u"year"_s, QString::number(year));
            choose(form, u"month"_s, month);
        } else {
            // A full timestamp is typed, and the body must carry just the day, for both from and
            // to.
            form->input(u"from"_s)->dateField()->setText(u"2024-10-05T00:00:00.000Z"_s);
            type(form, u"followersAtEnd"_s, u"91000"_s);
        }
        type(form, u"source"_s, u"گزارش آزمون"_s);
        type(form, u"views"_s, u"1200"_s);
        // Typed, then emptied: sent as null.
        type(form, u"likes"_s, u"5"_s);
        type(form, u"likes"_s, QString());
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        // Both ids are read now because a successful save closes and deletes the page.
        const QString id = page->id();
        const QString requestId = page->requestId();
        QPointer<CorporateMetricEditor> guard(page);
        page->saveButton()->click();
        QTRY_VERIFY(!guard);

        const OrderedJson record = lastSavedRecord();
        // The token and the editConfirmed flag stand beside the data and not inside it. The
        // comparison also fixes their order.
        QCOMPARE(CorporateFixture::keysOf(record),
                 (QStringList{u"id"_s, u"version"_s, u"requestId"_s, u"altchaToken"_s, u"editConfirmed"_s, u"data"_s}));
        QCOMPARE(record["id"].get<std::string>(), id.toStdString());
        // An empty version tells the server that this is a new record, as it does for a new asset.
        QCOMPARE(record["version"].get<std::string>(), "");
        QCOMPARE(record["requestId"].get<std::string>(), requestId.toStdString());
        QCOMPARE(record["editConfirmed"].get<bool>(), false);
        const OrderedJson data = record["data"];
        // The default channel depends on the kind: 2 for a daily record, 3 for a monthly one. No
        // channel was chosen in this test.
        QCOMPARE(data["channel"].get<int>(), monthly ? 3 : 2);
        QCOMPARE(data["basis"].get<std::string>(), monthly ? "monthly-manual" : "daily-manual");
        QCOMPARE(data["from"].get<std::string>(), from.toStdString());
        QCOMPARE(data["to"].get<std::string>(), to.toStdString());
        QCOMPARE(data["year"].get<qint64>(), year);
        QCOMPARE(data["month"].get<int>(), month);
        // Figures go out as texts, and one that was emptied or not filled in is null. The notes
        // are a text field and go out as an empty text instead.
        QCOMPARE(data["views"].get<std::string>(), "1200");
        QVERIFY(data["likes"].is_null());
        QVERIFY(data["contentCount"].is_null());
        QCOMPARE(data["notes"].get<std::string>(), "");
        QCOMPARE(data["disclosure"]["showName"].get<bool>(), true);
        QCOMPARE(fixture().requestsTo(test::challengeAction).last().jsonBody().value(u"action"_s).toString(), u"metrics.save"_s);
        // A new record begins in state 1, the draft.
        QCOMPARE(storedMetric(id).value(u"state"_s).toInt(), 1);
    }

    void saveChecksRefuse_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<bool>("withMetric");
        QTest::addColumn<QString>("error");
        // The year check and the metric check each have their own message. In the year rows a
        // metric is filled in, so that the year is the only thing wrong.
        QTest::newRow("1299") << u"1299"_s << true << CorporateMetricEditor::yearError();
        QTest::newRow("1601") << u"1601"_s << true << CorporateMetricEditor::yearError();
        QTest::newRow("no metric") << u"1403"_s << false << CorporateMetricEditor::noMetricError();
    }

    void saveChecksRefuse()
    {
        QFETCH(QString, year);
        QFETCH(bool, withMetric);
        QFETCH(QString, error);
        signIn({1125, 1126});
        CorporateMetricEditor *page = openEditor(std::nullopt);
        // Sets the kind directly rather than through the chip, since the question about typed
        // values is tested elsewhere.
        page->setMonthly(true);
        type(page->form(), u"year"_s, year);
        choose(page->form(), u"month"_s, 3);
        type(page->form(), u"source"_s, u"منبع"_s);
        if (withMetric)
            type(page->form(), u"views"_s, u"10"_s);
        test::await(page->save());
        QCOMPARE(page->error(), std::optional<QString>(error));
        // The checks run before a token is asked for. A refused form costs no request at all, and
        // the page stays open with what was typed.
        QCOMPARE(fixture().requestsTo(test::challengeAction).size(), 0);
        QCOMPARE(fixture().requestsTo(saveMetric).size(), 0);
        QCOMPARE(fixture().navigator->top(), page);
    }

    void switchingKindsStartsAfresh_data()
    {
        QTest::addColumn<bool>("typed");
        // The answer is a QVariant so that three outcomes fit: true to change, false to cancel,
        // and an invalid value for a dialog that was dismissed. Dismissing must count as
        // cancelling.
        QTest::addColumn<QVariant>("answer"); // to the question, when one is asked; invalid: dismissed
        QTest::addColumn<bool>("switches");
        QTest::newRow("nothing typed") << false << QVariant() << true;
        QTest::newRow("typed, change") << true << QVariant(true) << true;
        QTest::newRow("typed, cancel") << true << QVariant(false) << false;
        QTest::newRow("typed, dismissed") << true << QVariant() << false;
    }

    void switchingKindsStartsAfresh()
    {
        QFETCH(bool, typed);
        QFETCH(QVariant, answer);
        QFETCH(bool, switches);
        signIn({1125, 1126});
        CorporateMetricEditor *page = openEditor(std::nullopt);
        QCOMPARE(page->values().value(u"channel"_s).scalar(), QJsonValue(2));
        if (typed) {
            type(page->form(), u"source"_s, u"منبع"_s);
            // A channel other than the defaults 2 and 3 is chosen, so the checks below can tell
            // whether the typed values were kept or replaced.
            choose(page->form(), u"channel"_s, 7);
            // The chip of the kind in use changes nothing.
            page->dailyChip()->click();
            QVERIFY(page->dailyChip()->isChecked());
            QCOMPARE(page->values().value(u"source"_s).scalar(), QJsonValue(u"منبع"_s));
        }
        // Clicking the chip that is already in use must neither ask nor reset the form. With
        // nothing typed no question has come up either.
        QVERIFY(dialogs().requests.isEmpty());
        if (answer.isValid())
            dialogs().answer(answer);
        page->monthlyChip()->click();
        if (typed) {
            // What was typed goes only with the user's say.
            QTRY_COMPARE(dialogs().requests.size(), 1);
            QCOMPARE(dialogs().requests.first().message, CorporateMetricEditor::kindQuestion());
            QCOMPARE(dialogs().requests.first().title, CorporateMetricEditor::kindTitle());
            QCOMPARE(dialogs().requests.first().options, QStringList{CorporateMetricEditor::kindTitle()});
            // Waits until the queued answer has been taken, then lets pending events run. Without
            // that the page might not have acted on it yet, and the cancelled rows would pass too
            // early.
            QTRY_COMPARE(dialogs().pendingAnswers(), 0);
            QCoreApplication::processEvents();
        }
        QCOMPARE(page->isMonthly(), switches);
        // A click checks the chip by itself. When the user cancels, the page has to set both chips
        // back to the kind it still has.
        QCOMPARE(page->monthlyChip()->isChecked(), switches);
        QCOMPARE(page->dailyChip()->isChecked(), !switches);
        // True in every row: either the typed text is still there, or the changed kind itself
        // counts as an edit.
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        if (!switches) {
            QCOMPARE(page->values().value(u"source"_s).scalar(), QJsonValue(u"منبع"_s));
            QCOMPARE(page->values().value(u"channel"_s).scalar(), QJsonValue(7));
            QCOMPARE(page->form()->input(u"source"_s)->textField()->text(), u"منبع"_s);
            QVERIFY(page->form()->input(u"from"_s));
            return;
        }
        // A new form with the monthly defaults; the kind changed is an edit of its own.
        QCOMPARE(page->values().value(u"channel"_s).scalar(), QJsonValue(3));
        // After a switch the typed text is gone and the form has other inputs: year and month in
        // place of from and to.
        QVERIFY(page->values().value(u"source"_s).isNull());
        QVERIFY(page->form()->input(u"year"_s));
        QVERIFY(!page->form()->input(u"from"_s));
        // Back with nothing typed in the monthly form: no question, and nothing left to lose.
        page->dailyChip()->click();
        QCoreApplication::processEvents();
        // No second question on the way back, because the monthly form holds only its defaults.
        // The count therefore stays at what the first switch needed.
        QCOMPARE(dialogs().requests.size(), typed ? 1 : 0);
        QVERIFY(!page->isMonthly());
        QCOMPARE(page->values().value(u"channel"_s).scalar(), QJsonValue(2));
        QVERIFY(page->form()->input(u"from"_s));
        QVERIFY(!page->form()->input(u"year"_s));
        // Back at the daily defaults the page equals its starting state, so there is nothing to
        // lose and leaving will not ask.
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
    }

    void existingRecordsAreEditableOnlyWhenAllowed_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSet<qint64>>("permissions");
        QTest::addColumn<bool>("editable");
        // Editing takes 1126, and a published record takes 1124 in addition. An observation is
        // read-only whatever the permissions are.
        QTest::newRow("draft daily") << u"metrics-2"_s << QSet<qint64>{1125, 1126} << true;
        QTest::newRow("draft, view only") << u"metrics-2"_s << QSet<qint64>{1125} << false;
        QTest::newRow("observation") << u"metrics-3"_s << QSet<qint64>{1125, 1126, 1124} << false;
        QTest::newRow("published without 1124") << u"metrics-1"_s << QSet<qint64>{1125, 1126} << false;
        QTest::newRow("published with 1124") << u"metrics-1"_s << QSet<qint64>{1125, 1126, 1124} << true;
    }

    void existingRecordsAreEditableOnlyWhenAllowed()
    {
        QFETCH(QString, id);
        QFETCH(QSet<qint64>, permissions);
        QFETCH(bool, editable);
        signIn(permissions);
        CorporateMetricEditor *page = openEditor(storedMetric(id));
        QVERIFY(!page->isNew());
        // The kind of a stored record is settled, so the two chips are not made. Code that uses
        // them has to allow for null.
        QVERIFY(!page->dailyChip());
        QCOMPARE(page->id(), id);
        QCOMPARE(page->isEditable(), editable);
        QCOMPARE(page->form()->isFormEnabled(), editable);
        // Visible and enabled follow different rules. The button is there for anyone with 1126,
        // and it is enabled only when this particular record may be edited.
        QCOMPARE(page->saveButton()->isVisibleTo(page), permissions.contains(1126));
        QCOMPARE(page->saveButton()->isEnabled(), editable);
        // The explaining line appears for the observation alone. A user who merely lacks a
        // permission does not get it.
        QCOMPARE(page->readOnlyLine() != nullptr, id == u"metrics-3"_s);
        // The form edits a copy: the row the list holds is untouched.
        if (editable) {
            type(page->form(), u"source"_s, u"منبع ویرایش‌شده"_s);
            QVERIFY(storedMetric(id).value(u"data"_s).toObject().value(u"source"_s).toString() != u"منبع ویرایش‌شده"_s);
            QCOMPARE(page->values().value(u"source"_s).scalar().toString(), u"منبع ویرایش‌شده"_s);
        }
    }

    void confirmedRecordsSaveWithEditConfirmed_data()
    {
        // The flag in the body tells the server that a confirmed record is being edited on
        // purpose. For a draft it stays false.
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("editConfirmed");
        QTest::newRow("draft") << u"metrics-2"_s << false;
        QTest::newRow("confirmed monthly") << u"metrics-4"_s << true;
    }

    void confirmedRecordsSaveWithEditConfirmed()
    {
        QFETCH(QString, id);
        QFETCH(bool, editConfirmed);
        signIn({1125, 1126});
        // Taken before the save, to have the data as it was loaded. The record is then saved
        // without any edit, so every difference afterwards would come from the page itself.
        const QJsonObject loaded = storedMetric(id).value(u"data"_s).toObject();
        CorporateMetricEditor *page = openEditor(storedMetric(id));
        QPointer<CorporateMetricEditor> guard(page);
        page->saveButton()->click();
        QTRY_VERIFY(!guard);
        const OrderedJson record = lastSavedRecord();
        QCOMPARE(record["id"].get<std::string>(), id.toStdString());
        QCOMPARE(record["version"].get<std::string>(), "v1");
        QCOMPARE(record["editConfirmed"].get<bool>(), editConfirmed);
        const QJsonObject stored = storedMetric(id);
        // Saving a confirmed record puts it back to state 1, so it has to be confirmed again.
        QCOMPARE(stored.value(u"state"_s).toInt(), 1);
        QVERIFY(stored.value(u"version"_s).toString() != u"v1"_s);
        // The data went back as it was loaded (a monthly record's days recomputed from its month).
        const QJsonObject saved = stored.value(u"data"_s).toObject();
        for (const QString &key : {u"channel"_s, u"from"_s, u"to"_s, u"year"_s, u"month"_s, u"source"_s, u"views"_s, u"likes"_s})
            QCOMPARE(saved.value(key), loaded.value(key));
    }

    void unknownOutcomesFollowUpTheSameRequest()
    {
        signIn({1125, 1126});
        CorporateMetricEditor *page = openEditor(storedMetric(u"metrics-2"_s));
        // The save is stored and then answered with a server error. The page cannot know which of
        // the two happened and has to treat the outcome as open.
        fixture().store().setFault(saveMetric, CorporateFault::ServerErrorAfterApply);
        test::await(page->save());
        QVERIFY(page->isUncertain());
        QVERIFY(page->hasPending());
        QCOMPARE(page->saveButton()->text(), CorporateMutation::followUpLabel());
        QVERIFY(page->saveButton()->isEnabled());
        // The form is locked while the outcome is open, because the follow-up must repeat the same
        // body and an edit made now would not be in it.
        QVERIFY(!page->form()->isFormEnabled());
        QPointer<CorporateMetricEditor> guard(page);
        page->saveButton()->click();
        QTRY_VERIFY(!guard);
        const QList<devserver::RecordedRequest> sent = fixture().requestsTo(saveMetric);
        QCOMPARE(sent.size(), 2);
        // The same bytes twice, request id and token included. That is also why the challenge
        // below was fetched just once.
        QCOMPARE(sent.at(0).body, sent.at(1).body);
        QCOMPARE(fixture().requestsTo(test::challengeAction).size(), 1);
    }

    void refusalsTakeANewRequestId()
    {
        signIn({1125, 1126});
        QJsonObject stale = storedMetric(u"metrics-2"_s);
        // The stored record is at "v1", so a save based on "v0" is out of date and the server
        // refuses it. The page was given this altered copy, and the store still has the original.
        stale.insert(u"version"_s, u"v0"_s);
        CorporateMetricEditor *page = openEditor(stale);
        const QString id = page->id();
        const QString first = page->requestId();
        test::await(page->save());
        QCOMPARE(page->error(), std::optional<QString>(CorporateMutation::refusedText()));
        // A refusal is a known outcome, unlike a server error: nothing was written. There is
        // nothing to follow up, and the next save is a new attempt with a new request id for the
        // same record.
        QVERIFY(!page->isUncertain());
        QCOMPARE(page->id(), id);
        QVERIFY(page->requestId() != first);
        QCOMPARE(fixture().navigator->top(), page);
    }

    void leavingTypedEditsAsks()
    {
        signIn({1125, 1126});
        CorporateMetricEditor *page = openEditor(storedMetric(u"metrics-2"_s));
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        type(page->form(), u"notes"_s, u"یادداشت"_s);
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        // Escape asks; staying keeps the page.
        dialogs().answer(false);
        // Going back with unsaved edits asks first, and the queued answer is to stay. Events are
        // processed after the question so that the check on the top page sees the result of that
        // answer.
        fixture().navigator->goBack();
        QTRY_COMPARE(dialogs().requests.size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(fixture().navigator->top(), page);
        // Undoing the edit leaves without a question.
        type(page->form(), u"notes"_s, QString());
        // The comparison is with the loaded values: a note typed and then emptied again equals the
        // note that was loaded.
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
    }

    // ---- the people register ----

    void peopleSearchSendsTheTrimmedText_data()
    {
        // The body is compared as raw bytes, so key order, spacing and the unescaped UTF-8 of the
        // search text all count.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("names");
        // Text made only of spaces is trimmed to an empty search, which lists all five people
        // instead of looking for blanks.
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
        AdminCorporatePeoplePage *page = openPeople();
        QCOMPARE(page->rows().size(), 5);
        // Away from page 1 first: a search starts again from the first page.
        fixture().server().replyOnce("POST", test::PortalFixture::api(peopleSearch),
                                     devserver::DevReply::json(QJsonObject{{u"items"_s, QJsonArray()}, {u"totalCount"_s, 45}}));
        // This search gets the canned reply with a total of 45. At 20 to a page that gives a next
        // page, which the five people in the store would not.
        page->search();
        QTRY_VERIFY(!page->isLoading());
        page->nextButton()->click();
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(page->pageNumber(), 2);
        page->searchField()->setText(typed);
        // The Return key in the field must start the search just as a button would.
        QTest::keyClick(page->searchField()->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(!page->isLoading());
        // A new search starts at page 1. Staying on page 2 would show nothing for a search that
        // finds a single person.
        QCOMPARE(page->pageNumber(), 1);
        QCOMPARE(fixture().requestsTo(peopleSearch).last().body, body);
        QStringList shown;
        for (const QJsonObject &row : page->rows())
            shown.append(row.value(u"fullName"_s).toString());
        QCOMPARE(shown, names);
        QCOMPARE(page->countLine()->text(), persianNumber(names.size()) + u" پرونده"_s);
        const QList<TextBlock *> texts = page->rowList()->findChildren<TextBlock *>();
        // Holds both ways: with no names the list contains exactly one text, the empty message,
        // and with names it must not be in that state.
        QCOMPARE(names.isEmpty(), texts.size() == 1 && texts.first()->text() == AdminCorporatePeoplePage::emptyText());
    }

    void peopleRowsShowTheirFacts_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QStringList>("facts");
        // The base row has no key for e-mail or Telegram, so the card shows three facts. The rows
        // below change one thing at a time from this base.
        const QJsonObject base{{u"id"_s, 9}, {u"fullName"_s, u"آزمون"_s}, {u"recordKind"_s, 1}, {u"shares"_s, 1200}};
        const QStringList first{u"نوع پرونده: شخص حقیقی"_s, u"سهام: ۱,۲۰۰"_s, u"حساب متصل: —"_s};
        QJsonObject row = base;
        QTest::newRow("no e-mail, no Telegram") << row << first;
        row.insert(u"email"_s, u""_s);
        // Null and empty are different here. A null value behaves like an absent key and gives no
        // fact, while an empty text gives a fact with a dash. The next row swaps the two fields to
        // show that both follow this rule.
        row.insert(u"telegramHandle"_s, QJsonValue());
        QTest::newRow("an empty e-mail, a null Telegram") << row << first + QStringList{u"ایمیل: —"_s};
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
        // The kind is the text "2" and not the number, so it does not count as a legal person and
        // the card falls back to the natural one. Absent shares and an empty account name both
        // show a dash rather than a zero or a blank.
        row.insert(u"recordKind"_s, u"2"_s);
        row.insert(u"userName"_s, u""_s);
        QTest::newRow("no shares, a kind as text, an empty account")
            << row << QStringList{u"نوع پرونده: شخص حقیقی"_s, u"سهام: —"_s, u"حساب متصل: —"_s};
    }

    void peopleRowsShowTheirFacts()
    {
        QFETCH(QJsonObject, row);
        QFETCH(QStringList, facts);
        fixture().server().replyOnce("POST", test::PortalFixture::api(peopleSearch),
                                     devserver::DevReply::json(QJsonObject{{u"items"_s, QJsonArray{row}}, {u"totalCount"_s, 1}}));
        signIn({1084});
        AdminCorporatePeoplePage *page = openPeople();
        // One reply row must give exactly one card, with exactly these facts in this order.
        QCOMPARE(personCardFacts(page), QList<QStringList>{facts});
        // Without 1085 a card offers no file.
        QCOMPARE(page->rowList()->findChildren<QAbstractButton *>(u"personEdit"_s).size(), 0);
        QVERIFY(!page->newButton()->isVisible());
        QVERIFY(!page->protectButton()->isVisible());
    }

    void peoplePagerFollowsTheTotal_data()
    {
        // The total alone drives the pager. Every reply in this test has one item, so a pager that
        // counted the rows shown would fail.
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("secondPage");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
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
        const QJsonObject reply{{u"items"_s, QJsonArray{QJsonObject{{u"id"_s, 1}, {u"fullName"_s, u"آزمون"_s}}}}, {u"totalCount"_s, total}};
        // This reply is kept for every request, not used up by the first, because the second page
        // must get the same total.
        fixture().server().reply("POST", test::PortalFixture::api(peopleSearch), devserver::DevReply::json(reply));
        signIn({1084});
        AdminCorporatePeoplePage *page = openPeople();
        if (secondPage) {
            page->nextButton()->click();
            QTRY_VERIFY(!page->isLoading());
            QCOMPARE(fixture().requestsTo(peopleSearch).last().jsonBody().value(u"page"_s), QJsonValue(2));
        }
        QCOMPARE(page->previousButton()->isEnabled(), previous);
        QCOMPARE(page->nextButton()->isEnabled(), next);
        // A disabled button's page stays where it is.
        const int sent = fixture().requestsTo(peopleSearch).size();
        if (!next)
            page->nextPage();
        if (!previous)
            page->previousPage();
        QCOMPARE(fixture().requestsTo(peopleSearch).size(), sent);
    }

    void peopleListFailuresShowTheirText_data()
    {
        // As in the metrics register, a reply of the wrong shape is treated like a server error.
        QTest::addColumn<CorporateFault>("fault");
        QTest::newRow("500") << CorporateFault::ServerErrorBeforeApply;
        QTest::newRow("an object for the items") << CorporateFault::ObjectForList;
        QTest::newRow("no total count") << CorporateFault::NoTotalCount;
    }

    void peopleListFailuresShowTheirText()
    {
        QFETCH(CorporateFault, fault);
        // The fault is used up by the first load, so the retry further down succeeds without it
        // being cleared.
        fixture().store().setFault(peopleSearch, fault);
        signIn({1084});
        AdminCorporatePeoplePage *page = openPeople();
        QCOMPARE(page->error(), std::optional<QString>(AdminCorporatePeoplePage::failureText()));
        QVERIFY(page->rows().isEmpty());
        QVERIFY(page->retryButton()->isVisible());
        page->retryButton()->click();
        QTRY_VERIFY(!page->isLoading());
        QCOMPARE(page->error(), std::optional<QString>());
        QCOMPARE(page->rows().size(), 5);
    }

    void personSavesSendTheirBody_data()
    {
        // The userId column is what the save must send, and expectedUserId is the link the file
        // had when it was opened. For a new file the latter is null even when an account is linked
        // before saving.
        QTest::addColumn<qint64>("id"); // 0: a new file
        QTest::addColumn<QString>("account"); // "": unlinked before saving
        QTest::addColumn<QJsonValue>("userId");
        QTest::addColumn<QJsonValue>("expectedUserId");
        QTest::newRow("a new file") << qint64(0) << QString() << QJsonValue() << QJsonValue();
        QTest::newRow("a new file linked to an account") << qint64(0) << u"navaei.s"_s << QJsonValue(12) << QJsonValue();
        // Person 1 is stored with account 7. Unlinking sends a null userId and 7 as the expected
        // one, so the server can notice if someone else changed the link in between.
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
        AdminCorporatePeoplePage *list = openPeople();
        const QJsonObject record = storedPerson(id);
        const int loads = fixture().requestsTo(peopleSearch).size();
        // Opened through the list, whose task goes on after the file page closes and loads the
        // list again. That reload is checked at the end.
        test::Started<void> opened(list->openPerson(id ? std::optional<QJsonObject>(record) : std::nullopt));
        auto *page = qobject_cast<CorporatePeopleEditor *>(fixture().navigator->top());
        QVERIFY(page);
        QCOMPARE(page->isNew(), id == 0);
        if (id == 0) {
            // A new file starts as a natural person with no shares: kind 1 and shares 0, before
            // anything is typed.
            QCOMPARE(page->values().value(u"recordKind"_s).toJson(), QJsonValue(1));
            QCOMPARE(page->values().value(u"shares"_s).toJson(), QJsonValue(0));
            type(page->form(), u"fullName"_s, u"صبا نوایی"_s);
            type(page->form(), u"shares"_s, u"2500"_s);
        }
        // Clicked in every row. For a new file there is nothing to unlink, and the account line
        // must read as a dash either way before an account is linked again.
        page->unlinkButton()->click();
        QCOMPARE(page->accountFact()->value(), u"—"_s);
        if (!account.isEmpty())
            page->linkAccount(QJsonObject{{u"id"_s, userId}, {u"userName"_s, account}});
        QCOMPARE(page->accountFact()->value(), account.isEmpty() ? u"—"_s : account);
        // Read before the save, since the page is gone once saveAndClose returns true.
        const QString requestId = page->requestId();
        QVERIFY(saveAndClose(page));
        opened.result();
        QCOMPARE(dialogs().requests.first().title, u"ذخیرهٔ پرونده"_s);
        QCOMPARE(dialogs().requests.first().message, u"اطلاعات و اتصال حساب بررسی و ذخیره شود؟"_s);

        const OrderedJson body = lastPersonSave();
        // Here the envelope is flat: the editable fields come first, then the ids, the expected
        // values, and the request id and token, all on one level.
        QCOMPARE(CorporateFixture::keysOf(body),
                 (QStringList{u"fullName"_s, u"recordKind"_s, u"shares"_s, u"telegramHandle"_s, u"email"_s, u"id"_s, u"userId"_s,
                              u"expectedShares"_s, u"expectedUserId"_s, u"expectedVersion"_s, u"requestId"_s, u"altchaToken"_s}));
        QCOMPARE(body["id"].get<qint64>(), id);
        QCOMPARE(toOrderedJson(userId), body["userId"]);
        QCOMPARE(toOrderedJson(expectedUserId), body["expectedUserId"]);
        if (id == 0) {
            // With a new file there is no earlier state to compare with, so the expected shares
            // and version are null and not 0 or an empty text.
            QVERIFY(body["expectedShares"].is_null());
            QVERIFY(body["expectedVersion"].is_null());
            QCOMPARE(body["shares"].get<qint64>(), 2500);
            QCOMPARE(body["recordKind"].get<int>(), 1);
        } else {
            // The number of shares at the time of opening. Sending it along lets the server refuse
            // a save that was based on an outdated figure.
            QCOMPARE(body["expectedShares"].get<qint64>(), 120000);
            QCOMPARE(body["expectedVersion"].get<std::string>(), "v1");
            QCOMPARE(body["fullName"].get<std::string>(), record.value(u"fullName"_s).toString().toStdString());
        }
        QCOMPARE(body["requestId"].get<std::string>(), requestId.toStdString());
        const devserver::RecordedRequest token = fixture().requestsTo(test::challengeAction).last();
        // The token is asked for with the same request id as the save, which ties it to this one
        // attempt.
        QCOMPARE(token.body, QByteArray("{\"action\":\"shareholders.save\",\"requestId\":\"" + requestId.toUtf8() + "\"}"));
        // The stand-in kept it, and the list loaded again.
        QTRY_VERIFY(fixture().requestsTo(peopleSearch).size() > loads);
        QTRY_VERIFY(!list->isLoading());
        // A new file was sent with id 0, so its final id is not known here. It is looked up by the
        // name typed, and a stored person by id.
        const auto saved = std::find_if(list->rows().cbegin(), list->rows().cend(), [&](const QJsonObject &row) {
            return id ? row.value(u"id"_s).toInteger() == id : row.value(u"fullName"_s) == QJsonValue(u"صبا نوایی"_s);
        });
        QVERIFY(saved != list->rows().cend());
        QCOMPARE(saved->value(u"userId"_s), userId);
        QCOMPARE(saved->value(u"userName"_s), account.isEmpty() ? QJsonValue() : QJsonValue(account));
    }

    void personSaveFailures_data()
    {
        // The rows run through a save in the order of its steps: the question, the token, the save
        // itself. The last column tells how many saves got out before it stopped.
        QTest::addColumn<QString>("action"); // the action that fails, "" for none
        QTest::addColumn<CorporateFault>("fault");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("error"); // "" for none
        QTest::addColumn<bool>("newRequestId");
        QTest::addColumn<int>("saves");
        // The fault is only a filler in this row. With an empty action the test sets no fault at
        // all, and the declined question is what stops the save.
        QTest::newRow("the question declined") << QString() << CorporateFault::ReplyFalse << false << QString() << false << 0;
        QTest::newRow("no token") << test::challengeAction << CorporateFault::ServerErrorBeforeApply << true
                                  << CorporatePeopleEditor::startFailureText() << false << 0;
        QTest::newRow("a token that is no text") << test::challengeAction << CorporateFault::WrongId << true
                                                 << CorporatePeopleEditor::startFailureText() << false << 0;
        // Here the save reached the server and was turned down, by a false reply or by a 403. Both
        // show the same text and both call for a new request id.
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
        // The row for a token that is no text uses WrongId as its mark. It gets an empty object as
        // its reply, so the call succeeds but brings no token.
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
        // The request id changes only after the server has refused it. If the save stopped
        // earlier, the id was not used in a save and can serve for the next try.
        QCOMPARE(page->requestId() != first, newRequestId);
        QCOMPARE(fixture().requestsTo(personSave).size(), saves);
        // A token is fetched only after the user has agreed, so a declined question sends nothing.
        QCOMPARE(fixture().requestsTo(test::challengeAction).size(), confirmed ? 1 : 0);
        QVERIFY(!page->isUncertain());
        QVERIFY(!page->hasPending());
        QCOMPARE(page->saveButton()->text(), u"ذخیرهٔ پرونده"_s);
        QCOMPARE(fixture().navigator->top(), page);
        QCOMPARE(storedPerson(2).value(u"version"_s).toString(), u"v1"_s);
    }

    void uncertainPersonSavesFollowUpTheSameRequest()
    {
        signIn({1084, 1085});
        CorporatePeopleEditor *page = openPerson(storedPerson(21));
        type(page->form(), u"shares"_s, u"810000"_s);
        // Stored but answered with an error, as in the metrics test. The share count is already
        // changed in the store while the page still has to find out.
        fixture().store().setFault(personSave, CorporateFault::ServerErrorAfterApply);
        dialogs().answer(true);
        test::await(page->save());
        QVERIFY(page->isUncertain());
        QCOMPARE(page->saveButton()->text(), CorporateMutation::followUpLabel());
        QVERIFY(page->saveButton()->isEnabled());
        QVERIFY(!page->form()->isFormEnabled());
        // The account buttons stand outside the form, so they must be locked separately. A link
        // changed now would not be in the repeated request.
        QVERIFY(!page->chooseAccountButton()->isEnabled());
        QVERIFY(!page->unlinkButton()->isEnabled());
        QPointer<CorporatePeopleEditor> guard(page);
        page->saveButton()->click();
        QTRY_VERIFY(!guard);
        const QList<devserver::RecordedRequest> sent = fixture().requestsTo(personSave);
        QCOMPARE(sent.size(), 2);
        // The follow-up repeats the stored request byte for byte, and so needs neither a second
        // token nor a second question.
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
        // The first attempt to leave is answered with no, and the page must still be on top after
        // the answer has been dealt with.
        dialogs().answer(false);
        fixture().navigator->goBack();
        QTRY_COMPARE(dialogs().requests.size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(fixture().navigator->top(), page);
        // This person had no Telegram name. Emptying the field must count as the original state,
        // whether that was stored as an empty text or not at all.
        type(page->form(), u"telegramHandle"_s, QString());
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        // A changed link is an edit too.
        page->unlinkButton()->click();
        // The account link is not part of the form's typed fields, yet it counts as an unsaved
        // change too.
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        dialogs().answer(true);
        fixture().navigator->goBack();
        QTRY_VERIFY(fixture().navigator->top() != page);
        // One question for each attempt to leave, the first answered with no and the second with
        // yes.
        QCOMPARE(dialogs().requests.size(), 2);
    }

    void accountPickerSearches_data()
    {
        // A search needs at least two characters after trimming. The sent column is empty for the
        // rows where no request may go out.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // "" when nothing may go out
        QTest::addColumn<QStringList>("found");
        QTest::newRow("empty") << QString() << QString() << QStringList();
        QTest::newRow("one letter") << u"a"_s << QString() << QStringList();
        QTest::newRow("one letter in spaces") << u"  n  "_s << QString() << QStringList();
        QTest::newRow("two letters in spaces") << u" sp "_s << u"sp"_s << QStringList{u"avasport"_s};
        // The text may stand anywhere in the account name: "av" is at the start of avasport and
        // inside navaei.s.
        QTest::newRow("two accounts") << u"av"_s << u"av"_s << QStringList{u"avasport"_s, u"navaei.s"_s};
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
        // The picker has no parent widget here, so this pointer owns it and deletes it at the end
        // of the test, also when a check returns early.
        std::unique_ptr<CorporateAccountPicker> owned(picker);
        QVERIFY(picker->isAllowed());
        QVERIFY(!picker->progressBar()->isVisibleTo(picker));
        picker->searchField()->setText(typed);
        picker->searchButton()->click();
        // For text that is too short no search starts, so this is true at once and the request
        // count below must be zero.
        QTRY_VERIFY(!picker->isSearching());
        const QList<devserver::RecordedRequest> requests = fixture().requestsTo(findUsers);
        QCOMPARE(requests.size(), sent.isEmpty() ? 0 : 1);
        if (!sent.isEmpty())
            QCOMPARE(requests.first().query.queryItemValue(u"search"_s, QUrl::FullyDecoded), sent);
        QStringList names;
        for (QAbstractButton *button : picker->resultButtons())
            names.append(button->text());
        QCOMPARE(names, found);
        QCOMPARE(picker->error(), std::optional<QString>());
        if (found.isEmpty())
            return;
        QSignalSpy chosen(picker, &CorporateAccountPicker::chosen);
        picker->resultButtons().first()->click();
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().toJsonObject().value(u"userName"_s).toString(), found.first());
        // Another account, and nothing can be taken any more.
        signIn({1084, 1085});
        // The picker belongs to the sign-in under which it was made. A new sign-in ends its right
        // to act, even with the same permissions.
        QVERIFY(!picker->isAllowed());
        // Calls take() directly with a result that is still listed. The count of signals must stay
        // at one, so the check sits in take() and not only in the button.
        picker->take(picker->results().first());
        QCOMPARE(chosen.size(), 1);
    }

    void accountPickerFailures_data()
    {
        QTest::addColumn<QJsonValue>("reply"); // undefined: a 500
        QTest::newRow("500") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("an object for the list") << QJsonValue(QJsonObject{{u"id"_s, 1}, {u"userName"_s, u"one"_s}});
        // One good account and one number in the same list. A single entry of the wrong type
        // refuses the whole reply, and the good account is not shown either.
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
        picker.searchField()->setText(u"on"_s);
        // Starts the search with the Return key, where the test above uses the button.
        QTest::keyClick(picker.searchField()->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(!picker.isSearching());
        QCOMPARE(picker.error(), std::optional<QString>(CorporateAccountPicker::failureText()));
        // The text must be both set and visible. The results stay empty, so a failed search cannot
        // be mistaken for one that found accounts.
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
        // Keeps the dialog open until the test answers it. Without this the question would be
        // settled before the picker inside could be used.
        fixture().dialogs->holdUnanswered = true;
        QPointer<QDialog> shown;
        fixture().dialogs->onShow = [&shown](QDialog *dialog) { shown = dialog; };
        test::Started<void> choosing(page->chooseAccount());
        // The dialog comes up while the task runs, and the function above stores a pointer to it.
        // That pointer turns null by itself if the dialog is deleted.
        QTRY_VERIFY(shown);
        QCOMPARE(shown->windowTitle(), u"انتخاب حساب موجود"_s);
        auto *picker = shown->findChild<CorporateAccountPicker *>();
        QVERIFY(picker);
        picker->searchField()->setText(u"fal"_s);
        test::await(picker->find());
        QCOMPARE(picker->resultButtons().size(), 1);
        picker->resultButtons().first()->click();
        fixture().dialogs->answer(int(QDialog::Accepted));
        choosing.result();
        // Removed because the function refers to the local pointer, which ends with this test.
        fixture().dialogs->onShow = {};
        // The page takes over both the id and the name of the account: the id goes into the save,
        // and the name is what the account line shows.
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
        // The assignment inside the condition is meant: it tries again until the sheet is on
        // screen and keeps the pointer for the lines below.
        QTRY_VERIFY((sheet = shownSheet()));
        // The sheet takes six tenths of the window's height. One pixel of difference is allowed
        // for rounding.
        QVERIFY(qAbs(sheet->height() - fixture().navigator->window()->height() * 6 / 10) <= 1);
        auto *picker = sheet->findChild<CorporateAccountPicker *>();
        picker->searchField()->setText(u"ir"_s);
        test::await(picker->find());
        // There is a result that could be taken, so the unchanged link below shows that Escape
        // chose nothing, and not that there was nothing to choose.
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
        // The page is made through the registered route and not with new, so this also tests that
        // the path leads to the people register.
        registerCorporatePages();
        const AdminPageMaker maker = adminPageMaker(u"/panel/corporate"_s);
        QVERIFY(maker);
        auto *page = qobject_cast<AdminCorporatePeoplePage *>(maker(client(), u"/panel/corporate"_s));
        QVERIFY(page);
        fixture().navigator->push(page);
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(page->protectButton()->isVisible());
        QVERIFY(!page->newButton()->isVisible());
        const int loads = fixture().requestsTo(peopleSearch).size();
        // The expected replies of two runs, as the number of files converted and whether more
        // remain: two in the first batch, then the last one.
        const QList<std::pair<int, bool>> batches{{2, true}, {1, false}};
        for (const auto &[converted, more] : batches) {
            page->protectButton()->click();
            auto *command = qobject_cast<CorporateCommandPage *>(fixture().navigator->top());
            QVERIFY(command);
            QCOMPARE(command->title(), u"حفاظت از پرونده‌های قدیمی"_s);
            dialogs().answer(true);
            // Each run opens a command page of its own and asks once before it sends. The result
            // card appears after the reply, so the test waits for it before reading its rows.
            test::await(command->submit());
            QTRY_VERIFY(command->resultCard());
            QStringList rows;
            for (AdminFact *fact : command->resultRows())
                rows.append(fact->label() + u": "_s + fact->value());
            QCOMPARE(rows, (QStringList{u"پرونده‌های حفاظت‌شده: "_s + persianNumber(converted),
                                        u"بخش دیگری باقی است: "_s + (more ? u"بله"_s : u"خیر"_s)}));
            const OrderedJson body = CorporateFixture::orderedBody(fixture().requestsTo(protectPeople).last());
            // The body holds only the request id and the token. It names no files, since the
            // server picks the next batch itself.
            QCOMPARE(CorporateFixture::keysOf(body), (QStringList{u"requestId"_s, u"altchaToken"_s}));
            QCOMPARE(fixture().requestsTo(test::challengeAction).last().jsonBody().value(u"action"_s).toString(), u"people.protect"_s);
            QPointer<CorporateCommandPage> guard(command);
            fixture().navigator->goBack();
            // The command page must be deleted before the next round. Otherwise the top of the
            // navigator could still be the old page with its old result.
            QTRY_VERIFY(!guard);
            QCOMPARE(fixture().navigator->top(), page);
        }
        // Two batches ran and the list was not loaded again: the number of searches is the same as
        // before the first click.
        QCOMPARE(fixture().requestsTo(peopleSearch).size(), loads);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the output of moc
// has to be included after it, as the last line does. Without it the test slots would have no
// meta-object to be found through.
KORVATH_TEST_MAIN(CorporateRegistersTest)
#include "corporate_registers_test.moc"
