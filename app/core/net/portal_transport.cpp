#include "core/net/portal_transport.h"

#include "core/channel/session_channel.h"
#include "core/net/byte_wipe.h"
#include "core/net/core_endpoints.h"
#include "core/net/http_exchange.h"
#include "core/net/portal_failure.h"
#include "core/net/portal_gateway.h"
#include "core/net/reply_envelope.h"
#include "core/net/session_keeper.h"
#include "core/state/abandon_scope.h"
#include "core/state/app_config.h"
#include "core/state/clock.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QRegularExpression>

#include <stdexcept>

namespace korvath {

using namespace Qt::StringLiterals;
namespace endpoints = core::endpoints;

namespace {

const QString apiPrefix = u"/api/v1.0/"_s;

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
constexpr qint64 corporatePhotosCap = 6291456;
constexpr qint64 binaryCap = 33554432;
// A JSON body arrives within this after its headers, however steadily it comes: the pages give
// up after 30 s, and twice that still brings the whole 2 MiB at 35 KiB/s.
constexpr int jsonBodyMs = 60000;

bool isVoteAction(const QString &action)
{
    return action == endpoints::playerVotes.action() || action == endpoints::playerVote.action();
}

bool isPredictionAction(const QString &action)
{
    return action == endpoints::prediction.action() || action == endpoints::myPrediction.action() || isVoteAction(action);
}

void requireShape(const QJsonValue &data, Endpoint::Shape shape)
{
    if (shape == Endpoint::Shape::Object && !data.isObject())
        throw std::runtime_error("reply is not an object");
    if (shape == Endpoint::Shape::List && !data.isArray())
        throw std::runtime_error("reply is not a list");
}

} // namespace

PortalTransport::PortalTransport(PortalGateway &client, SessionKeeper &sessions, QNetworkAccessManager *network, QUrl baseUri)
    : m_client(client), m_sessions(sessions), m_network(network), m_baseUri(std::move(baseUri))
{
}

QCoro::Task<PortalTransport::Reply> PortalTransport::call(Endpoint endpoint, RequestOptions options)
{
    if (!endpoint.takesBody() && (options.body || options.bodyText || options.multipart))
        throw std::logic_error("a body goes with a post or a put, never with a get or a delete");
    options.authenticated = endpoint.session() == Endpoint::Session::Required
        || (endpoint.session() == Endpoint::Session::IfAny && m_client.signedIn());
    options.reading = endpoint.reads();
    Reply reply = co_await request(endpoint.verb(), endpoint.actionText(), std::move(options));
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

QCoro::Task<PortalTransport::Reply> PortalTransport::request(QByteArray method, QString action, RequestOptions options)
{
    options.scope = AbandonScope::current();
    return requestUnder(m_client.generation(), std::move(method), std::move(action), std::move(options));
}

QCoro::Task<PortalTransport::Reply> PortalTransport::requestUnder(int noted, QByteArray method, QString action,
                                                                 RequestOptions options)
{
    if (options.authenticated && !m_client.signedIn())
        throw PortalFailure(signInFirst);
    if (options.authenticated && !options.browserLogout
        && m_client.currentSession()->expiresAt() < Clock::current().now().addSecs(30)) {
        QPointer<const PortalGateway> self(&m_client);
        co_await m_sessions.refresh();
        if (!self)
            throw PortalFailure(unreachable);
    }
    Reply reply = co_await send(noted, method, action, options);
    co_return reply;
}

// One request from the prediction identity to the decoded reply, including the one renewed
// repeat of a signed-in read answered 401.
QCoro::Task<PortalTransport::Reply> PortalTransport::send(int noted, QByteArray method, QString action, RequestOptions options)
{
    // A read, sent as GET or as a POST whose body says what to read: nothing it does can have
    // been applied, and a 401 renews the session and repeats it once.
    const bool reads = options.reading;
    // A client destroyed while this waits (its owner went without dispose()) leaves nothing of
    // itself to read: every wait below is followed by this check before any member is touched.
    QPointer<const PortalGateway> self(&m_client);

    QString identity;
    if (isPredictionAction(action)) {
        // A host that refuses the call is a failure like any other transport failure; nothing
        // has left the machine yet, so the outcome is known.
        QVariant answer;
        bool refused = false;
        try {
            answer = co_await sessionChannel().invokeMethod(u"predictionIdentity"_s);
        } catch (const std::exception &) {
            refused = true;
        }
        if (refused || !self)
            throw PortalFailure(unreachable);
        static const QRegularExpression identityForm(u"^[a-fA-F0-9-]{36}\\z"_s);
        if (answer.typeId() != QMetaType::QString || !identityForm.match(answer.toString()).hasMatch())
            throw PortalFailure(predictionUnavailable);
        identity = answer.toString();
        if (isVoteAction(action)) {
            QJsonObject body = options.body.value_or(QJsonObject());
            body.insert(u"browserId"_s, identity);
            options.body = body;
        }
    }

    QUrl url = m_baseUri.resolved(QUrl(apiPrefix + action));
    if (options.query) {
        // Encoded by hand: QUrlQuery would leave "+" and "%" ambiguous for the server.
        QByteArray query;
        for (const auto &[key, value] : std::as_const(*options.query)) {
            if (!query.isEmpty())
                query += '&';
            query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    }

    QNetworkRequest networkRequest(url);
    networkRequest.setSslConfiguration(AppConfig::current().tlsConfiguration());
    networkRequest.setRawHeader("X-Korvath-Client", "app-windows");
    networkRequest.setRawHeader("User-Agent", "Korvath.Mobile/1.0.0");
    if (!identity.isEmpty())
        networkRequest.setRawHeader("X-Prediction-Client", identity.toUtf8());

    QString tokenSent;
    if (options.authenticated) {
        if (m_client.generation() != noted || !m_client.signedIn())
            throw PortalFailure(sessionChanged);
        tokenSent = m_client.currentSession()->accessToken();
        networkRequest.setRawHeader("Authorization", "Bearer " + tokenSent.toUtf8());
    }
    if (options.browserLogout) {
        networkRequest.setRawHeader("X-Browser-Session", "1");
        networkRequest.setRawHeader("Origin", AppConfig::current().publicSiteOrigin.toUtf8());
    }
    QByteArray payload;
    // An upload's body and a download hold a private file: every copy made of it here is
    // zeroed when it goes (the exchange zeroes its own).
    const bool privateBytes = options.multipart || options.binary;
    std::optional<WipedOnExit> payloadWipe;
    if (privateBytes)
        payloadWipe.emplace(payload);
    if (options.body) {
        networkRequest.setRawHeader("Content-Type", "application/json; charset=utf-8");
        payload = QJsonDocument(*options.body).toJson(QJsonDocument::Compact);
    } else if (options.bodyText) {
        networkRequest.setRawHeader("Content-Type", "application/json; charset=utf-8");
        payload = *options.bodyText;
    }
    if (options.multipart) {
        networkRequest.setRawHeader("Content-Type", options.multipart->contentType());
        payload = options.multipart->bytes();
    }

    // Nothing from outside may end a header line: a value with a line break would add
    // headers of its own. Nothing has been sent, so the outcome is known.
    for (const QByteArray &name : networkRequest.rawHeaderList()) {
        const QByteArray value = networkRequest.rawHeader(name);
        if (value.contains('\r') || value.contains('\n'))
            throw PortalFailure(unreachable);
    }

    HttpExchange::Limits limits;
    limits.wipe = privateBytes;
    if (options.binary)
        limits.cap = binaryCap;
    else if (options.authenticated && action == endpoints::corporateAssetPhotos.action())
        limits.cap = corporatePhotosCap;
    else
        limits.cap = jsonCap;
    if (!options.binary)
        limits.bodyMs = jsonBodyMs;

    auto exchange = std::make_unique<HttpExchange>(m_network, networkRequest, method, payload, limits);
    // A caller that gave up ends the exchange, which lets its connection go; one that gave up
    // before it started sends nothing.
    const AbandonScope::Enlistment enlisted
        = AbandonScope::enlist(options.scope, [running = QPointer<HttpExchange>(exchange.get())] {
              if (running)
                  running->abort();
          });
    exchange->start();
    co_await exchange->untilHeaders();
    if (!self)
        throw PortalFailure(unreachable, !reads && exchange->mayHaveBeenSent());
    // Once the request has gone out, a write may have been applied whatever the session did.
    if (exchange->headersReceived() && options.authenticated && m_client.generation() != noted) {
        exchange->abort();
        throw PortalFailure(sessionChanged, !reads);
    }
    co_await exchange->untilFinished();
    if (!self)
        throw PortalFailure(unreachable, !reads && exchange->mayHaveBeenSent());

    const bool unknownIfSent = !reads && exchange->mayHaveBeenSent();
    switch (exchange->failure()) {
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
    }
    if (options.authenticated && m_client.generation() != noted)
        throw PortalFailure(sessionChanged, !reads && exchange->mayHaveBeenSent());

    const int status = exchange->status();
    if (status == 401 && options.authenticated && options.retry && reads) {
        if (m_client.signedIn() && m_client.currentSession()->accessToken() == tokenSent)
            co_await m_sessions.refresh();
        if (!self)
            throw PortalFailure(unreachable);
        // The repeat belongs to the session that was answered 401: when another one took its
        // place meanwhile (the renewal was then dropped), it never goes out under that one.
        if (m_client.generation() != noted || !m_client.signedIn())
            throw PortalFailure(sessionChanged);
        RequestOptions repeat;
        repeat.authenticated = true;
        repeat.binary = options.binary;
        repeat.body = options.body;
        repeat.bodyText = options.bodyText;
        repeat.query = options.query;
        repeat.reading = options.reading;
        repeat.retry = false;
        repeat.scope = options.scope;
        Reply repeated = co_await requestUnder(noted, method, action, repeat);
        co_return repeated;
    }
    if (status == 401)
        throw PortalFailure(sessionInvalid, false, true);
    if (status == 403)
        throw PortalFailure(forbidden);
    if (status == 429)
        throw PortalFailure(tooManyRequests);
    if (status < 200 || status > 299)
        throw PortalFailure(serverUnavailable, !reads && status >= 500);

    Reply reply;
    const QByteArray &body = exchange->body();
    if (options.binary) {
        const QByteArray mime = exchange->mimeType();
        if (action == endpoints::profilePicture.action() && mime == "image/webp" && !body.isEmpty() && body.size() <= 32768) {
            reply.bytes = body;
            co_return reply;
        }
        // Private documents are also kept as pictures; no other download may be one.
        if (action == endpoints::corporateDocument.action() && !body.isEmpty()
            && (mime == "image/png" || mime == "image/jpeg")) {
            reply.bytes = body;
            co_return reply;
        }
        if (!body.isEmpty()
            && (mime == "application/pdf" || mime == "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")) {
            reply.bytes = body;
            co_return reply;
        }
        throw PortalFailure(badFile);
    }

    reply.data = readReplyEnvelope(body, action, reads);
    co_return reply;
}

} // namespace korvath
