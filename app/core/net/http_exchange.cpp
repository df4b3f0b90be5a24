#include "core/net/http_exchange.h"

#include "core/net/byte_wipe.h"
#include "core/net/owner_guard.h"
#include "core/state/clock.h"

#include "core/channel/next_signal.h"
#include <QNetworkAccessManager>

namespace korvath {

namespace {

// QNAM keeps reading from the socket only while its own buffer has room, so a reply never
// sits in memory much beyond what the cap allows.
constexpr qint64 readBufferSize = 256 * 1024;

// A request body that cannot be rewound, empty for a read. Qt silently sends a request again
// (up to three more times) when the connection closes before the answer starts, which would
// apply a write twice and make one attempt of a read several; it rewinds the body first, and
// this one refuses. Its size is known at once, so Qt's thread need not ask for it.
class OneShotBody : public QIODevice
{
public:
    OneShotBody(QByteArray bytes, bool wipe, QObject *parent) : QIODevice(parent), m_bytes(std::move(bytes)), m_wipe(wipe)
    {
        open(QIODevice::ReadOnly);
    }
    // Goes with its reply, once Qt has read what it sends: mostly the last holder of the body.
    ~OneShotBody() override
    {
        if (m_wipe)
            wipeBytes(m_bytes);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    bool reset() override { return false; }
    bool seek(qint64 position) override { return position == pos() && QIODevice::seek(position); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, qint64(m_bytes.size()) - pos());
        if (count <= 0)
            return 0;
        memcpy(data, m_bytes.constData() + pos(), size_t(count));
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    bool m_wipe;
};

bool failsBeforeSending(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProtocolUnknownError:
        return true;
    default:
        return false;
    }
}

// The error Qt reports for a reply that arrived whole with this status. Qt folds the status
// into its error enum (400 and 418 become ProtocolInvalidOperationError, a status it has no
// name for becomes UnknownContentError or UnknownServerError); the same error for the same
// status means the server answered, anything else is the connection's own failure.
QNetworkReply::NetworkError errorForHttpStatus(int status)
{
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        if (status > 500)
            return QNetworkReply::UnknownServerError;
        if (status >= 400)
            return QNetworkReply::UnknownContentError;
        return QNetworkReply::NoError;
    }
}

bool successful(int status)
{
    return status >= 200 && status <= 299;
}

} // namespace

HttpExchange::HttpExchange(QNetworkAccessManager *network, const QNetworkRequest &request, QByteArray method,
                           QByteArray body, Limits limits, QObject *parent)
    : QObject(parent), m_network(network), m_request(request), m_method(std::move(method)),
      m_payload(std::move(body)), m_limits(limits), m_openTimer(Clock::current().createTimer(this)),
      m_replyTimer(Clock::current().createTimer(this)), m_idleTimer(Clock::current().createTimer(this)),
      m_rateTimer(Clock::current().createTimer(this)), m_bodyTimer(Clock::current().createTimer(this))
{
    for (ClockTimer *timer : {m_openTimer, m_replyTimer, m_idleTimer, m_rateTimer, m_bodyTimer})
        timer->setSingleShot(true);
    connect(m_openTimer, &ClockTimer::timeout, this, &HttpExchange::onOpenLimit);
    connect(m_rateTimer, &ClockTimer::timeout, this, &HttpExchange::onRateWindow);
    for (ClockTimer *timer : {m_replyTimer, m_idleTimer, m_bodyTimer})
        connect(timer, &ClockTimer::timeout, this, [this] { fail(Failure::TimedOut); });
}

HttpExchange::~HttpExchange()
{
    if (m_reply)
        release(m_reply);
    if (m_limits.wipe) {
        wipeBytes(m_payload);
        wipeBytes(m_body);
    }
}

// Lets a reply go without aborting it: one that has failed already (its error may still be on
// its way from Qt's network thread) would fail a second time. Deleting it stops whatever is left
// of its transfer.
void HttpExchange::release(QNetworkReply *reply)
{
    reply->disconnect(this);
    reply->deleteLater();
}

void HttpExchange::setBodySink(std::function<bool(const QByteArray &piece)> sink)
{
    m_sink = std::move(sink);
}

void HttpExchange::start()
{
    // Stopped before it started: nothing goes out.
    if (m_finished)
        return;
    m_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // One request per connection round trip keeps the timing rules simple to reason about.
    m_request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    m_request.setTransferTimeout(0);
    if (m_method != "GET" && m_method != "HEAD")
        m_request.setHeader(QNetworkRequest::ContentLengthHeader, m_payload.size());
    if (m_limits.whole && !m_request.hasRawHeader("Accept-Encoding"))
        m_request.setRawHeader("Accept-Encoding", "identity");
    if (m_withoutBody) {
        m_reply = m_network->sendCustomRequest(m_request, m_method, static_cast<QIODevice *>(nullptr));
    } else {
        auto *body = new OneShotBody(m_payload, m_limits.wipe, nullptr);
        m_reply = m_network->sendCustomRequest(m_request, m_method, body);
        body->setParent(m_reply);
    }
    m_reply->setReadBufferSize(readBufferSize);
    connect(m_reply, &QNetworkReply::socketStartedConnecting, this, &HttpExchange::onConnecting);
    connect(m_reply, &QNetworkReply::encrypted, this, &HttpExchange::onConnected);
    connect(m_reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
        if (sent > 0)
            onSent();
    });
    connect(m_reply, &QNetworkReply::requestSent, this, &HttpExchange::onSent);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HttpExchange::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpExchange::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HttpExchange::onFinished);
    // Dropped by its manager's owner (PortalClient::dispose): the exchange ends with it.
    connect(m_reply, &QObject::destroyed, this, [this] { fail(Failure::Aborted); });
    m_openTimer->start(std::chrono::milliseconds(m_limits.openMs));
}

void HttpExchange::abort()
{
    if (!m_reply && !m_finished)
        m_unsent = true;
    fail(Failure::Aborted);
}

AbandonScope::Enlistment HttpExchange::abortedWith(const std::shared_ptr<AbandonScope> &scope)
{
    return AbandonScope::enlist(scope, [running = QPointer<HttpExchange>(this)] {
        if (running)
            running->abort();
    });
}

QCoro::Task<> HttpExchange::untilHeaders()
{
    // The exchange may go while this waits (its owner's choice): the wait then just ends.
    const OwnerGuard alive(this);
    while (!alive.gone() && !m_headersReceived && !m_finished) {
        NextSignal wake(this, &HttpExchange::progressed);
        co_await wake;
    }
}

QCoro::Task<> HttpExchange::untilFinished()
{
    const OwnerGuard alive(this);
    while (!alive.gone() && !m_finished) {
        NextSignal wake(this, &HttpExchange::progressed);
        co_await wake;
    }
}

QByteArray HttpExchange::rawHeader(QByteArrayView name) const
{
    for (const auto &[key, value] : m_headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray HttpExchange::mimeType() const
{
    return m_contentType.split(';').value(0).trimmed().toLower();
}

bool HttpExchange::mayHaveBeenSent() const
{
    if (m_sent || m_headersReceived)
        return true;
    if (m_unsent)
        return false;
    // Ended while its own connection was still being opened: nothing went out. Any other end
    // (a reset on a connection that was open already, say) may follow the request.
    return !(m_connecting && !m_connected);
}

void HttpExchange::onConnecting()
{
    m_connecting = true;
}

// A request that goes out on a connection left open by an earlier one gives no sign of it (Qt
// reports neither the connection nor the sending then): when the opening limit passes and no
// connection was being opened, the request has been waiting for its answer since it started,
// and the reply-start limit takes over for what remains of it.
void HttpExchange::onOpenLimit()
{
    if (m_connecting) {
        fail(Failure::TimedOut);
        return;
    }
    m_connected = true;
    m_replyTimer->start(std::chrono::milliseconds(qMax(0, m_limits.replyStartMs - m_limits.openMs)));
}

void HttpExchange::onConnected()
{
    if (m_connected)
        return;
    m_connected = true;
    m_openTimer->stop();
    // Sending starts now; a stalled upload counts against the reply-start limit.
    if (!m_headersReceived)
        m_replyTimer->start(std::chrono::milliseconds(m_limits.replyStartMs));
}

void HttpExchange::onSent()
{
    onConnected();
    m_sent = true;
    if (!m_headersReceived)
        m_replyTimer->start(std::chrono::milliseconds(m_limits.replyStartMs));
}

void HttpExchange::onMetaData()
{
    if (m_finished || m_headersReceived || !m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    m_connected = true;
    m_openTimer->stop();
    m_replyTimer->stop();
    m_headersReceived = true;
    m_status = status.toInt();
    m_contentType = m_reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    m_headers = m_reply->rawHeaderPairs();
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid())
        m_contentLength = length.toLongLong();
    if (m_limits.whole && successful(m_status) && encoded()) {
        fail(Failure::NotWhole);
        return;
    }
    // A private body is read into room made once for the length it declares, so that it need
    // not grow; a declared length past the cap is refused when the body passes it.
    if (m_limits.wipe && !m_sink && m_contentLength && *m_contentLength > 0 && *m_contentLength <= m_limits.cap)
        m_body.reserve(qsizetype(*m_contentLength));
    m_idleTimer->start(std::chrono::milliseconds(m_limits.idleMs));
    m_windowStart = received();
    if (m_limits.minimumRate > 0)
        m_rateTimer->start(std::chrono::milliseconds(m_limits.idleMs));
    if (m_limits.bodyMs > 0)
        m_bodyTimer->start(std::chrono::milliseconds(m_limits.bodyMs));
    Q_EMIT progressed();
}

void HttpExchange::onRateWindow()
{
    const qint64 owed = m_limits.minimumRate * m_limits.idleMs / 1000;
    if (received() - m_windowStart < owed) {
        fail(Failure::TimedOut);
        return;
    }
    m_windowStart = received();
    m_rateTimer->start(std::chrono::milliseconds(m_limits.idleMs));
}

void HttpExchange::onReadyRead()
{
    if (m_finished || !m_reply)
        return;
    if (!m_headersReceived) {
        onMetaData();
        // Whoever hears of the headers may stop the exchange there, and its reply goes with it.
        if (m_finished)
            return;
    }
    if (m_limits.wipe && !m_sink) {
        if (readPrivately())
            m_idleTimer->start(std::chrono::milliseconds(m_limits.idleMs));
        return;
    }
    const QByteArray piece = m_reply->readAll();
    if (piece.isEmpty())
        return;
    if (m_sink) {
        if (m_streamed + piece.size() > m_limits.cap) {
            fail(Failure::TooLarge);
            return;
        }
        m_streamed += piece.size();
        if (!m_sink(piece)) {
            fail(Failure::Aborted);
            return;
        }
        // The sink's owner may have stopped the exchange meanwhile.
        if (m_finished)
            return;
    } else {
        if (qint64(m_body.size()) + piece.size() > m_limits.cap) {
            fail(Failure::TooLarge);
            return;
        }
        m_body += piece;
    }
    m_idleTimer->start(std::chrono::milliseconds(m_limits.idleMs));
}

// Reads what has arrived straight into the body. When the body needs more room, it moves into
// a larger buffer and the one it leaves is zeroed; nothing else holds its bytes. False when the
// exchange failed or nothing arrived.
bool HttpExchange::readPrivately()
{
    bool progressed = false;
    for (qint64 available = m_reply->bytesAvailable(); available > 0; available = m_reply->bytesAvailable()) {
        const qint64 wanted = qint64(m_body.size()) + available;
        if (wanted > m_limits.cap) {
            fail(Failure::TooLarge);
            return false;
        }
        if (wanted > roomFromStart(m_body)) {
            QByteArray larger;
            larger.reserve(qsizetype(qMin(qMax(wanted, 2 * qint64(roomFromStart(m_body))), m_limits.cap)));
            larger.append(QByteArrayView(m_body));
            wipeBytes(m_body);
            m_body = std::move(larger);
        }
        const qsizetype at = m_body.size();
        m_body.resize(qsizetype(wanted));
        const qint64 got = m_reply->read(m_body.data() + at, available);
        m_body.resize(at + qsizetype(qMax<qint64>(0, got)));
        if (got <= 0)
            break;
        progressed = true;
    }
    return progressed;
}

void HttpExchange::onFinished()
{
    if (m_finished || !m_reply)
        return;
    onReadyRead();
    if (m_finished)
        return;
    // The read above heard the headers, if they came.
    const QNetworkReply::NetworkError error = m_reply->error();
    // Every status the server sends is an answer, mapped later by its code; a connection lost
    // after the headers is a transport failure.
    const bool answered = m_headersReceived && (error == QNetworkReply::NoError || error == errorForHttpStatus(m_status));
    if (!answered) {
        if (failsBeforeSending(error) && !m_headersReceived && !m_sent)
            m_unsent = true;
        // Qt wanted to send the write again: the first copy went out.
        if (error == QNetworkReply::ContentReSendError)
            m_sent = true;
        fail(error == QNetworkReply::SslHandshakeFailedError ? Failure::Tls : Failure::Transport);
        return;
    }
    if (m_limits.whole && successful(m_status) && m_contentLength && received() != *m_contentLength) {
        fail(Failure::NotWhole);
        return;
    }
    end();
}

bool HttpExchange::encoded() const
{
    const QByteArray coding = rawHeader("Content-Encoding").trimmed().toLower();
    return !coding.isEmpty() && coding != "identity";
}

void HttpExchange::fail(Failure failure)
{
    if (m_finished)
        return;
    m_failure = failure;
    end();
}

void HttpExchange::end()
{
    m_finished = true;
    for (ClockTimer *timer : {m_openTimer, m_replyTimer, m_idleTimer, m_rateTimer, m_bodyTimer})
        timer->stop();
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        release(reply);
    }
    Q_EMIT progressed();
}

} // namespace korvath
