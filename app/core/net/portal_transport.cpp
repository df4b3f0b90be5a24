#include "core/net/portal_transport.h"

#include "core/channel/session_channel.h"
#include "core/net/byte_wipe.h"
#include "core/net/http_exchange.h"
#include "core/net/owner_guard.h"
#include "core/net/portal_failure.h"
#include "core/net/portal_gateway.h"
#include "core/net/reply_envelope.h"
#include "core/net/session_keeper.h"
#include "core/state/abandon_scope.h"
#include "core/state/work_under_way.h"
#include "core/state/app_config.h"
#include "core/state/clock.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QRegularExpression>

#include <stdexcept>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QString signInFirst = u"برای مشاهدهٔ این بخش وارد حساب شوید."_s;
const QString predictionUnavailable = u"شناسهٔ پیش‌بینی در دسترس نیست."_s;
const QString sessionChanged = u"نشست تغییر کرده است؛ دوباره وارد شوید."_s;
const QString replyTooLarge = u"پاسخ سرور بیش از اندازه بزرگ است."_s;
const QString sessionInvalid = u"نشست معتبر نیست؛ دوباره وارد شوید."_s;
const QString forbidden = u"اجازهٔ مشاهدهٔ این بخش را ندارید."_s;
const QString tooManyRequests = u"درخواست‌های زیادی ارسال شده است؛ کمی بعد تلاش کنید."_s;
const QString badFile = u"فایل گزارش معتبر دریافت نشد."_s;
const QString serverUnavailable = u"پاسخ سرور در دسترس نیست؛ دوباره تلاش کنید."_s;
const QString timedOut = u"سرور به‌موقع پاسخ نداد؛ اتصال را بررسی کنید."_s;
const QString tlsFailed = u"ارتباط امن با سایت تأیید نشد؛ تاریخ و شبکهٔ دستگاه را بررسی کنید."_s;
const QString unreachable = unreachableReplyText();

constexpr qint64 jsonCap = 2097152;
constexpr qint64 binaryCap = 33554432;
// A JSON body arrives within this after its headers, however steadily it comes: the pages give
// up after 30 s, and twice that still brings the whole 2 MiB at 35 KiB/s.
constexpr int jsonBodyMs = 60000;

void requireShape(const QJsonValue &data, Endpoint::Shape shape)
{
    if (shape == Endpoint::Shape::Object && !data.isObject())
        throw std::runtime_error("reply is not an object");
    if (shape == Endpoint::Shape::List && !data.isArray())
        throw std::runtime_error("reply is not a list");
}

// The host's answer to the prediction identity. A host that refuses the call is a failure like
// any other transport failure; nothing has left the machine yet, so the outcome is known.
QCoro::Task<QVariant> askPredictionIdentity()
{
    QVariant answer;
    bool refused = false;
    try {
        answer = co_await sessionChannel().invokeMethod(u"predictionIdentity"_s);
    } catch (const std::exception &) {
        refused = true;
    }
    if (refused)
        throw PortalFailure(unreachable);
    co_return answer;
}

QString predictionIdentityOf(const QVariant &answer)
{
    static const QRegularExpression identityForm(u"^[a-fA-F0-9-]{36}\\z"_s);
    if (answer.typeId() != QMetaType::QString || !identityForm.match(answer.toString()).hasMatch())
        throw PortalFailure(predictionUnavailable);
    return answer.toString();
}

// The body as it goes out: the multipart body, a JSON object, or the ordered text as it is.
QByteArray payloadOf(const PortalTransport::RequestOptions &options)
{
    if (options.multipart)
        return options.multipart->bytes();
    if (options.body)
        return QJsonDocument(*options.body).toJson(QJsonDocument::Compact);
    if (options.bodyText)
        return *options.bodyText;
    return QByteArray();
}

HttpExchange::Limits limitsFor(const Endpoint &endpoint, const PortalTransport::RequestOptions &options)
{
    HttpExchange::Limits limits;
    limits.wipe = options.multipart || options.binary;
    // A file is saved or shown as it came: whole, or a failure.
    limits.whole = options.binary;
    limits.cap = options.binary ? binaryCap : endpoint.replyCap().value_or(jsonCap);
    if (!options.binary)
        limits.bodyMs = jsonBodyMs;
    return limits;
}

// Every status but success, as the user reads it; a write may have been applied only when the
// server itself failed.
void requireSuccess(int status, bool reads)
{
    if (status == 401)
        throw PortalFailure(sessionInvalid, false, true);
    if (status == 403)
        throw PortalFailure(forbidden);
    if (status == 429)
        throw PortalFailure(tooManyRequests);
    if (status < 200 || status > 299)
        throw PortalFailure(serverUnavailable, !reads && status >= 500);
}

// A download is a document (a PDF or a spreadsheet), or a picture its endpoint allows.
QByteArray downloadedFile(const Endpoint &endpoint, const HttpExchange &exchange)
{
    const QByteArray &body = exchange.body();
    const QByteArray mime = exchange.mimeType();
    const bool document
        = mime == "application/pdf" || mime == "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    if (body.isEmpty() || !(document || endpoint.takesPicture(mime, body.size())))
        throw PortalFailure(badFile);
    return body;
}

} // namespace

PortalTransport::PortalTransport(PortalGateway &client, SessionKeeper &sessions, QNetworkAccessManager *network, QUrl baseUri)
    : m_client(client), m_sessions(sessions), m_network(network), m_baseUri(std::move(baseUri))
{
}

QCoro::Task<PortalTransport::Reply> PortalTransport::call(Endpoint endpoint, RequestOptions options)
{
    // What the page waits for while it runs (a control it turned off meanwhile).
    const WorkUnderWay::Scope underWay;
    if (!endpoint.takesBody() && (options.body || options.bodyText || options.multipart))
        throw std::logic_error("a body goes with a post or a put, never with a get or a delete");
    options.authenticated = endpoint.session() == Endpoint::Session::Required
        || (endpoint.session() == Endpoint::Session::IfAny && m_client.signedIn());
    Reply reply = co_await request(endpoint, std::move(options));
    requireShape(reply.data, endpoint.shape());
    co_return reply;
}

QCoro::Task<QJsonValue> PortalTransport::callData(Endpoint endpoint, RequestOptions options)
{
    const Reply reply = co_await call(endpoint, std::move(options));
    co_return reply.data;
}

QCoro::Task<QByteArray> PortalTransport::download(Endpoint endpoint, QueryItems query)
{
    RequestOptions options;
    options.binary = true;
    options.query = std::move(query);
    const Reply reply = co_await call(endpoint, std::move(options));
    co_return reply.bytes;
}

QCoro::Task<PortalTransport::Reply> PortalTransport::request(Endpoint endpoint, RequestOptions options)
{
    // A write is no load's to end (see AbandonScope).
    options.scope = AbandonScope::currentFor(endpoint.reads() || options.reads);
    return requestUnder(m_client.generation(), endpoint, std::move(options));
}

QCoro::Task<PortalTransport::Reply> PortalTransport::requestUnder(int noted, Endpoint endpoint, RequestOptions options)
{
    if (options.authenticated && !m_client.signedIn())
        throw PortalFailure(signInFirst);
    if (options.authenticated && !options.browserLogout
        && m_client.currentSession()->expiresAt() < Clock::current().now().addSecs(30)) {
        const OwnerGuard alive(&m_client);
        co_await alive(m_sessions.refresh());
    }
    Reply reply = co_await send(noted, endpoint, std::move(options));
    co_return reply;
}

QCoro::Task<PortalTransport::Reply> PortalTransport::send(int noted, Endpoint endpoint, RequestOptions options)
{
    // A client destroyed while this waits (its owner went without dispose()) leaves nothing of
    // itself to read: every wait is looked at through its guard before any member is touched.
    const OwnerGuard alive(&m_client);
    QString identity;
    if (endpoint.carriesPredictionIdentity()) {
        const QVariant answer = co_await alive(askPredictionIdentity());
        identity = predictionIdentityOf(answer);
        if (endpoint.carriesBrowserId()) {
            QJsonObject body = options.body.value_or(QJsonObject());
            body.insert(u"browserId"_s, identity);
            options.body = body;
        }
    }

    QString tokenSent;
    QNetworkRequest networkRequest = outgoing(noted, endpoint, options, identity, tokenSent);
    const HttpExchange::Limits limits = limitsFor(endpoint, options);
    // Qt inflates a compressed reply on this thread as it arrives and by itself checks for a
    // bomb only past 10 MB, where it refuses a large file that compresses well as well. Checked
    // from the reply's cap on, a bomb stops where the reply would fail all the same, and a file
    // up to its cap still arrives.
    networkRequest.setDecompressedSafetyCheckThreshold(limits.cap);
    // An upload's body and a download hold a private file: every copy made of it here is
    // zeroed when it goes (the exchange zeroes its own).
    QByteArray payload;
    std::optional<WipedOnExit> payloadWipe;
    if (options.multipart || options.binary)
        payloadWipe.emplace(payload);
    payload = payloadOf(options);

    auto exchange = std::make_unique<HttpExchange>(m_network, networkRequest, endpoint.verb(), payload, limits);
    std::erase_if(m_running, [](const QPointer<HttpExchange> &running) { return running.isNull(); });
    m_running.push_back(exchange.get());
    // A caller that gave up ends the exchange, which lets its connection go; one that gave up
    // before it started sends nothing.
    const AbandonScope::Enlistment enlisted = exchange->abortedWith(options.scope);
    exchange->start();
    co_await received(*exchange, noted, options.authenticated, endpoint.reads());

    const int status = exchange->status();
    if (status == 401 && options.authenticated && options.retry && endpoint.reads()) {
        Reply repeated = co_await repeatRenewed(noted, endpoint, std::move(options), std::move(tokenSent));
        co_return repeated;
    }
    requireSuccess(status, endpoint.reads());
    Reply reply;
    if (options.binary)
        reply.bytes = downloadedFile(endpoint, *exchange);
    else
        reply.data = readReplyEnvelope(exchange->body(), endpoint);
    co_return reply;
}

QList<qint64> PortalTransport::runningReads() const
{
    QList<qint64> reads;
    for (const QPointer<HttpExchange> &running : m_running) {
        if (running && !running->finished())
            reads.append(running->body().size());
    }
    return reads;
}

int PortalTransport::openingConnections() const
{
    return int(std::ranges::count_if(m_running, [](const QPointer<HttpExchange> &running) { return running && running->opening(); }));
}

QNetworkRequest PortalTransport::outgoing(int noted, const Endpoint &endpoint, const RequestOptions &options,
                                          const QString &identity, QString &tokenSent) const
{
    QNetworkRequest request(endpoint.address(m_baseUri, options.query));
    request.setSslConfiguration(AppConfig::current().tlsConfiguration());
    request.setRawHeader("X-Korvath-Client", "app-windows");
    request.setRawHeader("User-Agent", "Korvath.Mobile/1.0.0");
    if (!identity.isEmpty())
        request.setRawHeader("X-Prediction-Client", identity.toUtf8());
    if (options.authenticated) {
        if (m_client.generation() != noted || !m_client.signedIn())
            throw PortalFailure(sessionChanged);
        tokenSent = m_client.currentSession()->accessToken();
        request.setRawHeader("Authorization", "Bearer " + tokenSent.toUtf8());
    }
    if (options.browserLogout) {
        request.setRawHeader("X-Browser-Session", "1");
        request.setRawHeader("Origin", AppConfig::current().publicSiteOrigin.toUtf8());
    }
    if (options.multipart)
        request.setRawHeader("Content-Type", options.multipart->contentType());
    else if (options.body || options.bodyText)
        request.setRawHeader("Content-Type", "application/json; charset=utf-8");

    // Nothing from outside may end a header line: a value with a line break would add
    // headers of its own. Nothing has been sent, so the outcome is known.
    for (const QByteArray &name : request.rawHeaderList()) {
        const QByteArray value = request.rawHeader(name);
        if (value.contains('\r') || value.contains('\n'))
            throw PortalFailure(unreachable);
    }
    return request;
}

QCoro::Task<> PortalTransport::received(HttpExchange &exchange, int noted, bool authenticated, bool reads)
{
    // A gone client's failure says whether the request may have left.
    const OwnerGuard alive(&m_client);
    co_await exchange.untilHeaders();
    if (alive.gone())
        throw PortalFailure(unreachable, !reads && exchange.mayHaveBeenSent());
    // Once the request has gone out, a write may have been applied whatever the session did.
    if (exchange.headersReceived() && authenticated && m_client.generation() != noted) {
        exchange.abort();
        throw PortalFailure(sessionChanged, !reads);
    }
    co_await exchange.untilFinished();
    if (alive.gone())
        throw PortalFailure(unreachable, !reads && exchange.mayHaveBeenSent());

    const bool unknownIfSent = !reads && exchange.mayHaveBeenSent();
    switch (exchange.failure()) {
    case HttpExchange::Failure::None:
        break;
    case HttpExchange::Failure::TooLarge:
        throw PortalFailure(replyTooLarge);
    case HttpExchange::Failure::TimedOut:
        throw PortalFailure(timedOut, unknownIfSent);
    case HttpExchange::Failure::Tls:
        throw PortalFailure(tlsFailed);
    case HttpExchange::Failure::Transport:
    case HttpExchange::Failure::Aborted:
        throw PortalFailure(unreachable, unknownIfSent);
    case HttpExchange::Failure::NotWhole:
        throw PortalFailure(badFile);
    }
    if (authenticated && m_client.generation() != noted)
        throw PortalFailure(sessionChanged, unknownIfSent);
}

QCoro::Task<PortalTransport::Reply> PortalTransport::repeatRenewed(int noted, Endpoint endpoint, RequestOptions options,
                                                                  QString tokenSent)
{
    const OwnerGuard alive(&m_client);
    if (m_client.signedIn() && m_client.currentSession()->accessToken() == tokenSent)
        co_await alive(m_sessions.refresh());
    // The repeat belongs to the session that was answered 401: when another one took its
    // place meanwhile (the renewal was then dropped), it never goes out under that one.
    if (m_client.generation() != noted || !m_client.signedIn())
        throw PortalFailure(sessionChanged);
    options.retry = false;
    Reply repeated = co_await requestUnder(noted, endpoint, std::move(options));
    co_return repeated;
}

} // namespace korvath
