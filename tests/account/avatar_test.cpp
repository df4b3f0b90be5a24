// The private avatar with its photo crop and the corporate picker it uses, the account
// overview and the sign-in history, against the stand-in server.
#include "account/account_history_page.h"
#include "account/account_overview.h"
#include "account/private_profile_avatar.h"
#include "account/profile_photo_crop.h"
#include "core/kit/account_boundary.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/text_block.h"
#include "core/net/byte_wipe.h"
#include "core/net/photo_decoder.h"
#include "core/net/portal_failure.h"
#include "core/kit/private_files.h"
#include "test_main.h"
#include "test_paths.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "sample_api.h"
#include "sample_pictures.h"
#include "scripted_dialogs.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;

namespace {

// A quality of -1 leaves the choice to Qt's handler for the format. Tests that compare exact
// colours must ask for PNG, since JPEG is lossy.
QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// mineIsDecodedToItsCircle looks for this same fill colour in the drawn avatar, so the two must
// change together.
QByteArray solidPicture(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x07, 0x55, 0xAD));
    return encoded(image, format, 40);
}

// What the wipe saw of each buffer it zeroed: its size and whether it was all zeros.
QList<QPair<qsizetype, bool>> avatarWiped;

// The record lives in a file-level list because a plain function can capture nothing. The bytes
// are checked during the call, and only the size and the verdict are kept, never the pointer. An
// empty buffer counts as zeroed, since all_of holds for an empty range.
void avatarWatchWipes(const char *data, qsizetype size)
{
    avatarWiped.append({size, std::all_of(data, data + size, [](char c) { return c == 0; })});
}

// A window whose navigator's root page holds an editable avatar.
struct AvatarPage
{
    // Declared first because the navigator takes its address as parent. Qt then deletes the
    // navigator together with the window, so nothing here is deleted by hand.
    QWidget window;
    PageNavigator *navigator = new PageNavigator(&window);
    // Null until placeEditable fills it in.
    PrivateProfileAvatar *avatar = nullptr;
};

// The fallback text differs from the messages the tests expect, so a step that does not fail also
// fails the comparison. Exceptions other than PortalFailure pass through to the caller.
QString failureOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const PortalFailure &failure) {
        return failure.userMessage();
    }
    return u"(no failure)"_s;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// supplies the rows for its namesake, and init and cleanup run around each row, so no row sees the
// server or dialogs of another.
class AvatarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void decodeLimits_data();
    void decodeLimits();
    void viewportSides_data();
    void viewportSides();
    void framingLimits();
    void squarePhotoAtZoomOne();
    void unreadablePhotoLeavesNoWayForward();
    void headerThatUnderstatesTheWidth();
    // Stays below the other decoding tests: its first check is about what they left behind, and it
    // would prove little if it ran before them.
    void photoDecodingLeavesOtherLoadsAlone();
    void corporatePickerMeasuresBeforeReading();
    void mineThatIsNoPictureLeavesTheFallback_data();
    void mineThatIsNoPictureLeavesTheFallback();
    void mineIsDecodedToItsCircle_data();
    void mineIsDecodedToItsCircle();
    void downloadForAnEarlierOwnerIsDropped();
    void avatarsShareOneRequest();
    void uploadFromAPickedPhotoReloadsEveryAvatar();
    void savingShowsOnceTheCropIsConfirmed();
    void deleteAsksAndRespectsOtherChanges();
    void historyShowsTwentyInTehranTime();
    void historyFailuresOfferARetry();
    void historyOpenedSignedOutIsForTheFirstAccountShown();
    void overviewHeaderAndEntries();

private:
    QString api(const QString &action) { return PortalFixture::api(action); }
    void serveSamples();
    // Puts the editable avatar on the page; the host's picker answers with the file at `picked`.
    void placeEditable(AvatarPage &page, const QString &picked);

    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<devserver::SampleApi> m_samples;
    // Qt's image allocation limit as the program started, before any photo was decoded.
    int m_startLimit = 0;
};

// Qt Test calls this once before all other slots, which is what makes the recorded limit the
// untouched one.
void AvatarTest::initTestCase()
{
    m_startLimit = QImageReader::allocationLimit();
}

// A fresh fixture for each test, and for each data row, lets the tests compare request counts with
// absolute numbers such as 1 or 2.
void AvatarTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
}

void AvatarTest::cleanup()
{
    // A failed check returns from the test at once and skips the reset written there, so the watch
    // is removed here too. Otherwise later tests would go on recording wipes.
    wipeWatch() = nullptr;
    m_dialogs.reset();
    m_fixture.reset();
    // Released after the fixture because its routes were installed on the fixture's server, which
    // goes first.
    m_samples.reset();
}

// Swaps the server's routes for the sample ones and signs in to the demo account. The routes have
// to be in place before the login, which is answered by them.
void AvatarTest::serveSamples()
{
    m_samples = std::make_unique<devserver::SampleApi>(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    QVERIFY2(m_samples->load(&error), qPrintable(error));
    m_fixture->server.clearRoutes();
    m_samples->install(m_fixture->server);
    await(m_fixture->client->loginInvisible(u"demo"_s, u"korvath-demo"_s));
}

void AvatarTest::placeEditable(AvatarPage &page, const QString &picked)
{
    // The path is captured by value because the handler is called long after this function has
    // returned.
    m_fixture->hostMethods.insert(u"pickImage"_s, [picked](const MethodCall &, const MethodResult &result) { result.success(picked); });
    auto *root = new QWidget;
    page.navigator->setRoot(root);
    page.avatar = new PrivateProfileAvatar(m_fixture->client.get(), 104, true, root);
}

// 4,000 × 3,000 is 12,000,000 pixels and is accepted, divided by 2.5 to 1,600 × 1,200; 4,001 ×
// 4,000 is 16,004,000 and is refused. A width of 1,600 stays as it is. One pixel more is reduced:
// 800 × 1600 / 1601 is about 799.5, which rounds back to 800.
void AvatarTest::decodeLimits_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("decoded"); // invalid: refused
    QTest::newRow("4,000 × 3,000") << 4000 << 3000 << QSize(1600, 1200);
    QTest::newRow("4,001 × 4,000") << 4001 << 4000 << QSize();
    QTest::newRow("1,600 wide") << 1600 << 900 << QSize(1600, 900);
    QTest::newRow("1,601 wide") << 1601 << 800 << QSize(1600, 800);
}

// With the threshold at 10,000,000 pixels, the first two rows are built as flat PNGs and the two
// about 1,600 wide are encoded as JPEG.
void AvatarTest::decodeLimits()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, decoded);
    // The large ones flat, built from their chunks: encoding millions of pixels is no part of it.
    const QByteArray bytes
        = width * height > 10000000 ? devserver::sampleFlatPng(QSize(width, height), 8, 2) : solidPicture(width, height, "JPG");
    // The validity of the expected size doubles as the expected outcome: an invalid QSize in the
    // row means that decode must return nothing.
    const std::optional<QImage> image = ProfilePhotoCrop::decode(bytes);
    QCOMPARE(image.has_value(), decoded.isValid());
    if (image)
        QCOMPARE(image->size(), decoded);
}

// At 300 wide the side is 32 less than the width, 268. At 460 the same margin would leave 428, and
// the expected 320 shows the upper bound taking over.
void AvatarTest::viewportSides_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<qreal>("side");
    QTest::newRow("300 wide") << 300.0 << 268.0;
    QTest::newRow("460 wide") << 460.0 << 320.0;
}

void AvatarTest::viewportSides()
{
    QFETCH(qreal, width);
    QFETCH(qreal, side);
    QCOMPARE(ProfilePhotoCrop::viewportFor(QSizeF(width, 900)), side);
    // A height of 200 is below both 268 and 320, so in each row it is the height that decides.
    QCOMPARE(ProfilePhotoCrop::viewportFor(QSizeF(width, 200)), 200.0);
}

void AvatarTest::framingLimits()
{
    ProfilePhotoCrop crop(solidPicture(1600, 1200, "JPG"));
    // Decoding finishes some time after construction, so the framing checks wait for it. At 1,600
    // wide the photo is not reduced, and the sums below can use its full size.
    KORVATH_TRY_VERIFY(crop.isDecoded());
    crop.setAvailable(QSizeF(460, 900));
    QCOMPARE(crop.viewport(), 320.0);
    // The scale fits the shorter side to the viewport: 320 / 1200 is about 0.267, which makes the
    // photo about 426.67 × 320 at zoom 1.
    QVERIFY(qAbs(crop.coverScale() - 320.0 / 1200.0) < 1e-9);
    crop.dragBy(QPointF(500, 500));
    // A drag stops at half of what overhangs the viewport, so that no edge is uncovered. Across,
    // that is (426.67 - 320) / 2, about 53.33, however far the drag went. Down, nothing overhangs
    // and the offset stays 0.
    QVERIFY(qAbs(crop.offset().x() - (1600 * 320.0 / 1200.0 - 320) / 2) < 1e-6);
    QVERIFY(qAbs(crop.offset().x() - 53.333) < 0.01);
    QCOMPARE(crop.offset().y(), 0.0);
    crop.setZoom(5);
    crop.dragBy(QPointF(-5000, -5000));
    // At zoom 5 the photo is 320 × 5 = 1,600 high, so it can move (1600 - 320) / 2 = 640 either
    // way, and a drag of -5,000 stops at -640.
    QVERIFY(qAbs(crop.offset().y() + 640) < 1e-6);
    // Pinching holds the zoom at its bounds.
    crop.beginGesture(QPointF(10, 10));
    // Tripling a zoom of 5 would give 15, which is held at 5; the tiny factor after it is held at
    // 1.
    crop.updateGesture(3, QPointF(10, 10));
    QCOMPARE(crop.zoom(), 5.0);
    crop.updateGesture(0.01, QPointF(10, 10));
    QCOMPARE(crop.zoom(), 1.0);
    // The offset of -640 was allowed at zoom 5 only. Zooming out has to bring it back within the
    // new range, or the viewport would show a gap beside the photo.
    QCOMPARE(crop.offset().y(), 0.0);
    // The slider counts in hundredths, so 250 stands for a zoom of 2.5.
    crop.zoomSlider()->setValue(250);
    QCOMPARE(crop.zoom(), 2.5);
}

void AvatarTest::squarePhotoAtZoomOne()
{
    QImage square(400, 400, QImage::Format_RGB32);
    square.fill(Qt::white);
    // Red fills the top left quarter and blue the bottom right, with white in the other two, so an
    // output that is mirrored, turned or shifted would put the wrong colour in a corner.
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x)
            square.setPixelColor(x, y, Qt::red);
    }
    for (int y = 200; y < 400; ++y) {
        for (int x = 200; x < 400; ++x)
            square.setPixelColor(x, y, Qt::blue);
    }
    // The crop is pushed over a root page, so a depth of 1 later means that it has left and the
    // root is still there.
    PageNavigator navigator;
    navigator.setRoot(new QWidget);
    auto *crop = new ProfilePhotoCrop(encoded(square, "PNG"));
    navigator.push(crop);
    KORVATH_TRY_VERIFY(crop->isDecoded());
    crop->setAvailable(QSizeF(460, 900));
    QByteArray chosen;
    // Connected before the click. The bytes are copied out because the crop page may be gone by
    // the time they are compared.
    connect(crop, &ProfilePhotoCrop::chosen, this, [&chosen](const QByteArray &png) { chosen = png; });
    crop->chooseButton()->click();
    // The second click follows before the event loop has run again, like a double click. It must
    // not upset the result or take a second page off the navigator.
    crop->chooseButton()->click();
    KORVATH_TRY_COMPARE(navigator.depth(), 1);
    const QImage output = QImage::fromData(chosen, "PNG");
    // The 400 pixel square comes out at 256, so the quarters meet at 128. The sampled points lie
    // about ten pixels from the edges, far from that border, where smoothing cannot mix the
    // colours and exact comparison works.
    QCOMPARE(output.size(), QSize(256, 256));
    QCOMPARE(output.pixelColor(10, 10), QColor(Qt::red));
    QCOMPARE(output.pixelColor(245, 245), QColor(Qt::blue));
    QCOMPARE(output.pixelColor(245, 10), QColor(Qt::white));
}

void AvatarTest::headerThatUnderstatesTheWidth()
{
    // A GIF whose frame says 44 pixels wide on a screen of 17,993. The picker hands over only
    // JPEG, PNG and WebP, and the crop reads nothing else; as a GIF the user picked, the decoder
    // keeps what it decodes within 1,600 pixels (its own test checks the height).
    const QByteArray gif = QByteArray::fromHex("47494638376149460303652c2c2c2c" + QByteArray(96, '0') + "2b2c2cd3d3d32c2c");
    // The crop's own decode refuses the format, so the width bound has to be checked on the
    // decoder underneath, with a box that limits only the width.
    QVERIFY(!ProfilePhotoCrop::decode(gif));
    const std::optional<QImage> image = decodePhoto(gif, PhotoType::Gif, PhotoBox{QSizeF(1600, 0), 1, PhotoFit::Width},
                                                    nullptr, photoMaxStatedPixels, PhotoOrigin::Picked);
    QVERIFY(image);
    QCOMPARE(image->width(), 1600);
}

// The crop's decoding keeps its bound to its own reads: Qt's allocation limit is the whole
// program's, and other pictures decode as they did before.
void AvatarTest::photoDecodingLeavesOtherLoadsAlone()
{
    // Earlier tests decoded photos already; none of them may have moved the limit either.
    QCOMPARE(QImageReader::allocationLimit(), m_startLimit);
    // At 2,000 wide this photo has to be reduced to 1,600, so the limit is compared after a decode
    // that really scaled something.
    QVERIFY(ProfilePhotoCrop::decode(solidPicture(2000, 1500, "JPG")));
    QCOMPARE(QImageReader::allocationLimit(), m_startLimit);
    // 5,000 × 5,000 at 32 bits is 100 MB, past what the crop once set for everyone.
    if (m_startLimit != 0 && m_startLimit < 100)
        QSKIP("this Qt's own limit is below the picture");
    // Reached only if Qt's limit is 0, which means no limit, or at least 100 megabytes. Below that
    // Qt itself would refuse the picture and the test would say nothing about the crop.
    QByteArray large = devserver::sampleFlatPng(QSize(5000, 5000), 8, 2);
    QBuffer buffer(&large);
    buffer.open(QIODevice::ReadOnly);
    // A plain reader with no settings of its own stands for other code in the program, which
    // depends on the global limit alone.
    QImageReader reader(&buffer);
    const QImage read = reader.read();
    QVERIFY2(!read.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(read.size(), QSize(5000, 5000));
}

void AvatarTest::unreadablePhotoLeavesNoWayForward()
{
    // The length counts the 8 signature bytes and the 18 characters after them. The data therefore
    // starts like a PNG but has no header to read a size from.
    ProfilePhotoCrop crop(QByteArray("\x89PNG\r\n\x1a\n but nothing after", 26));
    KORVATH_TRY_VERIFY(crop.failed());
    QVERIFY(!crop.chooseButton()->isEnabled());
    // Without a photo, render gives no bytes at all, not an empty picture that could be uploaded.
    QVERIFY(crop.render().isEmpty());
    // A picture cut short after its header is no picture.
    QVERIFY(!ProfilePhotoCrop::decode(solidPicture(400, 300, "JPG").left(300)));
    QVERIFY(!ProfilePhotoCrop::decode(QByteArray()));
}

void AvatarTest::corporatePickerMeasuresBeforeReading()
{
    QTemporaryDir folder;
    QFile big(folder.filePath(u"big.png"_s));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // One byte over 2 × 1024 × 1024 = 2,097,152. The contents are not a PNG either, so getting the
    // size message shows that the size is judged before the contents.
    QVERIFY(big.resize(2097153));
    big.close();
    QCOMPARE(failureOf([&] { privateFileFromReply(big.fileName(), true); }), u"حجم فایل بیش از سقف مجاز است."_s);
    // A document may be larger.
    QFile pdf(folder.filePath(u"report.pdf"_s));
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n");
    // Well over the 2,097,152 bytes allowed for an image. The PDF marker is written first because
    // the content type is expected to be recognised although the rest is only filler.
    pdf.resize(3000000);
    pdf.close();
    QCOMPARE(privateFileFromReply(pdf.fileName(), false)->contentType, u"application/pdf"_s);
    // An empty reply from the host means that no file was picked. It gives a null result and is
    // not treated as a failure.
    QVERIFY(!privateFileFromReply(QVariant(), true));

    // Through the host: "pickImage" for images, "pickDocument" for documents.
    m_fixture->hostMethods.insert(u"pickImage"_s, [](const MethodCall &, const MethodResult &result) { result.success(QVariant()); });
    QVERIFY(!await(pickPrivateFile(true)));
    QCOMPARE(m_fixture->hostCalls.last(), u"pickImage"_s);
    m_fixture->hostMethods.insert(u"pickDocument"_s, [&pdf](const MethodCall &, const MethodResult &result) { result.success(pdf.fileName()); });
    // Called without an argument, the picker asks for a document. The image handler still answers
    // with nothing, so this file name can only have come from "pickDocument".
    QCOMPARE(await(pickPrivateFile())->fileName, u"report.pdf"_s);
}

// Each row breaks a different condition: a body that begins as WebP under another content type, no
// body at all, and one byte more than 32 × 1024 = 32,768.
void AvatarTest::mineThatIsNoPictureLeavesTheFallback_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("size");
    QTest::newRow("not WebP") << QByteArray("image/png") << 100;
    QTest::newRow("empty") << QByteArray("image/webp") << 0;
    QTest::newRow("32,769 bytes") << QByteArray("image/webp") << 32769;
}

void AvatarTest::mineThatIsNoPictureLeavesTheFallback()
{
    QFETCH(QByteArray, type);
    QFETCH(int, size);
    m_fixture->signIn();
    QByteArray body = solidPicture(16, 16, "WEBP");
    // Cuts or pads the body to exactly the wanted size. The padding follows a complete WebP
    // picture, so in the oversized row it is the length that has to cause the refusal.
    body = size <= body.size() ? body.left(size) : body + QByteArray(size - body.size(), '\0');
    m_fixture->server.reply("GET", api(u"ProfileImage/Mine"_s), DevReply::raw(200, body, type));
    PrivateProfileAvatar avatar(m_fixture->client.get(), 96, false);
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(api(u"ProfileImage/Mine"_s)), 1);
    // The request count rises when the server is asked, before the reply has been handled. The
    // pause gives a wrongly accepted picture time to appear.
    QTest::qWait(50);
    QVERIFY(!avatar.hasPicture());
    QCOMPARE(avatar.fallbackInitial(), u"خ"_s);
    QCOMPARE(avatar.accessibleName(), u"تصویر حساب کاربری"_s);
}

// However the picture is shaped, it is decoded off the UI thread to the circle it covers.
void AvatarTest::mineIsDecodedToItsCircle_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<int>("diameter");
    QTest::addColumn<QSize>("decoded"); // at a pixel ratio of 1
    // The picture is scaled to cover the circle and the excess is cut away: 300 × 150 becomes 192
    // × 96 and then 96 × 96.
    QTest::newRow("wide, large avatar") << QSize(300, 150) << 96 << QSize(96, 96);
    // Here the width decides: 40 × 400 becomes 25 × 250, of which 25 × 25 is kept.
    QTest::newRow("tall, bar avatar") << QSize(40, 400) << 25 << QSize(25, 25);
    // Never enlarged when decoded; drawn to cover the circle all the same.
    QTest::newRow("smaller than its circle") << QSize(20, 30) << 104 << QSize(20, 30);
}

void AvatarTest::mineIsDecodedToItsCircle()
{
    QFETCH(QSize, stored);
    QFETCH(int, diameter);
    QFETCH(QSize, decoded);
    m_fixture->signIn();
    m_fixture->server.reply("GET", api(u"ProfileImage/Mine"_s),
                            DevReply::raw(200, solidPicture(stored.width(), stored.height(), "WEBP"), "image/webp"));
    PrivateProfileAvatar avatar(m_fixture->client.get(), diameter, false);
    KORVATH_TRY_VERIFY(avatar.hasPicture());
    // The expected sizes are in device pixels and equal the diameter only at a ratio of 1, so
    // another ratio is reported here first and not as a puzzling size.
    QCOMPARE(avatar.devicePixelRatioF(), 1.0);
    QCOMPARE(avatar.picture().size(), decoded);
    // The circle is covered to its edge: near its top and its side, the picture's own colour
    // (within what lossy WebP and smoothing move it), not the fallback's.
    const QImage drawn = avatar.grab().toImage();
    // The middle is compared with the known colour, and the edge points are then compared with the
    // middle. Each channel may differ by up to 8.
    const QColor middle = drawn.pixelColor(diameter / 2, diameter / 2);
    const auto near = [&middle](const QColor &colour) {
        return qAbs(colour.red() - middle.red()) <= 8 && qAbs(colour.green() - middle.green()) <= 8
            && qAbs(colour.blue() - middle.blue()) <= 8;
    };
    QVERIFY(near(QColor(0x07, 0x55, 0xAD)));
    // Three pixels in from the top on the vertical axis, and from the left on the horizontal one
    // below, are inside the circle yet outside a picture that was fitted and not made to cover.
    QVERIFY(near(drawn.pixelColor(diameter / 2, 3)));
    QVERIFY(near(drawn.pixelColor(3, diameter / 2)));
}

void AvatarTest::downloadForAnEarlierOwnerIsDropped()
{
    m_fixture->signIn();
    const QString mine = api(u"ProfileImage/Mine"_s);
    // The gate holds this one reply back until releaseGate, which lets the test change the account
    // while the download is still under way.
    m_fixture->server.replyOnce("GET", mine, DevReply::raw(200, solidPicture(16, 16, "WEBP"), "image/webp").withGate(u"late"_s));
    PrivateProfileAvatar avatar(m_fixture->client.get(), 25, false);
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(mine), 1);
    // Signed out and in again as someone else meanwhile.
    m_fixture->server.reply("GET", mine, DevReply::empty(404));
    await(m_fixture->client->endLocalSession());
    QVERIFY(!avatar.hasPicture());
    m_fixture->signIn();
    // The second request proves that the new session has asked for its own picture. Only then is
    // the old reply let go, so it arrives when the avatar no longer belongs to the session that
    // asked for it.
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(mine), 2);
    m_fixture->server.releaseGate(u"late"_s);
    QTest::qWait(100);
    QVERIFY(!avatar.hasPicture());
}

// The bar's, the account page's and the profile page's avatars ask for the picture at the same
// moment (right after sign-in): one request serves them all, and a new picture version is asked
// for once again.
void AvatarTest::avatarsShareOneRequest()
{
    m_fixture->signIn();
    const QString mine = api(u"ProfileImage/Mine"_s);
    // Holding the first reply keeps the request open while all three avatars are created, which is
    // when separate requests would show up.
    m_fixture->server.replyOnce("GET", mine, DevReply::raw(200, solidPicture(16, 16, "WEBP"), "image/webp").withGate(u"mine"_s));
    m_fixture->server.reply("GET", mine, DevReply::raw(200, solidPicture(24, 24, "WEBP"), "image/webp"));
    m_fixture->server.reply("POST", api(u"ProfileImage/Upload"_s), DevReply::json(true));
    PrivateProfileAvatar bar(m_fixture->client.get(), 25, false);
    PrivateProfileAvatar account(m_fixture->client.get(), 96, false);
    PrivateProfileAvatar profile(m_fixture->client.get(), 104, true);
    const QList<PrivateProfileAvatar *> avatars{&bar, &account, &profile};
    const auto allShowIt = [&avatars] {
        return std::all_of(avatars.cbegin(), avatars.cend(), [](const PrivateProfileAvatar *avatar) { return avatar->hasPicture(); });
    };
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(mine), 1);
    m_fixture->server.releaseGate(u"mine"_s);
    KORVATH_TRY_VERIFY(allShowIt());
    // Counted again once all three show the picture, because a second request could have followed
    // the first check.
    QCOMPARE(m_fixture->server.requestCount(mine), 1);

    await(m_fixture->client->uploadProfileImage(solidPicture(32, 32, "PNG")));
    // The upload makes the old picture stale, so it is dropped at once and not left until the new
    // one arrives. The three avatars then share a single reload, which makes two requests in all.
    QVERIFY(!bar.hasPicture());
    KORVATH_TRY_VERIFY(allShowIt());
    QCOMPARE(m_fixture->server.requestCount(mine), 2);
}

void AvatarTest::uploadFromAPickedPhotoReloadsEveryAvatar()
{
    serveSamples();
    QTemporaryDir folder;
    QImage photo(900, 600, QImage::Format_RGB32);
    photo.fill(QColor(0xE0, 0x30, 0x30));
    const QString path = folder.filePath(u"سفر.jpg"_s);
    QVERIFY(photo.save(path, "JPG"));

    AvatarPage page;
    placeEditable(page, path);
    QWidget &window = page.window;
    PageNavigator *navigator = page.navigator;
    PrivateProfileAvatar *editable = page.avatar;
    PrivateProfileAvatar bar(m_fixture->client.get(), 25, false);
    KORVATH_TRY_VERIFY(!editable->isBusy());
    // There is no picture on the server yet, so there is nothing to delete and the button stays
    // hidden.
    QVERIFY(!editable->deleteButton()->isVisibleTo(editable));
    // Cleared before the watch is installed, so that the list holds only the wipes of this upload.
    avatarWiped.clear();
    wipeWatch() = avatarWatchWipes;
    editable->cameraButton()->click();
    KORVATH_TRY_VERIFY(qobject_cast<ProfilePhotoCrop *>(navigator->top()));
    auto *crop = qobject_cast<ProfilePhotoCrop *>(navigator->top());
    // Busy covers the whole flow from the pick to the end of the upload, and the disabled button
    // keeps a second pick from starting over the first.
    QVERIFY(editable->isBusy());
    QVERIFY(!editable->cameraButton()->isEnabled());
    KORVATH_TRY_VERIFY(crop->isDecoded());
    crop->setAvailable(QSizeF(460, 900));
    crop->chooseButton()->click();
    KORVATH_TRY_VERIFY(!editable->isBusy());
    QCOMPARE(m_fixture->server.requestCount(api(u"ProfileImage/Upload"_s)), 1);
    // The picked photo, framed and sent, is zeroed.
    const qsizetype pickedSize = QFileInfo(path).size();
    // The photo's buffer is recognised by having exactly the file's size. Other buffers may be
    // wiped along the way, so one match among them is enough.
    QVERIFY(std::any_of(avatarWiped.cbegin(), avatarWiped.cend(),
                        [pickedSize](const QPair<qsizetype, bool> &wiped) { return wiped.first == pickedSize && wiped.second; }));
    wipeWatch() = nullptr;
    // The bar's avatar took no part in the upload and has to learn of the new picture through the
    // client they share.
    KORVATH_TRY_VERIFY(editable->hasPicture() && bar.hasPicture());
    QVERIFY(editable->deleteButton()->isVisibleTo(editable));

    // Leaving the crop page uploads nothing.
    editable->cameraButton()->click();
    KORVATH_TRY_VERIFY(qobject_cast<ProfilePhotoCrop *>(navigator->top()));
    // Popping the page ends the flow without a photo. The avatar must notice and stop being busy,
    // or its buttons would stay disabled.
    QVERIFY(navigator->pop());
    KORVATH_TRY_VERIFY(!editable->isBusy());
    QCOMPARE(m_fixture->server.requestCount(api(u"ProfileImage/Upload"_s)), 1);

    // A file the picker refuses ends in the snack bar.
    SnackBarHost notices(&window);
    m_fixture->hostMethods.insert(u"pickImage"_s, [&folder](const MethodCall &, const MethodResult &result) {
        QFile fake(folder.filePath(u"fake.png"_s));
        fake.open(QIODevice::WriteOnly);
        // The name ends in .png but the contents are no picture, so the refusal cannot rest on the
        // extension.
        fake.write("not a png at all");
        result.success(fake.fileName());
    });
    editable->cameraButton()->click();
    KORVATH_TRY_VERIFY(!editable->isBusy());
    QVERIFY(notices.showsError());
    QCOMPARE(notices.message(), u"ذخیرهٔ تصویر تأیید نشد؛ تصویر معتبر و کمتر از دو مگابایت انتخاب کنید."_s);
}

// Nothing is being saved while the photo is picked and framed: the progress line shows once
// the crop is confirmed and the framed photo is on its way, until the upload ends.
void AvatarTest::savingShowsOnceTheCropIsConfirmed()
{
    m_fixture->signIn();
    m_fixture->server.reply("GET", api(u"ProfileImage/Mine"_s), DevReply::empty(404));
    // The gate keeps the upload open long enough to look at the saving state, which could
    // otherwise be over before the checks run.
    m_fixture->server.replyOnce("POST", api(u"ProfileImage/Upload"_s), DevReply::json(true).withGate(u"upload"_s));
    QTemporaryDir folder;
    const QString path = folder.filePath(u"photo.jpg"_s);
    QVERIFY(QImage::fromData(solidPicture(600, 400, "JPG")).save(path, "JPG"));
    AvatarPage page;
    placeEditable(page, path);
    PageNavigator *navigator = page.navigator;
    PrivateProfileAvatar *editable = page.avatar;
    page.window.show();
    const QString saving = u"در حال ذخیره تصویر"_s;
    // Looks for the text on a line that is visible within the avatar, since progressText alone
    // would not tell whether the user gets to see it.
    const auto savingShown = [editable, &saving] {
        const QList<TextBlock *> lines = editable->findChildren<TextBlock *>();
        return std::any_of(lines.cbegin(), lines.cend(),
                           [editable, &saving](const TextBlock *line) { return line->text() == saving && line->isVisibleTo(editable); });
    };

    editable->cameraButton()->click();
    KORVATH_TRY_VERIFY(qobject_cast<ProfilePhotoCrop *>(navigator->top()));
    auto *crop = qobject_cast<ProfilePhotoCrop *>(navigator->top());
    KORVATH_TRY_VERIFY(crop->isDecoded());
    QVERIFY(editable->isBusy());
    QCOMPARE(editable->progressText(), QString());
    QVERIFY(!savingShown());

    crop->setAvailable(QSizeF(460, 900));
    crop->chooseButton()->click();
    // The server has received the upload but its reply is still held, so the avatar must be saving
    // at this point.
    KORVATH_TRY_COMPARE(m_fixture->server.requestCount(api(u"ProfileImage/Upload"_s)), 1);
    QCOMPARE(editable->progressText(), saving);
    QVERIFY(savingShown());
    m_fixture->server.releaseGate(u"upload"_s);
    KORVATH_TRY_VERIFY(!editable->isBusy());
    QCOMPARE(editable->progressText(), QString());
    QVERIFY(!savingShown());
}

void AvatarTest::deleteAsksAndRespectsOtherChanges()
{
    serveSamples();
    // A picture is on the server.
    await(m_fixture->client->uploadProfileImage(solidPicture(64, 64, "PNG")));
    PrivateProfileAvatar avatar(m_fixture->client.get(), 104, true);
    KORVATH_TRY_VERIFY(avatar.hasPicture());

    // The picture changed elsewhere while the question was open: nothing is deleted.
    m_dialogs->holdUnanswered = true;
    // Started without waiting, because the upload below has to happen while the question is still
    // on screen.
    auto asking = start(avatar.remove());
    KORVATH_TRY_COMPARE(m_dialogs->waiting(), 1);
    QVERIFY(avatar.isConfirming());
    QVERIFY(!avatar.cameraButton()->isEnabled() && !avatar.deleteButton()->isEnabled());
    QCOMPARE(m_dialogs->requests.last().title, u"حذف تصویر پروفایل؟"_s);
    QVERIFY(m_dialogs->requests.last().destructive);
    // Replaces the picture that the question was about. The yes that follows was meant for the old
    // one, so no Remove request may be sent.
    await(m_fixture->client->uploadProfileImage(solidPicture(32, 32, "PNG")));
    m_dialogs->answer(true);
    asking.result();
    QCOMPARE(m_fixture->server.requestCount(api(u"ProfileImage/Remove"_s)), 0);
    KORVATH_TRY_VERIFY(avatar.hasPicture());

    // Answered no: nothing.
    m_dialogs->answer(false);
    await(avatar.remove());
    QCOMPARE(m_fixture->server.requestCount(api(u"ProfileImage/Remove"_s)), 0);

    // Answered yes: deleted, and the fallback stays though a reload was started.
    m_dialogs->answer(true);
    await(avatar.remove());
    QCOMPARE(m_fixture->server.requestCount(api(u"ProfileImage/Remove"_s)), 1);
    QVERIFY(!avatar.hasPicture());
    QTest::qWait(100);
    // Checked a second time after a pause, in case a reload that was already under way brings the
    // deleted picture back.
    QVERIFY(!avatar.hasPicture());
    QCOMPARE(avatar.fallbackInitial(), u"س"_s);
}

void AvatarTest::historyShowsTwentyInTehranTime()
{
    // Tehran is 3:30 ahead of UTC, so 20:30 on 20 March becomes midnight on 21 March. The year
    // 1403 began on 20 March 2024, which makes that the second of Farvardin.
    QCOMPARE(AccountHistoryEntry::of(QJsonObject{{u"loggedAt"_s, u"2024-03-20T20:30:00Z"_s}}).date, u"۲ فروردین ۱۴۰۳"_s);
    QCOMPARE(AccountHistoryEntry::of(QJsonObject{{u"loggedAt"_s, u"2024-03-20T20:30:00Z"_s}}).time, u"۰۰:۰۰:۰۰"_s);
    // Without a zone the text is UTC as well.
    QCOMPARE(AccountHistoryEntry::of(QJsonObject{{u"loggedAt"_s, u"2024-03-20T20:30:00"_s}}).time, u"۰۰:۰۰:۰۰"_s);
    // There is no month 13. The text is kept as the date, only with its digits in Persian, and the
    // time is left empty.
    const AccountHistoryEntry unreadable = AccountHistoryEntry::of(QJsonObject{{u"loggedAt"_s, u"2024/13/01"_s}});
    QCOMPARE(unreadable.date, u"۲۰۲۴/۱۳/۰۱"_s);
    QVERIFY(unreadable.time.isEmpty());
    const AccountHistoryEntry ended = AccountHistoryEntry::of(QJsonObject{{u"eventType"_s, u"SessionEnded"_s}, {u"application"_s, u"app-windows"_s}});
    QCOMPARE(ended.title, u"خروج از حساب"_s);
    QVERIFY(ended.ended);
    QCOMPARE(ended.application, u"اپلیکیشن ویندوز"_s);
    // An entry that names no application gets a text saying that the device was not recorded.
    QCOMPARE(AccountHistoryEntry::of(QJsonObject{{u"eventType"_s, u"SessionResumed"_s}}).application, u"دستگاه ثبت‌نشده"_s);
    QCOMPARE(AccountHistoryEntry::of(QJsonObject{{u"eventType"_s, u"SessionResumed"_s}}).title, u"بازگشت به حساب"_s);

    serveSamples();
    AccountHistoryPage page(m_fixture->client.get());
    KORVATH_TRY_COMPARE(page.entries().size(), 20);
    QCOMPARE(m_fixture->server.requestCount(api(u"Authentication/GetLoginHistory"_s)), 1);
    QCOMPARE(page.entries().first().title, u"ورود به حساب"_s);
    // A renewal or a profile change does not load again.
    await(m_fixture->client->refreshProfile());
    QTest::qWait(50);
    QCOMPARE(m_fixture->server.requestCount(api(u"Authentication/GetLoginHistory"_s)), 1);
}

void AvatarTest::historyFailuresOfferARetry()
{
    m_fixture->signIn();
    const QString history = api(u"Authentication/GetLoginHistory"_s);
    // The page expects an array at the top level. An object around it counts as a failure even
    // with status 200, and not as an empty history.
    m_fixture->server.reply("GET", history, DevReply::json(QJsonObject{{u"events"_s, QJsonArray()}}));
    AccountHistoryPage page(m_fixture->client.get());
    KORVATH_TRY_COMPARE(page.failureText(), u"تاریخچه دریافت نشد."_s);
    QAbstractButton *retry = nullptr;
    for (QAbstractButton *button : page.findChildren<QAbstractButton *>()) {
        if (button->text() == u"تلاش دوباره"_s)
            retry = button;
    }
    QVERIFY(retry);
    // One item that is not an object fails the whole reply; the good entry beside it is not shown
    // alone.
    m_fixture->server.reply("GET", history, DevReply::json(QJsonArray{QJsonObject{{u"eventType"_s, u"SignIn"_s}}, 7}));
    retry->click();
    KORVATH_TRY_VERIFY(!page.isLoading());
    QCOMPARE(page.failureText(), u"تاریخچه دریافت نشد."_s);
    m_fixture->server.reply("GET", history, DevReply::json(QJsonArray()));
    // Looked up again after the second failure, this time only among buttons that are visible,
    // since the one clicked before may have been replaced or hidden.
    for (QAbstractButton *button : page.findChildren<QAbstractButton *>()) {
        if (button->text() == u"تلاش دوباره"_s && button->isVisibleTo(&page))
            retry = button;
    }
    retry->click();
    KORVATH_TRY_VERIFY(!page.isLoading() && page.failureText().isEmpty());
    // An empty array is a valid answer: no entries and no failure text.
    QVERIFY(page.entries().isEmpty());

    // Another account: the page says so and asks nothing.
    await(m_fixture->client->endLocalSession());
    QCOMPARE(page.boundary()->state(), AccountBoundary::State::SignInNeeded);
    m_fixture->signIn();
    KORVATH_TRY_VERIFY(page.boundary()->content());
    QVERIFY(!page.owns());
    // The first load and the two retries make three; the sign-in after them added none.
    QCOMPARE(m_fixture->server.requestCount(history), 3);
}

void AvatarTest::historyOpenedSignedOutIsForTheFirstAccountShown()
{
    const QString history = api(u"Authentication/GetLoginHistory"_s);
    m_fixture->server.reply("GET", history, DevReply::json(QJsonArray{QJsonObject{{u"eventType"_s, u"SignIn"_s}}}));
    AccountHistoryPage page(m_fixture->client.get());
    // The page is opened before anyone has signed in, so it has no owner yet and waits behind the
    // sign-in state.
    QCOMPARE(page.boundary()->state(), AccountBoundary::State::SignInNeeded);
    QVERIFY(!page.owns());

    // The first account that signs in is the page's: its history loads.
    m_fixture->signIn();
    KORVATH_TRY_COMPARE(page.entries().size(), 1);
    QVERIFY(page.owns());
    QCOMPARE(m_fixture->server.requestCount(history), 1);

    // Not the one after it: nothing is asked for that one.
    await(m_fixture->client->endLocalSession());
    m_fixture->signIn();
    // The contents are built for the second account too, so waiting for them makes sure that the
    // page had its chance to ask before the requests are counted.
    KORVATH_TRY_VERIFY(page.boundary()->content());
    QVERIFY(!page.owns());
    QCOMPARE(m_fixture->server.requestCount(history), 1);
}

void AvatarTest::overviewHeaderAndEntries()
{
    // Without a display name the user name takes its place, with the spaces around it removed.
    QCOMPARE(AccountOverview::displayName(QJsonObject{{u"userName"_s, u" sara "_s}}), u"sara"_s);
    QCOMPARE(AccountOverview::displayName(QJsonObject{{u"displayName"_s, u"سارا"_s}, {u"userName"_s, u"sara"_s}}), u"سارا"_s);
    // The @ is already there and is not doubled; a user name without one gets it, as the next
    // check shows.
    QCOMPARE(AccountOverview::handles(QJsonObject{{u"userName"_s, u"@sara"_s}}), u"@sara"_s);
    // The user name is code and keeps its letters and digits; the phone number reads in Persian
    // digits like every number shown.
    QCOMPARE(AccountOverview::handles(QJsonObject{{u"userName"_s, u"sara90"_s}, {u"mobile"_s, u"09121234567"_s}}),
             u"@sara90  |  ۰۹۱۲۱۲۳۴۵۶۷"_s);
    // Only the digits change: the plus sign keeps its place in front.
    QCOMPARE(AccountOverview::handles(QJsonObject{{u"mobile"_s, u"+989121234567"_s}}), u"+۹۸۹۱۲۱۲۳۴۵۶۷"_s);
    QStringList ran;
    AccountOverview::Actions actions{[&] { ran << u"profile"_s; }, [&] { ran << u"password"_s; }, [&] { ran << u"history"_s; },
                                     [&] { ran << u"settings"_s; }};
    AccountOverview idle(QJsonObject{{u"userName"_s, u"sara"_s}, {u"mobile"_s, u"09121234567"_s}}, false, nullptr, actions);
    auto *handleLine = idle.findChild<TextBlock *>(u"account-handles"_s);
    // The widget is never shown, so isVisible would be false for every child. isHidden tells
    // whether the line itself was hidden.
    QVERIFY(handleLine && !handleLine->isHidden());
    QCOMPARE(handleLine->text(), u"@sara  |  ۰۹۱۲۱۲۳۴۵۶۷"_s);
    QCOMPARE(idle.entries().size(), 4);
    for (QAbstractButton *entry : idle.entries())
        entry->click();
    // Comparing the whole list checks that each entry runs its own action, once, and in the order
    // the entries are listed.
    QCOMPARE(ran, (QStringList{u"profile"_s, u"password"_s, u"history"_s, u"settings"_s}));
    AccountOverview busy(QJsonObject{}, true, nullptr, actions);
    for (QAbstractButton *entry : busy.entries()) {
        QVERIFY(!entry->isEnabled());
        // Qt ignores click on a disabled button. Both overviews write to the same list, so its
        // size staying at 4 shows that no action ran.
        entry->click();
    }
    QCOMPARE(ran.size(), 4);
}

KORVATH_TEST_MAIN(AvatarTest)
#include "avatar_test.moc"
