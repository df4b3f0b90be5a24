/*
 * Runs one browser sign-in from start to session. It opens a loopback server, sends its address
 * and a code challenge to the portal, opens the authorization address that comes back, waits for a
 * ticket and exchanges it together with the verifier. The server's handler, the time limit, a
 * server failure and cancel() all end the wait through the same one-shot object, where the first
 * to settle wins. Since every suspension can let a cancel or the loss of the client in, both are
 * looked at again before the next step that depends on them.
 */
#include "account/native_social_login.h"

#include "account/account_endpoints.h"
#include "account/loopback_callback_server.h"
#include "core/channel/method_channel.h"
#include "core/channel/next_signal.h"
#include "core/channel/session_channel.h"
#include "core/net/portal_failure.h"
#include "core/state/app_config.h"
#include "core/state/clock.h"
#include "core/text/ordered_json.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrl>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QString invalidRequest = u"درخواست ورود معتبر نیست."_s;
const QString cancelledEarly = u"ورود لغو شد."_s;
const QString untrustedAddress = u"نشانی ورود تأیید نشد."_s;
const QString cancelledOrExpired = u"ورود لغو شد یا زمان آن به پایان رسید."_s;
const QString notConfirmed = u"ورود تأیید نشد؛ دوباره تلاش کنید."_s;

QByteArray successPage(const QString &state)
{
    // The state is the script nonce here and in the server's Content-Security-Policy header; if
    // the two differed, the browser would not run the script that closes the window.
    return "<!doctype html><html lang=\"fa\" dir=\"rtl\"><meta charset=\"utf-8\"><title>" + u"کوروات"_s.toUtf8()
        + "</title><body>" + u"ورود تأیید شد."_s.toUtf8() + "<script nonce=\"" + state.toLatin1()
        + "\">window.close();</script></body></html>";
}

QByteArray beginBody(const QString &provider, const QString &redirect, const QString &challenge, int platform)
{
    OrderedJson body = OrderedJson::object();
    body["provider"] = provider.toStdString();
    body["returnUrl"] = "/";
    body["nativeRedirectUri"] = redirect.toStdString();
    body["nativeCodeChallenge"] = challenge.toStdString();
    body["platform"] = platform;
    return orderedJsonText(body);
}

QByteArray exchangeBody(const QString &ticket, const QString &verifier)
{
    OrderedJson body = OrderedJson::object();
    body["ticket"] = ticket.toStdString();
    body["nativeCodeVerifier"] = verifier.toStdString();
    return orderedJsonText(body);
}

} // namespace

// The one-shot wait for the callback's ticket; the empty text means none came.
class ProviderTicketWait : public QObject
{
    Q_OBJECT

public:
    explicit ProviderTicketWait(QObject *parent) : QObject(parent) {}

    void settle(const QString &ticket)
    {
        // Later outcomes are ignored: a timeout after a ticket cannot erase it, and a second
        // callback cannot replace it.
        if (done)
            return;
        done = true;
        this->ticket = ticket;
        // Emitted last, so whoever is woken by it already finds done and ticket set.
        Q_EMIT settled();
    }

    bool done = false;
    QString ticket;

Q_SIGNALS:
    void settled();
};

NativeSocialLoginFlow::NativeSocialLoginFlow() = default;

NativeSocialLoginFlow::~NativeSocialLoginFlow()
{
    closeServer();
}

quint16 NativeSocialLoginFlow::port() const
{
    return m_server && m_server->isListening() ? m_server->port() : 0;
}

QString NativeSocialLoginFlow::randomText()
{
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator *secure = QRandomGenerator::system();
    // Each of the 32 bytes is drawn from 0 to 255 by the system generator; the result serves both
    // as verifier and as state.
    for (char &byte : bytes)
        byte = char(secure->bounded(256));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString NativeSocialLoginFlow::codeChallenge(const QString &verifier)
{
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool NativeSocialLoginFlow::trustedAuthorizationUrl(const QUrl &url, const QString &provider)
{
    const AppConfig &config = AppConfig::current();
    // Any provider other than google is measured against the Yahoo settings, so the name must have
    // been checked before, as run() does.
    const bool google = provider == u"google"_s;
    const QString host = google ? config.googleSignInHost : config.yahooSignInHost;
    const int port = google ? config.googleSignInPort : config.yahooSignInPort;
    // An address without a port counts as 443. The host must be equal as a whole, so a subdomain
    // of the configured host is refused, and an empty configured host refuses every address.
    return url.isValid() && url.scheme() == u"https"_s && !host.isEmpty() && url.host() == host && url.port(443) == port
        && url.userInfo().isEmpty();
}

void NativeSocialLoginFlow::cancel()
{
    // The flag is set before the wait is settled, so a run that wakes up sees the cancel and not
    // just an empty ticket.
    m_cancelled = true;
    if (m_wait)
        m_wait->settle(QString());
    closeServer();
}

void NativeSocialLoginFlow::closeServer()
{
    if (!m_server)
        return;
    // The member is cleared first, so a repeated call finds nothing to close; deleteLater lets the
    // server finish its own call when the close comes from within its handler.
    LoopbackCallbackServer *server = std::exchange(m_server, nullptr);
    server->close();
    server->deleteLater();
}

QCoro::Task<QJsonObject> NativeSocialLoginFlow::run(PortalClient *client, QString provider, int platform)
{
    // A flow that has run or was cancelled is refused for good, while an unknown provider leaves
    // m_started unset.
    if ((provider != u"google"_s && provider != u"yahoo"_s) || m_started || m_cancelled)
        throw PortalFailure(invalidRequest);
    m_started = true;
    // The run keeps its flow, whoever else lets go of it meanwhile.
    const std::shared_ptr<NativeSocialLoginFlow> keep = weak_from_this().lock();
    // The error is held back so that success and failure pass through the same cleanup. The server
    // goes before the wait, because its handler uses the wait by plain pointer.
    std::exception_ptr error;
    QJsonObject answer;
    try {
        answer = co_await runSteps(QPointer<PortalClient>(client), provider, platform);
    } catch (...) {
        error = std::current_exception();
    }
    closeServer();
    if (m_wait) {
        m_wait->deleteLater();
        m_wait = nullptr;
    }
    if (error)
        std::rethrow_exception(error);
    co_return answer;
}

QCoro::Task<QJsonObject> NativeSocialLoginFlow::runSteps(QPointer<PortalClient> client, QString provider, int platform)
{
    const QString verifier = randomText();
    const QString challenge = codeChallenge(verifier);
    const QString state = randomText();

    auto *wait = new ProviderTicketWait(this);
    m_wait = wait;
    const QByteArray path = "/oauth/callback/" + state.toLatin1();
    auto *server = new LoopbackCallbackServer(state.toLatin1(), nullptr, this);
    m_server = server;
    // The handler can only be set after this, since it compares the request with a host that
    // includes the chosen port. No suspension lies between the two, so no request is served
    // without it.
    if (!server->listen())
        throw PortalFailure(cancelledOrExpired);
    const QByteArray host = "127.0.0.1:" + QByteArray::number(server->port());
    QPointer<NativeSocialLoginFlow> self(this);
    server->setHandler([self, wait, host, path, state](const CallbackRequest &request) {
        LoopbackCallbackServer::Answer answer;
        answer.body = u"این بازگشت معتبر نیست."_s.toUtf8();
        // A late, repeated or foreign callback gets the default status 400 and leaves the wait as
        // it is.
        if (!self || self->m_cancelled || wait->done)
            return answer;
        const std::optional<QString> ticket = callbackTicket(request, host, path);
        if (!ticket)
            return answer;
        wait->settle(*ticket);
        answer.status = 200;
        answer.body = successPage(state);
        return answer;
    });
    connect(server, &LoopbackCallbackServer::failed, wait, [wait] { wait->settle(QString()); });
    const QString redirect = u"http://"_s + QString::fromLatin1(host + path);
    Q_EMIT listening(server->port());

    // A slot on listening() may have cancelled the flow, even before the first request to the
    // portal.
    if (m_cancelled)
        throw PortalFailure(cancelledEarly);
    if (!client)
        throw PortalFailure(notConfirmed);
    const QJsonValue begun =
        co_await client->submitOrdered(account::endpoints::socialSignInStart, beginBody(provider, redirect, challenge, platform));
    if (m_cancelled)
        throw PortalFailure(cancelledEarly);
    // A reply that is no object, or lacks the address, yields an empty text; that is no valid URL
    // and is refused below.
    const QString address = begun.toObject().value(u"authorizationUrl"_s).toString();
    const QUrl authorization(address, QUrl::StrictMode);
    if (!trustedAuthorizationUrl(authorization, provider))
        throw PortalFailure(untrustedAddress);

    // A failure to open the link ends the run, unlike a failure to raise the window later on.
    co_await sessionChannel().invokeMethod(u"openLink"_s, authorization.toString(QUrl::FullyEncoded));

    // The 600 seconds begin once the link call has returned, so the time spent on the portal's
    // reply does not shorten them.
    ClockTimer *limit = Clock::current().createTimer(wait);
    limit->setSingleShot(true);
    connect(limit, &ClockTimer::timeout, wait, [wait] { wait->settle(QString()); });
    limit->start(ticketWait);
    // The ticket may have arrived while the link was being opened. Its signal is then already
    // past, and waiting for it would never end.
    if (!wait->done) {
        NextSignal settled(wait, &ProviderTicketWait::settled);
        co_await settled;
    }
    limit->stop();
    const QString ticket = wait->ticket;
    // One valid callback is all there is: nothing more is served.
    closeServer();
    // An empty ticket stands for the time limit, a server failure or a cancel alike; they share
    // one message.
    if (m_cancelled || ticket.isEmpty())
        throw PortalFailure(cancelledOrExpired);

    try {
        co_await sessionChannel().invokeMethod(u"activateWindow"_s);
    } catch (const PlatformException &) {
        // The window stays where it is; the sign-in goes on.
    }
    if (!client)
        throw PortalFailure(notConfirmed);
    // The verifier leaves the client only here; the first request carried just its hash, which
    // ties the ticket to this run.
    const QJsonValue exchanged =
        co_await client->submitOrdered(account::endpoints::socialSignInTicket, exchangeBody(ticket, verifier));
    // A cancel during the exchange discards even a good reply; otherwise a reply counts only when
    // it holds a tokens object.
    if (m_cancelled || !exchanged.isObject() || !exchanged.toObject().value(u"tokens"_s).isObject())
        throw PortalFailure(notConfirmed);
    co_return exchanged.toObject();
}

} // namespace korvath

#include "native_social_login.moc"
