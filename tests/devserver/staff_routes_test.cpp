// Every staff route of the stand-in (the sample API's console, editorial and media actions,
// channel sync and short news, and whatever modules add later through the same registry)
// tests the token and its permission before it looks at anything else: a reader, a holder of the
// console alone and a staff member without the route's permission are refused with 403
// whatever they send.
#include "dev_bot_api.h"
#include "dev_server.h"
#include "dev_sync.h"
#include "dev_tokens.h"
#include "dev_vantra.h"
#include "sample_api.h"
#include "test_main.h"
#include "test_support.h"
#include "test_paths.h"
#include "wait_until.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QtTest>

using namespace korvath::devserver;
using korvath::test::fetch;
using korvath::test::trustingTls;

class StaffRoutesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void registryHoldsTheStaffRoutes();
    void everyRouteRefusesWithoutItsPermission();
    void everyRouteOpensWithItsPermission();

private:
    QString tokenWith(const QSet<qint64> &permissions) const;
    int statusOf(const DevServer::StaffRoute &route, const QString &token, const QByteArray &method);

    std::unique_ptr<DevServer> m_server;
    std::unique_ptr<SampleApi> m_api;
    std::unique_ptr<DevBotApi> m_bot;
    std::unique_ptr<DevSync> m_sync;
    std::unique_ptr<DevVantra> m_vantra;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

void StaffRoutesTest::initTestCase()
{
    m_server = std::make_unique<DevServer>();
    QVERIFY(m_server->start());
    m_api = std::make_unique<SampleApi>(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    QVERIFY2(m_api->load(&error), qPrintable(error));
    m_api->install(*m_server);
    m_bot = std::make_unique<DevBotApi>();
    QVERIFY(m_bot->start(m_server->certificates()));
    m_sync = std::make_unique<DevSync>(*m_server, m_api->tokens(), m_bot->port());
    m_vantra = std::make_unique<DevVantra>(*m_server, m_api->tokens());
    m_network = std::make_unique<QNetworkAccessManager>();
}

void StaffRoutesTest::cleanupTestCase()
{
    m_network.reset();
    m_vantra.reset();
    m_sync.reset();
    m_bot.reset();
    m_server.reset();
    m_api.reset();
}

QString StaffRoutesTest::tokenWith(const QSet<qint64> &permissions) const
{
    return m_api->tokens().issue({QStringLiteral("staff-walk"), DevTokens::newSid(), permissions,
                                  QDateTime::currentDateTimeUtc().addSecs(3600)});
}

int StaffRoutesTest::statusOf(const DevServer::StaffRoute &route, const QString &token, const QByteArray &method)
{
    QNetworkRequest request(QUrl(m_server->origin().toString() + route.path));
    request.setSslConfiguration(trustingTls(*m_server));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = m_network->sendCustomRequest(request, method, method == "GET" ? QByteArray() : QByteArray("{}"));
    if (!korvath::test::waitUntil([reply] { return reply->isFinished(); }))
        return -1;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

void StaffRoutesTest::registryHoldsTheStaffRoutes()
{
    QSet<QString> paths;
    for (const DevServer::StaffRoute &route : m_server->staffRoutes())
        paths.insert(route.path);
    for (const char *path : {"/api/v1.0/Setting/GetBotHandlerOptions", "/api/v1.0/WebPushAdmin/QueueManualWebPush",
                             "/api/v1.0/Post/GetAll", "/api/v1.0/FileManager/list", "/api/v1.0/Bot/ChannelSync/status",
                             "/api/v1.0/VantraVesk/GetAll", "/api/v1.0/Survey/GetAll"})
        QVERIFY2(paths.contains(QString::fromLatin1(path)), path);
}

void StaffRoutesTest::everyRouteRefusesWithoutItsPermission()
{
    const QList<DevServer::StaffRoute> routes = m_server->staffRoutes();
    QSet<qint64> everyPermission{1078, 1138};
    for (const DevServer::StaffRoute &route : routes) {
        for (qint64 permission : route.permissions)
            everyPermission.insert(permission);
    }
    const QString reader = tokenWith({});
    // Holding the console alone opens no staff route by itself.
    const QString console = tokenWith({1078});
    QStringList wrong;
    for (const DevServer::StaffRoute &route : routes) {
        // Staff who hold every other permission of the console, but none of this route's.
        QSet<qint64> others = everyPermission;
        for (qint64 permission : route.permissions)
            others.remove(permission);
        const QString staff = tokenWith(others);
        QList<std::pair<const char *, QString>> tokens{{"reader", reader}, {"other staff", staff}};
        if (!route.permissions.contains(1078))
            tokens.append({"console holder", console});
        for (const QByteArray &method : {QByteArray("GET"), QByteArray("POST")}) {
            for (const auto &[who, token] : tokens) {
                const int status = statusOf(route, token, method);
                if (status != 403)
                    wrong << QStringLiteral("%1 %2 as %3: %4").arg(QString::fromLatin1(method), route.path, QLatin1String(who)).arg(status);
            }
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
}

void StaffRoutesTest::everyRouteOpensWithItsPermission()
{
    // The registry tells the truth: a permission it lists opens its route (the stand-in may still
    // refuse what is sent, or want a method or a body that a narrower permission needs, but one
    // of them gets past the token).
    QStringList wrong;
    for (const DevServer::StaffRoute &route : m_server->staffRoutes()) {
        const QList<qint64> openers = route.permissions.isEmpty() ? QList<qint64>{1000} : route.permissions;
        bool opened = false;
        for (qint64 permission : openers) {
            for (const QByteArray &method : {QByteArray("GET"), QByteArray("POST")}) {
                const int status = statusOf(route, tokenWith({permission}), method);
                opened = opened || (status > 0 && status != 401 && status != 403);
            }
        }
        if (!opened)
            wrong << route.path;
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
}

KORVATH_TEST_GUILESS_MAIN(StaffRoutesTest)
#include "staff_routes_test.moc"
