// Provider sign-in: PKCE, the loopback callback server spoken to over raw sockets, the checks
// of the provider's address, the wait, cancel, and the exchange against the stand-in.
#include "account/callback_request.h"
#include "account/loopback_callback_server.h"
#include "account/native_social_login.h"
#include "core/net/portal_failure.h"
#include "test_main.h"
#include "test_paths.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "test_support.h"
#include "sample_api.h"

#include <QTcpSocket>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;

namespace {

// Exactly 43 characters, letters, digits, '-' and '_'. The rows that refuse a ticket cut or extend
// this one: left(42) is one short, an added 'A' makes 44. Changing its length breaks those rows.
const QString aTicket = u"AbCdEfGhIjKlMnOpQrStUvWxYz0123456789-_AbCdE"_s;

// What rawExchange saw on the wire. A status of 0 means that no HTTP/1.1 status line came, so a
// failed connection cannot be mistaken for an answer. The flag closed records that the peer hung
// up before the time ran out.
struct RawAnswer
{
    int status = 0;
    QByteArray head;
    QByteArray body;
    bool closed = false;
};

// Sends bytes to the loopback server and reads whatever comes back until it closes.
RawAnswer rawExchange(quint16 port, const QByteArray &request, int timeoutMs = waitCapMs)
{
    // A plain socket rather than an HTTP client, so that a test can send requests a well-behaved
    // client would not produce, such as two Host headers or none.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    RawAnswer answer;
    if (!socket.waitForConnected(timeoutMs))
        return answer;
    socket.write(request);
    QByteArray bytes;
    // Started after the connection stands, so the time limit counts once for connecting and again
    // for reading.
    QElapsedTimer timer;
    timer.start();
    // The loopback server runs in this same process and needs the event loop to accept, read and
    // answer. The loop therefore alternates processEvents with short 20 ms waits on the socket;
    // one long blocking wait would starve the server.
    while (timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents();
        if (socket.waitForReadyRead(20))
            bytes += socket.readAll();
        if (socket.state() == QAbstractSocket::UnconnectedState) {
            answer.closed = true;
            break;
        }
    }
    // Bytes that arrived together with the close may still sit in the socket's buffer when the
    // loop breaks.
    bytes += socket.readAll();
    // Splits at the first blank line. Without one, everything received counts as head and the body
    // stays empty; with one, end + 4 skips the two line ends themselves.
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    answer.head = end >= 0 ? bytes.left(end) : bytes;
    answer.body = end >= 0 ? bytes.mid(end + 4) : QByteArray();
    // The prefix is 9 characters long, so "HTTP/1.1 400 ..." gives the three characters "400" at
    // offset 9.
    if (answer.head.startsWith("HTTP/1.1 "))
        answer.status = answer.head.mid(9, 3).toInt();
    return answer;
}

// Compares names without regard to case and returns the first match, trimmed. Splitting at '\n'
// leaves a '\r' at the end of a line, which trimmed() removes. A header that is absent gives an
// empty array.
QByteArray headerOf(const RawAnswer &answer, const QByteArray &name)
{
    for (const QByteArray &line : answer.head.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        const QByteArray prefix = name.toLower() + ':';
        if (trimmed.toLower().startsWith(prefix))
            return trimmed.mid(name.size() + 1).trimmed();
    }
    return {};
}

// Turns the way a step ends into text for QCOMPARE. A PortalFailure is caught first and gives its
// user message; other standard exceptions give what(). A step that ends normally returns "(no
// failure)", so a test expecting a refusal fails with a readable difference.
QString failureOfStep(std::function<void()> step)
{
    try {
        step();
    } catch (const PortalFailure &failure) {
        return failure.userMessage();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return u"(no failure)"_s;
}

} // namespace

// Each test, and each data row, gets a new fixture and flow from init(). The usual order is
// serveBegin(), then startRun(), then a raw request to m_port under the path of m_redirect, then
// m_run->result() for the outcome. The host's openLink only records addresses, so the test itself
// plays the browser.
class SocialLoginTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void pkceOfTheStandardExample();
    void randomTextsAreFreshAndUnpadded();
    void callbacksTheServerRefuses_data();
    void callbacksTheServerRefuses();
    void theValidCallbackAndItsAnswer();
    void readerRefusesMalformedHeads_data();
    void readerRefusesMalformedHeads();
    void slowWritersAndCrowdsDoNotHarmTheWait();
    void authorizationAddressChecks_data();
    void authorizationAddressChecks();
    void noCallbackWithinTenMinutes();
    void cancelWhileWaiting();
    void unknownProviderFailsBeforeAnything();
    void signsInThroughTheStandInsProvider();
    void exchangeRefusalsAndSecondRuns();

private:
    // Runs a flow up to the browser and answers the callback with what `browse` does.
    void startRun(const QString &provider = u"google"_s);
    void serveBegin(const QString &authorizationUrl);

    std::unique_ptr<PortalFixture> m_fixture;
    std::shared_ptr<NativeSocialLoginFlow> m_flow;
    // Holds a run that was started but not awaited, so a test can act on the flow while it waits
    // for its callback.
    std::optional<Started<QJsonObject>> m_run;
    QStringList m_opened;
    // Set by the flow's listening signal and kept after the server closes. Tests use it to knock
    // at the old port, and ask m_flow->port() whether the server still listens.
    quint16 m_port = 0;
    // The nativeRedirectUri taken from the begin request. Its path carries the flow's random
    // state, so a test can learn it only from here.
    QString m_redirect;
};

void SocialLoginTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    AppConfig config = AppConfig::current();
    config.googleSignInHost = u"accounts.google.example"_s;
    config.googleSignInPort = 443;
    config.yahooSignInHost = u"127.0.0.1"_s;
    config.yahooSignInPort = m_fixture->server.port();
    AppConfig::setCurrent(config);
    m_opened.clear();
    // Answering success lets the flow go on to wait for the callback although no browser opened.
    m_fixture->hostMethods.insert(u"openLink"_s, [this](const MethodCall &call, const MethodResult &result) {
        m_opened.append(call.arguments.toString());
        result.success();
    });
    m_fixture->hostMethods.insert(u"activateWindow"_s, [](const MethodCall &, const MethodResult &result) { result.success(); });
    // A flow can be run once, so it cannot be shared between tests.
    m_flow = std::make_shared<NativeSocialLoginFlow>();
    connect(m_flow.get(), &NativeSocialLoginFlow::listening, this, [this](quint16 port) { m_port = port; });
}

void SocialLoginTest::cleanup()
{
    // Cancelling first ends a wait that a test left open; the run can then finish while waitUntil
    // turns the event loop. A run that still does not end gives a warning and does not fail the
    // test.
    if (m_flow)
        m_flow->cancel();
    if (m_run && !m_run->done() && !waitUntil([this] { return m_run->done(); }))
        qWarning("the sign-in flow did not end in time");
    // The run goes before the flow, and both before the fixture, because the run was given a bare
    // pointer to the fixture's client.
    m_run.reset();
    m_flow.reset();
    m_fixture.reset();
    m_port = 0;
}

// Must be called before the run starts. The handler runs when the begin request arrives, and that
// is the moment m_redirect becomes valid.
void SocialLoginTest::serveBegin(const QString &authorizationUrl)
{
    m_fixture->server.route("POST", PortalFixture::api(u"Authentication/BeginSocialLogin"_s), [this, authorizationUrl](const devserver::RecordedRequest &request) {
        m_redirect = request.jsonBody().value(u"nativeRedirectUri"_s).toString();
        return DevReply::json(QJsonObject{{u"authorizationUrl"_s, authorizationUrl}});
    });
}

void SocialLoginTest::startRun(const QString &provider)
{
    // The 2 goes out as "platform" in the begin body, where theValidCallbackAndItsAnswer looks for
    // it.
    m_run.emplace(m_flow->run(m_fixture->client.get(), provider, 2));
    // Also stops when the run has already ended, so an early failure does not cost the whole
    // waiting time. A failing QVERIFY returns from this helper alone; the calling test goes on
    // with its next line.
    QVERIFY(waitUntil([this] { return !m_opened.isEmpty() || m_run->done(); }));
}

void SocialLoginTest::pkceOfTheStandardExample()
{
    // The challenge is the SHA-256 of the verifier in URL-safe base64 without padding: 32 bytes
    // are 256 bits, which at 6 bits a character take 43 characters.
    QCOMPARE(NativeSocialLoginFlow::codeChallenge(u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s),
             u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"_s);
}

void SocialLoginTest::randomTextsAreFreshAndUnpadded()
{
    QSet<QString> seen;
    // Anchored, so the whole text must fit: a padding '=' or a 44th character makes the match
    // fail.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(u"[A-Za-z0-9_-]{43}"_s));
    for (int i = 0; i < 50; ++i) {
        const QString text = NativeSocialLoginFlow::randomText();
        QVERIFY(form.match(text).hasMatch());
        seen.insert(text);
        QCOMPARE(NativeSocialLoginFlow::codeChallenge(text).size(), 43);
    }
    // A set drops duplicates, so 50 entries after 50 draws mean that no text came twice.
    QCOMPARE(seen.size(), 50);
}

void SocialLoginTest::callbacksTheServerRefuses_data()
{
    // A shape is either a query template, whose %1 to %4 the test replaces with ticket variants,
    // or a command: "host:..." changes the Host header, "method:..." the method and "path" the
    // path.
    QTest::addColumn<QString>("shape");
    QTest::newRow("second parameter") << u"?ticket=%1&x=1"_s;
    QTest::newRow("two tickets") << u"?ticket=%1&ticket=%1"_s;
    QTest::newRow("42 characters") << u"?ticket=%2"_s;
    QTest::newRow("44 characters") << u"?ticket=%1A"_s;
    QTest::newRow("a bad character") << u"?ticket=%3"_s;
    QTest::newRow("no query") << QString();
    QTest::newRow("a percent escape") << u"?ticket=%4"_s;
    QTest::newRow("Host as a name") << u"host:localhost"_s;
    QTest::newRow("two Host headers") << u"host:twice"_s;
    QTest::newRow("no Host header") << u"host:none"_s;
    QTest::newRow("POST") << u"method:POST"_s;
    QTest::newRow("another path") << u"path"_s;
}

void SocialLoginTest::callbacksTheServerRefuses()
{
    QFETCH(QString, shape);
    serveBegin(u"https://accounts.google.example/o/oauth2/v2/auth?x=1"_s);
    startRun();
    // cleanup() puts the port back to 0, so a number here was reported by this row's own flow.
    QVERIFY(m_port != 0);
    const QByteArray path = QUrl(m_redirect).path().toLatin1();
    // Starts from a request that would be accepted; the branches below then spoil one part of it,
    // so the 400 can be traced to that part.
    QByteArray target = path + "?ticket=" + aTicket.toLatin1();
    QByteArray method = "GET";
    QByteArray hosts = "Host: 127.0.0.1:" + QByteArray::number(m_port) + "\r\n";
    if (shape.startsWith(u"host:"_s)) {
        if (shape == u"host:localhost"_s)
            hosts = "Host: localhost:" + QByteArray::number(m_port) + "\r\n";
        else if (shape == u"host:twice"_s)
            hosts += hosts;
        else
            hosts.clear();
    } else if (shape == u"method:POST"_s) {
        method = "POST";
    } else if (shape == u"path"_s) {
        // The ticket stays valid here; what differs is the last path segment, where the flow's
        // random state belongs.
        target = "/oauth/callback/other?ticket=" + aTicket.toLatin1();
    } else {
        QString query = shape;
        query.replace(u"%1"_s, aTicket).replace(u"%2"_s, aTicket.left(42)).replace(u"%3"_s, aTicket.left(42) + u'.');
        // The escape variant comes last because its text contains "%2": replaced earlier, that
        // would be taken for the 42-character placeholder. Its 40 characters plus the three of
        // "%2D" make 43, so the raw length is right and the '%' is what must be refused.
        query.replace(u"%4"_s, aTicket.left(40) + u"%2D"_s);
        target = path + query.toLatin1();
    }
    const RawAnswer answer = rawExchange(m_port, method + ' ' + target + " HTTP/1.1\r\n" + hosts + "\r\n");
    QCOMPARE(answer.status, 400);
    QCOMPARE(QString::fromUtf8(answer.body), u"این بازگشت معتبر نیست."_s);
    QVERIFY(answer.closed);
    // The wait goes on: a valid callback still gets through.
    QVERIFY(!m_run->done());
    // The same path and ticket as the base request above, with the Host header intact, shows that
    // a refusal neither closes the listener nor uses up the state.
    const RawAnswer valid = rawExchange(m_port, "GET " + path + "?ticket=" + aTicket.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1:"
                                                   + QByteArray::number(m_port) + "\r\n\r\n");
    QCOMPARE(valid.status, 200);
}

void SocialLoginTest::theValidCallbackAndItsAnswer()
{
    serveBegin(u"https://accounts.google.example/o/oauth2/v2/auth"_s);
    m_fixture->server.route("POST", PortalFixture::api(u"Authentication/ExchangeSocialLoginTicket"_s), [](const devserver::RecordedRequest &) {
        return DevReply::json(QJsonObject{{u"tokens"_s, QJsonObject{{u"accessToken"_s, u"a"_s}}}, {u"suggestPassword"_s, true}});
    });
    startRun();
    QCOMPARE(m_opened, QStringList{u"https://accounts.google.example/o/oauth2/v2/auth"_s});
    const QUrl redirect(m_redirect);
    QCOMPARE(redirect.scheme(), u"http"_s);
    QCOMPARE(redirect.host(), u"127.0.0.1"_s);
    QCOMPARE(redirect.port(), int(m_port));
    // What follows the fixed prefix is the state, which has the length of a randomText().
    const QString state = redirect.path().mid(QStringLiteral("/oauth/callback/").size());
    QCOMPARE(state.size(), 43);

    const QByteArray request = "GET " + redirect.path().toLatin1() + "?ticket=" + aTicket.toLatin1()
        + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_port) + "\r\nUser-Agent: test\r\n\r\n";
    const RawAnswer answer = rawExchange(m_port, request);
    QCOMPARE(answer.status, 200);
    QVERIFY(answer.closed);
    // The state serves as the script nonce as well. The policy blocks everything else, so the
    // page's window.close() can run only because its script tag carries the same value.
    QCOMPARE(headerOf(answer, "Content-Security-Policy"), "default-src 'none'; script-src 'nonce-" + state.toLatin1() + '\'');
    QCOMPARE(headerOf(answer, "Cache-Control"), QByteArray("no-store"));
    QCOMPARE(headerOf(answer, "Referrer-Policy"), QByteArray("no-referrer"));
    QCOMPARE(headerOf(answer, "Content-Type"), QByteArray("text/html; charset=utf-8"));
    QCOMPARE(headerOf(answer, "Connection"), QByteArray("close"));
    QCOMPARE(QString::fromUtf8(answer.body),
             u"<!doctype html><html lang=\"fa\" dir=\"rtl\"><meta charset=\"utf-8\"><title>کوروات</title><body>ورود تأیید شد.<script nonce=\""_s
                 + state + u"\">window.close();</script></body></html>"_s);

    // Waits for the exchange that follows the callback; the answer to the browser alone does not
    // prove that it happened.
    const QJsonObject result = m_run->result();
    QCOMPARE(result.value(u"suggestPassword"_s), QJsonValue(true));
    const devserver::RecordedRequest exchange =
        m_fixture->server.requestsTo(PortalFixture::api(u"Authentication/ExchangeSocialLoginTicket"_s)).first();
    QCOMPARE(exchange.jsonBody().value(u"ticket"_s).toString(), aTicket);
    const QString verifier = exchange.jsonBody().value(u"nativeCodeVerifier"_s).toString();
    const devserver::RecordedRequest begin = m_fixture->server.requestsTo(PortalFixture::api(u"Authentication/BeginSocialLogin"_s)).first();
    // Ties the two requests together: begin sent a challenge, the exchange sent the verifier, and
    // hashing the second must give the first.
    QCOMPARE(begin.jsonBody().value(u"nativeCodeChallenge"_s).toString(), NativeSocialLoginFlow::codeChallenge(verifier));
    // Compared as raw bytes, because the order of the fields counts here and a parsed QJsonObject
    // does not keep it.
    QVERIFY(begin.body.startsWith("{\"provider\":\"google\",\"returnUrl\":\"/\",\"nativeRedirectUri\":\""));
    QVERIFY(begin.body.endsWith("\",\"platform\":2}"));
    QVERIFY(!begin.hasHeader("Authorization"));
    QVERIFY(exchange.body.startsWith("{\"ticket\":"));
    QVERIFY(m_fixture->hostCalls.contains(u"activateWindow"_s));
    // The server closed: a repeat of the same callback finds nobody.
    QCOMPARE(m_flow->port(), 0);
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, m_port);
    // Passes when the connection is refused, and also when something accepts it but sends nothing.
    QVERIFY(!late.waitForConnected(1000) || !late.waitForReadyRead(500));
}

void SocialLoginTest::readerRefusesMalformedHeads_data()
{
    QTest::addColumn<QByteArray>("head");
    // The numbers are those of CallbackHead::Status: 1 is a complete head, 2 a refused one.
    QTest::addColumn<int>("status"); // 0: complete head awaited
    QTest::newRow("bare line feeds") << QByteArray("GET / HTTP/1.1\nHost: a\n\n") << 2;
    QTest::newRow("folded header") << QByteArray("GET / HTTP/1.1\r\nHost: a\r\n b\r\n\r\n") << 2;
    QTest::newRow("space before colon") << QByteArray("GET / HTTP/1.1\r\nHost : a\r\n\r\n") << 2;
    QTest::newRow("control character") << QByteArray("GET / HTTP/1.1\r\nHost: a\x01\r\n\r\n") << 2;
    QTest::newRow("HTTP/2 line") << QByteArray("GET / HTTP/2\r\nHost: a\r\n\r\n") << 2;
    QTest::newRow("three spaces") << QByteArray("GET  / HTTP/1.1\r\n\r\n") << 2;
    QTest::newRow("a body announced") << QByteArray("GET / HTTP/1.1\r\nContent-Length: 3\r\n\r\n") << 2;
    QTest::newRow("chunked") << QByteArray("GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n") << 2;
    // The length is given because the data holds NUL bytes, at which a plain C string would end.
    QTest::newRow("not HTTP") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 16) << 2;
    // 17 bytes with the NUL among them and no blank line after: the refusal must come from what
    // has arrived so far, without waiting for the rest of the head.
    QTest::newRow("NUL before the end") << QByteArray("GET /\0 HTTP/1.1\r\n", 17) << 2;
    // No line end at all. The reader has to give up on length, or a client could keep it
    // collecting for ever.
    QTest::newRow("oversized line") << QByteArray("GET /" + QByteArray(9000, 'a')) << 2;
    QTest::newRow("half a head") << QByteArray("GET / HTTP/1.1\r\nHost: a\r\n") << 0;
    // Two Host headers are still a complete head. The reader matches the name in either case,
    // trims the value and hands over both; refusing the pair is left to the server, as the "two
    // Host headers" row above shows.
    QTest::newRow("complete") << QByteArray("GET /x?y HTTP/1.1\r\nHost: a\r\nhost:b\r\n\r\n") << 1;
}

void SocialLoginTest::readerRefusesMalformedHeads()
{
    QFETCH(QByteArray, head);
    QFETCH(int, status);
    const CallbackHead read = readCallbackHead(head);
    QCOMPARE(int(read.status), status);
    if (read.status == CallbackHead::Status::Complete)
        QCOMPARE(read.request.hosts, (QList<QByteArray>{"a", "b"}));
}

void SocialLoginTest::slowWritersAndCrowdsDoNotHarmTheWait()
{
    serveBegin(u"https://accounts.google.example/auth"_s);
    startRun();
    const QByteArray path = QUrl(m_redirect).path().toLatin1();
    // Silent connections hold a place until the read deadline passes; the rest are turned away.
    std::vector<std::unique_ptr<QTcpSocket>> crowd;
    // Four more than the server keeps. Each one sends the start of a request line and then falls
    // silent, so none can be answered.
    for (int i = 0; i < LoopbackCallbackServer::maxConnections + 4; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, m_port);
        QVERIFY(socket->waitForConnected(waitCapMs));
        socket->write("GET " + path);
        crowd.push_back(std::move(socket));
    }
    QTest::qWait(100);
    // At least four must be gone before the clock moves, which shows that they were turned away
    // for lack of a place and not by the deadline.
    KORVATH_TRY_VERIFY(std::count_if(crowd.cbegin(), crowd.cend(),
                              [](const auto &socket) { return socket->state() == QAbstractSocket::UnconnectedState; })
                >= 4);
    // The fixture's clock is moved instead of waiting, one second past the deadline so that
    // rounding at the limit does not matter.
    m_fixture->clock.advance(LoopbackCallbackServer::readDeadline + std::chrono::seconds(1));
    KORVATH_TRY_VERIFY(std::all_of(crowd.cbegin(), crowd.cend(),
                            [](const auto &socket) { return socket->state() == QAbstractSocket::UnconnectedState; }));
    // An oversized head is answered 400 at its cap.
    const RawAnswer huge = rawExchange(m_port, "GET " + path + "?ticket=" + QByteArray(20000, 'a') + " HTTP/1.1\r\n\r\n");
    QCOMPARE(huge.status, 400);
    QVERIFY(!m_run->done());
    // Gets through only if the dropped connections gave their places back.
    const RawAnswer valid = rawExchange(m_port, "GET " + path + "?ticket=" + aTicket.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1:"
                                                   + QByteArray::number(m_port) + "\r\n\r\n");
    QCOMPARE(valid.status, 200);
}

void SocialLoginTest::authorizationAddressChecks_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("port 8443") << u"https://accounts.google.example:8443/auth"_s;
    QTest::newRow("user information") << u"https://user@accounts.google.example/auth"_s;
    // Begins with the right host name, so a check by prefix would let it pass.
    QTest::newRow("another host") << u"https://accounts.google.example.evil.example/auth"_s;
    QTest::newRow("http") << u"http://accounts.google.example/auth"_s;
    QTest::newRow("missing") << QString();
    QTest::newRow("unparsable") << u"https://acc ounts.google.example/"_s;
}

void SocialLoginTest::authorizationAddressChecks()
{
    QFETCH(QString, address);
    serveBegin(address);
    // The run can be awaited directly: the address is refused before the browser step, so nothing
    // waits for a callback.
    QCOMPARE(failureOfStep([&] { await(m_flow->run(m_fixture->client.get(), u"google"_s, 2)); }), u"نشانی ورود تأیید نشد."_s);
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(m_flow->port(), 0);
    // Explicit port 443 is the same address.
    QVERIFY(NativeSocialLoginFlow::trustedAuthorizationUrl(QUrl(u"https://accounts.google.example:443/x"_s), u"google"_s));
    // The host belongs to its provider. Google's address is refused for yahoo, whose host init()
    // set to 127.0.0.1.
    QVERIFY(!NativeSocialLoginFlow::trustedAuthorizationUrl(QUrl(u"https://accounts.google.example/x"_s), u"yahoo"_s));
}

void SocialLoginTest::noCallbackWithinTenMinutes()
{
    serveBegin(u"https://accounts.google.example/auth"_s);
    startRun();
    const quint16 port = m_port;
    m_fixture->clock.advance(std::chrono::seconds(599));
    // Gives a timer that fired too early the chance to end the run, so that the next check means
    // something. 599 seconds are under the limit of 600, and the 2 that follow make 601.
    QTest::qWait(20);
    QVERIFY(!m_run->done());
    m_fixture->clock.advance(std::chrono::seconds(2));
    QCOMPARE(failureOfStep([&] { m_run->result(); }), u"ورود لغو شد یا زمان آن به پایان رسید."_s);
    QCOMPARE(m_flow->port(), 0);
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(!late.waitForConnected(1000));
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(u"Authentication/ExchangeSocialLoginTicket"_s)), 0);
}

void SocialLoginTest::cancelWhileWaiting()
{
    serveBegin(u"https://accounts.google.example/auth"_s);
    startRun();
    const quint16 port = m_port;
    m_flow->cancel();
    // Checked without a turn of the event loop in between: cancel() itself closes the listener.
    QCOMPARE(m_flow->port(), 0);
    QCOMPARE(failureOfStep([&] { m_run->result(); }), u"ورود لغو شد یا زمان آن به پایان رسید."_s);
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(!late.waitForConnected(1000));
    // A cancelled flow never starts again.
    QCOMPARE(failureOfStep([&] { await(m_flow->run(m_fixture->client.get(), u"google"_s, 2)); }), u"درخواست ورود معتبر نیست."_s);
}

void SocialLoginTest::unknownProviderFailsBeforeAnything()
{
    QCOMPARE(failureOfStep([&] { await(m_flow->run(m_fixture->client.get(), u"github"_s, 2)); }), u"درخواست ورود معتبر نیست."_s);
    QVERIFY(!m_flow->started());
    QCOMPARE(m_fixture->server.requests().size(), 0);
    QVERIFY(m_opened.isEmpty());
    // Cancelling before the first run counts too: the later run is refused with the same message
    // as an unknown provider.
    auto early = std::make_shared<NativeSocialLoginFlow>();
    early->cancel();
    QCOMPARE(failureOfStep([&] { await(early->run(m_fixture->client.get(), u"google"_s, 2)); }), u"درخواست ورود معتبر نیست."_s);
}

void SocialLoginTest::signsInThroughTheStandInsProvider()
{
    devserver::SampleApi &samples = m_fixture->samples.emplace(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    QVERIFY2(samples.load(&error), qPrintable(error));
    samples.install(m_fixture->server);
    // The browser: the provider's page answers with a redirect to the callback, which is then
    // requested as the browser would.
    QNetworkAccessManager network;
    // Replaces the handler from init(). It reports success first, then fetches the provider's page
    // and reads the callback from its Location header.
    m_fixture->hostMethods.insert(u"openLink"_s, [this, &network](const MethodCall &call, const MethodResult &result) {
        m_opened.append(call.arguments.toString());
        result.success();
        const FetchResult page = fetch(network, "GET", QUrl(call.arguments.toString()), trustingTls(m_fixture->server));
        const QUrl callback(QString::fromLatin1(page.reply ? page.reply->rawHeader("Location") : QByteArray()));
        // Owned by the test object, since the handler returns before the socket has connected.
        // What is written before that is buffered and sent once the connection stands.
        QTcpSocket *socket = new QTcpSocket(this);
        socket->connectToHost(QHostAddress::LocalHost, quint16(callback.port()));
        // Without scheme and authority the address leaves path and query, which is the form a
        // request line needs.
        socket->write("GET " + callback.toString(QUrl::FullyEncoded | QUrl::RemoveScheme | QUrl::RemoveAuthority).toLatin1()
                      + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(callback.port()) + "\r\n\r\n");
    });
    const bool suggest = await(m_fixture->client->loginSocial(u"yahoo"_s, m_flow.get()));
    QVERIFY(suggest);
    QVERIFY(m_fixture->client->signedIn());
    QCOMPARE(m_fixture->client->profile()->value(u"displayName"_s).toString(), u"هوادار یاهو"_s);
    QVERIFY(QUrl(m_opened.first()).host() == u"127.0.0.1"_s);

    // Signed in: a second provider sign-in is refused before any flow runs.
    auto second = std::make_shared<NativeSocialLoginFlow>();
    QCOMPARE(failureOfStep([&] { await(m_fixture->client->loginSocial(u"yahoo"_s, second.get())); }),
             u"ابتدا از حساب فعلی خارج شوید."_s);
    QVERIFY(!second->started());
}

void SocialLoginTest::exchangeRefusalsAndSecondRuns()
{
    serveBegin(u"https://accounts.google.example/auth"_s);
    // The exchange itself succeeds, but its tokens are a string where an object is needed, so the
    // refusal must come from the check of the reply's content.
    m_fixture->server.reply("POST", PortalFixture::api(u"Authentication/ExchangeSocialLoginTicket"_s),
                            DevReply::json(QJsonObject{{u"tokens"_s, u"not an object"_s}}));
    startRun();
    const QByteArray path = QUrl(m_redirect).path().toLatin1();
    rawExchange(m_port, "GET " + path + "?ticket=" + aTicket.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(m_port)
                            + "\r\n\r\n");
    QCOMPARE(failureOfStep([&] { m_run->result(); }), u"ورود تأیید نشد؛ دوباره تلاش کنید."_s);
    // A flow that ended by itself is as spent as a cancelled one.
    QCOMPARE(failureOfStep([&] { await(m_flow->run(m_fixture->client.get(), u"google"_s, 2)); }), u"درخواست ورود معتبر نیست."_s);

    // A host that cannot open the browser ends the flow with its refusal.
    auto flow = std::make_shared<NativeSocialLoginFlow>();
    m_fixture->hostMethods.insert(u"openLink"_s, [](const MethodCall &, const MethodResult &result) {
        result.error(u"LINK_UNAVAILABLE"_s, u"Link unavailable"_s);
    });
    // The host's own exception reaches the caller as it is, not turned into a PortalFailure with a
    // user message.
    QVERIFY_THROWS_EXCEPTION(PlatformException, await(flow->run(m_fixture->client.get(), u"google"_s, 2)));
    QCOMPARE(flow->port(), 0);
}

KORVATH_TEST_MAIN(SocialLoginTest)
#include "social_login_test.moc"
