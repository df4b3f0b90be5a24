// The window's longest stall while a staff member uploads a large picture from the media
// library: a 24-megapixel JPEG of about 10 MiB (smooth bands with noise, at the highest quality
// under the library's limit), picked through the host's "pickImage", checked as the library
// checks every picked picture and sent to the stand-in (in a process of its own). The library
// is built as the console opens it, signed in as the stand-in's editor, and its upload button
// is clicked. From the click until the library says the picture is in: the longest gap between
// the ticks of a 1 ms timer on the UI thread, and the time. Twice: alone, and while another
// decoding holds most of the memory the photo decodings share for half a second (a page's
// pictures decoding meanwhile). Several runs of each; the median and the range.
//   bench_media_pick [--runs N] [--offscreen]

#include "bench_client.h"
#include "bench_processes.h"
#include "bench_report.h"
#include "noisy_jpeg.h"
#include "tick_watch.h"
#include "core/kit/kit_buttons.h"
#include "core/net/photo_memory.h"
#include "core/net/upload_rules.h"
#include "core/state/app_config.h"
#include "core/state/heap_release.h"
#include "editorial/media_library.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

using namespace korvath;
using namespace korvath::bench;
using namespace Qt::StringLiterals;

namespace {

// Another decoding on a thread of its own: holds `bytes` of the shared memory for `ms` once
// started, then lets go.
class HeldMemory
{
public:
    HeldMemory(qint64 bytes, int ms)
    {
        m_thread.reset(QThread::create([this, bytes, ms] {
            std::optional<PhotoMemory::Share> share = PhotoMemory::instance().take(bytes);
            m_taken.release();
            QThread::msleep(ms);
        }));
        m_thread->start();
        m_taken.acquire();
    }
    ~HeldMemory() { m_thread->wait(); }

private:
    std::unique_ptr<QThread> m_thread;
    QSemaphore m_taken;
};

struct Pick
{
    double stallMs = 0;
    double totalMs = 0;
    QString message;
    bool error = true;
};

Pick pickOnce(MediaLibrary *library, bool beside, TickWatch &watch)
{
    Pick pick;
    std::unique_ptr<HeldMemory> held;
    watch.start();
    QElapsedTimer timer;
    timer.start();
    if (beside)
        held = std::make_unique<HeldMemory>(PhotoMemory::defaultCapacity - 1024 * 1024, 500);
    library->uploadButton()->click();
    const bool done = waitFor([library] { return !library->uploading() && library->message(); }, 120000);
    pick.totalMs = timer.nsecsElapsed() / 1e6;
    pick.stallMs = watch.stop();
    held.reset();
    pick.message = done ? library->message().value_or(QString()) : u"(the upload never ended)"_s;
    pick.error = !done || library->messageIsError();
    return pick;
}

} // namespace

int main(int argc, char **argv)
{
    setProcessHeapSettings();
    ensureSessionBus(argc, argv);
    BenchDisplay display;
    StandInProcess standIn;
    if (!startDisplayAndStandIn(argc, argv, display, standIn, {}))
        return 1;

    QApplication app(argc, argv);
    QTextStream out(stdout);
    QCommandLineParser parser;
    parser.addOption({u"offscreen"_s, u"Draws on Qt's offscreen platform."_s});
    parser.addOption({u"runs"_s, u"Uploads of each kind."_s, u"N"_s, u"3"_s});
    parser.addHelpOption();
    parser.process(app);
    const int runs = std::max(1, parser.value(u"runs"_s).toInt());
    AppConfig::setCurrent(AppConfig::fromBuild());

    // Made before anything is timed.
    QTemporaryDir files;
    const QByteArray jpeg = noisyJpegNear(QSize(6000, 4000), kCmsImageMaxBytes, 1, 16);
    const QString path = files.filePath(u"large.jpg"_s);
    QFile file(path);
    if (jpeg.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size()) {
        out << "the picture could not be made\n";
        return 1;
    }
    file.close();

    Host host({{u"pickImage"_s, [path](const MethodCall &) { return QVariant(path); }}});
    BenchClient editor;
    if (!signInAs(editor.client, u"editor"_s, u"korvath-editor"_s)) {
        out << "the editor could not sign in\n";
        return 1;
    }

    BenchWindow screen;
    auto *library = new MediaLibrary(&editor.client, false);
    screen.navigator->push(library);
    // The root of the store takes no uploads; one of its folders does.
    library->openFolder(u"/files/cms/players"_s);
    if (!library->uploadButton()->isVisible()) {
        out << "the editor may not upload\n";
        return 1;
    }

    out << "bench_media_pick on " << display.description() << ": a 6000 x 4000 JPEG of " << jpeg.size() << " bytes; "
        << runs << " uploads alone and " << runs << " beside a decoding holding the memory for 500 ms\n";
    out.flush();
    printMachineLoad("start");
    TickWatch watch;
    for (const bool beside : {false, true}) {
        std::vector<double> stalls;
        std::vector<double> totals;
        for (int run = 0; run < runs; ++run) {
            const Pick pick = pickOnce(library, beside, watch);
            if (pick.error) {
                out << "the upload failed: " << pick.message << '\n';
                return 1;
            }
            stalls.push_back(pick.stallMs);
            totals.push_back(pick.totalMs);
        }
        out << (beside ? "beside a decoding: " : "alone:             ") << "longest UI stall "
            << describe(spreadOf(stalls), u"ms"_s) << ", click to uploaded " << describe(spreadOf(totals), u"ms"_s) << '\n';
    }
    out.flush();
    printMachineLoad("end");
    return 0;
}
