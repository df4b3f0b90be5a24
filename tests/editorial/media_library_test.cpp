// The editorial page frame and the media library: rows, status labels, the pager, the staff
// gate with its owner, and the library against the stand-in's file store.
#include "editorial/editorial_rows.h"
#include "editorial/media_library.h"
#include "editorial/media_paths.h"
#include "editorial/media_preview.h"
#include "editorial/post_editor.h"
#include "admin_console/list_pager.h"
#include "editorial/staff_screen.h"
#include "test_main.h"
#include "test_paths.h"

#include "core/kit/data_section.h"
#include "core/kit/error_feedback.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/network_artwork.h"
#include "core/kit/theme.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/kit/text_block.h"
#include "core/net/photo_memory.h"
#include "core/net/portal_failure.h"

#include "await_task.h"
#include "held_photo_memory.h"
#include "portal_fixture.h"
#include "sample_fixture.h"
#include "sample_api.h"
#include "scripted_dialogs.h"
#include "shown_widgets.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::PortalFixture;
using korvath::test::ScriptedDialogs;

namespace {

// One row in the shape the listing reply uses. Without the third argument the row is a file; pass
// true for a folder.
QJsonObject entry(const QString &name, const QString &path, bool folder = false)
{
    return QJsonObject{{u"name"_s, name}, {u"path"_s, path}, {u"isDirectory"_s, folder}};
}

// The body of a FileManager/list reply. The total is a QJsonValue so that a test can pass a number
// or Undefined.
QJsonObject listing(const QList<QJsonObject> &entries, const QJsonValue &total)
{
    QJsonArray items;
    for (const QJsonObject &e : entries)
        items.append(e);
    QJsonObject reply{{u"items"_s, items}};
    // An Undefined total leaves the key out of the reply altogether, which is how the "missing"
    // row of pagesByTheTotal gets a reply without a count.
    if (!total.isUndefined())
        reply.insert(u"totalCount"_s, total);
    return reply;
}

// A picture no sample could be taken for: four colours, one a quarter, and a white line near
// its top.
QImage quarteredPicture()
{
    // At 240 by 160 the quarters meet at (120, 80). showsQuarters samples this picture at fixed
    // points, so a change of size here must be carried over there.
    QImage image(240, 160, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const bool left = x < image.width() / 2;
            const bool top = y < image.height() / 2;
            const QColor colour = top ? (left ? QColor(220, 20, 60) : QColor(30, 60, 200)) : (left ? QColor(250, 210, 0) : QColor(150, 0, 160));
            // The white row at y 5 lies away from the points showsQuarters reads (y 40 and 120).
            // It counts only in the comparison of the whole decoded image.
            image.setPixelColor(x, y, y == 5 ? QColor(Qt::white) : colour);
        }
    }
    return image;
}

// PNG loses nothing, so a picture sent this way can afterwards be compared with its source pixel
// for pixel; a JPEG could not.
QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Whether what a widget shows of a picture laid out around its middle has the picture's four
// colours, each in its quarter.
bool showsQuarters(QWidget *widget, const QImage &picture)
{
    const QImage shown = widget->grab().toImage();
    const QPoint middle(shown.width() / 2, shown.height() / 2);
    const int step = 8;
    // Each pair holds a point 8 pixels diagonally off the middle of what is shown and the centre
    // of the matching quarter in the 240 by 160 source, such as (60, 40) for the top left. Staying
    // near the middle keeps the check valid when the edges are cropped or have margins.
    const QList<QPair<QPoint, QPoint>> places{{middle + QPoint(-step, -step), QPoint(60, 40)},
                                              {middle + QPoint(step, -step), QPoint(180, 40)},
                                              {middle + QPoint(-step, step), QPoint(60, 120)},
                                              {middle + QPoint(step, step), QPoint(180, 120)}};
    for (const auto &[at, in] : places) {
        const QColor seen = shown.pixelColor(at * shown.devicePixelRatio());
        const QColor meant = picture.pixelColor(in);
        // Up to 12 steps a channel are let through for scaling and smoothing. The four colours lie
        // much further apart than that: the top two differ by 190 in red alone, so swapped
        // quarters are still noticed.
        if (qAbs(seen.red() - meant.red()) > 12 || qAbs(seen.green() - meant.green()) > 12 || qAbs(seen.blue() - meant.blue()) > 12) {
            qWarning() << "at" << at << "shown" << seen << "instead of" << meant;
            return false;
        }
    }
    return true;
}

// A small picture that decodes whole. The upload tests take it as it is, pad it with zero bytes up
// to the size limit, or cut its end off.
QByteArray jpegBytes()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

} // namespace

// Each test works on a fresh sample site: init builds it, the test signs in with a set of
// permission numbers, pushes a library page on the navigator, waits for its listing and then reads
// the page's widgets or the requests the server recorded. The host's image picker is replaced by a
// hook that answers from m_picked and m_pickFails, so those two are set before an upload starts.
class MediaLibraryTest : public QObject
{
    Q_OBJECT

private:
    // Owns the whole site. m_fixture only points into it, so it is valid from init until cleanup
    // resets this.
    std::unique_ptr<test::SampleFixture> m_site;
    PortalFixture *m_fixture = nullptr;
    // Lives as long as the test object, not one test, so files stay between tests and writing the
    // same name again replaces the earlier content.
    QTemporaryDir m_files;
    QVariant m_picked;     // what the host's picker answers
    // Checked before m_picked: when set, the host answers with an error whatever m_picked holds.
    bool m_pickFails = false;

    devserver::DevServer &server() { return m_fixture->server; }

    // Signs in through the stand-in's own tokens (so its permission checks apply).
    QJsonObject signInWith(const QSet<qint64> &permissions, const QString &user = u"editor"_s)
    {
        // Every call makes a new session id, even for the same user name, and a token that runs
        // for an hour from now.
        devserver::DevTokens::Claims claims{user, devserver::DevTokens::newSid(), permissions,
                                            QDateTime::currentDateTimeUtc().addSecs(3600)};
        const QJsonObject tokens{{u"accessToken"_s, m_site->samples->tokens().issue(claims)},
                                 {u"refreshToken"_s, QString(u"refresh-"_s + devserver::DevTokens::newSid())},
                                 {u"expiresAt"_s, claims.expiresAt.toSecsSinceEpoch()}};
        // The tokens go in through the stored session, as if the app were started with an earlier
        // sign-in, and are returned so that a test can come back to this same account later.
        restore(tokens);
        return tokens;
    }

    // Replaces the stored session and has the client read it again, which also switches accounts
    // when one is already signed in. A failed QVERIFY leaves only this helper; the calling test
    // runs on.
    void restore(const QJsonObject &tokens)
    {
        m_fixture->storedSession = PortalFixture::accountRecord(tokens);
        test::await(m_fixture->client->restore());
        QVERIFY(m_fixture->client->signedIn());
    }

    // Sign in before calling this: what the page offers depends on the account's permissions. The
    // navigator has the page afterwards, so the pointer holds only while the page stays there; a
    // pop or a choice in picker mode ends it.
    MediaLibrary *openLibrary(bool picker = false)
    {
        auto *library = new MediaLibrary(m_fixture->client.get(), picker);
        m_site->navigator->push(library, u"/panel/content/file-manager"_s);
        return library;
    }

    // The library open at the players' folder, for an editor who may list and upload.
    MediaLibrary *openPlayersToUpload()
    {
        signInWith({1078, 1011, 1012});
        MediaLibrary *library = openLibrary();
        waitListed(library);
        library->openFolder(u"/files/cms/players"_s);
        waitListed(library);
        return library;
    }

    // Call this after each step that starts a load, such as openFolder or a press on the pager,
    // and before reading the content. It needs an account that may list, since listing() is null
    // without that permission.
    static void waitListed(MediaLibrary *library)
    {
        QVERIFY(library->listing());
        KORVATH_TRY_VERIFY(library->listing()->phase() != DataSection::Phase::Waiting);
        if (library->listing()->phase() == DataSection::Phase::Failed) {
            // This text stays when the stored error is something other than a PortalFailure; for a
            // PortalFailure the user's message replaces it, so the test log says why the listing
            // failed.
            QString why = u"the listing failed"_s;
            try {
                // The section keeps its error as an exception pointer, and throwing it again is
                // the way to get at its type and message.
                std::rethrow_exception(library->listing()->error());
            } catch (const PortalFailure &failure) {
                why = failure.userMessage();
            } catch (...) {
            }
            QFAIL(qPrintable(why));
        }
    }

    // The accessible names of the buttons in the current content, in the order findChildren gives
    // them; tests rely on that order when they take the first one as the top row. Buttons without
    // an accessible name are passed over, and without content the list is empty.
    static QStringList shownNames(MediaLibrary *library)
    {
        QStringList names;
        if (!library->listing() || !library->listing()->current())
            return names;
        for (QAbstractButton *button : library->listing()->current()->findChildren<QAbstractButton *>()) {
            if (!button->accessibleName().isEmpty())
                names.append(button->accessibleName());
        }
        return names;
    }

    // Settled means no longer loading, so a thumbnail that failed counts too, as does a page with
    // none. A test that needs the pictures themselves checks for Loaded as well.
    static bool thumbnailsSettled(MediaLibrary *library)
    {
        for (const NetworkArtwork *artwork : library->findChildren<NetworkArtwork *>()) {
            if (artwork->state() == NetworkArtwork::State::Loading)
                return false;
        }
        return true;
    }

    // Looks the pager up afresh under the current content. Call it again after a page change
    // instead of keeping the pointer, since it belongs to the content that was shown then.
    static ListPager *pagerOf(MediaLibrary *library)
    {
        ListPager *pager = library->listing()->current()->findChild<ListPager *>();
        // QVERIFY returns without a value and so cannot be used in a function that returns a
        // pointer; qFatal ends the run instead of handing back null.
        if (!pager)
            qFatal("no pager under the listing");
        return pager;
    }

    // Returns the full path. The file is closed when the function returns, so its bytes are on
    // disk before the library opens it.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        // A short write counts as a failure too; otherwise a cut-off file could pass for the
        // picture a test meant to offer.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write a test file");
        return path;
    }

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }

    // Qt Test runs this before every test function and again for each data row, so recorded
    // requests, scripted replies and uploads do not carry over from one row to the next.
    void init()
    {
        m_site = std::make_unique<test::SampleFixture>(test::SampleSetup{.window = {460, 740}});
        m_fixture = m_site->portal.get();
        m_picked = {};
        m_pickFails = false;
        // The hook reads the two members when the picker is called, not now, so a test can set
        // them after init. An m_picked left empty is the answer of a user who cancelled.
        m_fixture->hostMethods[u"pickImage"_s] = [this](const MethodCall &, const MethodResult &result) {
            if (m_pickFails)
                return result.error(u"PICK_FAILED"_s, u"no dialog"_s);
            result.success(m_picked);
        };
    }

    void cleanup()
    {
        // Takes the navigator and its pages down with the site. m_fixture is left pointing at
        // nothing until the next init sets it.
        m_site.reset();
    }

    void rows_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<int>("count");

        // Two entries that are not objects stand before two that are. The expected count of 2 says
        // that the first two are dropped without giving up the rest.
        const QJsonArray mixed{1, u"x"_s, QJsonObject{{u"a"_s, 1}}, QJsonObject{{u"b"_s, 2}}};
        QTest::newRow("array") << QJsonValue(mixed) << 2;
        QTest::newRow("items") << QJsonValue(QJsonObject{{u"items"_s, mixed}}) << 2;
        QTest::newRow("object without items") << QJsonValue(QJsonObject{{u"a"_s, 1}}) << 0;
        // An "items" of the wrong type gives no rows rather than an error; the same goes for null
        // and for plain text.
        QTest::newRow("items not a list") << QJsonValue(QJsonObject{{u"items"_s, QJsonObject{}}}) << 0;
        QTest::newRow("null") << QJsonValue() << 0;
        QTest::newRow("text") << QJsonValue(u"rows"_s) << 0;
    }

    void rows()
    {
        QFETCH(QJsonValue, data);
        QFETCH(int, count);
        const QList<QJsonObject> rows = editorialRows(data);
        QCOMPARE(rows.size(), count);
        // Both rows with a count of 2 use the same mixed array, so they must give the same two
        // objects in their original order.
        if (count == 2) {
            QCOMPARE(rows.at(0), (QJsonObject{{u"a"_s, 1}}));
            QCOMPARE(rows.at(1), (QJsonObject{{u"b"_s, 2}}));
        }
    }

    void statusLabels_data()
    {
        QTest::addColumn<QJsonValue>("status");
        QTest::addColumn<QString>("label");

        QTest::newRow("draft") << QJsonValue(1) << u"پیش‌نویس"_s;
        QTest::newRow("published") << QJsonValue(2) << u"منتشرشده"_s;
        QTest::newRow("archived") << QJsonValue(3) << u"بایگانی"_s;
        QTest::newRow("other") << QJsonValue(4) << u"نامشخص"_s;
        // A status sent as the text "2" is not read as the number 2: it gets the label for an
        // unknown status, like a number outside 1 to 3 or a missing value.
        QTest::newRow("text") << QJsonValue(u"2"_s) << u"نامشخص"_s;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << u"نامشخص"_s;
    }

    void statusLabels()
    {
        QFETCH(QJsonValue, status);
        QFETCH(QString, label);
        QCOMPARE(postStatusLabel(status), label);
    }

    void paths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<bool>("openable");
        QTest::addColumn<bool>("picture");

        QTest::newRow("cms folder") << u"/files/cms/x"_s << u"/files/cms"_s << true << false;
        // The top folder has an empty parent, and an empty folder is the library's root. That is
        // how going up ends.
        QTest::newRow("files") << u"/files"_s << QString() << false << false;
        QTest::newRow("no slash") << u"abc"_s << QString() << false << false;
        QTest::newRow("cms root") << u"/files/cms"_s << u"/files"_s << true << false;
        // The parent is cut from the text at the last slash and ".." is not resolved, so it comes
        // out as "/files/cms/..". What keeps such a path shut is the openable check.
        QTest::newRow("climbing out") << u"/files/cms/../x"_s << u"/files/cms/.."_s << false << false;
        QTest::newRow("backslash") << u"/files/cms/a\\b"_s << u"/files/cms"_s << false << false;
        // "/files/cmsx" starts with the same letters as "/files/cms" but is a different folder, so
        // a bare prefix comparison would wrongly let it through.
        QTest::newRow("lookalike") << u"/files/cmsx/a"_s << u"/files/cmsx"_s << false << false;
        // Openable looks at where the path lies, not at what it names, so a picture inside the
        // store is openable by that check too. The extension is compared without regard to case.
        QTest::newRow("picture in capitals") << u"/files/cms/A.JPEG"_s << u"/files/cms"_s << true << true;
        QTest::newRow("webp") << u"/files/cms/news/b.webp"_s << u"/files/cms/news"_s << true << true;
        QTest::newRow("png elsewhere") << u"/other/a.png"_s << u"/other"_s << false << false;
        // Inside the store, yet not a picture: svg is not among the extensions taken.
        QTest::newRow("svg") << u"/files/cms/a.svg"_s << u"/files/cms"_s << true << false;
    }

    void paths()
    {
        QFETCH(QString, path);
        QFETCH(QString, parent);
        QFETCH(bool, openable);
        QFETCH(bool, picture);
        QCOMPARE(mediaParentFolder(path), parent);
        QCOMPARE(mediaFolderOpenable(path), openable);
        QCOMPARE(isMediaPicture(path, m_fixture->client.get()), picture);
    }

    void sniffing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("extension");

        QTest::newRow("jpeg") << jpegBytes() << u"jpg"_s;
        QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1A\n....") << u"png"_s;
        // The length is given because the literal contains zero bytes; without it the array would
        // end after "RIFF". It is 4 + 4 + 4 + 4 = 16 bytes, with "WEBP" starting at offset 8.
        QTest::newRow("webp") << QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16) << u"webp"_s;
        QTest::newRow("bmp") << QByteArray("BM....") << QString();
        // Carries the same first four bytes as a WebP file, so the sniffing has to read the mark
        // at offset 8 as well.
        QTest::newRow("riff but not webp") << QByteArray("RIFF\0\0\0\0WAVE", 12) << QString();
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void sniffing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, extension);
        // An unrecognised type comes back as no value, which is turned into the empty string the
        // data rows expect.
        QCOMPARE(sniffedPictureExtension(bytes).value_or(QString()), extension);
    }

    // The desk's pager: text buttons at the two ends, no number, asking for a page by number.
    void pager()
    {
        QList<int> asked;
        // Both pagers report into the same list, so the order of the clicks shows in the result.
        const auto note = [&asked](int page) { asked.append(page); };
        ListPager first(PagerLook::ends());
        connect(&first, &ListPager::pageRequested, this, note);
        first.showPage(1, 1, 2); // two pages, counted as one-row pages
        QVERIFY(!first.previousButton()->isEnabled());
        QVERIFY(first.nextButton()->isEnabled());
        QVERIFY(qobject_cast<TextButton *>(first.nextButton()));
        QVERIFY(first.pageNumber()->isHidden());
        first.nextButton()->click();
        ListPager third(PagerLook::ends());
        connect(&third, &ListPager::pageRequested, this, note);
        third.showPage(3, 1, 3);
        QVERIFY(third.previousButton()->isEnabled());
        QVERIFY(!third.nextButton()->isEnabled());
        third.previousButton()->click();
        // Next on page 1 asks for page 2, and previous on page 3 of 3 asks for page 2 as well. The
        // pager counts pages from 1, while the library's pageIndex starts at 0.
        QCOMPARE(asked, (QList<int>{2, 2}));
    }

    void staffScreenKeepsToItsOwner()
    {
        const QJsonObject accountA = signInWith({1078});
        auto *body = new QWidget;
        StaffScreen screen(m_fixture->client.get(), u"عنوان"_s, body);
        // Asks for 1011 on top of what a staff page needs. The first account has only 1078, so
        // this one is shut from the start while the plain one is open.
        StaffScreen gated(m_fixture->client.get(), u"عنوان"_s, new QWidget, 1011);
        QVERIFY(screen.allowed());
        QVERIFY(!gated.allowed());
        // The same user name again, but a new session and no 1078.
        signInWith({1000});
        QVERIFY(!screen.allowed());
        QVERIFY(!gated.allowed());
        // With the first account's own tokens back, the page opens again without being rebuilt;
        // the body is still the widget it was made with.
        restore(accountA);
        QVERIFY(screen.allowed());
        QCOMPARE(screen.body(), body);
        test::await(m_fixture->client->logout());
        QVERIFY(!screen.allowed());
        // A page opened signed out stays closed, also after a sign-in.
        StaffScreen closed(m_fixture->client.get(), u"عنوان"_s, new QWidget);
        restore(accountA);
        QVERIFY(!closed.allowed());
        QVERIFY(screen.allowed());
    }

    void browsesTheStore()
    {
        signInWith({1078, 1011, 1012});
        MediaLibrary *library = openLibrary();
        QVERIFY(library->upButton()->isHidden());
        waitListed(library);
        QCOMPARE(shownNames(library), QStringList{u"cms"_s});
        library->openFolder(u"/files/cms"_s);
        waitListed(library);
        QVERIFY(!library->upButton()->isHidden());
        library->openFolder(u"/files/cms/news"_s);
        waitListed(library);
        // The folder holds 50 entries: two full pages of 20 and a last one of 10, which is where
        // the next button must be off.
        QCOMPARE(shownNames(library).size(), 20);
        QVERIFY(pagerOf(library)->nextButton()->isEnabled());
        QVERIFY(!pagerOf(library)->previousButton()->isEnabled());
        pagerOf(library)->nextButton()->click();
        waitListed(library);
        QVERIFY(pagerOf(library)->previousButton()->isEnabled());
        pagerOf(library)->nextButton()->click();
        waitListed(library);
        // Two presses on next from index 0 give index 2, the third page.
        QCOMPARE(library->pageIndex(), 2);
        QCOMPARE(shownNames(library).size(), 10);
        QVERIFY(!pagerOf(library)->nextButton()->isEnabled());
        const devserver::RecordedRequest last = server().requestsTo(PortalFixture::api(u"FileManager/list"_s)).last();
        // Checks the exact query, so the zero-based index and the page size of 20 are both held to
        // what the server is sent.
        QCOMPARE(last.query.toString(QUrl::FullyDecoded), u"path=/files/cms/news&pageIndex=2&pageSize=20"_s);
        // Up to the root, one folder at a time.
        library->openParent();
        QCOMPARE(library->folder(), u"/files/cms"_s);
        // Going up starts the parent folder at its first page; the index 2 of the folder just left
        // must not be carried along.
        QCOMPARE(library->pageIndex(), 0);
        library->openParent();
        // openParent reaches "/files" although mediaFolderOpenable refuses that path to
        // openFolder. The folder changes at once, so these steps need no wait for a listing.
        QCOMPARE(library->folder(), u"/files"_s);
        library->openParent();
        QCOMPARE(library->folder(), QString());
        QVERIFY(library->upButton()->isHidden());
    }

    void pagesByTheTotal_data()
    {
        QTest::addColumn<QJsonValue>("total");
        QTest::addColumn<bool>("next");

        // With 20 rows a page, a total of 20 is filled by the first page and 21 needs a second.
        // Without a total, a full page is not taken as a sign that more follows.
        QTest::newRow("20") << QJsonValue(20) << false;
        QTest::newRow("21") << QJsonValue(21) << true;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
    }

    void pagesByTheTotal()
    {
        QFETCH(QJsonValue, total);
        QFETCH(bool, next);
        QList<QJsonObject> entries;
        for (int i = 0; i < 20; ++i)
            entries.append(entry(u"تصویر-%1.jpg"_s.arg(i), u"/files/cms/news/p%1.jpg"_s.arg(i)));
        // Set before the library opens, because opening it sends the request this reply is for.
        server().replyOnce("GET", PortalFixture::api(u"FileManager/list"_s), DevReply::json(listing(entries, total)));
        signInWith({1078, 1011});
        MediaLibrary *library = openLibrary();
        waitListed(library);
        QCOMPARE(pagerOf(library)->nextButton()->isEnabled(), next);
    }

    void foldersOutsideTheStoreNeverOpen()
    {
        server().replyOnce("GET", PortalFixture::api(u"FileManager/list"_s),
                           DevReply::json(listing({entry(u"etc"_s, u"/etc"_s, true), entry(u"بالا"_s, u"/files/cms/../x"_s, true),
                                                   entry(u"اخبار"_s, u"/files/cms/news"_s, true),
                                                   entry(u"لوگو.svg"_s, u"/files/cms/logo.svg"_s),
                                                   entry(u"x.png"_s, u"/other/x.png"_s)},
                                                  5)));
        signInWith({1078, 1011});
        MediaLibrary *library = openLibrary();
        waitListed(library);
        QWidget *content = library->listing()->current();
        QList<QAbstractButton *> rows;
        for (QAbstractButton *button : content->findChildren<QAbstractButton *>()) {
            if (!button->accessibleName().isEmpty())
                rows.append(button);
        }
        // Entries that cannot be opened are still listed, only disabled, so the buttons match the
        // five reply entries by index.
        QCOMPARE(rows.size(), 5);
        QVERIFY(!rows.at(0)->isEnabled());
        QVERIFY(!rows.at(1)->isEnabled());
        QVERIFY(rows.at(2)->isEnabled());
        // Files that are no pictures can be neither opened nor chosen.
        QVERIFY(!rows.at(3)->isEnabled());
        QVERIFY(!rows.at(4)->isEnabled());
        // The disabled row is not the only guard: asking for the folder directly is refused too,
        // and the library stays at its root.
        library->openFolder(u"/etc"_s);
        QCOMPARE(library->folder(), QString());
    }

    void emptyFolder()
    {
        // An empty folder is a successful listing, not a failure; waitListed would otherwise fail
        // the test before the notice is looked for.
        server().replyOnce("GET", PortalFixture::api(u"FileManager/list"_s), DevReply::json(listing({}, 0)));
        signInWith({1078, 1011});
        MediaLibrary *library = openLibrary();
        waitListed(library);
        const PortalNotice *notice = library->listing()->current()->findChild<PortalNotice *>();
        QVERIFY(notice);
        QCOMPARE(notice->titleBlock()->text(), u"پوشه خالی است"_s);
    }

    void permissions_data()
    {
        QTest::addColumn<QList<qint64>>("permissions");
        QTest::addColumn<bool>("listing");
        QTest::addColumn<bool>("upload");

        // 1011 brings the listing and 1012 the upload button, each without the other. 1078 is in
        // each row, and the last one shows that alone it gives neither.
        QTest::newRow("both") << QList<qint64>{1078, 1011, 1012} << true << true;
        QTest::newRow("upload only") << QList<qint64>{1078, 1012} << false << true;
        QTest::newRow("listing only") << QList<qint64>{1078, 1011} << true << false;
        QTest::newRow("console only") << QList<qint64>{1078} << false << false;
    }

    void permissions()
    {
        QFETCH(QList<qint64>, permissions);
        QFETCH(bool, listing);
        QFETCH(bool, upload);
        signInWith(QSet<qint64>(permissions.cbegin(), permissions.cend()));
        MediaLibrary *library = openLibrary();
        QCOMPARE(library->listing() != nullptr, listing);
        // isHidden reads the button's own flag, so the answer does not depend on whether its
        // parents are on screen.
        QCOMPARE(!library->uploadButton()->isHidden(), upload);
    }

    void uploads_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // written as the picked file; empty: none
        QTest::addColumn<QVariant>("answer");  // when not a file
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("sent");

        const QString done = u"تصویر بارگذاری شد؛ برای درج، آن را انتخاب کنید."_s;
        const QString refused = u"تصویر یا دسترسی بارگذاری معتبر نیست."_s;
        const QString connection = u"اطلاعات دریافت نشد؛ اتصال را بررسی کنید."_s;
        QByteArray over = jpegBytes();
        // 10 MiB is 10 × 1024 × 1024 = 10,485,760 bytes, so this file is one byte over. The
        // picture at its start is intact, which leaves the size as the reason for the refusal.
        over.append(QByteArray(10'485'761 - over.size(), '\0'));
        QTest::newRow("jpeg in capitals") << u"عکس.JPEG"_s << jpegBytes() << QVariant() << done << false << true;
        QTest::newRow("over 10 MiB") << u"bigger.jpg"_s << over << QVariant()
                                     << u"حداکثر حجم تصویر ۱۰ مگابایت است."_s << true << false;
        QTest::newRow("bmp") << u"a.bmp"_s << QByteArray("BM\0\0\0\0", 6) << QVariant() << refused << true << false;
        QTest::newRow("a picture by name only") << u"a.png"_s << QByteArray("<html>") << QVariant() << refused << true << false;
        // The first bytes name the type, but the picture must decode whole.
        QTest::newRow("only the JPEG mark") << u"a.jpg"_s << QByteArray("\xFF\xD8\xFF\xE0 and then text") << QVariant() << refused
                                            << true << false;
        // The head is intact, so sniffing alone would accept it; only decoding to the end finds
        // the missing 40 bytes.
        QTest::newRow("a JPEG cut short") << u"a.jpg"_s << jpegBytes().chopped(40) << QVariant() << refused << true << false;
        QTest::newRow("vanished") << QString() << QByteArray() << QVariant(u"/nowhere/gone.jpg"_s) << connection << true << false;
        QTest::newRow("a folder") << QString() << QByteArray() << QVariant(u"/tmp"_s) << connection << true << false;
        // The host may hand over the bytes with their extension instead of a path, and that is
        // uploaded like a file.
        QTest::newRow("bytes and extension") << QString() << QByteArray()
                                             << QVariant(QVariantMap{{u"bytes"_s, jpegBytes()}, {u"extension"_s, u"jpg"_s}})
                                             << done << false << true;
        QTest::newRow("another answer") << QString() << QByteArray() << QVariant(42) << connection << true << false;
        // "fail" never reaches the library as an answer: uploads() turns it into m_pickFails, and
        // the host replies with an error.
        QTest::newRow("host failed") << QString() << QByteArray() << QVariant(u"fail"_s) << connection << true << false;
        // Cancelling is not an error: no message appears and nothing is sent.
        QTest::newRow("cancelled") << QString() << QByteArray() << QVariant() << QString() << false << false;
    }

    void uploads()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QVariant, answer);
        QFETCH(QString, message);
        QFETCH(bool, error);
        QFETCH(bool, sent);
        // A row with a name has its bytes written to a file and answers with that path; a row
        // without one gives its answer as it stands.
        m_picked = name.isEmpty() ? answer : QVariant(writeFile(name, bytes));
        m_pickFails = answer == QVariant(u"fail"_s);
        MediaLibrary *library = openPlayersToUpload();
        // Taken after the folder has been opened and listed, so that only a reload caused by the
        // upload itself is counted.
        const int reloads = library->reloads();
        test::await(library->upload());
        QVERIFY(!library->uploading());
        QCOMPARE(library->message().value_or(QString()), message);
        QCOMPARE(library->messageIsError(), error);
        const QList<devserver::RecordedRequest> uploads = server().requestsTo(PortalFixture::api(u"FileManager/Upload"_s));
        QCOMPARE(uploads.size(), sent ? 1 : 0);
        if (!sent) {
            // An upload that was refused or cancelled leaves the listing as it is, without
            // fetching it again.
            QCOMPARE(library->reloads(), reloads);
            if (error)
                QVERIFY(library->messageView()->inherits("korvath::ErrorFeedback"));
            return;
        }
        // The picture goes as a jpg, and the listing shows it first, on page 0 of the folder.
        QVERIFY(uploads.first().body.contains("filename=\""));
        // The raw multipart text is matched, so the file name and its content type must sit side
        // by side in the same part. It also shows that a picked ".JPEG" is sent as ".jpg".
        QVERIFY(uploads.first().body.contains(".jpg\"\r\nContent-Type: image/jpeg"));
        QVERIFY(uploads.first().body.contains("/files/cms/players"));
        QCOMPARE(library->reloads(), reloads + 1);
        QCOMPARE(library->pageIndex(), 0);
        waitListed(library);
        // The stored file has a name of its own starting with "upload-", not the name of the
        // picked file.
        QVERIFY(shownNames(library).first().startsWith(u"upload-"_s));
    }

    void uploadedPictureShowsAsItself_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("in the library") << u"library"_s;
        QTest::newRow("in its preview") << u"preview"_s;
        QTest::newRow("as a post's featured picture") << u"post"_s;
    }

    // A picture uploaded into the store shows as itself wherever it is shown, each pixel as it
    // was uploaded, not a picture the store makes up for an address it does not hold.
    void uploadedPictureShowsAsItself()
    {
        QFETCH(QString, where);
        const QImage uploaded = quarteredPicture();
        m_picked = writeFile(u"quarters.png"_s, pngBytes(uploaded));
        MediaLibrary *library = openPlayersToUpload();
        test::await(library->upload());
        QCOMPARE(library->message().value_or(QString()), u"تصویر بارگذاری شد؛ برای درج، آن را انتخاب کنید."_s);
        waitListed(library);
        const QString name = shownNames(library).first();
        // The type is kept as well: a PNG stays ".png".
        QVERIFY(name.startsWith(u"upload-"_s) && name.endsWith(u".png"_s));
        const QString path = u"/files/cms/players/"_s + name;

        QWidget *shown = nullptr;
        QImage decoded;
        std::unique_ptr<MediaPreview> preview;
        if (where == u"preview"_s) {
            preview = std::make_unique<MediaPreview>(m_fixture->client.get(), name, path, false);
            preview->resize(600, 500);
            preview->show();
            KORVATH_TRY_VERIFY(preview->loaded());
            shown = preview->picture();
            decoded = preview->picture()->image();
        } else {
            // In the post case the editor is pushed over the library, so the search below through
            // the navigator's top page looks in the editor. In the library case the top page is
            // still the library.
            if (where == u"post"_s) {
                auto *editor = new PostEditor(m_fixture->client.get(), QJsonObject{});
                m_site->navigator->push(editor, u"/test"_s);
                editor->setImagePath(path);
            }
            NetworkArtwork *artwork = nullptr;
            for (NetworkArtwork *candidate : m_site->navigator->top()->findChildren<NetworkArtwork *>()) {
                // The address may carry the name percent-encoded or plain, so both endings are
                // tried.
                if (candidate->source().endsWith(QString::fromLatin1(QUrl::toPercentEncoding(name))) || candidate->source().endsWith(name))
                    artwork = candidate;
            }
            QVERIFY(artwork);
            KORVATH_TRY_COMPARE(artwork->state(), NetworkArtwork::State::Loaded);
            shown = artwork;
            decoded = artwork->image();
        }
        // The layouts must be done before the widget is grabbed, or the picture could be drawn at
        // a passing size.
        test::settleLayouts();
        // Two separate checks: the decoded image must equal the upload in every pixel, whatever
        // format the decoder chose, and then the widget must really draw it.
        QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), uploaded);
        QVERIFY(showsQuarters(shown, uploaded));
    }

    // The picked picture is read and decoded whole off the UI thread: while its check waits for
    // the memory another decoding holds, the UI thread goes on with its events; the picture
    // goes once the memory is given back.
    void aPickedPictureIsCheckedOffTheUiThread()
    {
        m_picked = writeFile(u"a.jpg"_s, jpegBytes());
        MediaLibrary *library = openPlayersToUpload();
        // Nothing else decodes meanwhile.
        QVERIFY(test::waitUntil([library] { return thumbnailsSettled(library); }));
        PhotoMemory &memory = PhotoMemory::instance();
        // Takes the full capacity, so the check of the picked picture finds none left and has to
        // wait.
        test::HeldPhotoMemory other(memory, memory.capacity(), false, 10000);
        KORVATH_TRY_VERIFY(other.hasTaken());
        // Started but not awaited, so control returns here while the upload is still under way.
        QCoro::Task<> uploading = library->upload();
        // Exactly one waiter is expected, which is why the thumbnails had to settle first: one
        // still decoding could be counted too.
        KORVATH_TRY_COMPARE(memory.waiting(), 1);
        QVERIFY(library->uploading());
        // Must come before the await below, since the upload cannot finish while the test holds
        // the memory it waits for.
        other.letGo();
        test::await(std::move(uploading));
        QCOMPARE(library->message().value_or(QString()), u"تصویر بارگذاری شد؛ برای درج، آن را انتخاب کنید."_s);
        QCOMPARE(server().requestsTo(PortalFixture::api(u"FileManager/Upload"_s)).size(), 1);
    }

    // The limit itself, without sending ten megabytes through the stand-in.
    void pictureSizeLimit()
    {
        QByteArray exactly = jpegBytes();
        // Padded to exactly 10 MiB, the largest size still taken; adding one 'x' further down goes
        // over it.
        exactly.append(QByteArray(10'485'760 - exactly.size(), '\0'));
        const MediaLibrary::PickedPicture picture = MediaLibrary::pickedPicture(writeFile(u"a.JPEG"_s, exactly));
        QCOMPARE(picture.bytes.size(), 10'485'760);
        QCOMPARE(picture.extension, u"jpg"_s);
        const QString larger = writeFile(u"b.jpg"_s, exactly + 'x');
        try {
            MediaLibrary::pickedPicture(larger);
            QFAIL("a picture over 10 MiB was taken");
        } catch (const PortalFailure &failure) {
            QCOMPARE(failure.userMessage(), u"حداکثر حجم تصویر ۱۰ مگابایت است."_s);
        }
    }

    void pickerGivesThePath()
    {
        signInWith({1078, 1011, 1012});
        // Runs up to its first wait, by which time the picker page is already on top of the
        // navigator.
        auto choice = test::start(chooseCmsImage(m_site->navigator->top(), m_fixture->client.get()));
        auto *library = qobject_cast<MediaLibrary *>(m_site->navigator->top());
        QVERIFY(library && library->isPicker());
        waitListed(library);
        library->openFolder(u"/files/cms/players"_s);
        waitListed(library);
        QList<QAbstractButton *> chooses;
        for (QAbstractButton *button : library->listing()->current()->findChildren<QAbstractButton *>()) {
            if (button->text() == u"انتخاب تصویر"_s)
                chooses.append(button);
        }
        QCOMPARE(chooses.size(), 6);
        // The second of the six pictures, so that a picker which simply gave the first one would
        // be noticed.
        chooses.at(1)->click();
        QCOMPARE(choice.result(), std::optional<QString>(u"/files/cms/players/کاپیتان-تیم.jpg"_s));
        // The choice also closes the picker: only the page that was there before is left.
        QCOMPARE(m_site->navigator->depth(), 1);

        // Leaving without a choice gives nothing.
        auto none = test::start(chooseCmsImage(m_site->navigator->top(), m_fixture->client.get()));
        QCOMPARE(m_site->navigator->depth(), 2);
        m_site->navigator->pop();
        // No value, rather than an empty path, tells the caller that nothing was chosen.
        QCOMPARE(none.result(), std::nullopt);
    }

    void previewChoosesToo()
    {
        signInWith({1078, 1011});
        MediaLibrary *library = openLibrary(true);
        QString chosen;
        connect(library, &MediaLibrary::chosen, this, [&chosen](const QString &path) { chosen = path; });
        m_site->dialogs->onShow = [](QDialog *dialog) {
            auto *preview = qobject_cast<MediaPreview *>(dialog);
            QVERIFY(preview);
            QVERIFY(preview->chooseButton());
            QVERIFY(preview->maximumWidth() <= 900 && preview->maximumHeight() <= 650);
            QCOMPARE(preview->closeButton()->toolTip(), u"بستن پیش‌نمایش"_s);
        };
        // The scripted dialog ends with the result it would have after a choice in the preview.
        // The answer must be in place before preview() opens it.
        m_site->dialogs->answer(int(MediaPreview::Chosen));
        QPointer<MediaLibrary> guard(library);
        test::await(library->preview(entry(u"سرمربی.jpg"_s, u"/files/cms/players/سرمربی.jpg"_s)));
        QCOMPARE(chosen, u"/files/cms/players/سرمربی.jpg"_s);
        QCOMPARE(m_site->dialogs->requests.size(), 1);
        // In picker mode a choice in the preview closes the library page itself. Its deletion may
        // come a little later, so the guard is polled rather than read once.
        KORVATH_TRY_VERIFY(!guard);
        // A file that is no picture has no preview.
        MediaLibrary *again = openLibrary(true);
        test::await(again->preview(entry(u"قوانین.pdf"_s, u"/files/cms/documents/قوانین.pdf"_s)));
        // Still the one request from before: the PDF opened no dialog.
        QCOMPARE(m_site->dialogs->requests.size(), 1);
    }

    void previewThatCannotLoad()
    {
        signInWith({1078, 1011});
        server().reply("GET", u"/media/cms"_s, DevReply::empty(404));
        MediaPreview preview(m_fixture->client.get(), u"گم‌شده"_s, u"/files/cms/gone.jpg"_s, false);
        // Connected before the event loop runs again, so that the reply to the request cannot
        // arrive unseen.
        QSignalSpy settled(&preview, &MediaPreview::settled);
        QVERIFY(settled.wait(test::waitCapMs));
        QVERIFY(!preview.loaded());
        QVERIFY(!preview.failure()->isHidden());
        QCOMPARE(preview.failure()->text(), u"تصویر دریافت نشد. اتصال را بررسی کنید."_s);
        // The preview was made with false as its last argument, so there is no choose button at
        // all, not merely a disabled one.
        QVERIFY(!preview.chooseButton());
    }

    // The library with the demo's folders in both themes; every thumbnail arrives. With
    // KORVATH_SNAPSHOT_DIR set the pictures are kept there for looking at.
    void snapshots()
    {
        signInWith({1078, 1011, 1012});
        const QString folder = qEnvironmentVariable("KORVATH_SNAPSHOT_DIR");
        for (const bool dark : {false, true}) {
            // The theme belongs to the whole process, so it is set before the page is built and
            // put back to light after the loop for the tests that follow.
            ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
            MediaLibrary *library = openLibrary(true);
            library->openFolder(u"/files/cms/news"_s);
            waitListed(library);
            QVERIFY(test::waitUntil([library] { return thumbnailsSettled(library); }));
            const QList<NetworkArtwork *> artworks = library->findChildren<NetworkArtwork *>();
            QCOMPARE(artworks.size(), 20);
            for (const NetworkArtwork *artwork : artworks)
                QCOMPARE(artwork->state(), NetworkArtwork::State::Loaded);
            if (!folder.isEmpty())
                m_site->navigator->grab().save(QDir(folder).filePath(dark ? u"media-library-dark.png"_s : u"media-library-light.png"_s));
            m_site->navigator->pop();
        }
        ThemeController::instance().setMode(ThemeMode::Light);
    }

    void zoomAndPan()
    {
        ZoomablePicture picture;
        picture.resize(400, 300);
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(Qt::blue);
        picture.setImage(image);
        // Zooming out stops at 1.0: half of 1.0 is not taken.
        picture.zoomBy(0.5, QPointF(200, 150));
        QCOMPARE(picture.zoom(), 1.0);
        // The widget's centre is (200, 150), so the pointer is at (-100, -50) from it. Doubling
        // would carry that point to (-200, -100), and a pan of (100, 50) brings it back.
        picture.zoomBy(2.0, QPointF(100, 100));
        QCOMPARE(picture.zoom(), 2.0);
        // The point under the pointer stays put: it was 100 left and 50 up of the centre.
        QCOMPARE(picture.pan(), QPointF(100, 50));
        picture.panBy(QPointF(1000, 1000));
        // At zoom 2 the picture is 800 by 600 in a view of 400 by 300. It overhangs by 200 on the
        // left and right and by 150 above and below, and the pan stops there so that no gap opens.
        QCOMPARE(picture.pan(), QPointF(200, 150));
        picture.zoomBy(100, QPointF(200, 150));
        QCOMPARE(picture.zoom(), ZoomablePicture::maxZoom);
        picture.reset();
        QCOMPARE(picture.pan(), QPointF());
    }
};

KORVATH_TEST_MAIN(MediaLibraryTest)
#include "media_library_test.moc"
