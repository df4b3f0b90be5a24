/*
 * Keeps a live-score connection going until it is cancelled, passing accepted frames and failure
 * messages to the LiveScoreStream that owns it. The loop repeats three steps: read the event
 * stream until it ends, take a snapshot if one is due, then wait for a growing back-off. Both
 * sources deliver through LiveScoreWatch::accept, so they share one revision order. Stream and
 * loop each hold the LiveScoreWatch, and stop() reaches the loop through the cancelled flag, which
 * is checked again after the waits.
 */
#include "core/net/live_score_stream.h"

#include "core/channel/next_signal.h"
#include "core/net/core_endpoints.h"
#include "core/net/http_exchange.h"
#include "core/net/live_score_reader.h"
#include "core/state/app_config.h"
#include "core/state/clock.h"
#include "core/state/random_source.h"

#include <QNetworkAccessManager>
#include <QPointer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

constexpr int liveSnapshotGapSeconds = 60;
constexpr qint64 liveSnapshotCap = 65536;
constexpr int liveLongestBackOffMs = 60000;
constexpr int liveMostCountedAttempts = 64; // the delay stops growing long before

// An empty string means there is nothing to tell: report() drops it, so a body that simply ended
// or was aborted raises no failure.
QString liveExchangeFailure(HttpExchange::Failure failure)
{
    switch (failure) {
    case HttpExchange::Failure::TimedOut:
        return u"Live score stream timed out"_s;
    case HttpExchange::Failure::Tls:
        return u"Live score stream failed its TLS check"_s;
    case HttpExchange::Failure::TooLarge:
        return QString::fromLatin1(liveFrameOverBudget);
    case HttpExchange::Failure::Transport:
    case HttpExchange::Failure::NotWhole:
        return u"Live score connection failed"_s;
    case HttpExchange::Failure::None:
    case HttpExchange::Failure::Aborted:
        break;
    }
    return {};
}

QString liveReaderFailure(LiveScoreReader::Problem problem)
{
    switch (problem) {
    case LiveScoreReader::Problem::Budget:
        return QString::fromLatin1(liveFrameOverBudget);
    case LiveScoreReader::Problem::Encoding:
        return u"Live score stream is not valid UTF-8"_s;
    case LiveScoreReader::Problem::Syntax:
        return u"Live score frame is not valid JSON"_s;
    case LiveScoreReader::Problem::None:
        break;
    }
    return {};
}

} // namespace

// The state of one watch. The connection loop holds it as long as it runs, so the stream
// object may go at any time: the loop then sees the cancel and returns without reporting.
class LiveScoreWatch : public QObject
{
    Q_OBJECT

public:
    explicit LiveScoreWatch(QUrl base) : baseUri(std::move(base)), network(new QNetworkAccessManager(this)),
                                backOff(Clock::current().createTimer(this))
    {
        // A redirect is not followed; it shows up as a status other than 200 and is treated as
        // such by both requests.
        network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        // Zero turns off Qt's own transfer timeout, leaving the timing to the limits given with
        // each exchange.
        network->setTransferTimeout(0);
        backOff->setSingleShot(true);
        // The timer and stop() share one signal, so the back-off has a single thing to await.
        connect(backOff, &ClockTimer::timeout, this, &LiveScoreWatch::woken);
    }

    void stop()
    {
        // The flag is set before the abort and the signal, because code resumed by either looks at
        // it to decide whether to go on.
        cancelled = true;
        if (current)
            current->abort();
        backOff->stop();
        Q_EMIT woken();
    }

    // The accept rule, for stream frames and snapshot data alike.
    void accept(const nlohmann::json &value)
    {
        if (cancelled)
            return;
        const std::optional<qint64> revision = liveFrameRevision(value);
        // An equal revision passes. After revision 7, a frame with 6 is dropped, while 7 and 8 are
        // delivered.
        if (!revision || *revision < lastRevision)
            return;
        const std::optional<QJsonObject> frame = liveFrameObject(value);
        if (!frame)
            return;
        // The revision moves only once the frame has been converted, so an unusable frame cannot
        // block later ones. Resetting attempts brings the next back-off down to its shortest step.
        // Both happen before the signal, whose receivers may cancel the watch.
        lastRevision = *revision;
        attempts = 0;
        if (owner)
            Q_EMIT owner->frameArrived(*frame);
    }

    void report(const QString &message)
    {
        if (!cancelled && owner && !message.isEmpty())
            Q_EMIT owner->failed(message);
    }

    QNetworkRequest request(const Endpoint &endpoint) const
    {
        QNetworkRequest request(endpoint.address(baseUri));
        request.setSslConfiguration(AppConfig::current().tlsConfiguration());
        return request;
    }

    // Closes whatever connection the last request left open.
    void closeClient()
    {
        current = nullptr;
        network->clearConnectionCache();
    }

    QUrl baseUri;
    QPointer<LiveScoreStream> owner;
    // Invalid except while a back-off runs, which is how nextAttempt() tells the two apart.
    QDateTime backOffUntil;
    QNetworkAccessManager *network;
    ClockTimer *backOff;
    QPointer<HttpExchange> current;
    // Set by the first listen() and not cleared again, unlike running, which follows the loop
    // itself.
    bool listening = false;
    bool running = false;
    bool cancelled = false;
    int attempts = 0;
    // Starts below 0 so that revision 0 is accepted, and is kept across reconnections so that a
    // new connection cannot bring back older scores.
    qint64 lastRevision = -1;
    // The epoch as starting point makes the first snapshot due at once.
    QDateTime lastSnapshot = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);

Q_SIGNALS:
    // A cancel, or the end of the back-off.
    void woken();
    // The loop returned.
    void ended();
};

namespace {

using LiveWatch = std::shared_ptr<LiveScoreWatch>;

QCoro::Task<> readLiveEvents(LiveWatch watch)
{
    QNetworkRequest request = watch->request(core::endpoints::liveScoreEvents);
    request.setRawHeader("Accept", "text/event-stream");
    HttpExchange::Limits limits;
    limits.openMs = 15000;
    limits.replyStartMs = 20000;
    limits.idleMs = 45000;
    limits.cap = std::numeric_limits<qint64>::max(); // the reader bounds what it keeps
    limits.minimumRate = 0; // the stream speaks when a match does; the idle limit bounds its silence
    auto exchange = std::make_unique<HttpExchange>(watch->network, request, "GET", QByteArray(), limits);
    // Shared between the sink, which feeds it, and this coroutine, which asks for its problem
    // after the body has ended.
    auto reader = std::make_shared<LiveScoreReader>();
    HttpExchange *raw = exchange.get();
    // The pieces are read as they arrive, once the head has shown an event stream.
    exchange->setBodySink([watch, reader, raw](const QByteArray &piece) {
        if (watch->cancelled || raw->status() != 200 || raw->mimeType() != "text/event-stream")
            return false;
        std::vector<nlohmann::json> values;
        const LiveScoreReader::Problem problem = reader->feed(piece, values);
        // Values read ahead of a problem are still accepted. The flag is tested for each one
        // because a receiver of the previous frame may have cancelled.
        for (const nlohmann::json &value : values) {
            if (watch->cancelled)
                break;
            watch->accept(value);
        }
        return problem == LiveScoreReader::Problem::None;
    });
    watch->current = exchange.get();
    exchange->start();
    co_await exchange->untilHeaders();
    if (watch->cancelled)
        co_return;
    if (!exchange->headersReceived()) {
        watch->report(liveExchangeFailure(exchange->failure()));
        co_return;
    }
    if (exchange->status() != 200 || exchange->mimeType() != "text/event-stream") {
        exchange->abort();
        watch->report(QString::fromLatin1(liveStreamUnavailable));
        co_return;
    }
    co_await exchange->untilFinished();
    if (watch->cancelled)
        co_return;
    // The reader's problem is looked at first, so a stream stopped by a bad frame is reported with
    // that cause and not with how the exchange ended.
    if (reader->problem() != LiveScoreReader::Problem::None)
        watch->report(liveReaderFailure(reader->problem()));
    else
        watch->report(liveExchangeFailure(exchange->failure())); // nothing when the body just ended
}

QCoro::Task<> takeLiveSnapshot(LiveWatch watch)
{
    const QDateTime now = Clock::current().now();
    // Whole seconds are compared: after 59999 ms the division gives 59 and the snapshot is
    // skipped, after 60000 ms it is taken. A clock set back gives a negative gap, which also skips
    // it.
    if (watch->cancelled || watch->lastSnapshot.msecsTo(now) / 1000 < liveSnapshotGapSeconds)
        co_return;
    // Stamped before the request, so a failed snapshot uses up the gap too. Failures here are not
    // reported; the loop just moves on to the back-off.
    watch->lastSnapshot = now;
    HttpExchange::Limits limits;
    limits.openMs = 10000;
    limits.replyStartMs = 10000;
    limits.idleMs = 10000;
    limits.cap = liveSnapshotCap;
    auto exchange = std::make_unique<HttpExchange>(watch->network, watch->request(core::endpoints::liveScoreSnapshot), "GET",
                                                   QByteArray(), limits);
    watch->current = exchange.get();
    exchange->start();
    co_await exchange->untilHeaders();
    if (watch->cancelled || !exchange->headersReceived())
        co_return;
    if (exchange->status() != 200) {
        exchange->abort();
        co_return;
    }
    co_await exchange->untilFinished();
    if (watch->cancelled || exchange->failure() != HttpExchange::Failure::None)
        co_return;
    if (const std::optional<nlohmann::json> data = liveSnapshotData(exchange->body()))
        watch->accept(*data);
}

QCoro::Task<> waitLiveBackOff(LiveWatch watch)
{
    const int n = watch->attempts;
    if (watch->attempts < liveMostCountedAttempts)
        ++watch->attempts;
    // With n at 0, 1, 2 the base is 1000, 2000, 4000 ms; from 6 on, 64000 is cut to 60000, and
    // limiting n keeps the shift small. The random part is added after the cut, so the wait can go
    // past liveLongestBackOffMs.
    const qint64 ms = std::min<qint64>(qint64(1000) << std::min(n, 6), liveLongestBackOffMs)
        + RandomSource::current().bounded(1000);
    watch->backOffUntil = Clock::current().now().addMSecs(ms);
    watch->backOff->start(std::chrono::milliseconds(ms));
    // The condition is tested before awaiting, so a cancel that has already happened is not waited
    // for.
    while (!watch->cancelled && watch->backOff->isActive()) {
        NextSignal wake(watch.get(), &LiveScoreWatch::woken);
        co_await wake;
    }
    watch->backOffUntil = QDateTime();
}

QCoro::Task<> runLiveScoreLoop(LiveWatch watch)
{
    // QCoro tasks start at once, so this is already set when cancel() is called right after
    // listen().
    watch->running = true;
    while (!watch->cancelled) {
        co_await readLiveEvents(watch);
        watch->closeClient();
        if (watch->cancelled)
            break;
        co_await takeLiveSnapshot(watch);
        watch->closeClient();
        if (watch->cancelled)
            break;
        co_await waitLiveBackOff(watch);
    }
    // Cleared before the signal, because cancel() tests it again when ended() wakes it.
    watch->running = false;
    Q_EMIT watch->ended();
}

} // namespace

LiveScoreStream::LiveScoreStream(QUrl baseUri, QObject *parent)
    : QObject(parent), m_watch(std::make_shared<LiveScoreWatch>(std::move(baseUri)))
{
    m_watch->owner = this;
}

LiveScoreStream::~LiveScoreStream()
{
    // The owner goes first so that nothing is emitted on an object being destroyed. The loop is
    // not waited for; its own share keeps the watch alive until it returns.
    m_watch->owner = nullptr;
    m_watch->stop();
}

void LiveScoreStream::listen()
{
    // A stream listens once: a second call starts no second loop, and a cancelled stream cannot be
    // started again.
    if (m_watch->listening || m_watch->cancelled)
        return;
    m_watch->listening = true;
    runLiveScoreLoop(m_watch);
}

QCoro::Task<> LiveScoreStream::cancel()
{
    // The local share lets the wait go on even if the stream is destroyed meanwhile; nothing after
    // this touches the stream object.
    const LiveWatch watch = m_watch;
    watch->stop();
    // Without a running loop this returns at once, as ended() would not come.
    while (watch->running) {
        NextSignal ended(watch.get(), &LiveScoreWatch::ended);
        co_await ended;
    }
}

bool LiveScoreStream::isListening() const
{
    return m_watch->running;
}

std::optional<QDateTime> LiveScoreStream::nextAttempt() const
{
    if (!m_watch->backOffUntil.isValid())
        return std::nullopt;
    return m_watch->backOffUntil;
}

bool LiveScoreStream::isCancelled() const
{
    return m_watch->cancelled;
}

std::unique_ptr<LiveScoreStream> watchLiveScores(const QUrl &baseUri)
{
    return std::make_unique<LiveScoreStream>(baseUri);
}

} // namespace korvath

#include "live_score_stream.moc"
