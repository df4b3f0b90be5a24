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

QString NetworkImageLoader::addressOf(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

QString NetworkImageLoader::keyFor(const QString &address, std::optional<int> decodeWidth)
{
    return address + u'#' + (decodeWidth ? QString::number(*decodeWidth) : u"full"_s);
}

std::optional<QImage> NetworkImageLoader::cached(const QUrl &url, std::optional<int> decodeWidth) const
{
    if (const QImage *image = m_cache.object(keyFor(addressOf(url), decodeWidth)))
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
    const QString address = addressOf(url);
    if (const QImage *image = m_cache.object(keyFor(address, decodeWidth))) {
        const QImage copy = *image;
        if (done)
            done(copy);
        return;
    }
    auto pending = m_pending.find(address);
    if (pending != m_pending.end()) {
        pending->waiters.append(Waiter{context, std::move(done), decodeWidth});
        return;
    }
    m_pending.insert(address, Pending{{Waiter{context, std::move(done), decodeWidth}}, {}, {}});

    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https"_s && scheme != u"http"_s)) {
        QTimer::singleShot(0, this, [this, address] { fail(address); });
        return;
    }
    download(address, url);
}

void NetworkImageLoader::download(const QString &address, const QUrl &url)
{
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
    auto tooLarge = [this, address, reply, oversize] {
        *oversize = true;
        reply->disconnect(this);
        reply->deleteLater();
        fail(address);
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
    connect(reply, &QNetworkReply::finished, this, [this, address, reply, body, oversize] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (*oversize || reply->error() != QNetworkReply::NoError || status < 200 || status >= 300
            || body->size() + reply->bytesAvailable() > maxDownloadBytes) {
            fail(address);
            return;
        }
        body->append(reply->readAll());
        auto pending = m_pending.find(address);
        if (pending == m_pending.end())
            return;
        pending->body = std::move(*body);
        pending->mimeType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        decodeNext(address);
    });
}

void NetworkImageLoader::decodeNext(const QString &address)
{
    auto pending = m_pending.find(address);
    if (pending == m_pending.end())
        return;
    if (pending->waiters.isEmpty()) {
        m_pending.erase(pending);
        return;
    }
    const std::optional<int> width = pending->waiters.first().decodeWidth;
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, address, width, watcher] {
        watcher->deleteLater();
        answer(address, width, watcher->result());
        decodeNext(address);
    });
    watcher->setFuture(QtConcurrent::run(photoDecoderPool(), &NetworkImageLoader::decode, pending->body, pending->mimeType, width));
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

void NetworkImageLoader::answer(const QString &address, std::optional<int> decodeWidth, const QImage &image)
{
    auto pending = m_pending.find(address);
    if (pending == m_pending.end())
        return;
    QList<Waiter> answered;
    for (auto waiter = pending->waiters.begin(); waiter != pending->waiters.end();) {
        if (waiter->decodeWidth == decodeWidth) {
            answered.append(std::move(*waiter));
            waiter = pending->waiters.erase(waiter);
        } else {
            ++waiter;
        }
    }
    if (!image.isNull()) {
        m_cache.insert(keyFor(address, decodeWidth), new QImage(image),
                       std::max<qint64>({1, image.sizeInBytes(), m_cache.maxCost() / maxCachedPictures}));
    }
    for (const Waiter &waiter : std::as_const(answered)) {
        if (waiter.context && waiter.done)
            waiter.done(image);
    }
}

void NetworkImageLoader::fail(const QString &address)
{
    const Pending pending = m_pending.take(address);
    for (const Waiter &waiter : pending.waiters) {
        if (waiter.context && waiter.done)
            waiter.done(QImage());
    }
}

} // namespace korvath
