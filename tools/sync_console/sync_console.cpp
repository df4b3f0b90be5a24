// sync_console (not shipped): the channel-sync client from a terminal. It prints the status,
// the routes and the ready queue, then runs a queue refresh and a send of the first queued
// messages, once directly and once through a CONNECT proxy.
//   sync_console                      stand-ins of its own on loopback, with the sample data
//   sync_console --origin URL --ca FILE --token-file FILE [--telegram HOST:PORT] [--proxy PORT]
// The token is read from a file so that it never shows in the process list.
#include "channel_sync/sync_client.h"
#include "channel_sync/sync_screen.h"
#include "core/state/app_config.h"
#include "dev_bot_api.h"
#include "dev_connect_proxy.h"
#include "dev_server.h"
#include "dev_sync.h"
#include "dev_tokens.h"
#include "sample_sync.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include <memory>

using namespace korvath;
using namespace korvath::devserver;

namespace {

// Drives a SyncClient through a fixed series of requests and prints each answer. main fills the
// configuration from the command line or from servers it starts in this process, makes it current,
// and then runs session on the Qt event loop. session reads the status, routes and queue, then
// refreshes and sends once per connection way. runStep turns the failure of a refresh or send into
// a printed line so that the run continues, while a failed read ends session with code 1. This
// shared stream is buffered, so output appears at the flush calls.
QTextStream out(stdout);

// The client asks for its token through a task. A plain function with a value parameter keeps the
// token in the coroutine frame, whereas a lambda coroutine would read its captures from the lambda
// object, which may be gone by then.
QCoro::Task<QString> tokenFrom(QString token)
{
    co_return token;
}

// Wraps the port in a task in the same way as tokenFrom; an empty optional stands for a direct
// connection.
QCoro::Task<std::optional<int>> proxyPortOf(std::optional<int> port)
{
    co_return port;
}

// A value that is not an array is treated as an object, so a bare number or string prints as {}.
QString compact(const QJsonValue &value)
{
    return QString::fromUtf8(value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
}

// The title is held by reference, so the returned task must be awaited in the same expression that
// creates the title, as session does. An exception from the step is rethrown by co_await and
// caught here, so it does not reach the caller.
QCoro::Task<> runStep(const QString &title, QCoro::Task<> step)
{
    try {
        co_await step;
        out << title << ": confirmed\n";
    } catch (...) {
        out << title << ": " << message(std::current_exception()) << '\n';
    }
    out.flush();
}

QCoro::Task<int> session(SyncClient *client, std::optional<int> proxyPort)
{
    try {
        const QJsonObject status = co_await client->status();
        out << "status: " << compact(status) << '\n';
        for (const QJsonObject &route : co_await client->routes())
            out << "route: " << compact(route) << '\n';
        const QJsonObject queue = co_await client->queue();
        // A missing or mistyped items key gives an empty array, so the count is 0 and nothing is
        // listed.
        const QJsonArray items = queue.value(QStringLiteral("items")).toArray();
        out << "queue: " << items.size() << " events on the first page"
            << (queue.value(QStringLiteral("hasMore")).toBool() ? ", more follow" : "") << '\n';
        // At most five events are printed: a page of 12 shows five, a page of 2 shows both.
        for (qsizetype i = 0; i < qMin<qsizetype>(items.size(), 5); ++i)
            out << "  " << compact(items.at(i)) << '\n';
        out.flush();
        for (const bool throughProxy : {false, true}) {
            // The direct pass always runs; the second is skipped when no proxy port is known.
            if (throughProxy && !proxyPort)
                continue;
            // Set before the requests of each pass. The direct pass supplies an empty port
            // explicitly, so it does not depend on what the client used before.
            client->setProxyPortProvider([port = throughProxy ? proxyPort : std::nullopt] { return proxyPortOf(port); });
            const QString way = throughProxy ? QStringLiteral(" through the proxy") : QStringLiteral(" directly");
            co_await runStep(QStringLiteral("refresh") + way, client->refreshQueue());
            // The queue is read again after the refresh, because the first page printed earlier
            // may no longer be current. Up to three ids are taken, and an empty queue leads to a
            // send with an empty list.
            const QJsonArray next = (co_await client->queue()).value(QStringLiteral("items")).toArray();
            QJsonArray ids;
            for (qsizetype i = 0; i < qMin<qsizetype>(next.size(), 3); ++i)
                ids.append(next.at(i).toObject().value(QStringLiteral("id")));
            co_await runStep(QStringLiteral("send of ") + compact(ids) + way, client->sendSelected(ids));
            const QJsonObject latest = (co_await client->status()).value(QStringLiteral("latest")).toObject();
            out << "  latest: " << compact(latest) << '\n';
        }
    } catch (...) {
        out << "failed: " << message(std::current_exception()) << '\n';
        co_return 1;
    }
    co_return 0;
}

} // namespace

// Returns 2 when the token file cannot be opened, 1 when the local servers do not start or a read
// fails, and 0 otherwise.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Channel-sync client console"));
    parser.addHelpOption();
    const QCommandLineOption origin(QStringLiteral("origin"), QStringLiteral("Server origin (https)."), QStringLiteral("url"));
    const QCommandLineOption ca(QStringLiteral("ca"), QStringLiteral("Extra trusted authority (PEM)."), QStringLiteral("file"));
    const QCommandLineOption tokenFile(QStringLiteral("token-file"), QStringLiteral("File holding an access token."), QStringLiteral("file"));
    const QCommandLineOption telegram(QStringLiteral("telegram"), QStringLiteral("Bot API host:port."), QStringLiteral("host:port"));
    const QCommandLineOption proxy(QStringLiteral("proxy"), QStringLiteral("Loopback CONNECT proxy port."), QStringLiteral("port"));
    const QCommandLineOption samples(QStringLiteral("sample-data"), QStringLiteral("Sample folder for the own stand-ins."),
                                     QStringLiteral("dir"), QStringLiteral(KORVATH_SAMPLE_DIR));
    parser.addOptions({origin, ca, tokenFile, telegram, proxy, samples});
    parser.process(application);

    AppConfig config = AppConfig::fromBuild();
    QString token;
    std::optional<int> proxyPort;
    // These stay null when an origin is given. They are destroyed in reverse order, so the DevSync
    // object goes before the server and tokens it was constructed with.
    std::unique_ptr<DevServer> server;
    std::unique_ptr<DevBotApi> bot;
    std::unique_ptr<DevConnectProxy> connectProxy;
    std::unique_ptr<DevTokens> tokens;
    std::unique_ptr<DevSync> sync;
    if (parser.isSet(origin)) {
        config.apiOrigin = parser.value(origin);
        // Adds to the authorities of the build configuration, while the local branch below
        // replaces them with its own.
        config.extraAuthorities += QSslCertificate::fromPath(parser.value(ca));
        QFile file(parser.value(tokenFile));
        if (!file.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "sync_console: --token-file is required with --origin\n";
            return 2;
        }
        // Trimming removes the line break that text files usually end with, which would otherwise
        // become part of the token.
        token = QString::fromUtf8(file.readAll().trimmed());
        if (parser.isSet(telegram)) {
            const QString value = parser.value(telegram);
            // Splits at the last colon, so host:443 gives host and 443, and any earlier colons
            // remain in the host part.
            config.telegramHost = value.section(QLatin1Char(':'), 0, -2);
            config.telegramPort = quint16(value.section(QLatin1Char(':'), -1).toUInt());
        }
        if (parser.isSet(proxy))
            proxyPort = parser.value(proxy).toInt();
    } else {
        server = std::make_unique<DevServer>();
        bot = std::make_unique<DevBotApi>();
        connectProxy = std::make_unique<DevConnectProxy>();
        tokens = std::make_unique<DevTokens>();
        // The order matters: the Bot API server needs the first server's certificates and the
        // proxy needs the Bot API port. The || operators stop at the first failure, so nothing
        // starts on top of a part that is not running.
        if (!server->start() || !bot->start(server->certificates()) || !connectProxy->start(bot->port())) {
            QTextStream(stderr) << "sync_console: the stand-ins did not start\n";
            return 1;
        }
        sync = std::make_unique<DevSync>(*server, *tokens, bot->port());
        QFile file(parser.value(samples) + QStringLiteral("/sync/channel.json"));
        // The sample is optional: if the file cannot be opened, the run goes on without it and
        // prints no message.
        if (file.open(QIODevice::ReadOnly))
            sync->loadSample(expandSyncSample(QJsonDocument::fromJson(file.readAll()).object()));
        config.apiOrigin = server->origin().toString();
        config.extraAuthorities = {server->certificateAuthority()};
        config.telegramHost = QStringLiteral("127.0.0.1");
        config.telegramPort = bot->port();
        token = tokens->issue({QStringLiteral("console"), DevTokens::newSid(), {1138}, QDateTime::currentDateTimeUtc().addSecs(3600)});
        proxyPort = connectProxy->port();
        out << "stand-ins: " << config.apiOrigin << ", Bot API on 127.0.0.1:" << bot->port() << ", proxy on 127.0.0.1:"
            << connectProxy->port() << '\n';
    }
    // Done after both branches have filled the configuration and before the client is created. The
    // client's constructor receives only the origin and the token provider, not the other
    // settings.
    AppConfig::setCurrent(config);
    SyncClient client(config.apiOrigin, [token] { return tokenFrom(token); });
    int code = 0;
    bool done = false;
    // The lambda captures nothing and works on its parameters, which live in the coroutine frame.
    // The pointers refer to locals of main, which outlive the event loop.
    auto finish = [](QCoro::Task<int> task, int *code, bool *done) -> QCoro::Task<> {
        *code = co_await task;
        *done = true;
        QCoreApplication::quit();
    };
    finish(session(&client, proxyPort), &code, &done);
    // If the session ended without suspending, quit() was called before any loop was running and
    // had no effect; entering exec() then would wait forever.
    if (!done)
        application.exec();
    // The bot exists only when the local servers were started, so a run against a given origin
    // prints no count.
    if (bot)
        out << "Bot API stand-in received " << bot->requests().size() << " requests\n";
    out.flush();
    return code;
}
