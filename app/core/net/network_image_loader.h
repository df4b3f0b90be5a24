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
// decoding on a worker thread at the wanted width, and an in-memory cache bounded by bytes
// and keyed by address and decode width. Loads of the same key share one download.
class NetworkImageLoader : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const QImage &image)>; // a null image when loading failed

    static NetworkImageLoader &instance();

    static constexpr qint64 maxDownloadBytes = 8 * 1024 * 1024;
    // Decoded pictures larger than this are refused (a small file can claim huge dimensions).
    static constexpr qint64 maxDecodedPixels = 40'000'000;
    // Enough for the pictures of a few screens of a 460 × 740 window decoded at their shown
    // size; more would only keep the client heavy for people who leave it open all day.
    static constexpr qint64 defaultCacheBytes = 32 * 1024 * 1024;
    static constexpr int transferTimeoutMs = 30000;

    // The picture when it is already in memory.
    std::optional<QImage> cached(const QUrl &url, std::optional<int> decodeWidth) const;
    // Loads the picture (or joins a running load) and calls done on this thread, unless the
    // context has gone by then.
    void request(const QUrl &url, std::optional<int> decodeWidth, QObject *context, Done done);

    void setCacheLimit(qint64 bytes);
    qint64 cacheLimit() const { return m_cache.maxCost(); }
    qint64 cachedBytes() const { return m_cache.totalCost(); }
    void clearCache();
    // Downloads started so far (for tests and diagnostics).
    int downloadCount() const { return m_downloads; }

    // Decodes picture bytes at a width (never enlarged); a null image when they are not a
    // picture or too large. Safe on any thread.
    static QImage decode(const QByteArray &bytes, std::optional<int> decodeWidth);

private:
    explicit NetworkImageLoader(QObject *parent);

    struct Waiter
    {
        QPointer<QObject> context;
        Done done;
    };
    struct Pending
    {
        QList<Waiter> waiters;
    };

    static QString keyFor(const QUrl &url, std::optional<int> decodeWidth);
    QNetworkAccessManager *network();
    void fetched(const QString &key, QNetworkReply *reply, std::optional<int> decodeWidth);
    void finish(const QString &key, const QImage &image);

    QNetworkAccessManager *m_network = nullptr;
    QCache<QString, QImage> m_cache;
    QHash<QString, Pending> m_pending;
    int m_downloads = 0;
};

} // namespace korvath
