// The pictures' loader against a host that trickles them, over real TLS on the stand-in: a
// download whose pages have all gone ends at once and lets its connection go, a picture too slow
// to be of use fails as a picture does, and a picture that waits for one of its host's
// connections is not failed by the wait. The stand-in trickles in real time; the fake clock
// follows the pieces it sends, or what the client has read of them, as a slow host's time would
// pass.
#include "core/net/network_image_loader.h"

#include "dev_gzip.h"
#include "portal_fixture.h"
#include "sample_pictures.h"
#include "test_main.h"
#include "test_paths.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <type_traits>

using namespace korvath;
using namespace korvath::test;
using devserver::DevReply;

namespace {

// Real time between two pieces of a trickle.
constexpr int pictureTrickleMs = 20;

// What a page was told about its picture.
struct Shown
{
    bool answered = false;
    QImage image;
};

// A PNG of noise that no compression shrinks: about width × width × 3 bytes.
QByteArray noisePng(int width)
{
    QImage image(width, width, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < width; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = random.generate() | 0xFF000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A load always has a context that stands for its want: one without would never be answered
// nor end, and is refused when it is compiled.
template<typename Context>
constexpr bool requestTakes = std::is_invocable_v<decltype(&NetworkImageLoader::request), NetworkImageLoader &, const QUrl &,
                                                  std::optional<int>, Context, NetworkImageLoader::Done>;
static_assert(requestTakes<QObject &>);
static_assert(!requestTakes<std::nullptr_t> && !requestTakes<QObject *>);

} // namespace

class NetworkImageLoaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void leftPicturesLetTheHostGo_data();
    void leftPicturesLetTheHostGo();
    void slowPictureEndsInTime_data();
    void slowPictureEndsInTime();
    void queuedPictureIsNotFailedByItsWait();
    void downloadLastsWhileAPageWantsIt_data();
    void downloadLastsWhileAPageWantsIt();
    void encodedPictureFailsUnread_data();
    void encodedPictureFailsUnread();

private:
    devserver::DevServer &server() { return m_fixture->server; }
    QUrl address(const QString &path) const { return QUrl(m_fixture->server.origin().toString() + path); }
    // Asks for the picture on behalf of the page; what it is told lands in the answer.
    std::shared_ptr<Shown> request(const QString &path, QObject *page, std::optional<int> width = std::nullopt);

    std::unique_ptr<PortalFixture> m_fixture;
};

void NetworkImageLoaderTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    devserver::SampleApi &samples = m_fixture->samples.emplace(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    QVERIFY2(samples.load(&error), qPrintable(error));
    samples.install(server());
    NetworkImageLoader::instance().clearCache();
}

void NetworkImageLoaderTest::cleanup()
{
    // The loader outlives the test: whatever a failed test left running ends with the stand-in
    // before the clock its limits run on goes.
    m_fixture->server.stop();
    const NetworkImageLoader &loader = NetworkImageLoader::instance();
    KORVATH_TRY_VERIFY(loader.runningCount() == 0 && loader.queuedCount() == 0);
    m_fixture.reset();
}

std::shared_ptr<Shown> NetworkImageLoaderTest::request(const QString &path, QObject *page, std::optional<int> width)
{
    auto shown = std::make_shared<Shown>();
    NetworkImageLoader::instance().request(address(path), width, *page, [shown](const QImage &image) {
        shown->answered = true;
        shown->image = image;
    });
    return shown;
}

void NetworkImageLoaderTest::leftPicturesLetTheHostGo_data()
{
    QTest::addColumn<int>("next"); // the picture the next page shows: a new one, or a left one again
    QTest::newRow("a new picture") << 6;
    QTest::newRow("the first picture again") << 0;
}

// Six pages left while their pictures trickle in, as many as the connections to one host: the
// downloads end with them, and once the host is healthy again a picture shows at once.
void NetworkImageLoaderTest::leftPicturesLetTheHostGo()
{
    QFETCH(int, next);
    auto path = [](int number) { return QStringLiteral("/files/cms/news/left-%1.jpg").arg(number); };
    m_fixture->samples->setPicturesTrickle(pictureTrickleMs);
    std::vector<std::unique_ptr<QWidget>> pages;
    std::vector<std::shared_ptr<Shown>> shown;
    for (int number = 0; number < NetworkImageLoader::downloadsPerHost; ++number) {
        pages.push_back(std::make_unique<QWidget>());
        shown.push_back(request(path(number), pages.back().get()));
    }
    for (int number = 0; number < NetworkImageLoader::downloadsPerHost; ++number)
        KORVATH_TRY_COMPARE(server().requestCount(path(number)), 1);
    KORVATH_TRY_VERIFY(server().trickledPieces() >= NetworkImageLoader::downloadsPerHost);
    QCOMPARE(server().closedConnectionCount(), 0);

    pages.clear();
    // Each download ended with its page and closed its connection, long before its body would.
    KORVATH_TRY_COMPARE(server().closedConnectionCount(), NetworkImageLoader::downloadsPerHost);
    for (const auto &picture : shown)
        QVERIFY(!picture->answered);

    m_fixture->clock.advance(std::chrono::seconds(35));
    m_fixture->samples->setPicturesTrickle(0);
    QWidget page;
    const int before = server().requestCount(path(next));
    const std::shared_ptr<Shown> picture = request(path(next), &page);
    KORVATH_TRY_COMPARE(server().requestCount(path(next)), before + 1);
    KORVATH_TRY_VERIFY(picture->answered);
    QVERIFY(!picture->image.isNull());
}

void NetworkImageLoaderTest::slowPictureEndsInTime_data()
{
    QTest::addColumn<bool>("stillTrickling"); // the stand-in's picture fault, else a large picture
    QTest::addColumn<int>("piece");           // bytes a second of the large picture
    QTest::addColumn<int>("endsAfter");       // seconds from the headers; -1: it shows
    // One byte a second keeps the pause limit from ever firing; the floor is 100 KiB in 25 s.
    QTest::newRow("1 B/s") << true << 1 << 25;
    QTest::newRow("3 KiB/s") << false << 3 * 1024 << 25;
    // Slow but above the floor, a picture longer than one window still shows.
    QTest::newRow("5 KiB/s, 50 s") << false << 5 * 1024 << -1;
}

void NetworkImageLoaderTest::slowPictureEndsInTime()
{
    QFETCH(bool, stillTrickling);
    QFETCH(int, piece);
    QFETCH(int, endsAfter);
    QString path = QStringLiteral("/files/cms/news/slow.jpg");
    if (stillTrickling) {
        m_fixture->samples->setPicturesTrickle(pictureTrickleMs);
    } else {
        path = QStringLiteral("/pictures/large.png");
        server().reply("GET", path, DevReply::raw(200, noisePng(240), "image/png").withTrickle(pictureTrickleMs, piece));
    }
    QWidget page;
    const QDateTime sent = m_fixture->clock.now();
    const std::shared_ptr<Shown> picture = request(path, &page);
    KORVATH_TRY_COMPARE(server().requestCount(path), 1);
    auto answered = [&picture] { return picture->answered; };
    // A second for each piece the download has read, never for one sent but not yet read.
    const auto read = [] {
        const QList<qint64> reads = NetworkImageLoader::instance().runningReads();
        return reads.isEmpty() ? qint64(0) : reads.first();
    };

    if (endsAfter < 0) {
        m_fixture->followProgress(sent, 120, read, piece, answered);
        QVERIFY(picture->answered);
        QCOMPARE(picture->image.width(), 240);
        return;
    }
    m_fixture->followProgress(sent, endsAfter - 1, read, piece);
    // Whatever the last second did has had time to show while one more piece came.
    const qint64 pieces = server().trickledPieces();
    KORVATH_TRY_VERIFY(server().trickledPieces() > pieces);
    QVERIFY(!picture->answered);
    m_fixture->clock.advance(std::chrono::seconds(1));
    // The picture failed as a picture does: the page is told, with no picture.
    KORVATH_TRY_VERIFY(picture->answered);
    QVERIFY(picture->image.isNull());
    KORVATH_TRY_COMPARE(server().closedConnectionCount(), 1);
}

// Six steady downloads hold the host's connections longer than any of a download's own limits;
// the picture after them waits its turn unharmed and shows once they are gone, and one whose page
// went while it waited is never sent.
void NetworkImageLoaderTest::queuedPictureIsNotFailedByItsWait()
{
    // 16 KiB a second each, four times the floor. The stand-in sends a hundred seconds' worth
    // and then holds the rest, so no download ends by itself however late the test looks.
    constexpr qint64 piece = 16 * 1024;
    const QByteArray steady(100 * piece, 's');
    auto steadyPath = [](int number) { return QStringLiteral("/pictures/steady-%1.png").arg(number); };
    const int held = NetworkImageLoader::downloadsPerHost;
    for (int number = 0; number < held; ++number) {
        DevReply reply = DevReply::raw(200, steady, "image/png").withTrickle(pictureTrickleMs, int(piece));
        reply.declaredLength = 2 * steady.size();
        server().reply("GET", steadyPath(number), reply);
    }
    const QString waiting = QStringLiteral("/files/cms/news/waiting.jpg");
    const QString dropped = QStringLiteral("/files/cms/news/dropped.jpg");

    NetworkImageLoader &loader = NetworkImageLoader::instance();
    const QDateTime sent = m_fixture->clock.now();
    std::vector<std::unique_ptr<QObject>> pages;
    for (int number = 0; number < held; ++number) {
        pages.push_back(std::make_unique<QObject>());
        request(steadyPath(number), pages.back().get());
    }
    QObject waitingPage;
    const std::shared_ptr<Shown> picture = request(waiting, &waitingPage);
    auto droppedPage = std::make_unique<QObject>();
    const std::shared_ptr<Shown> droppedPicture = request(dropped, droppedPage.get());
    for (int number = 0; number < held; ++number)
        KORVATH_TRY_COMPARE(server().requestCount(steadyPath(number)), 1);
    QCOMPARE(loader.queuedCount(), 2);
    droppedPage.reset();
    KORVATH_TRY_COMPARE(loader.queuedCount(), 1);

    // A second for each piece that every download has read: the clock never runs ahead of what
    // the client has read, as it would of what the stand-in has sent when the client reads late.
    const auto leastRead = [&loader] {
        const QList<qint64> reads = loader.runningReads();
        return reads.size() == held ? *std::min_element(reads.cbegin(), reads.cend()) : 0;
    };
    m_fixture->followProgress(sent, 40, leastRead, piece);
    QCOMPARE(loader.runningCount(), held);
    QCOMPARE(server().requestCount(waiting), 0);
    QVERIFY(!picture->answered);

    pages.clear();
    KORVATH_TRY_VERIFY(picture->answered);
    QVERIFY(!picture->image.isNull());
    QCOMPARE(server().requestCount(waiting), 1);
    QCOMPARE(server().requestCount(dropped), 0);
    QVERIFY(!droppedPicture->answered);
    QCOMPARE(loader.queuedCount(), 0);
}

void NetworkImageLoaderTest::downloadLastsWhileAPageWantsIt_data()
{
    QTest::addColumn<bool>("madeAgain"); // the page goes and comes back at once, else another stays
    QTest::newRow("another page stays") << false;
    QTest::newRow("a page made again at once") << true;
}

// A download some page still wants goes on: another page shares it, or the page that went was
// made again at once (laid out anew) and asked again before the event loop came round. It still
// gets its picture from the one request, sent as a picture request is.
void NetworkImageLoaderTest::downloadLastsWhileAPageWantsIt()
{
    QFETCH(bool, madeAgain);
    const QString path = QStringLiteral("/pictures/shared.jpg");
    server().reply("GET", path,
                   DevReply::raw(200, devserver::samplePicture(QStringLiteral("shared"), 320), "image/jpeg").withGate(QStringLiteral("shared")));
    auto left = std::make_unique<QWidget>();
    const std::shared_ptr<Shown> leftPicture = request(path, left.get(), 200);
    QWidget stays;
    std::shared_ptr<Shown> picture;
    if (!madeAgain)
        picture = request(path, &stays, 100);
    KORVATH_TRY_COMPARE(server().requestCount(path), 1);
    left.reset();
    if (madeAgain)
        picture = request(path, &stays, 100);
    server().releaseGate(QStringLiteral("shared"));
    KORVATH_TRY_VERIFY(picture->answered);
    QCOMPARE(picture->image.width(), 100);
    QVERIFY(!leftPicture->answered);
    QCOMPARE(server().requestCount(path), 1);
    QCOMPARE(server().closedConnectionCount(), 0);

    const devserver::RecordedRequest sentRequest = server().requestsTo(path).first();
    QCOMPARE(sentRequest.method, QByteArray("GET"));
    QCOMPARE(sentRequest.header("Accept"), QByteArray("image/webp,image/png,image/jpeg,image/*;q=0.8"));
    QCOMPARE(sentRequest.header("Cache-Control"), QByteArray("no-cache"));
    QCOMPARE(sentRequest.header("Pragma"), QByteArray("no-cache"));
    // From a host that compresses when asked, it came as stored: nothing for Qt to inflate on
    // the UI thread (a compressed picture fails, below).
    QCOMPARE(server().compressedReplyCount(), 0);
    QVERIFY(!sentRequest.hasHeader("Authorization"));
    // A plain fetch: no body, not even a declared empty one.
    QVERIFY(!sentRequest.hasHeader("Content-Length"));
    QVERIFY(sentRequest.body.isEmpty());
}

void NetworkImageLoaderTest::encodedPictureFailsUnread_data()
{
    QTest::addColumn<QByteArray>("body"); // held after its first bytes; empty: the demo's fault
    // 64 KiB on the wire, 64 MiB inflated: far past the cap.
    QTest::newRow("a gzip bomb") << devserver::gzipOfZeros(64 * 1024 * 1024);
    // A picture that would show, were it inflated.
    QTest::newRow("a picture, gzipped") << devserver::gzipped(devserver::samplePicture(QStringLiteral("gzipped"), 320));
    QTest::newRow("the stand-in's gzip-bomb fault") << QByteArray();
}

// A host that compresses a picture though it was asked for it as stored: the picture fails at
// its headers, before any of the body is read or inflated (where the stand-in holds the rest of
// it, the picture lets its connection go), and the host's next picture shows.
void NetworkImageLoaderTest::encodedPictureFailsUnread()
{
    QFETCH(QByteArray, body);
    QString path = QStringLiteral("/pictures/encoded.jpg");
    if (body.isEmpty()) {
        path = QStringLiteral("/files/cms/news/bombed.jpg");
        m_fixture->samples->setPicturesInflateTo(64 * 1024 * 1024);
    } else {
        server().reply("GET", path, DevReply::raw(200, body, "image/jpeg").withHeader("Content-Encoding", "gzip").withStall(64));
    }
    QWidget page;
    const std::shared_ptr<Shown> picture = request(path, &page);
    KORVATH_TRY_VERIFY(picture->answered);
    QVERIFY(picture->image.isNull());
    // A body the stand-in holds is never waited for: its connection goes.
    if (!body.isEmpty())
        KORVATH_TRY_COMPARE(server().closedConnectionCount(), 1);

    m_fixture->samples->setPicturesInflateTo(0);
    const std::shared_ptr<Shown> next = request(QStringLiteral("/files/cms/news/after-encoded.jpg"), &page, 100);
    KORVATH_TRY_VERIFY(next->answered);
    QCOMPARE(next->image.width(), 100);
}

KORVATH_TEST_MAIN(NetworkImageLoaderTest)
#include "network_image_loader_test.moc"
