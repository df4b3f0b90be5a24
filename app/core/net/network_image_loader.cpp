#include "core/net/network_image_loader.h"

#include "core/net/http_exchange.h"
#include "core/net/photo_decoder.h"
#include "core/state/app_config.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QNetworkAccessManager>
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

NetworkImageLoader::~NetworkImageLoader()
{
    // The downloads go before the network manager whose replies they hold, and tell nothing of
    // their end to a loader that is going.
    for (HttpExchange *exchange : findChildren<HttpExchange *>(Qt::FindDirectChildrenOnly)) {
        exchange->disconnect(this);
        delete exchange;
    }
}

qint64 NetworkImageLoader::defaultCacheBytes(qreal devicePixelRatio)
{
    const qreal ratio = qMax<qreal>(1.0, devicePixelRatio);
    return qint64(cachedScreens * 460 * 740 * 4 * ratio * ratio);
}

QString NetworkImageLoader::hostOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme + u"://"_s + url.host().toLower() + u':' + QString::number(url.port(scheme == u"http"_s ? 80 : 443));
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

void NetworkImageLoader::request(const QUrl &url, std::optional<int> decodeWidth, QObject &context, Done done)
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
        addWaiter(*pending, address, context, std::move(done), decodeWidth);
        return;
    }
    pending = m_pending.insert(address, Pending{{}, url, hostOf(url), {}, {}, {}});
    addWaiter(*pending, address, context, std::move(done), decodeWidth);

    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"https"_s && scheme != u"http"_s)) {
        QTimer::singleShot(0, this, [this, address] { fail(address); });
        return;
    }
    schedule(address);
}

void NetworkImageLoader::addWaiter(Pending &pending, const QString &address, QObject &context, Done done,
                                   std::optional<int> decodeWidth)
{
    const QMetaObject::Connection watch
        = connect(&context, &QObject::destroyed, this, [this, address](QObject *gone) { contextGone(address, gone); });
    pending.waiters.append(Waiter{&context, std::move(done), decodeWidth, watch});
}

int NetworkImageLoader::runningCount() const
{
    int running = 0;
    for (const int count : m_running)
        running += count;
    return running;
}

QList<qint64> NetworkImageLoader::runningReads() const
{
    QList<qint64> reads;
    for (const Pending &pending : m_pending) {
        if (pending.exchange)
            reads.append(pending.exchange->body().size());
    }
    return reads;
}

int NetworkImageLoader::queuedCount() const
{
    int queued = 0;
    for (const QStringList &addresses : m_queued)
        queued += int(addresses.size());
    return queued;
}

void NetworkImageLoader::schedule(const QString &address)
{
    const QString host = m_pending[address].host;
    if (m_running.value(host) < downloadsPerHost)
        download(address);
    else
        m_queued[host].append(address);
}

void NetworkImageLoader::startQueued(const QString &host)
{
    auto queue = m_queued.find(host);
    while (queue != m_queued.end() && !queue->isEmpty() && m_running.value(host) < downloadsPerHost) {
        const QString address = queue->takeFirst();
        if (m_pending.contains(address))
            download(address);
        queue = m_queued.find(host);
    }
    if (queue != m_queued.end() && queue->isEmpty())
        m_queued.erase(queue);
}

void NetworkImageLoader::download(const QString &address)
{
    Pending &pending = m_pending[address];
    QNetworkRequest request(pending.url);
    request.setSslConfiguration(AppConfig::current().tlsConfiguration());
    // Always from the network, said as the manager says it for a plain GET: the exchange sends
    // its GET as a verb of its own, which the manager's cache control leaves alone.
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setRawHeader("Accept", "image/webp,image/png,image/jpeg,image/*;q=0.8");
    HttpExchange::Limits limits;
    limits.cap = maxDownloadBytes;
    // Pictures come as they are stored. Qt inflates an encoding it asked for itself on this
    // thread as the body arrives, however far it goes (200 KB can inflate to 200 MiB); asked
    // for none, it hands a body over as it came, and the exchange refuses one encoded anyway
    // at its headers.
    limits.whole = true;
    auto *exchange = new HttpExchange(network(), request, "GET", QByteArray(), limits, this);
    exchange->sendWithoutBody();
    pending.exchange = exchange;
    ++m_running[pending.host];
    ++m_downloads;
    connect(exchange, &HttpExchange::progressed, this, [this, address, host = pending.host, exchange] {
        if (!exchange->finished()) {
            // A body that declares itself too large is refused before any of it is read; the
            // exchange's end brings its last progress.
            if (exchange->headersReceived() && exchange->contentLength().value_or(0) > maxDownloadBytes)
                exchange->abort();
            return;
        }
        downloaded(address, host, exchange);
    });
    exchange->start();
}

void NetworkImageLoader::downloaded(const QString &address, const QString &host, HttpExchange *exchange)
{
    exchange->disconnect(this);
    exchange->deleteLater();
    if (--m_running[host] <= 0)
        m_running.remove(host);
    // Of a load that was given up, the address may name a newer load by now.
    auto pending = m_pending.find(address);
    if (pending != m_pending.end() && pending->exchange == exchange) {
        pending->exchange = nullptr;
        const int status = exchange->status();
        if (exchange->failure() != HttpExchange::Failure::None || status < 200 || status >= 300) {
            fail(address);
        } else {
            pending->body = exchange->body();
            pending->mimeType = exchange->rawHeader("Content-Type");
            decodeNext(address);
        }
    }
    startQueued(host);
}

bool NetworkImageLoader::wanted(const Pending &pending, const QObject *going)
{
    // A widget tells of its end before its guards clear: the one going is named.
    return std::any_of(pending.waiters.cbegin(), pending.waiters.cend(),
                       [going](const Waiter &waiter) { return waiter.context && waiter.context != going; });
}

void NetworkImageLoader::contextGone(const QString &address, QObject *context)
{
    const auto pending = m_pending.constFind(address);
    if (pending == m_pending.cend() || wanted(*pending, context))
        return;
    // Looked at again once the event loop comes round: a page that makes its pictures again
    // (laid out anew at another width) asks before then and keeps the download.
    QMetaObject::invokeMethod(this, [this, address] { abandonIfUnwanted(address); }, Qt::QueuedConnection);
}

void NetworkImageLoader::abandonIfUnwanted(const QString &address)
{
    const auto pending = m_pending.find(address);
    if (pending == m_pending.end() || wanted(*pending))
        return;
    // Nobody wants the picture any more: a download ends now and lets its connection go, a
    // queued one leaves the queue unsent. A body already in is still decoded for the cache.
    if (pending->exchange) {
        HttpExchange *exchange = pending->exchange;
        m_pending.erase(pending);
        exchange->abort();
        return;
    }
    auto queue = m_queued.find(pending->host);
    if (queue == m_queued.end() || !queue->contains(address))
        return;
    queue->removeOne(address);
    if (queue->isEmpty())
        m_queued.erase(queue);
    m_pending.erase(pending);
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
            disconnect(waiter->watch);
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
    for (const Waiter &waiter : pending.waiters)
        disconnect(waiter.watch);
    for (const Waiter &waiter : pending.waiters) {
        if (waiter.context && waiter.done)
            waiter.done(QImage());
    }
}

} // namespace korvath
