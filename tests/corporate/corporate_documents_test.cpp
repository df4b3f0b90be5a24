// The private documents register against the stand-in: the upload's bytes on the wire, the
// metadata a form makes, downloads checked before they are saved, the buttons a row offers,
// what an unknown outcome and a failed token leave behind, and the picked bytes zeroed.
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "core/kit/form_text_field.h"
#include "core/kit/solar_date_field.h"
#include "core/channel/method_channel.h"
#include "core/net/byte_wipe.h"
#include "core/net/portal_failure.h"
#include "corporate/admin_corporate_documents.h"
#include "corporate/corporate_page_replies.h"
#include "test_main.h"
#include "test_paths.h"

#include "corporate_test_case.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace korvath;
using namespace Qt::StringLiterals;
using korvath::devserver::CorporateFault;
using korvath::devserver::DevReply;
using korvath::test::CorporateFixture;
using korvath::test::PortalFixture;

namespace {

// What the zeroing saw: each buffer it wiped, and whether it was all zeros by then.
struct DocumentsWipes
{
    // Addresses are kept for comparison and are not read through again; by the time a test looks,
    // the buffer behind one may already be freed.
    QList<const char *> buffers;
    // Starts true and turns false for good at the first byte that is not zero. It also stays true
    // when nothing was wiped, so a test must check buffers for the expected address as well.
    bool allZero = true;
};
// The watcher receives just a pointer and a size, so its findings go to this one record. It
// outlives each test, which is why pickedBytesAreZeroed empties it before installing the watcher.
DocumentsWipes documentsWipes;

// Installed through wipeWatch(). It reads the buffer during the call, while the memory is still
// there, and joins the result onto allZero, so one bad wipe is not hidden by later good ones. An
// empty buffer is recorded and leaves allZero as it was.
void documentsWatchWipe(const char *data, qsizetype size)
{
    documentsWipes.buffers.append(data);
    for (qsizetype index = 0; index < size; ++index)
        documentsWipes.allZero = documentsWipes.allZero && data[index] == 0;
}

// Encodes a small one-colour image in memory, giving the download test real PNG or JPEG bytes
// instead of a made-up header. The format is the name QImage::save takes, here "PNG" or "JPG".
QByteArray documentsPicture(const char *format)
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(QColor(0x2E, 0x7D, 0x32));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A PDF in outline: header, tail, end marker. The default tail gives 9 + 4 + 7 = 20 bytes.
// Different tails give files that differ in bytes and digest but share name and type. The golden
// upload is built from the default, so changing it changes that file's expected body and boundary.
PickedPrivateFile documentsPdfFile(const QByteArray &tail = "body")
{
    return PickedPrivateFile{QByteArray("%PDF-1.7\n") + tail + "\n%%EOF\n", u"minutes.pdf"_s, u"application/pdf"_s};
}

} // namespace

// Every test and every data row gets a fresh CorporateFixture from init(), so signed-in access,
// stored records and queued replies do not carry over. Tests await a page's own operation where
// they hold it, and use the KORVATH_TRY macros for effects that arrive later, such as a page
// closing or a dialog opening.
class CorporateDocumentsTest : public QObject, private test::CorporateTestCase
{
    Q_OBJECT

private:
    QJsonObject term(const QString &id) { return stored(u"terms"_s, id); }

    // The register listing a term's documents.
    AdminCorporateDocumentsPage *openRegister(const QString &termId = u"terms-3"_s)
    {
        // The page is pushed before it takes its owner, and the owner is what sets off the list
        // request. A null return means loading did not end within the wait, so callers check the
        // pointer before using it.
        auto *page = new AdminCorporateDocumentsPage(client());
        push(page);
        page->takeOwner(term(termId));
        return test::waitUntil([page] { return !page->isLoading(); }) ? page : nullptr;
    }

    CorporateDocumentUploadPage *openUpload(const QString &termId = u"terms-3"_s)
    {
        // The 1 is the owner kind. It goes out as the metadata's ownerKind, which
        // uploadMetadataFollowsTheForm checks.
        return push(new CorporateDocumentUploadPage(client(), 1, termId));
    }

    static void fill(CorporateDocumentUploadPage *page, int documentKind, bool internalOnly, bool published)
    {
        // Typed, as a user would.
        page->form()->input(u"title"_s)->textField()->setText(u"صورت‌جلسهٔ هیئت‌مدیره"_s);
        // A full timestamp goes in on purpose: the upload has to carry the day alone,
        // "2024-05-01".
        page->form()->input(u"occurredOn"_s)->dateField()->setText(u"2024-05-01T00:00:00.000Z"_s);
        page->form()->input(u"documentKind"_s)->change(ContentValue(QJsonValue(documentKind)));
        page->form()->input(u"internalOnly"_s)->change(ContentValue(QJsonValue(internalOnly)));
        page->form()->input(u"published"_s)->change(ContentValue(QJsonValue(published)));
    }

    // The list is returned by value, so a stored result does not grow. Call it again to see later
    // uploads.
    QList<devserver::RecordedRequest> uploads() { return fixture().requestsTo(u"CorporateDocument/Upload"_s); }

    // The metadata part of a recorded upload, member order kept.
    static OrderedJson metadataOf(const devserver::RecordedRequest &request)
    {
        const QByteArray marker = "Content-Type: application/json\r\n\r\n";
        // The JSON begins right after the part's blank line. It ends at the first "\r\n--", which
        // can't occur inside it: JSON strings hold line breaks escaped, and two dashes in a row
        // are not valid outside a string. The request must contain a JSON part, since a missing
        // marker is not detected here.
        const qsizetype start = request.body.indexOf(marker) + marker.size();
        const qsizetype end = request.body.indexOf("\r\n--", start);
        return OrderedJson::parse(request.body.mid(start, end - start).toStdString());
    }

    QJsonObject addDocument(const QString &id, const QByteArray &bytes, const QString &type)
    {
        QMutexLocker lock(&fixture().store().mutex());
        const QJsonObject record{
            {u"id"_s, id}, {u"version"_s, u"v1"_s}, {u"state"_s, 1}, {u"ownerKind"_s, 1}, {u"ownerId"_s, u"terms-3"_s},
            {u"data"_s, QJsonObject{{u"title"_s, id}, {u"fileName"_s, id}, {u"contentType"_s, type},
                                   {u"sizeBytes"_s, bytes.size()}, {u"sha256"_s, documentDigest(bytes)},
                                   {u"internalOnly"_s, false}}},
            {u"content"_s, QString::fromLatin1(bytes.toBase64())}};
        fixture().store().records(u"documents"_s).append(record);
        QJsonObject row = record;
        row.remove(u"content"_s);
        return row;
    }

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    void init() { m_corporate = std::make_unique<CorporateFixture>(); }
    void cleanup()
    {
        // cleanup() also runs after a failed check has returned early, so a watcher installed by
        // one test can't stay on for the next. The fixture goes first, so anything wiped while it
        // is torn down is still seen.
        m_corporate.reset();
        wipeWatch() = nullptr;
    }

    void uploadBytesMatchTheGoldenFile();
    void listsAnOwnersDocuments();
    void buttonsFollowStateAndAccess_data();
    void buttonsFollowStateAndAccess();
    void downloadsAreCheckedBeforeSaving_data();
    void downloadsAreCheckedBeforeSaving();
    void aDownloadKeepsTheListWhereItWas();
    void uploadMetadataFollowsTheForm_data();
    void uploadMetadataFollowsTheForm();
    void timeOutFollowsUpTheSameUpload();
    void failedTokenIsADefiniteFailure();
    void refusedUploadTakesANewRequestId();
    void pickedBytesAreZeroed();
    void leavingWithAPickedFileAsksFirst();
};

void CorporateDocumentsTest::uploadBytesMatchTheGoldenFile()
{
    signIn({1119});
    // The queued reply carries the id r-1, the same request id the receipt is checked against
    // below.
    fixture().server().replyOnce("POST", PortalFixture::api(u"CorporateDocument/Upload"_s),
                                 DevReply::json(QJsonObject{{u"id"_s, u"r-1"_s}, {u"version"_s, u"v9"_s}}));
    OrderedJson values = OrderedJson::object();
    values["title"] = "گزارش";
    values["occurredOn"] = "2024-05-01";
    values["documentKind"] = 2;
    values["internalOnly"] = false;
    values["published"] = true;
    const PickedPrivateFile file = documentsPdfFile();
    // Request id and token are the fixed strings r-1 and t-1, and the client is called without a
    // page, so nothing in the request varies between runs.
    const OrderedJson metadata =
        documentUploadMetadata(4, u"meetings-7"_s, values, u"r-1"_s, u"t-1"_s, file, documentDigest(file.bytes));
    const QJsonValue reply = test::await(fixture().client()->uploadCorporateDocument(metadata, file.bytes));
    QVERIFY(documentReceiptComplete(reply, u"r-1"_s));

    QFile golden(QStringLiteral(KORVATH_TEST_DATA_DIR "/corporate/data/document_upload.multipart"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    const devserver::RecordedRequest sent = uploads().last();
    // The whole body is compared, so a change in member order, line endings, part headers or file
    // bytes fails here. A deliberate change to the metadata needs both the golden file and the
    // boundary below renewed.
    QCOMPARE(sent.body, golden.readAll());
    // The boundary is drawn from the metadata, not the clock: the same upload is the same bytes.
    QCOMPARE(sent.header("Content-Type"), QByteArray("multipart/form-data; boundary=vesk-document-ac99759ce9dee1729f3c0e8cca5b4cf6da974efb"));
}

void CorporateDocumentsTest::listsAnOwnersDocuments()
{
    signIn({1118, 1119, 1120, 1121, 1124});
    AdminCorporateDocumentsPage *page = openRegister();
    QVERIFY(page);
    QVERIFY(!page->error());
    const QUrlQuery query = fixture().requestsTo(u"CorporateDocument/List"_s).last().query;
    QCOMPARE(query.queryItemValue(u"ownerKind"_s), u"1"_s);
    QCOMPARE(query.queryItemValue(u"ownerId"_s), u"terms-3"_s);
    QCOMPARE(query.queryItemValue(u"page"_s), u"1"_s);
    QCOMPARE(query.queryItemValue(u"pageSize"_s), u"20"_s);
    // The stand-in gives each owner a PDF and a PNG.
    QCOMPARE(page->total(), qint64(2));
    QStringList types;
    for (const QJsonObject &row : page->rows())
        types.append(row.value(u"data"_s).toObject().value(u"contentType"_s).toString());
    // Sorted so that the check depends on which types are listed and not on the order of the rows.
    types.sort();
    QCOMPARE(types, (QStringList{u"application/pdf"_s, u"image/png"_s}));
    QVERIFY(page->uploadButton()->isVisibleTo(page));
    // Two documents fit in a page of 20, so there is no next page to go to.
    QVERIFY(!page->nextButton()->isEnabled());
    QVERIFY(CorporateFixture::spills(page).isEmpty());

    // Another kind drops the owner and the list, and keeps the page number.
    page->setOwnerKind(4);
    QVERIFY(!page->owner());
    QVERIFY(page->rows().isEmpty());
    QCOMPARE(page->total(), qint64(0));
    QCOMPARE(page->kindButton()->text(), u"جلسه"_s);
    QVERIFY(!page->uploadButton()->isVisibleTo(page));
}

// Upload depends on the owner, the other two buttons on the document. Publish is offered in states
// 1 and 2 unless the document is internal; archive is offered in states 1 to 3. So state 2 with
// internalOnly gives archive without publish, and state 4 gives neither, while upload stays
// because terms-3 itself is still open.
void CorporateDocumentsTest::buttonsFollowStateAndAccess_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("internalOnly");
    QTest::addColumn<bool>("upload");
    QTest::addColumn<bool>("publish");
    QTest::addColumn<bool>("archive");
    QTest::newRow("draft, open to publication") << u"terms-3"_s << 1 << false << true << true << true;
    QTest::newRow("confirmed") << u"terms-3"_s << 2 << false << true << true << true;
    QTest::newRow("internal only") << u"terms-3"_s << 2 << true << true << false << true;
    QTest::newRow("published") << u"terms-3"_s << 3 << false << true << false << true;
    QTest::newRow("archived document") << u"terms-3"_s << 4 << false << true << false << false;
    QTest::newRow("archived owner") << u"terms-1"_s << 1 << false << false << true << true;
}

void CorporateDocumentsTest::buttonsFollowStateAndAccess()
{
    QFETCH(QString, owner);
    QFETCH(int, state);
    QFETCH(bool, internalOnly);
    QFETCH(bool, upload);
    QFETCH(bool, publish);
    QFETCH(bool, archive);
    signIn({1118, 1119, 1120, 1121, 1124});
    AdminCorporateDocumentsPage *page = openRegister(owner);
    QVERIFY(page);
    {
        QMutexLocker lock(&fixture().store().mutex());
        for (QJsonObject &document : fixture().store().records(u"documents"_s)) {
            document.insert(u"state"_s, state);
            // toObject() returns a copy, so the changed data has to be inserted back into the
            // document.
            QJsonObject data = document.value(u"data"_s).toObject();
            data.insert(u"internalOnly"_s, internalOnly);
            document.insert(u"data"_s, data);
        }
    }
    test::await(page->reload());
    QCOMPARE(page->rows().size(), 2);
    QCOMPARE(page->uploadButton()->isVisibleTo(page), upload);
    for (int index = 0; index < 2; ++index) {
        // The button lists hold one entry per row, null where the row has no such button, so an
        // index means the same row in all three. Download is expected in every state tested.
        QVERIFY(page->downloadButtons().at(index));
        QCOMPARE(page->publishButtons().at(index) != nullptr, publish);
        QCOMPARE(page->archiveButtons().at(index) != nullptr, archive);
    }

    // Without 1120, 1121 and 1124 a row offers nothing.
    m_corporate->navigator->pop();
    // Signing in again narrows the access, and a new register page is opened under it. 1118 alone
    // is still enough to list the rows, so the missing buttons are not due to an empty list.
    signIn({1118});
    page = openRegister(owner);
    QVERIFY(page);
    QVERIFY(!page->uploadButton()->isVisibleTo(page));
    for (int index = 0; index < 2; ++index) {
        QVERIFY(!page->downloadButtons().at(index));
        QVERIFY(!page->publishButtons().at(index));
        QVERIFY(!page->archiveButtons().at(index));
    }
}

void CorporateDocumentsTest::downloadsAreCheckedBeforeSaving_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("change"); // what the row says differently from the file
    QTest::addColumn<QString>("savedAs"); // empty: refused, nothing saved
    QTest::newRow("pdf") << u"application/pdf"_s << QString() << u"pdf"_s;
    QTest::newRow("png") << u"image/png"_s << QString() << u"png"_s;
    QTest::newRow("jpeg") << u"image/jpeg"_s << QString() << u"jpg"_s;
    // The digest is compared without regard to case, so a row that spells the same value in
    // capitals still passes.
    QTest::newRow("digest in upper case") << u"application/pdf"_s << u"upper"_s << u"pdf"_s;
    QTest::newRow("one byte more") << u"application/pdf"_s << u"size+1"_s << QString();
    QTest::newRow("one byte less") << u"image/png"_s << u"size-1"_s << QString();
    QTest::newRow("another digest") << u"image/jpeg"_s << u"digest"_s << QString();
}

void CorporateDocumentsTest::downloadsAreCheckedBeforeSaving()
{
    QFETCH(QString, type);
    QFETCH(QString, change);
    QFETCH(QString, savedAs);
    signIn({1118, 1120});
    AdminCorporateDocumentsPage *page = openRegister();
    QVERIFY(page);
    const QByteArray bytes = type == u"application/pdf"_s ? documentsPdfFile().bytes
                           : documentsPicture(type == u"image/png"_s ? "PNG" : "JPG");
    // The stored file stays intact; the changes below go into the row handed to the page. For
    // "size+1" the 20-byte PDF arrives whole while the row claims 21 bytes, and the page must
    // refuse it.
    QJsonObject row = addDocument(u"d-1"_s, bytes, type);
    QJsonObject data = row.value(u"data"_s).toObject();
    if (change == u"upper"_s)
        data.insert(u"sha256"_s, documentDigest(bytes).toUpper());
    else if (change == u"size+1"_s)
        data.insert(u"sizeBytes"_s, bytes.size() + 1);
    else if (change == u"size-1"_s)
        data.insert(u"sizeBytes"_s, bytes.size() - 1);
    else if (change == u"digest"_s)
        data.insert(u"sha256"_s, documentDigest(bytes + "x"));
    row.insert(u"data"_s, data);
    // Set for the refused rows too, so that an empty m_saved there comes from the page's own check
    // and not from a host that declined.
    hostSaves(true);
    test::await(page->download(row));
    // Checked before the outcomes part ways: the file is fetched even when it is then refused,
    // because size and digest can be compared only once the bytes are here.
    QCOMPARE(fixture().requestsTo(u"CorporateDocument/Download"_s).last().query.queryItemValue(u"id"_s), u"d-1"_s);
    QVERIFY(!page->isBusy());
    if (savedAs.isEmpty()) {
        QVERIFY(m_saved.isEmpty());
        QCOMPARE(page->error(), std::optional<QString>(u"دانلود یا تمامیت فایل تأیید نشد."_s));
        QVERIFY(!page->notice());
        return;
    }
    QVERIFY(!page->error());
    // The extension follows the content type, so image/jpeg is saved as korvath-corporate-d-1.jpg.
    QCOMPARE(m_saved.value(u"filename"_s).toString(), u"korvath-corporate-d-1."_s + savedAs);
    QCOMPARE(m_saved.value(u"mime"_s).toString(), type);
    QCOMPARE(m_saved.value(u"bytes"_s).toByteArray(), bytes);
    QCOMPARE(page->notice(), std::optional<QString>(u"سند در محل انتخاب‌شده ذخیره شد."_s));
}

void CorporateDocumentsTest::aDownloadKeepsTheListWhereItWas()
{
    // The window the user has, its list longer than it.
    m_corporate.reset();
    // The old fixture is released first, because make_unique would otherwise build the second one
    // while the first still exists.
    m_corporate = std::make_unique<CorporateFixture>(740);
    signIn({1118, 1120});
    // Six documents on top of the two terms-3 already has, enough to make the list scroll.
    for (int i = 0; i < 6; ++i)
        addDocument(u"d-%1"_s.arg(i), documentsPdfFile().bytes, u"application/pdf"_s);
    AdminCorporateDocumentsPage *page = openRegister();
    QVERIFY(page);
    m_corporate->navigator->activateWindow();
    // Keyboard focus exists only in an active window, and the focus check at the end relies on it.
    QVERIFY(QTest::qWaitForWindowActive(m_corporate->navigator.get(), test::waitCapMs));
    QCoreApplication::processEvents();
    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    // Without room to scroll, the position could not change and the comparison below would prove
    // nothing.
    QVERIFY(bar->maximum() > 0);
    QAbstractButton *download = page->downloadButtons().at(2);
    QVERIFY(download);
    page->scrollArea()->ensureWidgetVisible(download);
    QCoreApplication::processEvents();
    // Read after the scroll to the button has been processed, so that movement is not mistaken for
    // one caused by the download.
    const int before = bar->value();
    hostSaves(true);
    // Pressed, the button has the keyboard's focus when the page goes busy.
    QTest::mouseClick(download, Qt::LeftButton);
    // The click hands back nothing to await, so the notice and the end of the busy state are
    // polled for.
    KORVATH_TRY_VERIFY(page->notice());
    KORVATH_TRY_VERIFY(!page->isBusy());
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), before);
    // When a focused button is disabled, Qt passes the focus along the tab chain, and a
    // QScrollArea scrolls to the widget that receives it. That could move the list, so both the
    // position and the focus staying within the page are checked.
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused && (focused == page || page->isAncestorOf(focused)));
}

// Two rules stack. Kind 1 is sent as internal whatever the form says, and anything internal is
// sent as unpublished. The first row asks for kind 1, not internal, published, and goes out as
// internal and unpublished; the same wish with kind 2 goes out unchanged.
void CorporateDocumentsTest::uploadMetadataFollowsTheForm_data()
{
    QTest::addColumn<int>("documentKind");
    QTest::addColumn<bool>("internalOnly");
    QTest::addColumn<bool>("published");
    QTest::addColumn<bool>("sentInternal");
    QTest::addColumn<bool>("sentPublished");
    QTest::newRow("identity papers stay internal") << 1 << false << true << true << false;
    QTest::newRow("financial, for publication") << 2 << false << true << false << true;
    QTest::newRow("internal is never published") << 3 << true << true << true << false;
    QTest::newRow("not for publication") << 3 << false << false << false << false;
}

void CorporateDocumentsTest::uploadMetadataFollowsTheForm()
{
    QFETCH(int, documentKind);
    QFETCH(bool, internalOnly);
    QFETCH(bool, published);
    QFETCH(bool, sentInternal);
    QFETCH(bool, sentPublished);
    signIn({1118, 1119});
    CorporateDocumentUploadPage *page = openUpload();
    fill(page, documentKind, internalOnly, published);
    const PickedPrivateFile file = documentsPdfFile();
    page->takeFile(file);
    // Read after the file is taken, since replacing a file gives the page a new request id, and
    // before submitting, since an accepted upload closes the page.
    const QString requestId = page->requestId();
    test::await(page->submit());
    // Accepted: the page closed and the stand-in keeps the document under the request id.
    KORVATH_TRY_VERIFY(m_corporate->navigator->top() != static_cast<QWidget *>(page));
    const OrderedJson metadata = metadataOf(uploads().last());
    // Member order is part of the check. internalOnly appears twice, at the top and inside data,
    // and both must carry the value after the rules, not the one ticked in the form.
    QCOMPARE(CorporateFixture::keysOf(metadata), (QStringList{u"ownerKind"_s, u"ownerId"_s, u"occurredOn"_s, u"requestId"_s,
                                                              u"altchaToken"_s, u"internalOnly"_s, u"data"_s}));
    QCOMPARE(metadata["ownerKind"], OrderedJson(1));
    QCOMPARE(metadata["ownerId"], OrderedJson("terms-3"));
    QCOMPARE(metadata["occurredOn"], OrderedJson("2024-05-01"));
    QCOMPARE(QString::fromStdString(metadata["requestId"].get<std::string>()), requestId);
    QCOMPARE(metadata["internalOnly"], OrderedJson(sentInternal));
    const OrderedJson &data = metadata["data"];
    QCOMPARE(CorporateFixture::keysOf(data), (QStringList{u"title"_s, u"fileName"_s, u"contentType"_s, u"sizeBytes"_s, u"sha256"_s,
                                                          u"documentKind"_s, u"internalOnly"_s, u"disclosure"_s}));
    QCOMPARE(data["internalOnly"], OrderedJson(sentInternal));
    QCOMPARE(data["disclosure"]["published"], OrderedJson(sentPublished));
    QCOMPARE(data["fileName"], OrderedJson("minutes.pdf"));
    QCOMPARE(data["sizeBytes"], OrderedJson(file.bytes.size()));
    // The digest in lower-case hexadecimal.
    const QString digest = QString::fromStdString(data["sha256"].get<std::string>());
    // The expected digest is computed directly with Qt and not with documentDigest, so the test
    // does not measure that helper against itself.
    QCOMPARE(digest, QString::fromLatin1(QCryptographicHash::hash(file.bytes, QCryptographicHash::Sha256).toHex()));
    QCOMPARE(digest, digest.toLower());
    QMutexLocker lock(&fixture().store().mutex());
    bool kept = false;
    for (const QJsonObject &document : fixture().store().records(u"documents"_s))
        kept = kept || document.value(u"id"_s).toString() == requestId;
    QVERIFY(kept);
}

void CorporateDocumentsTest::timeOutFollowsUpTheSameUpload()
{
    signIn({1118, 1119});
    CorporateDocumentUploadPage *page = openUpload();
    fill(page, 3, false, false);
    page->takeFile(documentsPdfFile());
    fixture().store().setFault(u"CorporateDocument/Upload"_s, CorporateFault::DelayPastLimit);
    // Started and not awaited: the upload can't finish until the clock is moved, so awaiting it
    // here would block.
    test::Started<void> sending(page->submit());
    KORVATH_TRY_COMPARE(uploads().size(), 1);
    fixture().portal->clock.advance(std::chrono::seconds(26));
    sending.result();
    QVERIFY(page->isUncertain());
    QCOMPARE(page->error(), std::optional<QString>(CorporateDocumentUploadPage::uncertainUploadText()));
    QVERIFY(page->pendingMetadata());
    // Form and file are locked because the retry must repeat the same upload. An edit now would
    // put different content under a request id the server may already have accepted.
    QVERIFY(!page->form()->isFormEnabled());
    QVERIFY(!page->pickButton()->isEnabled());
    QVERIFY(page->submitButton()->isEnabled());
    QCOMPARE(page->submitButton()->text(), CorporateMutation::followUpLabel());
    // Counted after the first attempt, so the comparison further down shows whether the follow-up
    // asked for another token.
    const int tokens = int(fixture().requestsTo(u"Corporate/Challenge"_s).size());

    // The follow-up: the same metadata (request id and token too), no new token.
    test::await(page->submit());
    KORVATH_TRY_VERIFY(m_corporate->navigator->top() != static_cast<QWidget *>(page));
    QCOMPARE(uploads().size(), 2);
    const OrderedJson first = metadataOf(uploads().at(0));
    const OrderedJson second = metadataOf(uploads().at(1));
    QCOMPARE(second, first);
    QCOMPARE(second["requestId"], first["requestId"]);
    QCOMPARE(second["altchaToken"], first["altchaToken"]);
    QCOMPARE(int(fixture().requestsTo(u"Corporate/Challenge"_s).size()), tokens);
    // Byte for byte, boundary included, though the clock moved between the two.
    QCOMPARE(uploads().at(1).header("content-type"), uploads().at(0).header("content-type"));
    QCOMPARE(uploads().at(1).body, uploads().at(0).body);
}

void CorporateDocumentsTest::failedTokenIsADefiniteFailure()
{
    signIn({1118, 1119});
    CorporateDocumentUploadPage *page = openUpload();
    fill(page, 3, false, false);
    page->takeFile(documentsPdfFile());
    const QString requestId = page->requestId();
    fixture().server().replyOnce("POST", PortalFixture::api(u"Corporate/Challenge"_s), DevReply::empty(500));
    test::await(page->submit());
    // Nothing was sent: no unknown outcome, the form stays editable, the id stays.
    QVERIFY(uploads().isEmpty());
    QVERIFY(!page->isUncertain());
    QVERIFY(!page->pendingMetadata());
    QCOMPARE(page->error(), std::optional<QString>(CorporateDocumentUploadPage::refusedUploadText()));
    QVERIFY(page->form()->isFormEnabled());
    QVERIFY(page->pickButton()->isEnabled());
    QCOMPARE(page->submitButton()->text(), u"ثبت سند در مخزن خصوصی"_s);
    // The id was not used up, as no upload carried it. A refusal by the upload endpoint is
    // different and brings a new id, as refusedUploadTakesANewRequestId shows.
    QCOMPARE(page->requestId(), requestId);

    // The next press asks for a token again under the same id and sends.
    test::await(page->submit());
    KORVATH_TRY_VERIFY(m_corporate->navigator->top() != static_cast<QWidget *>(page));
    const QJsonObject challenge = fixture().requestsTo(u"Corporate/Challenge"_s).last().jsonBody();
    // The token is requested for this action and this request id, so the challenge and the
    // upload's metadata have to name the same id.
    QCOMPARE(challenge, (QJsonObject{{u"action"_s, u"documents.upload"_s}, {u"requestId"_s, requestId}}));
    QCOMPARE(metadataOf(uploads().last())["requestId"], OrderedJson(requestId.toStdString()));
}

void CorporateDocumentsTest::refusedUploadTakesANewRequestId()
{
    signIn({1118, 1119});
    CorporateDocumentUploadPage *page = openUpload();
    fill(page, 3, false, false);
    page->takeFile(documentsPdfFile());
    const QString requestId = page->requestId();
    // The upload itself is answered with a 400. That is a definite answer, unlike a time-out, so
    // the page keeps no pending metadata and does not offer a follow-up.
    fixture().server().replyOnce("POST", PortalFixture::api(u"CorporateDocument/Upload"_s),
                                 DevReply::failure(u"فایل با مشخصات سند مطابقت ندارد."_s).withStatus(400));
    test::await(page->submit());
    QCOMPARE(uploads().size(), 1);
    QVERIFY(!page->isUncertain());
    QVERIFY(!page->pendingMetadata());
    QCOMPARE(page->error(), std::optional<QString>(CorporateDocumentUploadPage::refusedUploadText()));
    // The refused id is given up, so a corrected upload goes out as a new request and not as a
    // repeat of the refused one.
    QVERIFY(page->requestId() != requestId);
    QVERIFY(page->form()->isFormEnabled());
    QCOMPARE(m_corporate->navigator->top(), static_cast<QWidget *>(page));
}

void CorporateDocumentsTest::pickedBytesAreZeroed()
{
    signIn({1118, 1119});
    documentsWipes = {};
    // Installed before the page exists, so no wipe of its buffers can be missed.
    wipeWatch() = documentsWatchWipe;
    CorporateDocumentUploadPage *page = openUpload();
    // A folder of its own: another run of the suite beside this one picks a file of its own.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString pdf = folder.filePath(u"picked.pdf"_s);
    {
        // The inner block closes the file, which flushes it to disk before the page reads it.
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(documentsPdfFile("first").bytes);
    }
    // The host returns a path and not the contents, so the page reads the bytes itself and holds
    // the buffer this test follows.
    fixture().portal->hostMethods.insert(u"pickDocument"_s, [pdf](const MethodCall &, const MethodResult &result) { result.success(pdf); });
    test::await(page->pickFile());
    QVERIFY(page->file());
    QCOMPARE(page->file()->bytes, documentsPdfFile("first").bytes);
    // The address identifies the buffer later on. It must not be dereferenced once takeFile has
    // replaced the file.
    const char *first = page->file()->bytes.constData();
    const QString firstRequest = page->requestId();

    // Another file takes its place: the first one's bytes are zeroed, the request is new.
    page->takeFile(documentsPdfFile("second"));
    QVERIFY(documentsWipes.buffers.contains(first));
    QVERIFY(documentsWipes.allZero);
    QVERIFY(page->requestId() != firstRequest);

    // And when the page goes.
    const char *second = page->file()->bytes.constData();
    m_corporate->navigator->pop();
    // Popping leaves the page to deferred deletion, which an ordinary pass over the events may not
    // carry out. Sending those events here runs the destructor before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(documentsWipes.buffers.contains(second));
    QVERIFY(documentsWipes.allZero);
}

void CorporateDocumentsTest::leavingWithAPickedFileAsksFirst()
{
    signIn({1118, 1119});
    CorporateDocumentUploadPage *page = openUpload();
    QVERIFY(!PageNavigator::hasUnsavedChanges(page));
    // The form is left untouched, so the picked file alone has to count as an unsaved change.
    page->takeFile(documentsPdfFile());
    QVERIFY(PageNavigator::hasUnsavedChanges(page));
    // The answer is set before going back, so it is ready when the question comes up. false means
    // staying on the page.
    fixture().dialogs->answer(false); // "ماندن"
    m_corporate->navigator->goBack();
    KORVATH_TRY_COMPARE(fixture().dialogs->requests.size(), 1);
    QCOMPARE(fixture().dialogs->requests.last().message, PageNavigator::unsavedChangesQuestion());
    QCOMPARE(m_corporate->navigator->top(), static_cast<QWidget *>(page));
}

// The class has Q_OBJECT in a .cpp file, so the generated .moc has to be included at the end,
// after the class is complete.
KORVATH_TEST_MAIN(CorporateDocumentsTest)
#include "corporate_documents_test.moc"
