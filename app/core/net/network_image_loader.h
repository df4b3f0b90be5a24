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

namespace korvath {

class HttpExchange;

// Fetches pictures for NetworkArtwork: one network manager with the client's TLS settings
// (redirects are not followed and TLS errors are never ignored), each download an HttpExchange
// with the API's time limits (a body that trickles in below the minimum rate ends) and capped at
// 8 MiB, asking for the body as it is stored (one that comes compressed all the same fails
// unread, never inflated), decoding on the photo decoder's pool at the wanted width as the type
// the reply declares, and an in-memory cache bounded by bytes and by count and keyed by address
// and decode width.
// Loads of the same address share one download, whatever width each decodes at (a picture laid
// out again at another width asks anew before the first answer is in).
//
// A download lasts only while a waiter's context lives: when the last one goes (its page was
// left, or it shows another picture), the download ends as the event loop comes round and lets
// its connection go, or leaves the queue unsent, and a later request for the address starts
// afresh. The loader starts at most as many downloads to one host as the network manager opens
// connections to it and queues the rest itself, so a download's limits count only the time it
// has a connection.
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
    // Downloads running at once to one host: the connections the network manager opens to a
    // host (HTTP/1.1, as the exchange asks); more would wait in its queue with their limits
    // running.
    static constexpr int downloadsPerHost = 6;

    // The picture when it is already in memory.
    std::optional<QImage> cached(const QUrl &url, std::optional<int> decodeWidth) const;
    // Loads the picture (or joins a running load) and calls done on this thread, unless the
    // context has gone by then; a load whose every context has gone ends. The context stands
    // for the caller's want of this picture: a caller that lives on while it changes pictures
    // gives each load a context of its own (PictureWant). There is always one: a load that
    // nobody waits for would never be answered nor end.
    void request(const QUrl &url, std::optional<int> decodeWidth, QObject &context, Done done);

    void setCacheLimit(qint64 bytes);
    qint64 cacheLimit() const { return m_cache.maxCost(); }
    // What the cached pictures count against the budget: their bytes, or the least share each.
    qint64 cachedBytes() const { return m_cache.totalCost(); }
    int cachedCount() const { return int(m_cache.count()); }
    void clearCache();
    // Downloads started so far (for tests and diagnostics).
    int downloadCount() const { return m_downloads; }
    // Downloads running now, and loads waiting for one to end (for tests and diagnostics).
    int runningCount() const;
    int queuedCount() const;
    // What each running download has read of its body so far (for tests and diagnostics).
    QList<qint64> runningReads() const;

    // Decodes picture bytes of the declared MIME type at a width (never enlarged), through the
    // client's one photo decoder; a null image when they are not a picture of that type or too
    // large. On the decoder's pool, as decodePhoto.
    static QImage decode(const QByteArray &bytes, const QByteArray &mimeType, std::optional<int> decodeWidth);

    ~NetworkImageLoader() override;

private:
    explicit NetworkImageLoader(QObject *parent);

    struct Waiter
    {
        QPointer<QObject> context;
        Done done;
        std::optional<int> decodeWidth;
        QMetaObject::Connection watch; // the context's end, while it waits
    };
    // One download (queued, running, then done) and the decodings of its body, one width at a
    // time, until no waiter is left.
    struct Pending
    {
        QList<Waiter> waiters;
        QUrl url;
        QString host;
        QPointer<HttpExchange> exchange; // while it runs
        QByteArray body;
        QByteArray mimeType;
    };

    static QString addressOf(const QUrl &url);
    static QString keyFor(const QString &address, std::optional<int> decodeWidth);
    static QString hostOf(const QUrl &url);
    QNetworkAccessManager *network();
    void addWaiter(Pending &pending, const QString &address, QObject &context, Done done, std::optional<int> decodeWidth);
    // Starts the download now, or queues it while its host has no room.
    void schedule(const QString &address);
    void download(const QString &address);
    void startQueued(const QString &host);
    // The download ended: its connection is free for the next one of its host.
    void downloaded(const QString &address, const QString &host, HttpExchange *exchange);
    // Whether a waiter's context lives, `going` aside.
    static bool wanted(const Pending &pending, const QObject *going = nullptr);
    // A waiter's context went: when no waiter's context is left and none has come by the time
    // the event loop comes round, a download or queued load ends unanswered.
    void contextGone(const QString &address, QObject *context);
    void abandonIfUnwanted(const QString &address);
    // Decodes the downloaded body for the first waiter's width and answers every waiter of
    // that width; then the next width, while any waiter is left.
    void decodeNext(const QString &address);
    void answer(const QString &address, std::optional<int> decodeWidth, const QImage &image);
    // The download failed: every waiter hears so.
    void fail(const QString &address);

    QNetworkAccessManager *m_network = nullptr;
    QCache<QString, QImage> m_cache;
    QHash<QString, Pending> m_pending;        // by address
    QHash<QString, QStringList> m_queued;     // by host: addresses waiting for room, oldest first
    QHash<QString, int> m_running;            // by host
    int m_downloads = 0;
};

} // namespace korvath
