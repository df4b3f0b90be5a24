// The company assets register against the stand-in: the list's query and its filter sheet, the
// body a file saves (its custodian modes, in the form's order, and its disclosure), the edits
// leaving asks about, and its photos: their bytes, decoding, order, uploads, the follow-up of an
// upload whose outcome is unknown and a save confirmed while one waits.
#include "admin_console/admin_sheet.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/editor_footer.h"
#include "core/channel/method_channel.h"
#include "core/channel/method_codec.h"
#include "core/kit/card_surface.h"
#include "core/kit/chip.h"
#include "core/kit/error_feedback.h"
#include "core/kit/form_text_field.h"
#include "core/kit/page_navigator.h"
#include "core/kit/solar_date_field.h"
#include "core/kit/status_feedback.h"
#include "core/kit/text_block.h"
#include "core/net/portal_client.h"
#include "core/text/persian_format.h"
#include "corporate/admin_corporate_assets.h"
#include "corporate/corporate_asset_editor.h"
#include "corporate/corporate_mutation.h"
#include "corporate/corporate_payload.h"
#include "corporate/corporate_scoped_action.h"
#include "corporate_test_case.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::CorporateFault;
using korvath::test::CorporateFixture;

namespace {

// Each action is named once because a test uses the same string in several roles: to count and
// read the recorded requests, to build the path a one-time reply answers, and to choose which
// action a fault strikes.
const QString assetList = u"CorporateAssets/List"_s;
const QString assetPhotos = u"CorporateAssets/Photos"_s;
const QString assetSave = u"CorporateAssets/Save"_s;
const QString assetUpload = u"CorporateAssets/UploadPhoto"_s;

// The picture is really encoded, in memory, so it passes the page's decoder. The callers choose
// width and height to have a known size to scale down from, or just to have some valid bytes.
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

// The bytes are not checked, and tests rely on that: they wrap runs of 'x' and the words "not a
// picture" so that the prefix is right and only the size or the decoding can be refused.
QString jpegDataUrl(const QByteArray &bytes)
{
    return u"data:image/jpeg;base64,"_s + QString::fromLatin1(bytes.toBase64());
}

} // namespace

// Every test gets a fixture of its own from init(), so a test may change stored records, queue
// replies and set faults freely. QObject stays the first base because moc needs it there; the
// second base is private and lends helpers such as signIn(), dialogs() and lastBody().
class CorporateAssetsTest : public QObject, private test::CorporateTestCase
{
    Q_OBJECT

private:
    // The record is returned by value, so changing it does not change the store. Tests use it both
    // to open a file and, after a save, to see what was really stored; after a save it must be
    // read again.
    QJsonObject storedAsset(const QString &id) { return stored(u"assets"_s, id); }

    // An asset's file page, its photos loaded and decoded when it has any.
    CorporateAssetEditor *openAsset(std::optional<QJsonObject> record)
    {
        // The navigator is handed the page as a bare pointer and a confirmed save closes it, so a
        // test that saves watches it with a QPointer. The spy is made before the push, because the
        // push starts the load and a signal sent earlier than the spy would be lost.
        auto *page = new CorporateAssetEditor(client(), std::move(record));
        QSignalSpy decoded(page, &CorporateAssetEditor::photosDecoded);
        // Counted before the push, so that the wait below asks for a photo request made by this
        // page and not for one left by an earlier page.
        const int before = fixture().requestsTo(assetPhotos).size();
        m_corporate->navigator->push(page);
        // A new asset has no photos to ask for and is returned at once. Otherwise the wait ends
        // with the decoding, which is also signalled for an empty list, or with an error. A
        // timeout only warns, so the calling test goes on and fails at its own checks.
        if (page->existed() && !test::waitUntil([&] { return fixture().requestsTo(assetPhotos).size() > before && (decoded.size() > 0 || page->error()); }))
            qWarning("the photos did not load");
        return page;
    }

    // The body of the last asset save.
    OrderedJson lastAssetSave() { return lastBody(assetSave); }

    // A clerk (1130, 1131) opens the file of asset-2, with the host's picker ready to answer
    // with a PNG photo written into the folder.
    CorporateAssetEditor *openAssetWithAPhotoToPick(const QTemporaryDir &folder)
    {
        // The folder belongs to the caller and must outlive every pick: QTemporaryDir deletes its
        // content when it goes, and the host's answer is only a path that the page has yet to
        // read.
        const QString path = folder.filePath(u"photo.png"_s);
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        if (!picture.save(path, "PNG"))
            qWarning("the photo to pick was not written");
        // The path is captured by value because the handler runs at each press of the add button,
        // long after this method has returned.
        fixture().portal->hostMethods.insert(u"pickImage"_s, [path](const MethodCall &, const MethodResult &result) { result.success(path); });
        signIn({1130, 1131});
        return openAsset(storedAsset(u"asset-2"_s));
    }

private Q_SLOTS:
    // Set once for the whole run, before any page is laid out, so that every widget is built right
    // to left.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    // Qt Test calls this before each data row as well as each plain test, so request counts start
    // from zero in every row.
    void init() { m_corporate = std::make_unique<CorporateFixture>(); }
    void cleanup() { m_corporate.reset(); }

    // Each row gives the filters as the page holds them, the part of the query they must add, and
    // the assets that must be listed, in order.
    void assetListQueryFollowsTheFilters_data()
    {
        QTest::addColumn<QJsonObject>("filters");
        QTest::addColumn<QString>("query"); // after page and pageSize
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("none") << QJsonObject() << QString() << QStringList{u"asset-3"_s, u"asset-2"_s, u"asset-1"_s};
        // Publication has three states: 2 asks for published=true, 1 for published=false, and 0
        // adds nothing. A plain boolean could not tell "internal" from "not chosen".
        QTest::newRow("shown on the site") << QJsonObject{{u"publication"_s, 2}} << u"&published=true"_s << QStringList{u"asset-1"_s};
        QTest::newRow("internal") << QJsonObject{{u"publication"_s, 1}} << u"&published=false"_s
                                  << QStringList{u"asset-3"_s, u"asset-2"_s};
        // Zero is a choice of "all" in these three filters, so it must leave the query exactly as
        // if the filter were absent, and all three assets come back.
        QTest::newRow("all of them, as zeros") << QJsonObject{{u"publication"_s, 0}, {u"category"_s, 0}, {u"condition"_s, 0}} << QString()
                                               << QStringList{u"asset-3"_s, u"asset-2"_s, u"asset-1"_s};
        QTest::newRow("category and condition") << QJsonObject{{u"category"_s, 3}, {u"condition"_s, 1}} << u"&category=3&condition=1"_s
                                                << QStringList{u"asset-2"_s};
        // The inner space must reach the server as typed. The query is compared fully decoded,
        // which is why the expected text has a plain space and not its escape.
        QTest::newRow("a spaced number as typed") << QJsonObject{{u"assetNumber"_s, u"RS 1002"_s}} << u"&assetNumber=RS 1002"_s
                                                  << QStringList{u"asset-2"_s};
        QTest::newRow("an empty number") << QJsonObject{{u"assetNumber"_s, u""_s}} << QString()
                                         << QStringList{u"asset-3"_s, u"asset-2"_s, u"asset-1"_s};
    }

    void assetListQueryFollowsTheFilters()
    {
        QFETCH(QJsonObject, filters);
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        signIn({1130});
        AdminCorporateAssetsPage *page = openLoaded<AdminCorporateAssetsPage>();
        // With 1130 alone the list can be read but nothing can be added. isVisibleTo() asks about
        // the button itself, whether or not the page's window is on the screen.
        QVERIFY(!page->newButton()->isVisibleTo(page));
        // The values go straight into the page's filters, without the sheet, so this test covers
        // only the step from filters to query; the sheet has its own test below.
        for (auto it = filters.begin(); it != filters.end(); ++it)
            page->filters().insert(it.key(), ContentValue(it.value()));
        page->searchButton()->click();
        // Opening the page made the first request and the search makes the second. Waiting for the
        // load to end as well matters, since until then the rows could still be those of the first
        // answer.
        KORVATH_TRY_COMPARE(fixture().requestsTo(assetList).size(), 2);
        KORVATH_TRY_VERIFY(!page->isLoading());
        // The whole query is compared, so a stray, missing or reordered parameter fails. For
        // category 3 and condition 1 it is page=1&pageSize=20&category=3&condition=1.
        QCOMPARE(fixture().requestsTo(assetList).last().query.toString(QUrl::FullyDecoded), u"page=1&pageSize=20"_s + query);
        QStringList shown;
        for (const QJsonObject &row : page->rows())
            shown.append(row.value(u"id"_s).toString());
        QCOMPARE(shown, ids);
        QCOMPARE(page->countLine()->text(), persianNumber(ids.size()) + u" قلم"_s);
    }

    // The sheet is opened three times: dismissed, applied, then dismissed again to be measured.
    // Each answer is queued before the sheet opens, because openFilters() is awaited and would
    // otherwise have nobody to close the dialog.
    void assetFilterSheetAppliesACopy()
    {
        signIn({1130});
        AdminCorporateAssetsPage *page = openLoaded<AdminCorporateAssetsPage>();
        // Set without searching, so the request count stays at 1 until the sheet is applied. It
        // also gives the sheet an existing filter that its own choice must join and not replace.
        page->filters().insert(u"assetNumber"_s, ContentValue(QJsonValue(u"RS-1001"_s)));
        // Dismissed: the filters stay as they were and nothing loads.
        dialogs().answer(int(QDialog::Rejected));
        test::await(page->openFilters());
        QCOMPARE(fixture().requestsTo(assetList).size(), 1);
        // Applied: the copy's choices join the filters, at page 1.
        dialogs().onShow = [](QDialog *dialog) {
            // This runs while the sheet is shown, before the queued answer closes it. The change
            // goes through the sheet's own input, so it lands in the sheet's copy as a user's
            // choice would.
            auto *form = dialog->findChild<ContentFields *>();
            form->input(u"publication"_s)->change(ContentValue(QJsonValue(2)));
        };
        dialogs().answer(int(QDialog::Accepted));
        test::await(page->openFilters());
        KORVATH_TRY_COMPARE(fixture().requestsTo(assetList).size(), 2);
        // Both filters are in the query: the number set before the sheet opened and the
        // publication chosen in it.
        QCOMPARE(fixture().requestsTo(assetList).last().query.toString(QUrl::FullyDecoded),
                 u"page=1&pageSize=20&assetNumber=RS-1001&published=true"_s);
        // The sheet is taller than its filters: they stay at their heights, the space below.
        int spare = -1;
        // Its chips and fields keep the sheets' side margins, clear of the edges.
        int sideRoom = -1;
        // The sheet can be measured only while it is open, so the numbers are taken in the
        // callback and checked afterwards. Both start at -1, so the checks below fail if the
        // callback never ran.
        dialogs().onShow = [&spare, &sideRoom](QDialog *dialog) {
            spare = CorporateFixture::spareBelowSheetBody(dialog);
            sideRoom = CorporateFixture::sheetBodySideRoom(dialog);
        };
        dialogs().answer(int(QDialog::Rejected));
        test::await(page->openFilters());
        // The callback holds references to two locals of this test, so it is taken away before
        // they go out of scope.
        dialogs().onShow = {};
        QVERIFY2(spare > 0, qPrintable(QString::number(spare)));
        QVERIFY2(sideRoom >= AdminSheet::formMargins().left(), qPrintable(QString::number(sideRoom)));
    }

    // The expected members are only part of the saved data; those not named in a row are not
    // compared by value. Permission 1133 decides whether the form holds the disclosure at all, so
    // the rows cover files with and without a stored disclosure on both sides of it.
    void assetSaveBodies_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSet<qint64>>("permissions");
        // A mode is the index of its chip: 0 for no custodian, 1 for a registered person, 2 for
        // someone outside. An empty list leaves the mode the file opened with.
        QTest::addColumn<QList<int>>("modes"); // chosen in order before saving
        QTest::addColumn<QJsonObject>("expected"); // members of the saved data
        // What goes out when the user may not set the disclosure and the file has none: everything
        // hidden. Compare the form's own start for asset-2 with 1133, where the name and the
        // amount are shown.
        const QJsonObject hidden{{u"published"_s, false}, {u"showName"_s, false}, {u"showAmount"_s, false}, {u"publicSummary"_s, u""_s}};
        QTest::newRow("registered custodian, 1133") << u"asset-1"_s << QSet<qint64>{1130, 1131, 1133} << QList<int>()
                                                    << QJsonObject{{u"custodianId"_s, 2}, {u"externalCustodian"_s, QJsonValue()}};
        // Null and missing are different here. A missing key reads as an undefined value, which
        // does not equal the null expected, so leaving either key out would fail the row.
        QTest::newRow("mode 0 sends both keys null") << u"asset-1"_s << QSet<qint64>{1130, 1131, 1133} << QList<int>{0}
                                                     << QJsonObject{{u"custodianId"_s, QJsonValue()}, {u"externalCustodian"_s, QJsonValue()}};
        // The file opens with an outside custodian. Going through 2 to 1 ends in the registered
        // mode with nobody chosen, so the test puts in person 3; the outside custodian must then
        // go out as null and not linger from the earlier mode.
        QTest::newRow("mode 2 then 1") << u"asset-2"_s << QSet<qint64>{1130, 1131, 1133} << QList<int>{2, 1}
                                       << QJsonObject{{u"externalCustodian"_s, QJsonValue()}, {u"custodianId"_s, 3}};
        QTest::newRow("with 1133 the form's disclosure, missing texts empty")
            << u"asset-2"_s << QSet<qint64>{1130, 1131, 1133} << QList<int>()
            << QJsonObject{{u"disclosure"_s, QJsonObject{{u"published"_s, false}, {u"showName"_s, true}, {u"showAmount"_s, true}, {u"publicSummary"_s, u""_s}}},
                           {u"serialNumber"_s, u""_s}, {u"notes"_s, u""_s},
                           {u"externalCustodian"_s, QJsonObject{{u"fullName"_s, u"علی کاظمی"_s}, {u"phone"_s, u"09120000000"_s}, {u"address"_s, u""_s}}},
                           {u"custodianId"_s, QJsonValue()}};
        // The user cannot see the disclosure in the form, yet the save replaces the data. The
        // stored values must therefore be sent back unchanged, or a clerk's edit of another field
        // would hide a published asset.
        QTest::newRow("without 1133 the stored disclosure stays")
            << u"asset-1"_s << QSet<qint64>{1130, 1131} << QList<int>()
            << QJsonObject{{u"disclosure"_s, QJsonObject{{u"published"_s, true}, {u"showName"_s, false}, {u"showAmount"_s, false}, {u"publicSummary"_s, u"دوربین اصلی پوشش مسابقات"_s}}},
                           {u"showImages"_s, true}};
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
        // The disclosure input is there exactly when the user holds 1133. The rows without it
        // prove that the saved disclosure came from the record and not from a form field.
        QCOMPARE(page->form()->input(u"disclosure"_s) != nullptr, permissions.contains(1133));
        // The chips are asked for again at every step, because a change of mode makes the form
        // anew and a list kept from before could be out of date.
        for (int mode : modes)
            page->custodianChips().at(mode)->click();
        if (!modes.isEmpty())
            QCOMPARE(int(page->custodianMode()), modes.last());
        // A person picked for a file that had none.
        if (page->custodianMode() == AssetCustodianMode::Registered && page->values().value(u"custodianId"_s).isNull())
            page->values().insert(u"custodianId"_s, ContentValue(QJsonValue(3)));
        // A confirmed save closes and deletes the page, so the guard turning null is the sign that
        // the save went through. From there on the page must not be touched; what follows reads
        // only the recorded request and the store.
        QPointer<CorporateAssetEditor> guard(page);
        page->saveButton()->click();
        KORVATH_TRY_VERIFY(!guard);
        const OrderedJson body = lastAssetSave();
        // The order of the outer members is part of the check, not just their presence.
        QCOMPARE(CorporateFixture::keysOf(body), (QStringList{u"id"_s, u"version"_s, u"requestId"_s, u"data"_s}));
        QCOMPARE(body["id"].get<std::string>(), id.toStdString());
        // This is the version the record had when it was opened. The last check of this test sees
        // that the store has moved on from it.
        QCOMPARE(body["version"].get<std::string>(), "v1");
        // Saving a file goes straight through: no challenge is asked for first.
        QCOMPARE(fixture().requestsTo(test::challengeAction).size(), 0);
        // Passed through its text into a QJsonObject, whose comparison ignores the order of
        // members. Values are compared here, and order only on the ordered body.
        const QJsonObject data = QJsonDocument::fromJson(QByteArray::fromStdString(body["data"].dump())).object();
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QCOMPARE(data.value(it.key()), it.value());
        // A member left out of the row's expectations must still be sent, whichever custodian mode
        // is chosen.
        QVERIFY(data.contains(u"custodianId"_s));
        QVERIFY(data.contains(u"externalCustodian"_s));
        // The outside custodian goes in the form's order, as every other member does.
        if (body["data"]["externalCustodian"].is_object())
            QCOMPARE(CorporateFixture::keysOf(body["data"]["externalCustodian"]), (QStringList{u"fullName"_s, u"phone"_s, u"address"_s}));
        QVERIFY(storedAsset(id).value(u"version"_s).toString() != u"v1"_s);
    }

    // Unsaved changes are judged by comparing values, not by whether a field was touched: the edit
    // counts, survives the form being made again, and stops counting once the location has its
    // first text back.
    void assetEditsAskBeforeLeaving()
    {
        signIn({1130, 1131});
        CorporateAssetEditor *page = openAsset(storedAsset(u"asset-2"_s));
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        page->form()->input(u"location"_s)->textField()->setText(u"انبار دوم"_s);
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        // Another custodian mode makes the form again over the same values: the edit still counts.
        page->custodianChips().at(0)->click();
        QCOMPARE(page->custodianMode(), AssetCustodianMode::None);
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        // The answer "no" is queued before goBack(), which asks the question and must then leave
        // the page where it is.
        dialogs().answer(false);
        fixture().navigator->goBack();
        KORVATH_TRY_COMPARE(dialogs().requests.size(), 1);
        // Gives a page change that is still queued the chance to happen, so that the check of the
        // top page cannot pass merely by being early.
        QCoreApplication::processEvents();
        QCOMPARE(fixture().navigator->top(), page);
        page->form()->input(u"location"_s)->textField()->setText(u"استودیو"_s);
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
    }

    // The id of a new asset is chosen by the page when it opens, not by the server. After a
    // refusal the id stays, as it is still the same asset, but the request id changes, as the
    // refused request has been answered and the next try is another one.
    void newAssetsKeepTheirIdAcrossARefusal()
    {
        signIn({1130, 1131});
        CorporateAssetEditor *page = openAsset(std::nullopt);
        // An asset that was never saved has no photo section at all, and its category and
        // condition both start at 1.
        QVERIFY(!page->photoList());
        QCOMPARE(page->values().value(u"category"_s).scalar(), QJsonValue(1));
        QCOMPARE(page->values().value(u"condition"_s).scalar(), QJsonValue(1));
        const QString id = page->row().value(u"id"_s).toString();
        page->form()->input(u"title"_s)->textField()->setText(u"نورافکن"_s);
        page->form()->input(u"assetNumber"_s)->textField()->setText(u"RS-1001"_s);
        // The field is given a whole timestamp to see it shortened: 2024-02-01T00:00:00.000Z goes
        // out as 2024-02-01.
        page->form()->input(u"purchasedOn"_s)->dateField()->setText(u"2024-02-01T00:00:00.000Z"_s);
        page->form()->input(u"purchasePrice"_s)->textField()->setText(u"1000"_s);
        // The stand-in refuses an existing id with an empty version: the id is taken by now.
        {
            // The store is shared with the request handling, hence the lock. The inner block
            // releases it before save() is awaited; holding it longer would keep the handler
            // waiting while this test waits for the handler.
            QMutexLocker lock(&fixture().store().mutex());
            QJsonObject taken = fixture().store().records(u"assets"_s).first();
            taken.insert(u"id"_s, id);
            fixture().store().records(u"assets"_s).append(taken);
        }
        const QString first = page->requestId();
        test::await(page->save());
        QCOMPARE(page->error(), std::optional<QString>(CorporateMutation::refusedText()));
        QCOMPARE(page->row().value(u"id"_s).toString(), id);
        // Contrast this with an unknown outcome, where the follow-up must repeat the same request
        // id so that nothing is stored twice.
        QVERIFY(page->requestId() != first);
        const OrderedJson body = lastAssetSave();
        QCOMPARE(body["id"].get<std::string>(), id.toStdString());
        // An empty version tells the server that this is a new record and not an edit.
        QCOMPARE(body["version"].get<std::string>(), "");
        QCOMPARE(body["data"]["purchasedOn"].get<std::string>(), "2024-02-01");
        // A text the user never filled in goes out as an empty text; the key is not left out.
        QCOMPARE(body["data"]["brand"].get<std::string>(), "");
    }

    void assetPhotoBytesKeepsTheLimits_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("bytes"); // -1: none
        const QByteArray jpeg = jpegBytes(40, 30);
        QTest::newRow("a JPEG") << QJsonValue(jpegDataUrl(jpeg)) << int(jpeg.size());
        // The bytes are the same good JPEG as in the row above. Only the type named in the prefix
        // differs, and that alone refuses it.
        QTest::newRow("a PNG data URL") << QJsonValue(u"data:image/png;base64,"_s + QString::fromLatin1(jpeg.toBase64())) << -1;
        QTest::newRow("not a text") << QJsonValue(12) << -1;
        // A right prefix with nothing after it counts as no photo, not as a photo of zero bytes.
        QTest::newRow("no bytes") << QJsonValue(u"data:image/jpeg;base64,"_s) << -1;
        QTest::newRow("bad Base64") << QJsonValue(u"data:image/jpeg;base64,@@@@"_s) << -1;
        // Nothing may follow the Base64, not even one line break after an otherwise good value.
        QTest::newRow("a final line break") << QJsonValue(jpegDataUrl(jpeg) + u"\n"_s) << -1;
        // The limit is 512 × 1024 bytes and is itself allowed. This row and the next give texts of
        // equal length, 23 characters of prefix and 699,052 of Base64, so only the decoded size
        // can tell them apart.
        QTest::newRow("524,288 bytes") << QJsonValue(jpegDataUrl(QByteArray(524288, 'x'))) << 524288;
        QTest::newRow("524,289 bytes") << QJsonValue(jpegDataUrl(QByteArray(524289, 'x'))) << -1;
        const QString prefix = u"data:image/jpeg;base64,"_s;
        // The prefix has 23 characters, so 719,978 letters follow to make 720,001 in all.
        QTest::newRow("720,001 characters") << QJsonValue(prefix + QString(720001 - prefix.size(), u'A')) << -1;
    }

    // A row's -1 means that no value may come back at all; an empty array would not do.
    void assetPhotoBytesKeepsTheLimits()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, bytes);
        const std::optional<QByteArray> decoded = assetPhotoBytes(value);
        QCOMPARE(decoded.has_value(), bytes >= 0);
        if (decoded)
            QCOMPARE(decoded->size(), bytes);
    }

    // The three photos fail at different stages: the first decodes, the second is refused for its
    // prefix, and the third passes as a data URL but its bytes are no picture.
    void assetPhotosShowWhatDecodes()
    {
        const QByteArray wide = jpegBytes(1200, 300);
        const QJsonArray photos{
            QJsonObject{{u"id"_s, u"p-1"_s}, {u"version"_s, u"v1"_s}, {u"dataUrl"_s, jpegDataUrl(wide)}},
            QJsonObject{{u"id"_s, u"p-2"_s}, {u"version"_s, u"v1"_s}, {u"dataUrl"_s, u"data:image/png;base64,AAAA"_s}},
            QJsonObject{{u"id"_s, u"p-3"_s}, {u"version"_s, u"v1"_s}, {u"dataUrl"_s, jpegDataUrl(QByteArray("not a picture"))}},
        };
        // Queued before the file is opened, since opening it starts the load that this reply
        // answers.
        fixture().server().replyOnce("GET", test::PortalFixture::api(assetPhotos), devserver::DevReply::json(photos));
        signIn({1130, 1131, 1132});
        CorporateAssetEditor *page = openAsset(storedAsset(u"asset-1"_s));
        QCOMPARE(page->photos().size(), 3);
        // Decoded to the box it is drawn in: at most 800 pixels wide and 170 high.
        const QList<QImage> images = page->decodedPhotos();
        // The smaller scale wins: 800/1200 is about 0.667 and 170/300 about 0.567, so 1200 × 300
        // becomes 680 × 170.
        QCOMPARE(images.at(0).size(), QSize(680, 170));
        // An undecodable photo keeps its place as a null image, so a position in the decoded list
        // still matches the same position in the photo list.
        QVERIFY(images.at(1).isNull());
        QVERIFY(images.at(2).isNull());
        const QList<CardSurface *> cards = page->photoList()->findChildren<CardSurface *>(u"assetPhoto"_s);
        QCOMPARE(cards.size(), 3);
        // A refused data URL shows nothing; bytes that are no picture say so; every card keeps its buttons.
        QCOMPARE(cards.at(1)->findChildren<TextBlock *>().size(), 0);
        QCOMPARE(cards.at(2)->findChildren<TextBlock *>().size(), 1);
        QCOMPARE(cards.at(2)->findChildren<TextBlock *>().first()->text(), CorporateAssetEditor::undecodableText());
        for (CardSurface *card : cards)
            QCOMPARE(buttonTexts(card, QString()).size(), 2);
    }

    // The photo section says "none" only once a list has said so: before the first list it
    // claims nothing, and a failed load shows its failure alone; a later failure keeps the
    // photos shown.
    void photoSectionShowsOnlyWhatIsKnown_data()
    {
        QTest::addColumn<QString>("reply"); // "failure", "empty", "held" or "failure after photos"
        QTest::addColumn<bool>("failure");
        QTest::addColumn<bool>("none");
        QTest::addColumn<int>("photos");
        QTest::newRow("failed first load") << u"failure"_s << true << false << 0;
        QTest::newRow("no photos") << u"empty"_s << false << true << 0;
        QTest::newRow("still loading") << u"held"_s << false << false << 0;
        // The section shows no failure here because the earlier photo stays in it, yet the page
        // still holds the error; the test checks the two apart.
        QTest::newRow("failure after photos") << u"failure after photos"_s << false << false << 1;
    }

    void photoSectionShowsOnlyWhatIsKnown()
    {
        QFETCH(QString, reply);
        QFETCH(bool, failure);
        QFETCH(bool, none);
        QFETCH(int, photos);
        const QString path = test::PortalFixture::api(assetPhotos);
        // The reply must be queued before the page is made. The "failure after photos" row queues
        // nothing yet, so its first load gets the stored photo. The held reply is an empty list,
        // which would show "none" if it got through too soon.
        if (reply == u"failure"_s)
            fixture().server().replyOnce("GET", path, devserver::DevReply::failure(u"خطا"_s).withStatus(500));
        else if (reply == u"empty"_s)
            fixture().server().replyOnce("GET", path, devserver::DevReply::json(QJsonArray()));
        else if (reply == u"held"_s)
            fixture().server().replyOnce("GET", path, devserver::DevReply::json(QJsonArray()).withGate(u"photos"_s));
        signIn({1130, 1131});
        const int before = fixture().requestsTo(assetPhotos).size();
        // The page is opened by hand because openAsset() waits for the photos or an error, and the
        // held row gives neither.
        auto *page = new CorporateAssetEditor(client(), storedAsset(u"asset-2"_s));
        QSignalSpy decoded(page, &CorporateAssetEditor::photosDecoded);
        m_corporate->navigator->push(page);
        KORVATH_TRY_COMPARE(fixture().requestsTo(assetPhotos).size(), before + 1);
        if (reply == u"failure after photos"_s) {
            KORVATH_TRY_COMPARE(decoded.size(), 1);
            QCOMPARE(page->photos().size(), 1);
            // Queued only now that the first load has succeeded, so that it meets the reload and
            // not the opening.
            fixture().server().replyOnce("GET", path, devserver::DevReply::failure(u"خطا"_s).withStatus(500));
            test::await(page->reloadPhotos());
        } else if (reply == u"held"_s) {
            QCoreApplication::processEvents();
        } else {
            KORVATH_TRY_VERIFY(decoded.size() == 1 || page->error());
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
        // Both failing rows leave an error on the page, whether or not the section shows it.
        QCOMPARE(page->error().has_value(), reply.startsWith(u"failure"_s));
        // Lets the held answer go before the fixture is taken down. In the other rows nothing
        // waits at this gate.
        fixture().server().releaseGate(u"photos"_s);
    }

    // Two loads overlap and the one started first answers last. The page must keep the answer of
    // the load started last, whatever order the answers come in.
    void theNewestPhotoLoadWins()
    {
        signIn({1130, 1131});
        CorporateAssetEditor *page = openAsset(storedAsset(u"asset-1"_s));
        QCOMPARE(page->photos().size(), 2);
        // An older load answers last, with one photo: it is dropped.
        const QJsonArray old{QJsonObject{{u"id"_s, u"old"_s}, {u"version"_s, u"v1"_s}, {u"dataUrl"_s, jpegDataUrl(jpegBytes(8, 8))}}};
        devserver::DevReply held = devserver::DevReply::json(old);
        held.withGate(u"old-photos"_s);
        fixture().server().replyOnce("GET", test::PortalFixture::api(assetPhotos), held);
        const int before = fixture().requestsTo(assetPhotos).size();
        // Started without waiting, since its answer is held. The older request must be seen at the
        // server before the newer one is made, or the newer one could take the held reply, which
        // serves just one request.
        test::Started<void> older(page->reloadPhotos());
        KORVATH_TRY_COMPARE(fixture().requestsTo(assetPhotos).size(), before + 1);
        test::await(page->reloadPhotos());
        QCOMPARE(page->photos().size(), 2);
        fixture().server().releaseGate(u"old-photos"_s);
        // Waits until the older load has fully ended, so that the checks below see the page after
        // it had its chance to replace the list.
        older.result();
        QCOMPARE(page->photos().size(), 2);
        QVERIFY(page->photos().first().value(u"id"_s).toString() != u"old"_s);
    }

    void mainPhotoGoesFirst()
    {
        {
            QMutexLocker lock(&fixture().store().mutex());
            QList<QJsonObject> &photos = fixture().store().records(u"assetPhotos"_s);
            // A third photo is needed: with two, moving the second to the front looks the same as
            // reversing the list. With three, choosing the middle one must give second, first,
            // third.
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
        // choosePhoto() ends only when the action page it opens is done with, so it is started
        // without waiting and the test plays the user on that page. The confirmation is queued
        // before the submit button asks for it.
        test::Started<void> run(page->choosePhoto(page->photos().at(1)));
        auto *action = qobject_cast<CorporateScopedAction *>(fixture().navigator->top());
        QVERIFY(action);
        dialogs().answer(true);
        action->submitButton()->click();
        run.result();
        const OrderedJson body = CorporateFixture::orderedBody(fixture().requestsTo(u"CorporateAssets/OrderPhotos"_s).last());
        // The whole order is sent, with the asset it belongs to, and not just the chosen photo.
        QCOMPARE(CorporateFixture::keysOf(body), (QStringList{u"assetId"_s, u"photos"_s, u"requestId"_s}));
        QCOMPARE(body["assetId"].get<std::string>(), "asset-1");
        QStringList sent;
        for (const OrderedJson &photo : body["photos"])
            sent.append(QString::fromStdString(photo["id"].get<std::string>()));
        QCOMPARE(sent, (QStringList{before.at(1), before.at(0), before.at(2)}));
        KORVATH_TRY_COMPARE(page->photos().first().value(u"id"_s).toString(), before.at(1));
    }

    void archivedAssetsAreReadOnlyButTheirPhotosAreNot()
    {
        {
            QMutexLocker lock(&fixture().store().mutex());
            // The archived asset is given a copy of a stored photo under an id of its own, so that
            // its file has a photo whose buttons can be checked.
            QJsonObject photo = fixture().store().records(u"assetPhotos"_s).first();
            photo.insert(u"assetId"_s, u"asset-3"_s);
            photo.insert(u"id"_s, u"assetPhotos-archived"_s);
            fixture().store().records(u"assetPhotos"_s).append(photo);
        }
        signIn({1130, 1131, 1132});
        CorporateAssetEditor *page = openAsset(storedAsset(u"asset-3"_s));
        QVERIFY(!page->isEditable());
        QVERIFY(!page->form()->isFormEnabled());
        for (Chip *chip : page->custodianChips())
            QVERIFY(!chip->isEnabled());
        QVERIFY(!page->saveButton()->isEnabled());
        // Adding a photo is closed along with the form. What stays open is the work on the photos
        // already there, through each card's two buttons.
        QVERIFY(!page->addPhotoButton()->isEnabled());
        QCOMPARE(page->photos().size(), 1);
        const QList<QAbstractButton *> photoButtons = page->photoList()->findChildren<QAbstractButton *>();
        QCOMPARE(photoButtons.size(), 2);
        for (QAbstractButton *button : photoButtons)
            QVERIFY(button->isEnabled());
    }

    void uploadsArriveAsJpeg()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"photo.png"_s);
        QImage picture(900, 600, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        QVERIFY(picture.save(path, "PNG"));
        fixture().portal->hostMethods.insert(u"pickImage"_s, [path](const MethodCall &, const MethodResult &result) { result.success(path); });
        signIn({1130, 1131});
        CorporateAssetEditor *page = openAsset(storedAsset(u"asset-2"_s));
        QCOMPARE(page->photos().size(), 1);
        // Made after the file has opened, so the one signal it waits for is that of the reload
        // after the upload.
        QSignalSpy decoded(page, &CorporateAssetEditor::photosDecoded);
        page->addPhotoButton()->click();
        KORVATH_TRY_COMPARE(decoded.size(), 1);
        QCOMPARE(page->photos().size(), 2);
        // assetPhotoBytes() accepts only a JPEG data URL, so the picked PNG must have come back as
        // one.
        QVERIFY(assetPhotoBytes(page->photos().last().value(u"dataUrl"_s)));
        // 900 × 600 is bounded by its height: 170/600 of 900 gives 255.
        QCOMPARE(page->decodedPhotos().last().size(), QSize(255, 170));
        const QJsonObject body = fixture().requestsTo(u"CorporateAssets/UploadPhoto"_s).last().jsonBody();
        // QJsonObject gives its keys sorted, so this checks which members are sent and not their
        // order.
        QCOMPARE(body.keys(), (QStringList{u"assetId"_s, u"base64"_s, u"requestId"_s}));
        // A refused file is said so, and nothing is sent.
        QFile::resize(path, 3000000);
        page->addPhotoButton()->click();
        KORVATH_TRY_COMPARE(page->error(), std::optional<QString>(CorporateAssetEditor::uploadFailureText()));
        QCOMPARE(fixture().requestsTo(u"CorporateAssets/UploadPhoto"_s).size(), 1);
        QVERIFY(!page->isBusy());
    }

    // A save and a photo upload wait for their follow-up apart: the save button follows up
    // only a save and otherwise saves the form, "پیگیری درخواست تصویر" only an upload, and
    // neither closes the file page for the other's write.
    void assetSaveAndUploadWaitApart()
    {
        QTemporaryDir folder;
        CorporateAssetEditor *page = openAssetWithAPhotoToPick(folder);
        QPointer<CorporateAssetEditor> guard(page);
        // Taken before any upload: both sends of the photo together may add only one to it.
        const qsizetype photos = page->photos().size();
        const QString saveLabel = page->saveButton()->text();
        using Kind = CorporateMutation::WriteKind;

        // The server kept the photo but the page cannot know.
        fixture().store().setFault(assetUpload, CorporateFault::ServerErrorAfterApply);
        page->addPhotoButton()->click();
        // Both conditions are needed: the button shows that the upload waits for its follow-up,
        // and not being busy shows that the page can take the next press.
        KORVATH_TRY_VERIFY(page->photoFollowUpButton()->isVisibleTo(page) && !page->isBusy());
        // The form is still the user's to save; another photo waits until this one is known.
        QCOMPARE(page->saveButton()->text(), saveLabel);
        QVERIFY(page->saveButton()->isEnabled());
        QVERIFY(page->form()->isFormEnabled());
        QVERIFY(!page->addPhotoButton()->isEnabled());
        QVERIFY(page->hasPending(Kind::Upload));
        // Without a kind, hasPending() speaks of the save: it is false here while an upload waits,
        // and turns true only when the save's own outcome is unknown.
        QVERIFY(!page->hasPending());

        // The brand goes out with the form, and that save's outcome is unknown too.
        page->form()->input(u"brand"_s)->textField()->setText(u"سونی"_s);
        fixture().store().setFault(assetSave, CorporateFault::ServerErrorAfterApply);
        page->saveButton()->click();
        KORVATH_TRY_VERIFY(page->hasPending() && !page->isBusy());
        QVERIFY(guard);
        // Pressing save sent the form and did not resend the waiting photo.
        QCOMPARE(requestsTo(assetUpload).size(), 1);
        QCOMPARE(requestsTo(assetSave).size(), 1);
        QCOMPARE(lastAssetSave()["data"]["brand"], OrderedJson("سونی"));
        QCOMPARE(page->saveButton()->text(), CorporateMutation::followUpLabel());
        QVERIFY(page->photoFollowUpButton()->isVisibleTo(page));

        // The photo's follow-up resends the upload alone, shows the photo and keeps the page.
        QSignalSpy decoded(page, &CorporateAssetEditor::photosDecoded);
        page->photoFollowUpButton()->click();
        KORVATH_TRY_COMPARE(decoded.size(), 1);
        QVERIFY(guard);
        const QList<devserver::RecordedRequest> uploads = requestsTo(assetUpload);
        QCOMPARE(uploads.size(), 2);
        // The follow-up repeats the body byte for byte, request id included. That is how the
        // server can know the upload it has already applied, and why the list grows by one photo
        // and not two.
        QCOMPARE(uploads.at(1).body, uploads.at(0).body);
        QCOMPARE(requestsTo(assetSave).size(), 1);
        QCOMPARE(page->photos().size(), photos + 1);
        QVERIFY(!page->hasPending(Kind::Upload));
        // With only the save waiting, there is no photo to follow up.
        QVERIFY(!page->photoFollowUpButton()->isVisibleTo(page));
        QCOMPARE(page->saveButton()->text(), CorporateMutation::followUpLabel());

        // The save's follow-up resends the save alone and closes the page.
        page->saveButton()->click();
        // With no photo waiting any more, the confirmed save may close the page; the next test
        // shows the other case.
        KORVATH_TRY_VERIFY(!guard);
        const QList<devserver::RecordedRequest> saves = requestsTo(assetSave);
        QCOMPARE(saves.size(), 2);
        QCOMPARE(saves.at(1).body, saves.at(0).body);
        QCOMPARE(requestsTo(assetUpload).size(), 2);
        QCOMPARE(storedAsset(u"asset-2"_s).value(u"data"_s).toObject().value(u"brand"_s).toString(), u"سونی"_s);
    }

    // A save confirmed while a photo's outcome is unknown keeps the file page open with the
    // photo's follow-up, says the form is saved, and leaving asks as for any request that waits;
    // the photo's answer stands by its own buttons and says it is about the photo.
    void aConfirmedSaveKeepsAWaitingPhoto_data()
    {
        // The fault is carried as a number and cast back in the test. To the page both rows look
        // the same, an error with an unknown outcome, so every check holds for both, and in both
        // the photo must end up stored once.
        QTest::addColumn<int>("fault");
        QTest::newRow("the photo was not stored") << int(CorporateFault::ServerErrorBeforeApply);
        QTest::newRow("the photo was stored") << int(CorporateFault::ServerErrorAfterApply);
    }

    void aConfirmedSaveKeepsAWaitingPhoto()
    {
        QFETCH(int, fault);
        QTemporaryDir folder;
        CorporateAssetEditor *page = openAssetWithAPhotoToPick(folder);
        QPointer<CorporateAssetEditor> guard(page);
        const qsizetype photos = page->photos().size();
        using Kind = CorporateMutation::WriteKind;

        fixture().store().setFault(assetUpload, CorporateFault(fault));
        page->addPhotoButton()->click();
        KORVATH_TRY_VERIFY(page->photoFollowUpButton()->isVisibleTo(page) && !page->isBusy());
        // The photo's answer, by "افزودن تصویر" that was pressed, far from the save's.
        ErrorFeedback *answer = page->errorFeedback();
        QVERIFY(answer);
        QCOMPARE(answer->title(), u"عملیات انجام نشد"_s);
        QCOMPARE(answer->message(), CorporateAssetEditor::uncertainPhotoText());
        // The parent of each button serves as its spot, so the checks can tell an answer beside
        // the add button from one in the footer or by the follow-up button.
        QWidget *spot = page->addPhotoButton()->parentWidget();
        QVERIFY(spot->isAncestorOf(answer));
        QVERIFY(!page->footer()->isAncestorOf(answer));
        // The follow-up comes after the photos, with an answer spot of its own.
        QWidget *followUpSpot = page->photoFollowUpButton()->parentWidget();
        QVERIFY(followUpSpot != spot);
        // The follow-up's spot may have no answer yet or a hidden one; both mean that nothing is
        // shown there.
        QVERIFY(followUpSpot->findChild<ErrorFeedback *>() == nullptr || !followUpSpot->findChild<ErrorFeedback *>()->isVisibleTo(page));
        QVERIFY(page->photoFollowUpButton()->mapTo(page, QPoint(0, 0)).y() > page->addPhotoButton()->mapTo(page, QPoint(0, 0)).y());
        // The distance from the bottom of the answer to the top of the add button, both in the
        // page's coordinates. An answer at 100 that is 40 high, over a button at 152, gives 12;
        // below zero the two would overlap.
        const int gap = page->addPhotoButton()->mapTo(page, QPoint(0, 0)).y() - (answer->mapTo(page, QPoint(0, 0)).y() + answer->height());
        QVERIFY2(gap >= 0 && gap <= 24, qPrintable(QString::number(gap)));

        // The form is saved; the photo still waits, and the page with it.
        page->form()->input(u"brand"_s)->textField()->setText(u"سونی"_s);
        page->saveButton()->click();
        // The page stays open this time, so the wait is for the request and the end of the work,
        // not for the guard. A close that was wrongly queued then gets its turn before the page is
        // checked.
        KORVATH_TRY_VERIFY(requestsTo(assetSave).size() == 1 && !page->isBusy());
        QCoreApplication::processEvents();
        QVERIFY(guard);
        QCOMPARE(fixture().navigator->top(), page);
        QCOMPARE(page->notice(), std::optional<QString>(CorporateAssetEditor::savedWhilePhotoWaitsText()));
        QVERIFY(page->noticeFeedback() && page->footer()->isAncestorOf(page->noticeFeedback()));
        QCOMPARE(storedAsset(u"asset-2"_s).value(u"data"_s).toObject().value(u"brand"_s).toString(), u"سونی"_s);
        QVERIFY(page->hasPending(Kind::Upload));
        QVERIFY(page->photoFollowUpButton()->isVisibleTo(page));
        QVERIFY(page->photoFollowUpButton()->isEnabled());
        // The form itself is saved by now; the waiting upload alone makes leaving ask.
        QVERIFY(PageNavigator::hasUnsavedChanges(page));

        // Leaving asks first, as for any request that waits.
        dialogs().answer(false);
        fixture().navigator->goBack();
        KORVATH_TRY_COMPARE(dialogs().requests.size(), 1);
        QCOMPARE(dialogs().requests.last().message, PageNavigator::unsavedChangesQuestion());
        QCoreApplication::processEvents();
        QCOMPARE(fixture().navigator->top(), page);

        // A follow-up whose outcome is unknown again answers by the follow-up.
        fixture().store().setFault(assetUpload, CorporateFault::ServerErrorBeforeApply);
        // A fault strikes one request and is then used up, so it was set again for this follow-up,
        // and the next one goes through without clearing anything.
        page->photoFollowUpButton()->click();
        KORVATH_TRY_VERIFY(requestsTo(assetUpload).size() == 2 && !page->isBusy());
        // The answer must have moved: the same text as before, now in the spot of the button that
        // was pressed last.
        KORVATH_TRY_VERIFY(page->errorFeedback() && followUpSpot->isAncestorOf(page->errorFeedback()));
        QCOMPARE(page->errorFeedback()->message(), CorporateAssetEditor::uncertainPhotoText());
        QVERIFY(!spot->isAncestorOf(page->errorFeedback()));

        // The follow-up settles the photo: it is stored once and nothing waits any more.
        QSignalSpy decoded(page, &CorporateAssetEditor::photosDecoded);
        page->photoFollowUpButton()->click();
        KORVATH_TRY_COMPARE(decoded.size(), 1);
        QCOMPARE(page->photos().size(), photos + 1);
        const QList<devserver::RecordedRequest> uploads = requestsTo(assetUpload);
        // One upload and two follow-ups, all with the same body, and the list has grown by a
        // single photo whether or not the first send was stored.
        QCOMPARE(uploads.size(), 3);
        QCOMPARE(uploads.at(1).body, uploads.at(0).body);
        QCOMPARE(uploads.at(2).body, uploads.at(0).body);
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));

        // The next save is another request on the version the server now has, and closes.
        page->form()->input(u"location"_s)->textField()->setText(u"انبار دوم"_s);
        page->saveButton()->click();
        KORVATH_TRY_VERIFY(!guard);
        const QList<devserver::RecordedRequest> saves = requestsTo(assetSave);
        QCOMPARE(saves.size(), 2);
        const OrderedJson second = CorporateFixture::orderedBody(saves.at(1));
        // The first save was confirmed, so this one needs a new request id; with the old one it
        // would count as a repeat of a save already made.
        QVERIFY(second["requestId"] != CorporateFixture::orderedBody(saves.at(0))["requestId"]);
        QCOMPARE(storedAsset(u"asset-2"_s).value(u"data"_s).toObject().value(u"location"_s).toString(), u"انبار دوم"_s);
    }
};

KORVATH_TEST_MAIN(CorporateAssetsTest)
#include "corporate_assets_test.moc"
