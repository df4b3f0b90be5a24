/*
 * Runs the automatic channel sync from a repeating 60 s timer. Each tick returns at once unless a
 * run is due and allowed; a run then probes Telegram, claims the hour, refreshes and reads the
 * queue page by page, picks a batch and sends it. Control returns to the event loop at each wait,
 * so afterwards the run tests again that its objects still live and, before the main steps, that
 * its generation is still current. pause() advances that generation and disconnects the client,
 * which makes a waiting run stop at its next test.
 */
#include "channel_sync/hourly_sync.h"

#include "channel_sync/relay_wire.h"
#include "channel_sync/signal_latch.h"
#include "channel_sync/sync_client.h"
#include "channel_sync/telegram_route.h"
#include "core/channel/next_signal.h"
#include "core/net/portal_client.h"
#include "core/net/sync_error.h"
#include "core/state/app_config.h"
#include "core/state/clock.h"
#include "core/state/time_limit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSslSocket>

#include <memory>

using namespace Qt::StringLiterals;

namespace korvath {

namespace {

constexpr int hourlyMaxPages = 20;
constexpr int hourlyMaxBatch = 100;

// The probe's path: TCP to the proxy or the host, the tunnel when there is a proxy, then TLS
// to the Bot API host. The socket's owner outlives the wait, so a probe cut short by the
// limit ends cleanly later.
QCoro::Task<> probeTelegram(std::shared_ptr<bool> reachable, std::optional<int> proxyPort, QPointer<QSslSocket> socket)
{
    const AppConfig &config = AppConfig::current();
    // One latch serves connection, encryption, error and destruction, so a wake does not say which
    // of them came; both loops below test the socket itself again. It is wired before connecting
    // so that it sees the signals from the start.
    SignalLatch latch;
    latch.watch(socket.data(), &QSslSocket::connected);
    latch.watch(socket.data(), &QSslSocket::encrypted);
    latch.watch(socket.data(), &QSslSocket::errorOccurred);
    latch.watch(socket.data(), &QObject::destroyed);
    if (proxyPort)
        socket->connectToHost(u"127.0.0.1"_s, quint16(*proxyPort));
    else
        socket->connectToHostEncrypted(config.telegramHost, config.telegramPort);
    while (socket && socket->state() != QAbstractSocket::UnconnectedState
           && socket->state() != QAbstractSocket::ConnectedState) {
        NextSignal wake(&latch, &SignalLatch::fired);
        co_await wake;
    }
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        co_return;
    if (proxyPort) {
        try {
            const QByteArray early = co_await connectTelegramProxy(socket.data());
            // A TLS server says nothing before the client's hello.
            if (!early.isEmpty())
                co_return;
        } catch (...) {
            co_return;
        }
        if (!socket)
            co_return;
        socket->startClientEncryption();
    }
    // Both paths meet here. A direct connection is already in its handshake, a proxied one has
    // just begun it, and in either case the socket counts as connected before it is encrypted. A
    // failed handshake ends the loop when the socket leaves the connected state or is destroyed.
    while (socket && !socket->isEncrypted() && socket->state() == QAbstractSocket::ConnectedState) {
        NextSignal wake(&latch, &SignalLatch::fired);
        co_await wake;
    }
    *reachable = socket && socket->isEncrypted();
}

} // namespace

HourlySync::HourlySync(PortalClient *client, ForegroundTest foreground, ReachabilityProbe reachable, Delay delay,
                       QObject *parent)
    : QObject(parent), m_client(client), m_foreground(std::move(foreground)), m_reachable(std::move(reachable)),
      m_delay(std::move(delay)), m_timer(Clock::current().createTimer(this))
{
    connect(m_timer, &ClockTimer::timeout, this, [this] { tick(); });
}

HourlySync::~HourlySync() = default;

QCoro::Task<bool> HourlySync::telegramReachable()
{
    std::optional<int> proxyPort;
    try {
        proxyPort = co_await desktopProxyPort();
    } catch (...) {
        co_return false;
    }
    // The flag is shared because the probe may still be running when the 10 s limit ends the wait;
    // its late write then lands in memory it holds itself.
    auto reachable = std::make_shared<bool>(false);
    auto owner = std::make_unique<QObject>();
    QPointer<QSslSocket> socket(new QSslSocket(owner.get()));
    socket->setSslConfiguration(AppConfig::current().tlsConfiguration());
    socket->setPeerVerifyName(AppConfig::current().telegramHost);
    try {
        co_await finishesWithin(probeTelegram(reachable, proxyPort, socket), std::chrono::seconds(10));
    } catch (...) {
        *reachable = false;
    }
    if (socket)
        socket->abort();
    co_return *reachable;
}

void HourlySync::start()
{
    if (m_disposed)
        return;
    m_timer->setSingleShot(false);
    m_timer->start(std::chrono::seconds(60));
}

void HourlySync::pause()
{
    // The generation advances first, so a run woken by the disconnect already finds itself
    // outdated.
    m_runs.advance();
    if (m_client) {
        if (ChannelSyncConnection *sync = m_client->automaticChannelSync())
            sync->startDisconnect();
    }
}

void HourlySync::dispose()
{
    // Set before anything is stopped: from here start() does nothing and active() is false for any
    // generation.
    m_disposed = true;
    m_timer->stop();
    pause();
}

bool HourlySync::isRunning() const
{
    return m_timer->isActive();
}

bool HourlySync::active(int generation) const
{
    return !m_disposed && m_runs.isCurrent(generation) && m_client && m_foreground && m_foreground()
           && m_client->canSync() && m_client->signedIn();
}

QCoro::Task<> HourlySync::tick()
{
    // No due time is set before the first run, so the first tick after start() may run at once.
    if (m_nextDue && Clock::current().now() < *m_nextDue)
        co_return;
    if (m_running || m_disposed || !m_client || !m_foreground || !m_foreground() || !m_client->canSync()
        || !m_client->signedIn())
        co_return;
    m_running = true;
    QPointer<HourlySync> self(this);
    try {
        co_await run(m_runs.value());
    } catch (...) {
        // A run ends silently; the next due time says when to try again.
    }
    // The object may be destroyed during the run; its members are touched only after this test.
    if (!self)
        co_return;
    m_running = false;
}

QCoro::Task<> HourlySync::run(int generation)
{
    QPointer<HourlySync> self(this);
    auto gone = [&self] { return !self; };
    // Set before the probe, so an unreachable Telegram is tried again after five minutes: a run
    // that fails its probe at 10:00 is followed by one on the first tick from 10:05.
    m_nextDue = Clock::current().now().addSecs(300);
    bool reachable = false;
    if (m_reachable)
        reachable = co_await m_reachable();
    if (gone() || !reachable || !active(generation))
        co_return;
    // Once Telegram answers, the next run is an hour away, whether or not the claim is granted or
    // the send succeeds.
    m_nextDue = Clock::current().now().addSecs(3600);
    QPointer<SyncClient> sync(SyncClient::of(m_client->automaticChannelSync()));
    if (!sync)
        co_return;
    sync->setRoute(std::nullopt);
    const bool claimed = co_await sync->claimHourly();
    if (gone() || !sync || !claimed || !active(generation))
        co_return;
    co_await sync->refreshQueue();
    if (gone() || !sync)
        co_return;

    QList<QJsonObject> collected;
    // Pages follow the last id read: the first call asks from 0, and if that page ends with id 40
    // the next asks from 40.
    QJsonObject page = co_await sync->queue(0, false);
    for (int number = 1; number <= hourlyMaxPages; ++number) {
        if (gone() || !sync)
            co_return;
        const QJsonArray items = page.value(u"items"_s).toArray();
        const bool hasMore = page.value(u"hasMore"_s) == QJsonValue(true);
        // An empty page that promises more gives no new id to ask from, so the run ends with
        // nothing sent.
        if (items.isEmpty() && hasMore)
            co_return;
        // Ids must rise from page to page. If the collected events end at 40 and the next page
        // ends at 40 or lower, the run stops instead of collecting events twice.
        if (!collected.isEmpty() && !items.isEmpty()
            && items.last().toObject().value(u"id"_s).toInteger() <= collected.last().value(u"id"_s).toInteger())
            co_return;
        for (const QJsonValue &item : items)
            collected.append(item.toObject());
        if (!hasMore)
            break;
        // More events after page 20 end the run unsent, since an album could continue on a page
        // that was not read.
        if (number == hourlyMaxPages)
            co_return;
        page = co_await sync->queue(collected.last().value(u"id"_s).toInteger(), false);
    }
    if (gone() || !sync || collected.isEmpty() || !active(generation))
        co_return;

    const QJsonArray taken = selectBatch(collected);
    if (taken.isEmpty())
        co_return;
    // A rate limit of 1 to 120 s is waited for once, second by second; a coroutine cannot wait
    // inside its handler, so the handler only notes it.
    int waitSeconds = 0;
    try {
        co_await sync->sendSelected(taken);
        co_return;
    } catch (const SyncError &error) {
        // Only a rate limit with a wait in range leads to a second attempt; any other SyncError
        // ends the run here, and other exceptions pass on to tick(), which swallows them.
        if (error.code() != u"RATE_LIMIT"_s || error.retryAfter() < 1 || error.retryAfter() > 120)
            co_return;
        waitSeconds = error.retryAfter();
    }
    // Waiting in steps of one second lets a pause or a sign-out end the run early: a limit of 30 s
    // is 30 steps, each with its own test.
    for (int step = 0; step < waitSeconds; ++step) {
        if (gone() || !active(generation))
            co_return;
        co_await m_delay(std::chrono::seconds(1));
    }
    if (gone() || !sync || !active(generation))
        co_return;
    // The same batch goes out a second and last time; a failure now ends in tick().
    co_await sync->sendSelected(taken);
}

// Two passes are needed because an event without a group id may come before the one that names its
// album. For events 1 (message 10, group A), 2 (message 11) and 3 (message 10, no group), the keys
// are A, message:11 and A, so the ids are taken as 1, 3, 2.
QJsonArray HourlySync::selectBatch(const QList<QJsonObject> &events)
{
    // An event joins its album by the message it came from, even when it carries no group id
    // itself; the last event naming a message decides.
    QHash<QString, QString> albumOf;
    auto textOf = [](const QJsonValue &value) -> QString {
        if (value.isString())
            return value.toString();
        // Seventeen significant digits tell any two different doubles apart, and a whole number
        // such as 10 still reads "10", the same key as the string "10".
        if (value.isDouble())
            return QString::number(value.toDouble(), 'g', 17);
        if (value.isBool())
            return value.toBool() ? u"true"_s : u"false"_s;
        if (value.isNull() || value.isUndefined())
            return u"null"_s;
        return QString::fromUtf8(QJsonDocument(value.isArray() ? QJsonDocument(value.toArray())
                                                               : QJsonDocument(value.toObject()))
                                     .toJson(QJsonDocument::Compact));
    };
    for (const QJsonObject &event : events) {
        const QJsonValue group = event.value(u"groupId"_s);
        const QString groupText = group.isUndefined() || group.isNull() ? QString() : textOf(group);
        if (!groupText.isEmpty())
            albumOf.insert(textOf(event.value(u"sourceMessageId"_s)), groupText);
    }
    // A QHash has no dependable order, so the keys are also listed as they first appear.
    QStringList order;
    QHash<QString, QJsonArray> groups;
    for (const QJsonObject &event : events) {
        const QString source = textOf(event.value(u"sourceMessageId"_s));
        const QString key = albumOf.contains(source) ? albumOf.value(source) : u"message:"_s + source;
        if (!groups.contains(key))
            order.append(key);
        groups[key].append(event.value(u"id"_s));
    }
    QJsonArray taken;
    for (const QString &key : order) {
        const QJsonArray &ids = groups[key];
        // Stops at the first group that does not fit instead of skipping it: with 98 ids taken, a
        // group of 3 ends the batch even if a single message follows, so later events never
        // overtake earlier ones.
        if (taken.size() + ids.size() > hourlyMaxBatch)
            break;
        for (const QJsonValue &id : ids)
            taken.append(id);
    }
    return taken;
}

} // namespace korvath
