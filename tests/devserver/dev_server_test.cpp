#include "dev_gzip.h"
#include "dev_server.h"
#include "sample_api.h"
#include "test_main.h"
#include "test_support.h"
#include "test_paths.h"
#include "wait_until.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <QJsonDocument>
#include <QSslSocket>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace korvath::devserver;
using korvath::test::fetch;
using korvath::test::trustingTls;

class DevServerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void trustsOnlyThroughItsAuthority();
    void recordsWhatItReceived();
    void scriptedRepliesInOrder();
    void answersInPlaceAfterHandling();
    void aHandlerReplacedWhileItRunsIsWaitedFor();
    void replyShapes_data();
    void replyShapes();
    void exactSizes();
    void compressesAsAsked_data();
    void compressesAsAsked();
    void delayAndGateHoldTheHeaders();
    void aHeldRouteAnswersAsEverOnRelease_data();
    void aHeldRouteAnswersAsEverOnRelease();
    void stallStopsTheBodyMidway();
    void droppedConnections();
    void survivesMalformedRequests_data();
    void survivesMalformedRequests();
    void picturesOnlyFromInsideTheStore_data();
    void picturesOnlyFromInsideTheStore();

private:
    QUrl url(const QString &path) const { return QUrl(m_server->origin().toString() + path); }

    std::unique_ptr<DevServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

void DevServerTest::init()
{
    m_server = std::make_unique<DevServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    QCOMPARE(m_server->origin().host(), QStringLiteral("127.0.0.1"));
    m_network = std::make_unique<QNetworkAccessManager>();
}

void DevServerTest::cleanup()
{
    m_network.reset();
    m_server.reset();
}

void DevServerTest::trustsOnlyThroughItsAuthority()
{
    m_server->reply("GET", QStringLiteral("/ping"), DevReply::json(true));
    // A manager of its own: Qt keeps one connection per host whatever the TLS settings.
    QNetworkAccessManager other;
    const auto untrusted = fetch(other, "GET", url(QStringLiteral("/ping")), QSslConfiguration::defaultConfiguration());
    QVERIFY(untrusted.finished);
    QCOMPARE(untrusted.error, QNetworkReply::SslHandshakeFailedError);
    QVERIFY(!untrusted.sslErrors.isEmpty());

    const auto trusted = fetch(*m_network, "GET", url(QStringLiteral("/ping")), trustingTls(*m_server));
    QCOMPARE(trusted.error, QNetworkReply::NoError);
    QVERIFY(trusted.sslErrors.isEmpty());
    QCOMPARE(trusted.status, 200);
}

void DevServerTest::recordsWhatItReceived()
{
    const QString path = DevServer::apiPath(QStringLiteral("Post/GetPostList"));
    QCOMPARE(path, QStringLiteral("/api/v1.0/Post/GetPostList"));
    m_server->reply("POST", path, DevReply::json(QJsonArray{1, 2, 3}));
    QNetworkRequest request(QUrl(url(path).toString() + QStringLiteral("?page=2&q=%D8%AE%D8%A8%D8%B1")));
    request.setSslConfiguration(trustingTls(*m_server));
    request.setRawHeader("X-Korvath-Client", "app-windows");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
    QNetworkReply *reply = m_network->post(request, QByteArrayLiteral(R"({"postCount":5})"));
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(korvath::test::waitCapMs));
    const QJsonObject envelope = QJsonDocument::fromJson(reply->readAll()).object();
    QCOMPARE(envelope.value(QStringLiteral("success")), QJsonValue(true));
    QCOMPARE(envelope.value(QStringLiteral("data")).toArray().size(), 3);

    const auto seen = m_server->requestsTo(path);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].method, QByteArray("POST"));
    QCOMPARE(seen[0].query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
    QCOMPARE(seen[0].query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("خبر"));
    QCOMPARE(seen[0].header("x-korvath-client"), QByteArray("app-windows"));
    QCOMPARE(seen[0].jsonBody().value(QStringLiteral("postCount")).toInt(), 5);
    QCOMPARE(m_server->requestCount(path), 1);
    m_server->clearRequests();
    QCOMPARE(m_server->requestCount(path), 0);
}

void DevServerTest::scriptedRepliesInOrder()
{
    const QString path = QStringLiteral("/api/v1.0/A/B");
    m_server->reply("GET", path, DevReply::json(QStringLiteral("standing")));
    m_server->replyOnce("GET", path, DevReply::json(QStringLiteral("first")));
    m_server->replyOnce("*", path, DevReply::json(QStringLiteral("any method")));
    auto data = [&](const QByteArray &method) {
        const auto result = fetch(*m_network, method, url(path), trustingTls(*m_server));
        return QJsonDocument::fromJson(result.body).object().value(QStringLiteral("data")).toString();
    };
    QCOMPARE(data("GET"), QStringLiteral("first"));
    QCOMPARE(data("GET"), QStringLiteral("standing"));
    QCOMPARE(data("POST"), QStringLiteral("any method"));
    QCOMPARE(fetch(*m_network, "POST", url(path), trustingTls(*m_server)).status, 404);

    m_server->setFallback([](const RecordedRequest &request) { return DevReply::json(request.path); });
    QCOMPARE(data("DELETE"), path);
    m_server->clearRoutes();
    QCOMPARE(data("GET"), path);
}

// A stand-in removes its routes as it goes (its destructor): a handler of its still running on
// the server's thread must end before the removal returns, or it runs on what is gone.
void DevServerTest::aHandlerReplacedWhileItRunsIsWaitedFor()
{
    const QString path = QStringLiteral("/api/v1.0/A/Slow");
    QSemaphore entered;
    std::atomic<bool> removed = false;
    std::atomic<bool> removedWhileRunning = false;
    m_server->route("GET", path, [&](const RecordedRequest &) {
        entered.release();
        // Until the removal has returned or waits for this handler.
        const QDeadlineTimer cap(korvath::test::waitCapMs);
        while (!removed && m_server->handlersAwaited() == 0 && !cap.hasExpired())
            QThread::yieldCurrentThread();
        removedWhileRunning = removed.load();
        return DevReply::json(true);
    });
    QNetworkRequest request(url(path));
    request.setSslConfiguration(trustingTls(*m_server));
    QNetworkReply *reply = m_network->get(request);
    QSignalSpy done(reply, &QNetworkReply::finished);
    std::thread remover;
    // Whatever fails, the handler lets go of this frame before it ends.
    const auto letGo = qScopeGuard([&] {
        removed = true;
        if (remover.joinable())
            remover.join();
        if (!reply->isFinished())
            done.wait(korvath::test::waitCapMs);
    });
    KORVATH_TRY_VERIFY(entered.available() > 0);
    remover = std::thread([&] {
        m_server->route("GET", path, {});
        removed = true;
    });
    QVERIFY(done.wait(korvath::test::waitCapMs));
    remover.join();
    QVERIFY(!removedWhileRunning);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    reply->deleteLater();
}

void DevServerTest::answersInPlaceAfterHandling()
{
    // The handler runs (and keeps what it changed) while the armed reply goes in its place,
    // once, after any one-shot reply of the route.
    const QString path = QStringLiteral("/api/v1.0/A/Save");
    // Handlers run on the server's thread.
    std::atomic<int> handled = 0;
    m_server->route("POST", path, [&handled](const RecordedRequest &) {
        ++handled;
        return DevReply::json(true);
    });
    m_server->replyOnceAfterHandling("POST", path, DevReply::empty(500));
    m_server->replyOnce("POST", path, DevReply::empty(503));
    QCOMPARE(fetch(*m_network, "POST", url(path), trustingTls(*m_server)).status, 503);
    QCOMPARE(handled, 0);
    QCOMPARE(fetch(*m_network, "POST", url(path), trustingTls(*m_server)).status, 500);
    QCOMPARE(handled, 1);
    QCOMPARE(fetch(*m_network, "POST", url(path), trustingTls(*m_server)).status, 200);
    QCOMPARE(handled, 2);

    // A path only the fallback serves (the sample API's) is handled there.
    const QString served = QStringLiteral("/api/v1.0/A/Served");
    m_server->setFallback([&handled](const RecordedRequest &) {
        ++handled;
        return DevReply::json(true);
    });
    m_server->replyOnceAfterHandling("POST", served, DevReply::empty(500));
    QCOMPARE(fetch(*m_network, "POST", url(served), trustingTls(*m_server)).status, 500);
    QCOMPARE(handled, 3);
    QCOMPARE(fetch(*m_network, "POST", url(served), trustingTls(*m_server)).status, 200);
    QCOMPARE(handled, 4);
}

void DevServerTest::replyShapes_data()
{
    QTest::addColumn<DevReply>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("failure envelope") << DevReply::failure(QStringLiteral("رمز نادرست است"))
                                      << 200
                                      << QJsonDocument(QJsonObject{{QStringLiteral("success"), false},
                                                                   {QStringLiteral("data"), QJsonValue::Null},
                                                                   {QStringLiteral("errors"), QJsonArray{QJsonObject{{QStringLiteral("message"), QStringLiteral("رمز نادرست است")}}}}})
                                             .toJson(QJsonDocument::Compact);
    QTest::newRow("non-JSON, non-UTF-8 bytes") << DevReply::raw(200, QByteArray("\xff\xfe<html>", 8), "text/html") << 200
                                               << QByteArray("\xff\xfe<html>", 8);
    QTest::newRow("status only") << DevReply::empty(503) << 503 << QByteArray();
    QTest::newRow("401 with body") << DevReply::raw(401, "{}", "application/json") << 401 << QByteArray("{}");
    QTest::newRow("close-delimited body") << [] {
        DevReply reply = DevReply::raw(200, "until close", "text/plain");
        reply.omitContentLength = true;
        return reply;
    }() << 200 << QByteArray("until close");
}

void DevServerTest::replyShapes()
{
    QFETCH(DevReply, reply);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    m_server->reply("GET", QStringLiteral("/shape"), reply);
    const auto result = fetch(*m_network, "GET", url(QStringLiteral("/shape")), trustingTls(*m_server));
    QVERIFY(result.finished);
    QCOMPARE(result.status, status);
    QCOMPARE(result.body, body);
}

void DevServerTest::exactSizes()
{
    // Exact sizes around the 2 MiB cap the client enforces.
    for (const qint64 size : {qint64(2097152), qint64(2097153), qint64(64)}) {
        m_server->reply("GET", QStringLiteral("/sized"), DevReply::ofSize(size));
        const auto result = fetch(*m_network, "GET", url(QStringLiteral("/sized")), trustingTls(*m_server));
        QCOMPARE(result.body.size(), size);
        QCOMPARE(QJsonDocument::fromJson(result.body).object().value(QStringLiteral("success")), QJsonValue(true));
    }
}

void DevServerTest::compressesAsAsked_data()
{
    QTest::addColumn<QByteArray>("asked"); // the request's Accept-Encoding; empty: Qt's own
    QTest::addColumn<DevReply>("reply");
    QTest::addColumn<bool>("compressed"); // by the server, for this request
    QTest::addColumn<QByteArray>("arrives"); // the body Qt hands over: it inflates only what it asked for
    const DevReply json = DevReply::json(QString(4000, QLatin1Char('x')));
    const QByteArray plain = json.body;
    const QByteArray gzip = gzipped(plain);
    DevReply ownLength = json;
    ownLength.declaredLength = plain.size();
    QTest::newRow("Qt's own") << QByteArray() << json << true << plain;
    QTest::newRow("gzip among others") << QByteArray("br, gzip, deflate") << json << true << gzip;
    QTest::newRow("gzip weighted") << QByteArray("GZIP;q=0.5") << json << true << gzip;
    QTest::newRow("anything") << QByteArray("*") << json << true << gzip;
    QTest::newRow("as stored") << QByteArray("identity") << json << false << plain;
    QTest::newRow("gzip refused") << QByteArray("gzip;q=0, *") << json << false << plain;
    QTest::newRow("anything refused") << QByteArray("*;q=0") << json << false << plain;
    QTest::newRow("other encodings") << QByteArray("br, deflate") << json << false << plain;
    QTest::newRow("no body") << QByteArray() << DevReply::empty(204) << false << QByteArray();
    QTest::newRow("written as is") << QByteArray() << DevReply(json).writtenAsIs() << false << plain;
    QTest::newRow("a length of its own") << QByteArray() << ownLength << false << plain;
    QTest::newRow("compressed already") << QByteArray("identity") << DevReply(json).gzipped() << false << gzip;
}

// As a real host does, the stand-in compresses a reply when the request takes gzip, and only
// then; a reply a test shaped on the wire goes as written.
void DevServerTest::compressesAsAsked()
{
    QFETCH(QByteArray, asked);
    QFETCH(DevReply, reply);
    QFETCH(bool, compressed);
    QFETCH(QByteArray, arrives);
    const QString path = QStringLiteral("/encoded");
    m_server->reply("GET", path, reply);
    QNetworkRequest request(url(path));
    request.setSslConfiguration(trustingTls(*m_server));
    if (!asked.isEmpty())
        request.setRawHeader("Accept-Encoding", asked);
    QNetworkReply *answer = m_network->get(request);
    QSignalSpy done(answer, &QNetworkReply::finished);
    QVERIFY(done.wait(korvath::test::waitCapMs));
    QCOMPARE(answer->error(), QNetworkReply::NoError);
    QCOMPARE(m_server->compressedReplyCount(), compressed ? 1 : 0);
    const bool encoded = compressed || reply.body.startsWith("\x1f\x8b");
    QCOMPARE(answer->rawHeader("Content-Encoding"), encoded ? QByteArray("gzip") : QByteArray());
    QCOMPARE(answer->readAll(), arrives);
    answer->deleteLater();
}

void DevServerTest::delayAndGateHoldTheHeaders()
{
    m_server->reply("GET", QStringLiteral("/late"), DevReply::json(1).withDelay(300));
    QElapsedTimer clock;
    clock.start();
    const auto late = fetch(*m_network, "GET", url(QStringLiteral("/late")), trustingTls(*m_server));
    QCOMPARE(late.status, 200);
    QVERIFY(clock.elapsed() >= 300);

    m_server->reply("GET", QStringLiteral("/held"), DevReply::json(2).withGate(QStringLiteral("g")));
    m_server->reply("GET", QStringLiteral("/free"), DevReply::json(3));
    QNetworkRequest held(url(QStringLiteral("/held")));
    held.setSslConfiguration(trustingTls(*m_server));
    QNetworkReply *heldReply = m_network->get(held);
    QSignalSpy heldMeta(heldReply, &QNetworkReply::metaDataChanged);
    QSignalSpy heldDone(heldReply, &QNetworkReply::finished);
    KORVATH_TRY_COMPARE(m_server->requestCount(QStringLiteral("/held")), 1);
    // Another request gets through while the first one is held.
    QCOMPARE(fetch(*m_network, "GET", url(QStringLiteral("/free")), trustingTls(*m_server)).status, 200);
    QCOMPARE(heldMeta.count(), 0);
    QCOMPARE(heldDone.count(), 0);
    m_server->releaseGate(QStringLiteral("g"));
    QVERIFY(heldDone.wait(korvath::test::waitCapMs));
    QCOMPARE(heldReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
}

void DevServerTest::aHeldRouteAnswersAsEverOnRelease_data()
{
    // Where the handler that answers stands: the fallback, a route for any method, or a route
    // for the held request's own.
    QTest::addColumn<QByteArray>("handlerMethod");
    QTest::newRow("the fallback") << QByteArray();
    QTest::newRow("a route for any method") << QByteArray("*");
    QTest::newRow("a route for its method") << QByteArray("POST");
}

void DevServerTest::aHeldRouteAnswersAsEverOnRelease()
{
    // The handler that answers the route answers, held once until its gate opens.
    QFETCH(QByteArray, handlerMethod);
    const QString path = QStringLiteral("/api/v1.0/A/Count");
    std::atomic<int> handled = 0;
    const auto count = [&handled](const RecordedRequest &) { return DevReply::json(++handled); };
    if (handlerMethod.isEmpty())
        m_server->setFallback(count);
    else
        m_server->route(handlerMethod, path, count);
    m_server->holdOnce("POST", path, QStringLiteral("g"));
    QNetworkRequest held(url(path));
    held.setSslConfiguration(trustingTls(*m_server));
    QNetworkReply *heldReply = m_network->post(held, QByteArray());
    QSignalSpy heldDone(heldReply, &QNetworkReply::finished);
    KORVATH_TRY_COMPARE(m_server->requestCount(path), 1);
    // Handled at once, answered only on release; the next request is not held.
    KORVATH_TRY_COMPARE(handled, 1);
    const auto data = [](const QByteArray &body) { return QJsonDocument::fromJson(body).object().value(QStringLiteral("data")).toInt(); };
    QCOMPARE(data(fetch(*m_network, "POST", url(path), trustingTls(*m_server)).body), 2);
    QCOMPARE(heldDone.count(), 0);
    m_server->releaseGate(QStringLiteral("g"));
    QVERIFY(heldDone.wait(korvath::test::waitCapMs));
    QCOMPARE(data(heldReply->readAll()), 1);
}

void DevServerTest::stallStopsTheBodyMidway()
{
    m_server->reply("GET", QStringLiteral("/stall"), DevReply::ofSize(4096).withStall(1000));
    QNetworkRequest request(url(QStringLiteral("/stall")));
    request.setSslConfiguration(trustingTls(*m_server));
    QNetworkReply *reply = m_network->get(request);
    QByteArray received;
    connect(reply, &QNetworkReply::readyRead, reply, [&] { received += reply->readAll(); });
    KORVATH_TRY_COMPARE(received.size(), 1000);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QVERIFY(!reply->isFinished());
    reply->abort();
    QCOMPARE(received.size(), 1000);

    // A timed stall resumes and completes the body.
    m_server->reply("GET", QStringLiteral("/pause"), DevReply::ofSize(4096).withStall(100, 200));
    const auto paused = fetch(*m_network, "GET", url(QStringLiteral("/pause")), trustingTls(*m_server));
    QCOMPARE(paused.error, QNetworkReply::NoError);
    QCOMPARE(paused.body.size(), 4096);

    // A stall held by a gate goes on exactly where it stopped once the gate opens.
    const QByteArray whole = DevReply::ofSize(4096).body;
    m_server->reply("GET", QStringLiteral("/gated"), DevReply::ofSize(4096).withStallUntil(1000, QStringLiteral("rest")));
    QNetworkRequest gatedRequest(url(QStringLiteral("/gated")));
    gatedRequest.setSslConfiguration(trustingTls(*m_server));
    QNetworkReply *gated = m_network->get(gatedRequest);
    QSignalSpy gatedDone(gated, &QNetworkReply::finished);
    QByteArray gatedBody;
    connect(gated, &QNetworkReply::readyRead, gated, [&] { gatedBody += gated->readAll(); });
    KORVATH_TRY_COMPARE(gatedBody.size(), 1000);
    QVERIFY(!gated->isFinished());
    m_server->releaseGate(QStringLiteral("rest"));
    QVERIFY(gatedDone.count() == 1 || gatedDone.wait(korvath::test::waitCapMs));
    gatedBody += gated->readAll();
    QCOMPARE(gated->error(), QNetworkReply::NoError);
    QCOMPARE(gatedBody, whole);
}

void DevServerTest::droppedConnections()
{
    m_server->reply("GET", QStringLiteral("/drop"), DevReply::dropped());
    const auto dropped = fetch(*m_network, "GET", url(QStringLiteral("/drop")), trustingTls(*m_server));
    QVERIFY(dropped.finished);
    QVERIFY(dropped.error != QNetworkReply::NoError);
    QCOMPARE(dropped.status, 0);

    m_server->reply("GET", QStringLiteral("/cut"), DevReply::ofSize(5000).withDropAfter(700));
    const auto cut = fetch(*m_network, "GET", url(QStringLiteral("/cut")), trustingTls(*m_server));
    QCOMPARE(cut.error, QNetworkReply::RemoteHostClosedError);
    QCOMPARE(cut.status, 200);
    QCOMPARE(cut.body.size(), 700);

    // The server keeps serving afterwards.
    m_server->reply("GET", QStringLiteral("/after"), DevReply::json(1));
    QCOMPARE(fetch(*m_network, "GET", url(QStringLiteral("/after")), trustingTls(*m_server)).status, 200);
}

void DevServerTest::survivesMalformedRequests_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not HTTP") << QByteArray("HELLO THERE\r\n\r\n");
    QTest::newRow("binary junk") << QByteArray("\x00\x01\x02\xff\xfe\r\n\r\n", 9);
    QTest::newRow("truncated headers") << QByteArray("GET /api/v1.0/A/B HTTP/1.1\r\nHost: x\r\nX-Half");
    QTest::newRow("bad content length") << QByteArray("POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\nabc");
    QTest::newRow("huge header") << QByteArray("GET / HTTP/1.1\r\nX-Big: " + QByteArray(200000, 'a') + "\r\n\r\n");
    QTest::newRow("body shorter than declared") << QByteArray("POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nshort");
}

void DevServerTest::survivesMalformedRequests()
{
    QFETCH(QByteArray, bytes);
    QSslSocket socket;
    socket.setSslConfiguration(trustingTls(*m_server));
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_server->port());
    QVERIFY(socket.waitForEncrypted(korvath::test::waitCapMs));
    socket.write(bytes);
    QVERIFY(socket.waitForBytesWritten(korvath::test::waitCapMs));
    // Whatever it answers, the server must not crash or stop serving others.
    socket.waitForReadyRead(300);
    socket.abort();

    m_server->reply("GET", QStringLiteral("/after"), DevReply::json(1));
    QCOMPARE(fetch(*m_network, "GET", url(QStringLiteral("/after")), trustingTls(*m_server)).status, 200);
}

void DevServerTest::picturesOnlyFromInsideTheStore_data()
{
    QTest::addColumn<QByteArray>("target"); // the request target exactly as sent
    QTest::addColumn<int>("status");
    QTest::newRow("scaled picture") << QByteArray("/media/cms?path=news%2Fa.jpg&width=400") << 200;
    QTest::newRow("picture as stored") << QByteArray("/files/cms/news/a.jpg") << 200;
    QTest::newRow("scaled: parent step") << QByteArray("/media/cms?path=..%2Fsecret.jpg&width=400") << 400;
    QTest::newRow("scaled: parent step inside") << QByteArray("/media/cms?path=news%2F..%2F..%2Fx.jpg&width=400") << 400;
    QTest::newRow("scaled: absolute path") << QByteArray("/media/cms?path=%2Fetc%2Fpasswd&width=400") << 400;
    QTest::newRow("scaled: back slashes") << QByteArray("/media/cms?path=news%5C..%5Cx.jpg&width=400") << 400;
    QTest::newRow("scaled: drive") << QByteArray("/media/cms?path=C%3A%2Fx.jpg&width=400") << 400;
    QTest::newRow("stored: parent steps") << QByteArray("/files/cms/news/../../../etc/passwd") << 400;
    QTest::newRow("stored: encoded parent steps") << QByteArray("/files/cms/%2E%2E/%2E%2E/x.jpg") << 400;
    QTest::newRow("stored: absolute") << QByteArray("/files/cms//etc/passwd") << 400;
}

// The demo's pictures: a real store answers 400 for any path that leaves it.
void DevServerTest::picturesOnlyFromInsideTheStore()
{
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    SampleApi sample(QStringLiteral(KORVATH_SAMPLE_DIR));
    sample.install(*m_server);
    QSslSocket socket;
    socket.setSslConfiguration(trustingTls(*m_server));
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_server->port());
    QVERIFY(socket.waitForEncrypted(korvath::test::waitCapMs));
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (!answer.contains("\r\n") && socket.waitForReadyRead(korvath::test::waitCapMs))
        answer += socket.readAll();
    QCOMPARE(answer.split(' ').value(1).toInt(), status);
    m_server->setFallback(nullptr);
}

KORVATH_TEST_GUILESS_MAIN(DevServerTest)
#include "dev_server_test.moc"
