/*
 * Runs NetworkArtwork and NetworkImageLoader against a local DevServer. Before each test or table
 * row, init starts a fresh server, points the current AppConfig at it and empties the shared
 * picture cache; cleanup undoes the server and the configuration. A test registers replies first,
 * then builds an artwork, lets the event loop run until it has left Loading, and compares its
 * state, its picture and the requests the server counted. Gated and trickled replies hold a
 * download open so that the states in between can be checked.
 */
#include "core/state/app_config.h"
#include "core/kit/network_artwork.h"
#include "core/net/network_image_loader.h"

#include "dev_server.h"
#include "sample_pictures.h"
#include "test_main.h"

#include <QAccessible>
#include <QBuffer>
#include <QImageWriter>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::devserver::DevServer;

namespace {

// The accessible name expected on the default placeholder while a picture loads.
const QString loadingName = u"در حال بارگذاری تصویر"_s;

// The CRC-32 that PNG chunks carry, worked out bit by bit; pngClaiming needs it to sign a changed
// header.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // The cast keeps a byte of 0x80 or more from being sign-extended where char is signed,
        // which would disturb the upper 24 bits.
        crc ^= quint8(c);
        // 0u - (crc & 1u) is either 0 or all ones, so the polynomial is mixed in just when the bit
        // shifted out is 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A tiny PNG whose header claims a huge picture.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    // Starting from a real one-pixel PNG keeps everything but the claimed size well formed.
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixel.save(&buffer, "PNG");
    // PNG numbers are big-endian: for 60000 (0xEA60) the shifts 24, 16, 8 and 0 write 00 00 EA 60.
    auto put = [&bytes](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
    };
    // The signature takes 8 bytes and the chunk's length and type 4 each, so the IHDR data begins
    // at 16 with the width, followed by the height at 20.
    put(16, width);
    put(20, height);
    // Must come after both sizes are written. The checksum covers the type and 13 data bytes, 17
    // from offset 12, and is stored right behind them at 29. With the old checksum a decoder could
    // reject the file as damaged before it looked at the size.
    put(29, crc32(bytes.mid(12, 17)));
    return bytes;
}

// The result of save is not passed on: a format without a writer leaves no usable bytes, which is
// why the WebP test asks for the writer first.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

class NetworkArtworkTest : public QObject
{
    Q_OBJECT

private:
    // The path has to begin with a slash, since it is appended to the origin as it is.
    QString address(const QString &path) const { return m_server->origin().toString() + path; }

    // Waits (on the event loop, for the local server) until the artwork has settled.
    static bool settled(NetworkArtwork &artwork)
    {
        // Leaving Loading may mean Loaded or Failed, so callers that care compare the state
        // afterwards.
        return test::waitUntil([&artwork] { return artwork.state() != NetworkArtwork::State::Loading; });
    }

    // Lives from init to cleanup, so replies and request counts do not carry over between tests or
    // table rows.
    std::unique_ptr<DevServer> m_server;

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<DevServer>();
        QVERIFY(m_server->start());
        // Starting from the build's configuration drops whatever an earlier test had set.
        AppConfig config = AppConfig::fromBuild();
        config.apiOrigin = m_server->origin().toString();
        // The server shows a certificate from its own authority; without this entry the pictures
        // would fail to load, as untrustedServerFails checks.
        config.extraAuthorities = {m_server->certificateAuthority()};
        AppConfig::setCurrent(config);
        // The loader is one shared instance. A picture kept from an earlier test could otherwise
        // answer without a request and upset the counts.
        NetworkImageLoader::instance().clearCache();
    }

    void cleanup()
    {
        m_server.reset();
        AppConfig::setCurrent(AppConfig::fromBuild());
    }

    void sizedSource_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("cacheWidth"); // -1: none
        QTest::addColumn<QString>("expected");

        const QString api = u"https://api.korvath.example"_s;
        const QString picture = api + u"/files/cms/news/a.jpg"_s;
        // Builds the expected address; the path is passed already encoded, so the rows spell out
        // the encoding they demand.
        auto sized = [&api](const QString &path, int width) -> QString {
            return api + u"/media/cms?path="_s + path + u"&width="_s + QString::number(width);
        };
        // The wanted width is rounded up to the next step the server is asked for, here from 300
        // to 400.
        QTest::newRow("300 -> 400") << picture << 300 << sized(u"news%2Fa.jpg"_s, 400);
        QTest::newRow("1000 -> 1200") << picture << 1000 << sized(u"news%2Fa.jpg"_s, 1200);
        QTest::newRow("none -> 1200") << picture << -1 << sized(u"news%2Fa.jpg"_s, 1200);
        QTest::newRow("50 -> 120") << picture << 50 << sized(u"news%2Fa.jpg"_s, 120);
        // Above the largest step the request stays at 1600.
        QTest::newRow("5000 -> 1600") << picture << 5000 << sized(u"news%2Fa.jpg"_s, 1600);
        QTest::newRow("0 -> 120") << picture << 0 << sized(u"news%2Fa.jpg"_s, 120);
        // Uses -5 because -1 stands for no width in this table.
        QTest::newRow("negative -> 120") << picture << -5 << sized(u"news%2Fa.jpg"_s, 120);
        // Pairs of wanted width and step on both sides of each boundary: 240 stays 240, while 241
        // already moves up to 400.
        const QList<std::pair<int, int>> steps{{120, 120},  {121, 240},  {240, 240},   {241, 400},  {400, 400},
                                               {401, 480},  {480, 480},  {481, 800},   {800, 800},  {801, 960},
                                               {960, 960},  {961, 1200}, {1200, 1200}, {1201, 1600}, {1600, 1600}};
        for (const auto &[wanted, step] : steps)
            QTest::addRow("step %d", wanted) << picture << wanted << sized(u"news%2Fa.jpg"_s, step);

        // The ending is matched without regard to case, but the path keeps its capitals.
        QTest::newRow("upper-case ending") << api + u"/files/cms/A.JPG"_s << 300 << sized(u"A.JPG"_s, 400);
        QTest::newRow("png") << api + u"/files/cms/a.png"_s << 300 << sized(u"a.png"_s, 400);
        QTest::newRow("jpeg") << api + u"/files/cms/a.jpeg"_s << 300 << sized(u"a.jpeg"_s, 400);
        QTest::newRow("webp") << api + u"/files/cms/a.WebP"_s << 300 << sized(u"a.WebP"_s, 400);
        // The configured origin has no port, yet the address is still rewritten and keeps its own
        // 8443.
        QTest::newRow("port not compared")
            << u"https://api.korvath.example:8443/files/cms/a.png"_s << 300
            << u"https://api.korvath.example:8443/media/cms?path=a.png&width=400"_s;
        // The fragment has to move behind the new query, or it would swallow the path and width.
        QTest::newRow("fragment kept") << picture + u"#top"_s << 300 << sized(u"news%2Fa.jpg"_s, 400) + u"#top"_s;
        // The path is decoded before it is encoded as a query value, so %D8 does not become %25D8.
        // The slash turns into %2F and the blank into a plus sign.
        QTest::newRow("encoded path decoded then encoded")
            << api + u"/files/cms/%D8%AE%D8%A8%D8%B1/a%20b.png"_s << 240
            << sized(u"%D8%AE%D8%A8%D8%B1%2Fa+b.png"_s, 240);
        QTest::newRow("raw persian path") << api + u"/files/cms/خبر.jpg"_s << 240 << sized(u"%D8%AE%D8%A8%D8%B1.jpg"_s, 240);
        // Left bare, the & would end the path value early and the + would read as a blank.
        QTest::newRow("reserved characters")
            << api + u"/files/cms/a+b=c&d.png"_s << 240 << sized(u"a%2Bb%3Dc%26d.png"_s, 240);
        QTest::newRow("unreserved stay") << api + u"/files/cms/a-b_c.d~e.png"_s << 240 << sized(u"a-b_c.d~e.png"_s, 240);
        QTest::newRow("host in capitals") << u"https://API.Korvath.example/files/cms/a.png"_s << 240 << sized(u"a.png"_s, 240);

        // Addresses that must come back exactly as given: those with a query, even an empty one,
        // another host or scheme, another ending or folder, escapes that are not hexadecimal (%ZZ)
        // or not UTF-8 (%FF), and text that is no valid address.
        const QStringList unchanged{
            picture + u"?v=2"_s,
            picture + u"?"_s,
            u"https://cdn.korvath.example/files/cms/news/a.jpg"_s,
            u"http://api.korvath.example/files/cms/news/a.jpg"_s,
            api + u"/files/cms/news/a.gif"_s,
            api + u"/files/cms/news/a.jpg.txt"_s,
            api + u"/files/cmsx/a.jpg"_s,
            api + u"/files/a.jpg"_s,
            api + u"/media/cms/a.jpg"_s,
            api + u"/files/cms/%ZZ.jpg"_s,
            api + u"/files/cms/%FF.jpg"_s,
            u"https://[::1/files/cms/a.jpg"_s,
            u"not a url"_s,
            QString(),
        };
        // The source goes in as an argument, not as the format, because some of these addresses
        // contain percent signs.
        for (const QString &source : unchanged)
            QTest::addRow("unchanged %s", qPrintable(source.left(60))) << source << 300 << source;
    }

    void sizedSource()
    {
        QFETCH(QString, source);
        QFETCH(int, cacheWidth);
        QFETCH(QString, expected);
        // Replaces the server's origin from init with the fixed host the table is written for; the
        // slot compares strings and sends no request.
        AppConfig config = AppConfig::fromBuild();
        config.apiOrigin = u"https://api.korvath.example"_s;
        AppConfig::setCurrent(config);
        QCOMPARE(NetworkArtwork::sizedSource(source, cacheWidth == -1 ? std::nullopt : std::optional<int>(cacheWidth)),
                 expected);
    }

    void pictureDecodesAtTheWantedWidth()
    {
        // The reply is registered under /media/cms, not under the artwork's own address, because a
        // /files/cms picture on the API origin is asked for through the sizing address.
        m_server->reply("GET", u"/media/cms"_s, DevReply::raw(200, devserver::samplePicture(u"a"_s, 960), "image/jpeg"));
        NetworkArtwork artwork(address(u"/files/cms/news/a.jpg"_s), NetworkArtwork::Options{.cacheWidth = 200,
                                                                                              .height = 120,
                                                                                              .semanticLabel = u"عکس خبر"_s,
                                                                                              .width = 200});
        artwork.show();
        // The event loop has not run yet, so no answer can have arrived and the placeholder must
        // still be standing.
        QCOMPARE(artwork.state(), NetworkArtwork::State::Loading);
        QVERIFY(artwork.stand());
        QCOMPARE(artwork.stand()->accessibleName(), loadingName);
        QCOMPARE(artwork.size(), QSize(200, 120));
        QVERIFY(settled(artwork));
        QCOMPARE(artwork.state(), NetworkArtwork::State::Loaded);
        // Decoded at the 200 asked for, not at the 240 the server was asked for. At 16:9 the
        // height is 112.5, rounded to 113.
        QCOMPARE(artwork.image().size(), QSize(200, 113));
        QVERIFY(!artwork.stand());
        QCOMPARE(QAccessible::queryAccessibleInterface(&artwork)->text(QAccessible::Name), u"عکس خبر"_s);

        const auto requests = m_server->requestsTo(u"/media/cms"_s);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().query.queryItemValue(u"path"_s, QUrl::FullyDecoded), u"news/a.jpg"_s);
        // The wanted width of 200 goes out as the next step, 240.
        QCOMPARE(requests.first().query.queryItemValue(u"width"_s), u"240"_s);

        // The same picture at the same width comes from memory, without a placeholder.
        NetworkArtwork again(address(u"/files/cms/news/a.jpg"_s), NetworkArtwork::Options{.cacheWidth = 200});
        // Nothing has waited since the constructor, so Loaded here means the cache answered during
        // construction.
        QCOMPARE(again.state(), NetworkArtwork::State::Loaded);
        QVERIFY(!again.stand());
        QCOMPARE(m_server->requestsTo(u"/media/cms"_s).size(), 1);
    }

    void neverEnlarged()
    {
        // An address outside /files/cms is fetched as it stands, without a width.
        m_server->reply("GET", u"/other/b.jpg"_s, DevReply::raw(200, devserver::samplePicture(u"b"_s, 320), "image/jpeg"));
        NetworkArtwork artwork(address(u"/other/b.jpg"_s), NetworkArtwork::Options{.cacheWidth = 2000});
        QVERIFY(settled(artwork));
        // The wanted 2000 exceeds the picture's 320, so it keeps its own size, and the size hint
        // follows it.
        QCOMPARE(artwork.image().size(), QSize(320, 180));
        QCOMPARE(artwork.sizeHint(), QSize(320, 180));
    }

    // Without a decode width a picture is decoded at the size it is shown at: its own width, or
    // the widest column of the client, never the whole picture the server sends.
    void decodedAtTheShownSize_data()
    {
        QTest::addColumn<std::optional<int>>("width");
        QTest::addColumn<int>("decoded");
        // The expectation goes through decodeWidthFor, so the row holds whatever factor or
        // rounding that function applies.
        QTest::newRow("shown 300 wide") << std::optional<int>(300) << NetworkArtwork::decodeWidthFor(300);
        QTest::newRow("width unknown: the widest column")
            << std::optional<int>() << NetworkArtwork::decodeWidthFor(NetworkArtwork::widestShownWidth);
    }

    void decodedAtTheShownSize()
    {
        QFETCH(std::optional<int>, width);
        QFETCH(int, decoded);
        // At 1920 the source is wider than both expected widths, so a picture decoded whole would
        // fail the checks below.
        m_server->reply("GET", u"/other/wide.jpg"_s, DevReply::raw(200, devserver::samplePicture(u"wide"_s, 1920), "image/jpeg"));
        NetworkArtwork artwork(address(u"/other/wide.jpg"_s), NetworkArtwork::Options{.width = width});
        QVERIFY(settled(artwork));
        QCOMPARE(artwork.decodeWidth(), decoded);
        QCOMPARE(artwork.image().width(), decoded);
        QVERIFY(artwork.image().width() < 1920);
        QVERIFY(NetworkImageLoader::instance().cachedBytes() <= NetworkImageLoader::instance().cacheLimit());
    }

    // The cache keeps at most its budget's bytes (eight screens of the window by default) and
    // at most maxCachedPictures pictures however small they are; the least recently used go.
    void cacheBoundedByBytesAndCount()
    {
        // Eight times 460 × 740 pixels at 4 bytes is 10,892,800 bytes. A scale of 2 doubles both
        // sides and so gives four times as much.
        QCOMPARE(NetworkImageLoader::defaultCacheBytes(1.0), qint64(8) * 460 * 740 * 4);
        QCOMPARE(NetworkImageLoader::defaultCacheBytes(2.0), qint64(8) * 920 * 1480 * 4);
        NetworkImageLoader &loader = NetworkImageLoader::instance();
        // Kept so that the limit can be put back at the end; the loader is shared with the tests
        // that follow.
        const qint64 limit = loader.cacheLimit();
        // The cache is looked up by address and decode width. load gives no width, so its pictures
        // are stored under the widest column's.
        const int decodeWidth = NetworkArtwork::decodeWidthFor(NetworkArtwork::widestShownWidth);
        // The artwork is gone when this returns, so what the checks count afterwards is held by
        // the cache itself.
        auto load = [this](const QString &path, const QImage &picture) {
            m_server->reply("GET", path, DevReply::raw(200, encoded(picture, "PNG"), "image/png"));
            NetworkArtwork artwork(address(path));
            return settled(artwork) && artwork.state() == NetworkArtwork::State::Loaded;
        };

        // At 8 × 8 pixels and 4 bytes each a picture takes 256 bytes, which lets the limit on the
        // count act before the one on bytes.
        QImage small(8, 8, QImage::Format_RGB32);
        small.fill(Qt::darkCyan);
        // Five more than fit, so small-0 to small-4, the least recently used, have to go.
        const int many = NetworkImageLoader::maxCachedPictures + 5;
        for (int i = 0; i < many; ++i)
            QVERIFY(load(u"/other/small-"_s + QString::number(i) + u".png"_s, small));
        QCOMPARE(loader.cachedCount(), NetworkImageLoader::maxCachedPictures);
        QVERIFY(loader.cachedBytes() <= limit);
        QVERIFY(!loader.cached(QUrl(address(u"/other/small-0.png"_s)), decodeWidth));
        QVERIFY(loader.cached(QUrl(address(u"/other/small-"_s + QString::number(many - 1) + u".png"_s)), decodeWidth));

        // Large pictures: at most the budget's bytes.
        loader.clearCache();
        QImage large(200, 200, QImage::Format_RGB32);
        large.fill(Qt::darkRed);
        // One picture takes 200 × 200 × 4 = 160,000 bytes, so the limit is 480,000. Five of them
        // would need 800,000, and three remain.
        loader.setCacheLimit(3 * large.sizeInBytes());
        for (int i = 0; i < 5; ++i)
            QVERIFY(load(u"/other/large-"_s + QString::number(i) + u".png"_s, large));
        QCOMPARE(loader.cachedCount(), 3);
        // An exact match also shows that evicted pictures are subtracted from the total and that a
        // full budget is allowed.
        QCOMPARE(loader.cachedBytes(), 3 * large.sizeInBytes());
        loader.setCacheLimit(limit);
    }

    // Pictures of one address share one download while it runs, each decoded at its own width:
    // a picture laid out again at another width asks anew before the first answer is in.
    void sharedDownloadForTheSameAddress_data()
    {
        QTest::addColumn<int>("firstWidth");
        QTest::addColumn<int>("secondWidth");
        QTest::newRow("the same width") << 200 << 200;
        QTest::newRow("another width") << 200 << 300;
    }

    void sharedDownloadForTheSameAddress()
    {
        QFETCH(int, firstWidth);
        QFETCH(int, secondWidth);
        // The gate holds the answer back, so the second artwork surely asks while the first
        // download is still running. At 320 wide the source can be reduced to both 200 and 300.
        m_server->reply("GET", u"/other/c.jpg"_s, DevReply::raw(200, devserver::samplePicture(u"c"_s, 320), "image/jpeg").withGate(u"c"_s));
        NetworkArtwork first(address(u"/other/c.jpg"_s), NetworkArtwork::Options{.cacheWidth = firstWidth});
        NetworkArtwork second(address(u"/other/c.jpg"_s), NetworkArtwork::Options{.cacheWidth = secondWidth});
        // Both artworks exist by now, so a single request means that the second joined the first.
        KORVATH_TRY_COMPARE(m_server->requestsTo(u"/other/c.jpg"_s).size(), 1);
        m_server->releaseGate(u"c"_s);
        QVERIFY(settled(first));
        QVERIFY(settled(second));
        QCOMPARE(first.state(), NetworkArtwork::State::Loaded);
        QCOMPARE(second.state(), NetworkArtwork::State::Loaded);
        QCOMPARE(first.image().width(), firstWidth);
        QCOMPARE(second.image().width(), secondWidth);
        // Counted again after both have settled: decoding at a second width must not fetch the
        // picture anew.
        QCOMPARE(m_server->requestsTo(u"/other/c.jpg"_s).size(), 1);
        // Both widths are kept: shown again at either, the picture comes from memory.
        NetworkArtwork again(address(u"/other/c.jpg"_s), NetworkArtwork::Options{.cacheWidth = firstWidth});
        QCOMPARE(again.state(), NetworkArtwork::State::Loaded);
        QCOMPARE(m_server->requestsTo(u"/other/c.jpg"_s).size(), 1);
    }

    void brokenPicturesFail_data()
    {
        QTest::addColumn<DevReply>("reply");
        QTest::newRow("404") << DevReply::empty(404);
        // The body is a sound picture, so the status alone has to make it fail.
        QTest::newRow("500 with a picture")
            << DevReply::raw(500, devserver::samplePicture(u"d"_s, 64), "image/jpeg");
        QTest::newRow("not a picture") << DevReply::raw(200, "<html><body>nope</body></html>", "text/html");
        QTest::newRow("empty body") << DevReply::raw(200, QByteArray(), "image/jpeg");
        // The first 200 bytes keep the start of a JPEG but not its whole data, so a partial
        // picture must not count as loaded.
        QTest::newRow("truncated picture")
            << DevReply::raw(200, devserver::samplePicture(u"e"_s, 640).left(200), "image/jpeg");
        QTest::newRow("oversize body") << DevReply::ofSize(9 * 1024 * 1024);
        // With no announced length, the excess can be noticed only by counting the bytes as they
        // arrive.
        DevReply unannounced = DevReply::ofSize(9 * 1024 * 1024);
        unannounced.omitContentLength = true;
        QTest::newRow("oversize body without length") << unannounced;
        // The file is tiny, but 60000 × 60000 pixels at 4 bytes would need 14.4 GB, so the claimed
        // size has to be refused before memory is set aside for it.
        QTest::newRow("huge dimensions") << DevReply::raw(200, pngClaiming(60000, 60000), "image/png");
        // A picture is read only as the type its reply declares.
        QTest::newRow("JPEG served as PNG") << DevReply::raw(200, devserver::samplePicture(u"h"_s, 64), "image/png");
        QTest::newRow("JPEG served as bytes")
            << DevReply::raw(200, devserver::samplePicture(u"i"_s, 64), "application/octet-stream");
        // The target is a sound picture that brokenPicturesFail serves, so following the redirect
        // would show up as a loaded picture and a counted request.
        QTest::newRow("redirect not followed")
            << DevReply::empty(302).withHeader("Location", "/other/picture.jpg");
        QTest::newRow("dropped connection") << DevReply::dropped();
    }

    void brokenPicturesFail()
    {
        QFETCH(DevReply, reply);
        // Serves the redirect's target; the last check of this slot demands that nobody asked for
        // it.
        m_server->reply("GET", u"/other/picture.jpg"_s, DevReply::raw(200, devserver::samplePicture(u"f"_s, 64), "image/jpeg"));
        m_server->reply("GET", u"/broken.png"_s, reply);
        NetworkArtwork artwork(address(u"/broken.png"_s), NetworkArtwork::Options{.height = 50, .width = 80});
        QVERIFY(settled(artwork));
        QCOMPARE(artwork.state(), NetworkArtwork::State::Failed);
        QVERIFY(artwork.image().isNull());
        // Without an errorBuilder the element stays empty at its size.
        QVERIFY(!artwork.stand());
        // Width and height from the options hold although there is neither a picture nor a
        // placeholder.
        QCOMPARE(artwork.size(), QSize(80, 50));
        QCOMPARE(m_server->requestsTo(u"/other/picture.jpg"_s).size(), 0);
    }

    void errorBuilderDecides()
    {
        m_server->reply("GET", u"/missing.jpg"_s, DevReply::empty(404));
        NetworkArtwork artwork(address(u"/missing.jpg"_s),
                               NetworkArtwork::Options{.errorBuilder = [] { return new QLabel(u"بدون تصویر"_s); }});
        QVERIFY(settled(artwork));
        // After a failure, stand() returns the widget the errorBuilder made.
        auto *label = qobject_cast<QLabel *>(artwork.stand());
        QVERIFY(label);
        QCOMPARE(label->text(), u"بدون تصویر"_s);
    }

    void untrustedServerFails()
    {
        m_server->reply("GET", u"/other/g.jpg"_s, DevReply::raw(200, devserver::samplePicture(u"g"_s, 64), "image/jpeg"));
        // Takes the rest of the current configuration over and removes just the server's
        // authority, so the certificate check is what fails. It has to be set before the artwork
        // starts its request.
        AppConfig config = AppConfig::current();
        config.extraAuthorities.clear();
        AppConfig::setCurrent(config);
        NetworkArtwork artwork(address(u"/other/g.jpg"_s));
        QVERIFY(settled(artwork));
        QCOMPARE(artwork.state(), NetworkArtwork::State::Failed);
    }

    void webpDecodesWithThePlugin()
    {
        // The test encodes its own picture, so it needs the plugin's writer as well as its reader.
        if (!QImageWriter::supportedImageFormats().contains("webp"))
            QSKIP("no WebP image-format plugin here");
        QImage picture(400, 200, QImage::Format_RGB32);
        picture.fill(QColor(7, 85, 173));
        m_server->reply("GET", u"/media/cms"_s, DevReply::raw(200, encoded(picture, "WEBP"), "image/webp"));
        NetworkArtwork artwork(address(u"/files/cms/a.webp"_s), NetworkArtwork::Options{.cacheWidth = 100});
        QVERIFY(settled(artwork));
        QCOMPARE(artwork.state(), NetworkArtwork::State::Loaded);
        // Reducing 400 × 200 to a width of 100 keeps the proportions and gives 100 × 50.
        QCOMPARE(artwork.image().size(), QSize(100, 50));
    }

    void placeholders()
    {
        // While the gate is closed the artworks stay in Loading, so their placeholders can be
        // examined without a race.
        m_server->reply("GET", u"/slow.jpg"_s, DevReply::empty(404).withGate(u"slow"_s));
        NetworkArtwork decorative(address(u"/slow.jpg"_s), NetworkArtwork::Options{.decorative = true, .width = 40});
        QVERIFY(decorative.stand());
        // A decorative picture has nothing to announce, so its placeholder carries no name.
        QCOMPARE(decorative.stand()->accessibleName(), QString());
        NetworkArtwork normal(address(u"/slow.jpg"_s));
        QCOMPARE(normal.stand()->accessibleName(), loadingName);
        NetworkArtwork custom(address(u"/slow.jpg"_s),
                              NetworkArtwork::Options{.loadingBuilder = [] { return new QLabel(u"…"_s); }});
        QVERIFY(qobject_cast<QLabel *>(custom.stand()));
        NetworkArtwork hidden(address(u"/slow.jpg"_s), NetworkArtwork::Options{.excludeFromSemantics = true});
        // Excluding the artwork hides the element itself from assistive technology, rather than
        // just leaving its name empty.
        QVERIFY(QAccessible::queryAccessibleInterface(&hidden)->state().invisible);
        // Two decode widths (40 wide, and the widest column for the others), one download.
        QVERIFY(test::waitUntil([this] { return m_server->requestCount(u"/slow.jpg"_s) == 1; }));
        // The answer is a 404, which is enough here: settled asks only that Loading ends.
        m_server->releaseGate(u"slow"_s);
        QVERIFY(settled(normal));
        QVERIFY(settled(decorative));
    }

    void newSourceDropsTheOldPicture()
    {
        // The two widths, 64 and 128, tell at the end which picture is shown.
        m_server->reply("GET", u"/one.jpg"_s, DevReply::raw(200, devserver::samplePicture(u"one"_s, 64), "image/jpeg"));
        m_server->reply("GET", u"/two.jpg"_s, DevReply::raw(200, devserver::samplePicture(u"two"_s, 128), "image/jpeg").withGate(u"two"_s));
        NetworkArtwork artwork(address(u"/one.jpg"_s));
        QVERIFY(settled(artwork));
        artwork.setSource(address(u"/two.jpg"_s));
        // Checked before the event loop runs again: the old picture has to go at once, not when
        // the new one arrives.
        QCOMPARE(artwork.state(), NetworkArtwork::State::Loading);
        QVERIFY(artwork.image().isNull());
        // The request has to reach the server before its gate is opened.
        QVERIFY(test::waitUntil([this] { return m_server->requestCount(u"/two.jpg"_s) == 1; }));
        m_server->releaseGate(u"two"_s);
        QVERIFY(settled(artwork));
        QCOMPARE(artwork.image().width(), 128);
    }

    void newSourceEndsTheOldDownload_data()
    {
        QTest::addColumn<QString>("next"); // what the artwork shows instead; empty: nothing
        QTest::newRow("another picture") << u"/two.jpg"_s;
        QTest::newRow("no picture") << QString();
    }

    // The picture an artwork no longer shows is no longer wanted: as the artwork turns to
    // another (or to none), the download of the one before ends and lets its connection go,
    // long before its trickling body would.
    void newSourceEndsTheOldDownload()
    {
        QFETCH(QString, next);
        m_server->reply("GET", u"/slow.jpg"_s,
                        DevReply::raw(200, devserver::samplePicture(u"slow"_s, 64), "image/jpeg").withTrickle(50));
        m_server->reply("GET", u"/two.jpg"_s, DevReply::raw(200, devserver::samplePicture(u"two"_s, 128), "image/jpeg"));
        NetworkArtwork artwork(address(u"/slow.jpg"_s));
        // Waits until part of the body is on its way, so that a running download is cut off rather
        // than one still about to start.
        KORVATH_TRY_VERIFY(m_server->trickledPieces() > 0);
        // The starting point for the count below: the connection is still open before the source
        // changes.
        QCOMPARE(m_server->closedConnectionCount(), 0);
        // An empty source has to stay empty; address() would turn it into the server's bare
        // origin.
        artwork.setSource(next.isEmpty() ? QString() : address(next));
        KORVATH_TRY_COMPARE(m_server->closedConnectionCount(), 1);
        QVERIFY(settled(artwork));
        if (next.isEmpty()) {
            // Having no source counts as Failed, so an artwork without a picture does not stay in
            // Loading.
            QCOMPARE(artwork.state(), NetworkArtwork::State::Failed);
        } else {
            QCOMPARE(artwork.state(), NetworkArtwork::State::Loaded);
            QCOMPARE(artwork.image().width(), 128);
        }
        // The abandoned download must not be tried again.
        QCOMPARE(m_server->requestCount(u"/slow.jpg"_s), 1);
    }
};

// NetworkArtwork is a widget, so these tests need a full application, unlike the string tests with
// their GUI-less main.
KORVATH_TEST_MAIN(NetworkArtworkTest)
#include "network_artwork_test.moc"
