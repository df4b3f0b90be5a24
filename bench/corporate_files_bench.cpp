// How long the UI thread is held while a 32 MiB private document is checked and saved and an
// 8 MiB upload is hashed. Two sides take turns over the same bytes in every round:
//   - "worker": as the documents pages do it, the digests on a worker thread;
//   - "inline": the same work all on the UI thread.
// Both hand the download to the host's "saveFile" as the pages do, through saveCorporateFile over
// the session channel (its encoding, the host's decoding, checks and write of the file, 0600),
// which is the same on both sides. A 1 ms heartbeat on the UI thread notes the
// longest gap between its ticks; a frame is 16 ms. Both sides must reach the same verdict,
// digest and saved bytes; generating the bytes and reading the file back stay outside the
// timed path.
//
//   bench_corporate_files [--rounds N]   (7 rounds at least)

#include "bench_report.h"

#include "core/channel/session_channel.h"
#include "corporate/corporate_page_replies.h"
#include "corporate/corporate_private_files.h"
#include "host/host_messenger.h"
#include "host/platform/file_dialogs.h"
#include "host/platform/linux_host_platform.h"
#include "host/secure_session.h"

#include <QApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace korvath;
using namespace korvath::bench;
using namespace Qt::StringLiterals;

constexpr qsizetype kDownloadBytes = 32 * 1024 * 1024;
constexpr qsizetype kUploadBytes = 8 * 1024 * 1024;
constexpr double kFrameMs = 16.0;

// Every save goes to the same place, as if the user chose it each time.
class BenchSaveDialogs : public FileDialogs
{
public:
    explicit BenchSaveDialogs(QString path) : m_path(std::move(path)) {}
    SaveChoice chooseSavePath(QWidget *, const QString &, const FileFilter &, const QString &) override
    {
        return {SaveChoice::Outcome::Chosen, m_path};
    }
    std::optional<QString> chooseOpenPath(QWidget *, const FileFilter &) override { return std::nullopt; }

private:
    QString m_path;
};

class BenchPlatform : public LinuxHostPlatform
{
public:
    explicit BenchPlatform(QString path) : LinuxHostPlatform(u"korvath-bench"_s), m_dialogs(std::move(path)) {}
    FileDialogs &fileDialogs() override { return m_dialogs; }

private:
    BenchSaveDialogs m_dialogs;
};

// The longest gap between ticks of a 1 ms timer on the UI thread.
class Heartbeat
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = qMax(m_longest, m_since.nsecsElapsed() / 1e6);
            m_since.restart();
        });
    }
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return qMax(m_longest, m_since.nsecsElapsed() / 1e6);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};

struct SideOutcome
{
    bool matches = false;
    bool saved = false;
    QString digest;
    double longestMs = 0;
    double totalMs = 0;
};

QByteArray benchBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / qsizetype(sizeof(quint32)));
    bytes.replace(0, 5, "%PDF-");
    return bytes;
}

QCoro::Task<SideOutcome> runSide(bool worker, const QByteArray &download, const QJsonObject &row, const QByteArray &upload,
                                 Heartbeat &heartbeat)
{
    SideOutcome outcome;
    // The loop settles before the clock starts.
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    QElapsedTimer total;
    heartbeat.start();
    total.start();
    if (worker)
        outcome.matches = co_await QtConcurrent::run(documentDownloadMatches, download, row);
    else
        outcome.matches = documentDownloadMatches(download, row);
    // Whether it was written whole is read back after the clock stops. A refusal counts as not
    // saved (QCoro::waitFor would lose the exception).
    if (outcome.matches) {
        try {
            outcome.saved = co_await saveCorporateFile(download, u"d-1"_s, u"application/pdf"_s);
        } catch (const std::exception &) {
            outcome.saved = false;
        }
    }
    if (worker)
        outcome.digest = co_await QtConcurrent::run(documentDigest, upload);
    else
        outcome.digest = documentDigest(upload);
    outcome.totalMs = total.nsecsElapsed() / 1e6;
    // One more turn of the loop, so a hold at the very end is seen too.
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    outcome.longestMs = heartbeat.stop();
    co_return outcome;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    int rounds = 7;
    const QStringList arguments = application.arguments();
    const qsizetype at = arguments.indexOf(u"--rounds"_s);
    if (at >= 0 && at + 1 < arguments.size())
        rounds = qMax(7, arguments.at(at + 1).toInt());

    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "no scratch folder\n");
        return 1;
    }
    const QString target = scratch.filePath(u"korvath-corporate-d-1.pdf"_s);
    // The host's end of the session channel as the program builds it.
    HostMessenger messenger;
    const SecureSessionChannel host(&messenger, nullptr, std::make_unique<BenchPlatform>(target));
    setSessionMessenger(&messenger);

    const QByteArray download = benchBytes(kDownloadBytes, 37);
    const QByteArray upload = benchBytes(kUploadBytes, 38);
    const QJsonObject row{{u"id"_s, u"d-1"_s},
                          {u"data"_s, QJsonObject{{u"sizeBytes"_s, double(download.size())},
                                                 {u"sha256"_s, documentDigest(download).toUpper()},
                                                 {u"contentType"_s, u"application/pdf"_s}}}};

    printMachineLoad("before");
    std::vector<double> longest[2];
    std::vector<double> totals[2];
    Heartbeat heartbeat;
    for (int round = 0; round < rounds; ++round) {
        SideOutcome outcomes[2];
        // Turns alternate which side goes first.
        for (int turn = 0; turn < 2; ++turn) {
            const int side = (round + turn) % 2;
            QFile::remove(target);
            outcomes[side] = QCoro::waitFor(runSide(side == 0, download, row, upload, heartbeat));
            QFile written(target);
            const bool same = written.open(QIODevice::ReadOnly) && written.readAll() == download;
            if (!outcomes[side].matches || !outcomes[side].saved || !same) {
                std::fprintf(stderr, "round %d, %s: the document was not checked and saved whole\n", round,
                             side == 0 ? "worker" : "inline");
                return 1;
            }
            longest[side].push_back(outcomes[side].longestMs);
            totals[side].push_back(outcomes[side].totalMs);
        }
        if (outcomes[0].digest != outcomes[1].digest || outcomes[0].digest != documentDigest(upload)) {
            std::fprintf(stderr, "round %d: the sides gave different digests\n", round);
            return 1;
        }
    }
    printMachineLoad("after");
    setSessionMessenger(nullptr);

    std::printf("32 MiB download checked and saved, 8 MiB upload hashed; %d rounds\n", rounds);
    const char *names[2] = {"worker", "inline"};
    for (int side = 0; side < 2; ++side) {
        const Spread hold = spreadOf(longest[side]);
        std::printf("  %-6s longest UI hold %s, whole %s, rounds over one frame: %lld\n", names[side],
                    qPrintable(describe(hold, u"ms"_s)), qPrintable(describe(spreadOf(totals[side]), u"ms"_s)),
                    static_cast<long long>(std::count_if(longest[side].begin(), longest[side].end(),
                                                         [](double value) { return value > kFrameMs; })));
    }
    return 0;
}
