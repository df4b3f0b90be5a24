// Moves bytes through one channel-sync relay on loopback, with peers that are not the
// bottleneck: the stand-in's sockets speak their frames themselves over plain TLS, and the
// messenger side is a plain TCP peer. Both run in a child process, so this process's CPU time
// and resident memory are the relay's own. Download (server to messenger) and upload
// (messenger to server) are interleaved over the rounds; every run's bytes must arrive whole,
// and both directions must deliver the same stream.
//   bench_sync_relay [megabytes per run, default 96] [rounds, default 7]

#include "channel_sync/sync_client.h"
#include "core/net/sync_error.h"
#include "core/state/app_config.h"
#include "core/state/heap_release.h"
#include "dev_bytes.h"
#include "dev_server.h"
#include "dev_sync.h"
#include "dev_tokens.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace korvath;
using namespace korvath::devserver;

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The resident high-water mark since the last reset, in KiB.
qint64 peakResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // Without a readable status file both readings of a run are 0, so its rise is reported as 0.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line has the form "VmHWM:   41500 kB": mid(6) drops the label, trimmed() the
        // padding, and the first word left is the number.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Writing 5 to clear_refs makes Linux lower the high-water mark to the present resident size.
// Without it the mark would keep the highest value of earlier runs, and a later run would show a
// rise only where it went beyond them.
void resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

QByteArray loadAverage()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    return load.open(QIODevice::ReadOnly) ? load.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("unknown");
}

// Completes without suspending. The token is taken by value so that the coroutine's frame holds
// its own copy.
QCoro::Task<QString> fixedToken(QString token)
{
    co_return token;
}

// Both pointers are written when the operation ends, so their targets must live until then; the
// caller waits for *done before it leaves their scope. *done is set after a caught error as well,
// or that wait would not end.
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

// The messenger side of the child: takes the pattern's bytes and closes once they are all in
// (download), or sends them (upload); either way it keeps a digest of what it took.
class MessengerPeer : public QTcpServer
{
public:
    // Called before each run, since the counters belong to the run and not to a connection.
    // Clearing m_lastDigest makes a download that stops short yield an empty digest, which cannot
    // match the expected one.
    void prepare(bool sink, qint64 bytes)
    {
        m_sink = sink;
        m_bytes = bytes;
        m_sent = 0;
        // The returned value is dropped. The new run needs a byte count that starts at zero,
        // because incomingConnection compares it with m_bytes.
        m_digest.result();
        m_lastDigest.clear();
    }

    QByteArray lastDigest() const { return m_lastDigest; }

protected:
    // Handles the socket here instead of queueing it as a pending connection. The socket deletes
    // itself once disconnected.
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (m_sink) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                const QByteArray piece = socket->readAll();
                m_digest.add(piece);
                if (m_digest.bytes() >= m_bytes) {
                    // The digest is stored before the close, so it is ready to be asked for by the
                    // time the relay sees the connection end.
                    m_lastDigest = m_digest.result();
                    socket->disconnectFromHost();
                }
            });
            return;
        }
        // Keeps less than 4 MiB plus one piece of at most 256 KiB waiting in the socket, instead
        // of buffering the whole payload. It stops when the buffer is full and is resumed by
        // bytesWritten.
        auto pump = [this, socket] {
            while (m_sent < m_bytes && socket->bytesToWrite() < 4 * 1024 * 1024) {
                const QByteArrayView piece = DevBytePattern::piece(m_sent, qsizetype(qMin<qint64>(m_bytes - m_sent, 256 * 1024)));
                socket->write(piece.data(), piece.size());
                m_sent += piece.size();
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, this, pump);
        // The first call is made by hand, as bytesWritten comes only after something has been
        // written.
        pump();
    }

private:
    bool m_sink = true;
    qint64 m_bytes = 0;
    qint64 m_sent = 0;
    DevDigest m_digest;
    QByteArray m_lastDigest;
};

// The child: the stand-ins, driven by lines on its standard input ("download N", "upload N",
// "digest"), each answered by one line.
int serve(const QString &folder)
{
    DevServer server;
    DevTokens tokens;
    MessengerPeer messenger;
    if (!server.start() || !messenger.listen(QHostAddress::LocalHost))
        return 1;
    // The messenger must be listening by now: its port is picked by the system and is 0 before
    // that.
    DevSync sync(server, tokens, messenger.serverPort());
    const QString token = tokens.issue({QStringLiteral("operator"), DevTokens::newSid(), {1138},
                                        QDateTime::currentDateTimeUtc().addSecs(3600)});
    // Written before the announcement below, because the parent loads the certificate as soon as
    // it has read that line.
    server.writeCertificateAuthority(folder + QStringLiteral("/ca.pem"));
    // The parent takes these three words by position: origin, messenger port, token. The flush is
    // needed because standard output is a pipe here and would otherwise hold the line back.
    std::printf("%s %d %s\n", qPrintable(server.origin().toString()), messenger.serverPort(), qPrintable(token));
    std::fflush(stdout);

    bool upload = false;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input means the parent has closed its end, which is the signal to stop.
        if (count <= 0) {
            QCoreApplication::quit();
            return;
        }
        // A read may end in the middle of a command, so the unfinished rest stays in pending until
        // its newline arrives.
        pending.append(buffer, count);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = pending.left(end).trimmed().split(' ');
            pending.remove(0, end + 1);
            if (words.value(0) == "digest") {
                // The digest comes from the receiving end: the server's latest stream after an
                // upload, the messenger after a download. The upload flag still describes the last
                // run started.
                const QByteArray digest = upload ? sync.streams().value(sync.streams().size() - 1).digest : messenger.lastDigest();
                std::printf("%s\n", digest.toHex().constData());
            } else {
                upload = words.value(0) == "upload";
                const qint64 bytes = words.value(1).toLongLong();
                DevSyncPlan plan;
                plan.ownFrames = true;
                plan.stream = upload ? DevSyncPlan::StreamEnd::Raw : DevSyncPlan::StreamEnd::Source;
                plan.bytes = bytes;
                sync.setPlan(plan);
                messenger.prepare(!upload, bytes);
                // Answered only after the plan and the messenger are set, so the parent cannot
                // start a transfer against the previous run's settings.
                std::printf("ready\n");
            }
            std::fflush(stdout);
        }
    });
    return QCoreApplication::exec();
}

// Each command gets exactly one line back, which keeps answers paired with their questions.
QByteArray ask(QProcess &child, const QByteArray &line)
{
    child.write(line + '\n');
    while (!child.canReadLine())
        child.waitForReadyRead(30000);
    return child.readLine().trimmed();
}

struct Run
{
    double seconds = 0;
    double cpu = 0;
    qint64 peakRiseKiB = 0;
    QByteArray digest;
    QString failure;
};

// Sorts its own copy, so the caller's order stays. An even count gives the upper of the two middle
// values: of 8, the fifth smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // The same executable plays both parts; this check comes before the arguments are read as
    // numbers.
    if (argc > 2 && QByteArray(argv[1]) == "--serve")
        return serve(QString::fromLocal8Bit(argv[2]));
    setProcessHeapSettings();
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 96;
    // Fewer than 7 rounds, or a word that is not a number (read as 0), becomes 7.
    const int rounds = qMax(7, argc > 2 ? QByteArray(argv[2]).toInt() : 7);
    const qint64 payload = megabytes * 1024 * 1024;
    const QByteArray expected = DevDigest::ofPattern(payload);

    QTemporaryDir folder;
    QProcess standIns;
    standIns.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), folder.path()});
    if (!standIns.waitForReadyRead(10000)) {
        std::fprintf(stderr, "stand-ins did not start\n");
        return 1;
    }
    const QList<QByteArray> announced = standIns.readLine().trimmed().split(' ');
    // Only the endpoints and the extra certificate authority differ from the build's
    // configuration. It is made current before the client exists.
    AppConfig config = AppConfig::fromBuild();
    config.apiOrigin = QString::fromLatin1(announced.value(0));
    config.extraAuthorities = QSslCertificate::fromPath(folder.path() + QStringLiteral("/ca.pem"));
    config.telegramHost = QStringLiteral("127.0.0.1");
    config.telegramPort = quint16(announced.value(1).toUInt());
    AppConfig::setCurrent(config);
    const QString token = QString::fromLatin1(announced.value(2));
    SyncClient client(config.apiOrigin, [token] { return fixedToken(token); });

    auto once = [&](bool upload) {
        Run run;
        ask(standIns, QByteArray(upload ? "upload " : "download ") + QByteArray::number(payload));
        resetPeakResident();
        const qint64 before = peakResidentKilobytes();
        bool done = false;
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = cpuSeconds();
        runOperation(&client, &done, &run.failure);
        // WaitForMoreEvents sleeps between events; polling would add processor time that the relay
        // did not use.
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        run.seconds = timer.nsecsElapsed() / 1e9;
        run.cpu = cpuSeconds() - cpuBefore;
        run.peakRiseKiB = peakResidentKilobytes() - before;
        run.digest = QByteArray::fromHex(ask(standIns, "digest"));
        return run;
    };

    const QByteArray loadBefore = loadAverage();
    once(false); // warm-up, not counted
    once(true);
    std::vector<Run> down;
    std::vector<Run> up;
    // Alternating the directions spreads a change in the machine's load over both.
    for (int round = 0; round < rounds; ++round) {
        down.push_back(once(false));
        up.push_back(once(true));
    }
    // Closing the child's input makes it quit by itself; kill() is for a child still running after
    // 5 seconds.
    standIns.closeWriteChannel();
    standIns.waitForFinished(5000);
    standIns.kill();
    standIns.waitForFinished();

    bool sound = true;
    std::printf("%lld MiB per run, %d rounds interleaved (download, upload, ...); load average %s before, %s after\n",
                megabytes, rounds, loadBefore.constData(), loadAverage().constData());
    for (const auto &[name, runs] : {std::pair{"download", &down}, std::pair{"upload", &up}}) {
        std::vector<double> rates;
        std::vector<double> busy;
        std::vector<double> cpuRates;
        qint64 peak = 0;
        for (const Run &run : *runs) {
            // Rates are in decimal megabytes while the payload is in MiB. For 96 MiB (100,663,296
            // bytes) in 0.5 s with 0.25 s of processor time: 201 MB/s, 50 % busy, 403 MB/s of CPU
            // time. Several busy threads can take the share above 100 %.
            rates.push_back(double(payload) / run.seconds / 1e6);
            busy.push_back(100 * run.cpu / run.seconds);
            cpuRates.push_back(double(payload) / run.cpu / 1e6);
            peak = qMax(peak, run.peakRiseKiB);
            if (!run.failure.isEmpty() || run.digest != expected) {
                sound = false;
                std::printf("  %s run failed: %s, digest %s\n", name, qPrintable(run.failure),
                            run.digest == expected ? "whole" : "wrong");
            }
        }
        std::printf("%-8s median %.0f MB/s (range %.0f-%.0f), the relay busy %.0f %% of it (%.0f MB/s of its CPU time); "
                    "resident memory rose %lld KiB at most\n",
                    name, median(rates), *std::min_element(rates.begin(), rates.end()),
                    *std::max_element(rates.begin(), rates.end()), median(busy), median(cpuRates), peak);
    }
    // Both directions carried the same stream of bytes.
    if (sound && down.front().digest != up.front().digest)
        sound = false;
    std::printf("%s\n", sound ? "every run delivered the same bytes whole, both ways" : "RESULTS DIFFER");
    return sound ? 0 : 2;
}
