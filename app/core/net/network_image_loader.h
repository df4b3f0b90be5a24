#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace korvath {

// Fetches pictures for NetworkArtwork: one network manager with the client's TLS settings
// (redirects are not followed and TLS errors are never ignored), downloads capped at 8 MiB,
// decoding on the photo decoder's pool at the wanted width as the type the reply declares, and
// an in-memory cache bounded by bytes and by count and keyed by address and decode width. Loads
// of the same address share one download, whatever width each decodes at (a picture laid out
// again at another width asks anew before the first answer is in).
class NetworkImageLoader : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const QImage &image)>; // a null image when loading failed

    static NetworkImageLoader &instance();

    static constexpr qint64 maxDownloadBytes = 8 * 1024 * 1024;
    // Decoded pictures larger than this are refused (a small file can claim huge dimensions).
    static constexpr qint64 maxDecodedPixels = 40'000'000;
    // The pictures of eight screens of the 460 × 740 window at the screen's pixel ratio (10.4 MiB
    // at ratio 1). Pictures on screen are held by their widgets whatever the cache keeps; the
    // cache spares a download when a page comes back, and more would only keep the client
    // heavy for people who leave it open all day.
    static constexpr int cachedScreens = 8;
    static qint64 defaultCacheBytes(qreal devicePixelRatio);
    // However small, a picture takes at least this share of the budget: the cache holds at
    // most this many pictures, and many small ones cost no more than their bytes say.
    static constexpr int maxCachedPictures = 120;
    static constexpr int transferTimeoutMs = 30000;

    // The picture when it is already in memory.
    std::optional<QImage> cached(const QUrl &url, std::optional<int> decodeWidth) const;
    // Loads the picture (or joins a running load) and calls done on this thread, unless the
    // context has gone by then.
    void request(const QUrl &url, std::optional<int> decodeWidth, QObject *context, Done done);

    void setCacheLimit(qint64 bytes);
    qint64 cacheLimit() const { return m_cache.maxCost(); }
    // What the cached pictures count against the budget: their bytes, or the least share each.
    qint64 cachedBytes() const { return m_cache.totalCost(); }
    int cachedCount() const { return int(m_cache.count()); }
    void clearCache();
    // Downloads started so far (for tests and diagnostics).
    int downloadCount() const { return m_downloads; }

    // Decodes picture bytes of the declared MIME type at a width (never enlarged), through the
    // client's one photo decoder; a null image when they are not a picture of that type or too
    // large. On the decoder's pool, as decodePhoto.
    static QImage decode(const QByteArray &bytes, const QByteArray &mimeType, std::optional<int> decodeWidth);

private:
    explicit NetworkImageLoader(QObject *parent);

    struct Waiter
    {
        QPointer<QObject> context;
        Done done;
        std::optional<int> decodeWidth;
    };
    // One download and the decodings of its body, one width at a time, until no waiter is left.
    struct Pending
    {
        QList<Waiter> waiters;
        QByteArray body;
        QByteArray mimeType;
    };

    static QString addressOf(const QUrl &url);
    static QString keyFor(const QString &address, std::optional<int> decodeWidth);
    QNetworkAccessManager *network();
    void download(const QString &address, const QUrl &url);
    // Decodes the downloaded body for the first waiter's width and answers every waiter of
    // that width; then the next width, while any waiter is left.
    void decodeNext(const QString &address);
    void answer(const QString &address, std::optional<int> decodeWidth, const QImage &image);
    // The download failed: every waiter hears so.
    void fail(const QString &address);

    QNetworkAccessManager *m_network = nullptr;
    QCache<QString, QImage> m_cache;
    QHash<QString, Pending> m_pending; // by address
    int m_downloads = 0;
};

} // namespace korvath
