// Moves bytes through one channel-sync relay on loopback: the stand-in's stream end runs TLS
// through the relay to the Bot API stand-in, as the real server does. The stand-ins run in a
// child process, so the memory figure is the relay's own: how far this process's resident
// memory rose above where it started. Prints both directions.
//   bench_sync_relay [megabytes]   (default 100: the per-direction limit)

#include "channel_sync/sync_client.h"
#include "core/net/sync_error.h"
#include "core/state/app_config.h"
#include "dev_bot_api.h"
#include "dev_server.h"
#include "dev_sync.h"
#include "dev_tokens.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

using namespace korvath;
using namespace korvath::devserver;

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

qint64 residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

QCoro::Task<QString> fixedToken(QString token)
{
    co_return token;
}

QCoro::Task<> runOperation(SyncClient *client, bool *done, QString *failure)
{
    try {
        co_await client->refreshQueue();
    } catch (const SyncError &error) {
        *failure = error.code();
    } catch (const std::exception &error) {
        *failure = QString::fromUtf8(error.what());
    }
    *done = true;
}

} // namespace

// The child: the stand-ins, told what to run through a file the parent writes.
int serve(const QString &folder)
{
    DevServer server;
    DevBotApi bot;
    DevTokens tokens;
    if (!server.start() || !bot.start(server.certificates()))
        return 1;
    DevSync sync(server, tokens, bot.port());
    QTimer plans;
    QObject::connect(&plans, &QTimer::timeout, [&sync, folder] {
        QFile file(folder + QStringLiteral("/plan"));
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QList<QByteArray> words = file.readAll().trimmed().split(' ');
        DevSyncPlan plan;
        plan.stream = words.value(0) == "upload" ? DevSyncPlan::StreamEnd::Upload : DevSyncPlan::StreamEnd::Download;
        plan.bytes = words.value(1).toLongLong();
        sync.setPlan(plan);
    });
    plans.start(1);
    const QString token = tokens.issue({QStringLiteral("operator"), DevTokens::newSid(), {1138},
                                        QDateTime::currentDateTimeUtc().addSecs(3600)});
    server.writeCertificateAuthority(folder + QStringLiteral("/ca.pem"));
    std::printf("%s %d %s\n", qPrintable(server.origin().toString()), bot.port(), qPrintable(token));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--serve")
        return serve(QString::fromLocal8Bit(argv[2]));
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    // TLS records add a little to what crosses the relay: stay under the limit by that.
    const qint64 payload = megabytes * 1024 * 1024 - megabytes * 8 * 1024;

    QTemporaryDir folder;
    QProcess standIns;
    standIns.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), folder.path()});
    if (!standIns.waitForReadyRead(10000)) {
        std::fprintf(stderr, "stand-ins did not start\n");
        return 1;
    }
    const QList<QByteArray> announced = standIns.readLine().trimmed().split(' ');
    AppConfig config = AppConfig::fromBuild();
    config.apiOrigin = QString::fromLatin1(announced.value(0));
    config.extraAuthorities = QSslCertificate::fromPath(folder.path() + QStringLiteral("/ca.pem"));
    config.telegramHost = QStringLiteral("127.0.0.1");
    config.telegramPort = quint16(announced.value(1).toUInt());
    AppConfig::setCurrent(config);
    const QString token = QString::fromLatin1(announced.value(2));
    SyncClient client(config.apiOrigin, [token] { return fixedToken(token); });

    for (const char *direction : {"download", "upload"}) {
        QFile plan(folder.path() + QStringLiteral("/plan"));
        plan.open(QIODevice::WriteOnly | QIODevice::Truncate);
        plan.write(QByteArray(direction) + ' ' + QByteArray::number(payload));
        plan.close();
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const qint64 before = residentKilobytes();
        qint64 peak = before;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&peak] { peak = qMax(peak, residentKilobytes()); });
        sampler.start(5);
        bool done = false;
        QString failure;
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = cpuSeconds();
        runOperation(&client, &done, &failure);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double seconds = timer.nsecsElapsed() / 1e9;
        const double cpu = cpuSeconds() - cpuBefore;
        sampler.stop();
        peak = qMax(peak, residentKilobytes());
        std::printf("%-8s %lld MiB in %.2f s: %.0f MB/s, the relay busy %.0f %% of it (%.0f MB/s of its CPU); "
                    "its resident memory rose %lld KiB at most%s%s\n",
                    direction, megabytes, seconds, double(payload) / seconds / 1e6, 100 * cpu / seconds,
                    double(payload) / cpu / 1e6, peak - before,
                    failure.isEmpty() ? "" : "; failed: ", qPrintable(failure));
    }
    standIns.kill();
    standIns.waitForFinished();
    return 0;
}
