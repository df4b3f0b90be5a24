#include "core/net/network_image_loader.h"

#include "core/net/photo_decoder.h"
#include "core/state/app_config.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScreen>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <limits>
#include <memory>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

QPointer<NetworkImageLoader> &loaderSlot()
{
    static QPointer<NetworkImageLoader> loader;
    return loader;
}

} // namespace

NetworkImageLoader &NetworkImageLoader::instance()
{
    QPointer<NetworkImageLoader> &slot = loaderSlot();
    if (!slot) {
        slot = new NetworkImageLoader(QCoreApplication::instance());
        // Gone at the start of the application's destruction: the network manager's worker
        // thread still needs a live application to shut down cleanly.
        qAddPostRoutine([] { delete loaderSlot().data(); });
    }
    return *slot;
}

NetworkImageLoader::NetworkImageLoader(QObject *parent) : QObject(parent)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    m_cache.setMaxCost(defaultCacheBytes(screen ? screen->devicePixelRatio() : 1.0));
}

qint64 NetworkImageLoader::defaultCacheBytes(qreal devicePixelRatio)
{
    const qreal ratio = qMax<qreal>(1.0, devicePixelRatio);
    return qint64(cachedScreens * 460 * 740 * 4 * ratio * ratio);
}

QNetworkAccessManager *NetworkImageLoader::network()
{
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return m_network;
}

QString NetworkImageLoader::keyFor(const QUrl &url, std::optional<int> decodeWidth)
{
    return url.toString(QUrl::FullyEncoded) + u'#' + (decodeWidth ? QString::number(*decodeWidth) : u"full"_s);
}

std::optional<QImage> NetworkImageLoader::cached(const QUrl &url, std::optional<int> decodeWidth) const
{
    if (const QImage *image = m_cache.object(keyFor(url, decodeWidth)))
        return *image;
    return std::nullopt;
}

void NetworkImageLoader::setCacheLimit(qint64 bytes)
{
    m_cache.setMaxCost(qMax<qint64>(0, bytes));
}

void NetworkImageLoader::clearCache()
{
    m_cache.clear();
}

void NetworkImageLoader::request(const QUrl &url, std::optional<int> decodeWidth, QObject *context, Done done)
{
    const QString key = keyFor(url, decodeWidth);
    if (const QImage *image = m_cache.object(key)) {
        const QImage copy = *image;
        if (done)
            done(copy);
        return;
    }
    auto pending = m_pending.find(key);
    if (pending != m_pending.end()) {
        pending->waiters.append(Waiter{context, std::move(done)});
        return;
    }
    m_pending.insert(key, Pending{{Waiter{context, std::move(done)}}});

    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https"_s && scheme != u"http"_s)) {
        QTimer::singleShot(0, this, [this, key] { finish(key, QImage()); });
        return;
    }

    QNetworkRequest request(url);
    request.setSslConfiguration(AppConfig::current().tlsConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(transferTimeoutMs);
    request.setRawHeader("Accept", "image/webp,image/png,image/jpeg,image/*;q=0.8");
    ++m_downloads;
    QNetworkReply *reply = network()->get(request);

    // Read as it arrives so that an oversize body is cut off early, whatever it claims.
    auto body = std::make_shared<QByteArray>();
    auto oversize = std::make_shared<bool>(false);
    // Dropped rather than aborted, like every reply the client lets go: an abort after Qt's own
    // failure would fail it twice.
    auto tooLarge = [this, key, reply, oversize] {
        *oversize = true;
        reply->disconnect(this);
        reply->deleteLater();
        finish(key, QImage());
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, tooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxDownloadBytes)
            tooLarge();
    });
    connect(reply, &QIODevice::readyRead, this, [reply, body, oversize, tooLarge] {
        if (*oversize)
            return;
        if (body->size() + reply->bytesAvailable() > maxDownloadBytes) {
            tooLarge();
            return;
        }
        body->append(reply->readAll());
    });
    connect(reply, &QNetworkReply::finished, this, [this, key, reply, body, oversize, decodeWidth] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (*oversize || reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
            finish(key, QImage());
            return;
        }
        if (body->size() + reply->bytesAvailable() > maxDownloadBytes) {
            finish(key, QImage());
            return;
        }
        body->append(reply->readAll());
        const QByteArray mimeType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        auto *watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, key, watcher] {
            watcher->deleteLater();
            finish(key, watcher->result());
        });
        watcher->setFuture(QtConcurrent::run(photoDecoderPool(), &NetworkImageLoader::decode, *body, mimeType, decodeWidth));
    });
}

QImage NetworkImageLoader::decode(const QByteArray &bytes, const QByteArray &mimeType, std::optional<int> decodeWidth)
{
    // Read as the type the reply declares, and as nothing else.
    const std::optional<PhotoType> type = photoTypeOfMime(mimeType);
    if (!type)
        return {};
    // Decoded at the wanted width, never enlarged; the height keeps the proportions.
    const int width = decodeWidth && *decodeWidth > 0 ? *decodeWidth : std::numeric_limits<int>::max() / 2;
    return decodePhoto(bytes, *type, PhotoBox{QSizeF(width, 0), 1, PhotoFit::Width}, nullptr, maxDecodedPixels)
        .value_or(QImage());
}

void NetworkImageLoader::finish(const QString &key, const QImage &image)
{
    const Pending pending = m_pending.take(key);
    if (!image.isNull())
        m_cache.insert(key, new QImage(image), std::max<qint64>({1, image.sizeInBytes(), m_cache.maxCost() / maxCachedPictures}));
    for (const Waiter &waiter : pending.waiters) {
        if (waiter.context && waiter.done)
            waiter.done(image);
    }
}

} // namespace korvath
