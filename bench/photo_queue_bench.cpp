// Threads while many photo decodings wait their turn: one decoding holds all the memory the
// photo decodings share, 200 small JPEGs are handed to the decoder in the background meanwhile,
// and once as many as will have started wait, the memory is given back and every decoding
// ends. Reported per run: the process's threads before, the most while the decodings wait and
// after they end (read from /proc/self/status), how many waited at once, and the time from the
// memory given back to the last picture in. Several runs in one process; the median and range.
//   bench_photo_queue [--runs N] [--decodings N]

#include "bench_report.h"
#include "noisy_jpeg.h"
#include "core/net/photo_decoder.h"
#include "core/net/photo_memory.h"
#include "core/state/heap_release.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QImage>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <vector>

using namespace korvath;
using namespace korvath::bench;
using namespace Qt::StringLiterals;

namespace {

int processThreads()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return -1;
}

struct Run
{
    int before = 0;
    int peak = 0;
    int after = 0;
    int waiting = 0;
    double finishMs = 0;
    bool allDecoded = false;
};

Run runOnce(const QByteArray &jpeg, int decodings)
{
    Run run;
    PhotoMemory &memory = PhotoMemory::instance();
    run.before = processThreads();
    std::optional<PhotoMemory::Share> held = memory.take(memory.capacity());
    std::vector<QFuture<std::optional<QImage>>> futures;
    for (int index = 0; index < decodings; ++index)
        futures.push_back(decodePhotoInBackground(jpeg, PhotoType::Jpeg, PhotoBox{QSizeF(64, 48)}));
    // Settled once the number waiting has not changed for half a second.
    QElapsedTimer still;
    still.start();
    int waiting = -1;
    while (still.elapsed() < 500) {
        run.peak = std::max(run.peak, processThreads());
        const int now = memory.waiting();
        if (now != waiting) {
            waiting = now;
            still.restart();
        }
        QThread::msleep(5);
    }
    run.waiting = waiting;
    QElapsedTimer timer;
    timer.start();
    held.reset();
    run.allDecoded = true;
    for (QFuture<std::optional<QImage>> &future : futures) {
        run.peak = std::max(run.peak, processThreads());
        const std::optional<QImage> image = future.result();
        run.allDecoded = run.allDecoded && image && image->size() == QSize(64, 48);
    }
    run.finishMs = timer.nsecsElapsed() / 1e6;
    run.after = processThreads();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    setProcessHeapSettings();
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({u"runs"_s, u"Runs."_s, u"N"_s, u"5"_s});
    parser.addOption({u"decodings"_s, u"Decodings queued in each run."_s, u"N"_s, u"200"_s});
    parser.addHelpOption();
    parser.process(app);
    const int runs = std::max(1, parser.value(u"runs"_s).toInt());
    const int decodings = std::max(1, parser.value(u"decodings"_s).toInt());
    QTextStream out(stdout);
    const QByteArray jpeg = noisyJpegNear(QSize(64, 48), 4096, 0);

    out << "bench_photo_queue: " << runs << " runs of " << decodings << " queued decodings\n";
    out.flush();
    printMachineLoad("start");
    std::vector<double> before, peak, after, waiting, finish;
    for (int index = 0; index < runs; ++index) {
        const Run run = runOnce(jpeg, decodings);
        if (!run.allDecoded) {
            out << "a decoding failed\n";
            return 1;
        }
        before.push_back(run.before);
        peak.push_back(run.peak);
        after.push_back(run.after);
        waiting.push_back(run.waiting);
        finish.push_back(run.finishMs);
    }
    out << "threads before: " << describe(spreadOf(before), QString(), 0) << "; most while queued: "
        << describe(spreadOf(peak), QString(), 0) << "; after: " << describe(spreadOf(after), QString(), 0) << '\n'
        << "decodings waiting at once: " << describe(spreadOf(waiting), QString(), 0)
        << "; memory given back to the last picture in: " << describe(spreadOf(finish), u"ms"_s) << '\n';
    out.flush();
    printMachineLoad("end");
    return 0;
}
