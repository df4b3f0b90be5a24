/*
 * Looks up a local proxy's port and opens an HTTP CONNECT tunnel to the configured Telegram host.
 * The request is written first; one loop then parses the reply, sleeping on a latch that merges
 * the timer with the socket's signals. Every failure in the loop or in the proxy's status leaves
 * through one exit that aborts the socket and throws.
 */
#include "channel_sync/telegram_route.h"

#include "channel_sync/relay_wire.h"
#include "channel_sync/signal_latch.h"
#include "core/channel/next_signal.h"
#include "core/kit/host_services.h"
#include "core/state/app_config.h"
#include "core/state/clock.h"

#include <QPointer>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace korvath {

QCoro::Task<std::optional<int>> desktopProxyPort()
{
    const std::optional<QString> proxy = co_await localNetworkProxy();
    if (!proxy)
        co_return std::nullopt;
    co_return proxy->section(QLatin1Char(':'), 1).toInt();
}

QCoro::Task<QByteArray> connectTelegramProxy(QTcpSocket *connection)
{
    // The socket may be deleted while the coroutine is suspended; this pointer then turns null,
    // which the loop checks first after each wake.
    QPointer<QTcpSocket> socket(connection);
    const AppConfig &config = AppConfig::current();
    const QByteArray target = config.telegramHost.toLatin1() + ':' + QByteArray::number(config.telegramPort);
    socket->write("CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n");
    socket->flush();

    SignalLatch latch;
    ClockTimer *limit = Clock::current().createTimer(&latch);
    limit->setSingleShot(true);
    bool timedOut = false;
    // Connected before the latch watches the timer: slots run in connection order, so the flag is
    // set when the latch fires.
    QObject::connect(limit, &ClockTimer::timeout, &latch, [&timedOut] { timedOut = true; });
    latch.watch(limit, &ClockTimer::timeout);
    latch.watch(connection, &QTcpSocket::readyRead);
    latch.watch(connection, &QTcpSocket::disconnected);
    latch.watch(connection, &QTcpSocket::errorOccurred);
    limit->start(std::chrono::seconds(10));

    HttpHeadReader head(8192);
    const char *failure = nullptr;
    while (true) {
        if (!socket) {
            failure = "Proxy closed before completing CONNECT";
            break;
        }
        // Comes before the deadline and state checks, so a reply already buffered is still parsed
        // when the proxy closes right after it.
        if (socket->bytesAvailable() > 0) {
            // Never read past what the head may hold: later bytes belong to the tunnel.
            const auto state = head.feed(socket->read(8193));
            if (state == HttpHeadReader::State::TooLarge) {
                failure = "Proxy response too large";
                break;
            }
            if (state == HttpHeadReader::State::Complete)
                break;
            continue;
        }
        if (timedOut) {
            failure = "Proxy did not answer CONNECT in time";
            break;
        }
        if (socket->state() != QAbstractSocket::ConnectedState) {
            failure = "Proxy closed before completing CONNECT";
            break;
        }
        NextSignal wake(&latch, &SignalLatch::fired);
        co_await wake;
    }
    if (!failure && !proxyGrantsTunnel(head.statusLine()))
        failure = "Proxy denied Telegram connection";
    if (failure) {
        if (socket)
            socket->abort();
        throw RelayFailure(failure);
    }
    // Bytes read together with the head already belong to the tunnel, so the caller must consume
    // them first.
    co_return head.leftover();
}

} // namespace korvath
