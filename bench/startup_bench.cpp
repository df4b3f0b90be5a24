// Time to the first frame, and resident memory then, of the client against a bare Qt Widgets
// window with one Persian label, in the same run. Each start is a fresh process (this program
// run again with --bare or --app) timed from its start until it has painted its first frame;
// the client is built as the host builds it (the root view in a 460 × 740 window) and pointed
// at a closed port on 127.0.0.1, so nothing leaves the machine. Medians over the runs.
// Target: the client's first frame at most 1.5 times the bare window's.
//   bench_startup [--runs N]

#include "core/channel/binary_messenger.h"
#include "core/channel/channel_names.h"
#include "core/channel/method_channel.h"
#include "core/shell/root_view.h"
#include "host/host_messenger.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vector>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

// Monotonic milliseconds, comparable across the processes of one machine.
double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double residentMiB()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Reports once the window has painted for the first time, then ends the process. Watched from
// the application: a window wholly covered by an opaque child (the client's loading view) gets
// no paint event of its own in that frame, only its children do.
class FirstFrame : public QObject
{
public:
    explicit FirstFrame(QWidget *window) : m_window(window) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen && watched->isWidgetType()
            && (watched == m_window || m_window->isAncestorOf(static_cast<QWidget *>(watched)))) {
            m_seen = true;
            QTimer::singleShot(0, [] {
                const double started = qEnvironmentVariable("KORVATH_BENCH_STARTED_MS").toDouble();
                std::printf("frame %.2f %.1f\n", monotonicMs() - started, residentMiB());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    bool m_seen = false;
};

int runChild(int argc, char **argv, bool app)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(460, 740);
    FirstFrame frame(&window);
    application.installEventFilter(&frame);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    HostMessenger messenger;
    MethodChannel host(QString::fromLatin1(sessionChannelName), &messenger);
    host.setMethodCallHandler([](const MethodCall &call, const MethodResult &result) {
        if (call.method == u"read"_s || call.method == u"write"_s || call.method == u"clear"_s)
            result.success();
        else
            result.notImplemented();
    });
    if (app) {
        QWidget *root = createRootView(QStringList(), &messenger);
        if (!root)
            return 2;
        layout->addWidget(root);
    } else {
        auto *label = new QLabel(u"کوروات، همراه هواداران تاروان"_s);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    window.show();
    return application.exec();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--bare") == 0)
            return runChild(argc, argv, false);
        if (qstrcmp(argv[i], "--app") == 0)
            return runChild(argc, argv, true);
    }

    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption runsOption(u"runs"_s, u"Starts of each."_s, u"n"_s, u"15"_s);
    parser.addOption(runsOption);
    parser.process(application);
    const int runs = qMax(1, parser.value(runsOption).toInt());
    QTextStream out(stdout);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(u"QT_QPA_PLATFORM"_s))
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // A closed port on this machine: the client looks nothing up and reaches nothing.
    environment.insert(u"KORVATH_DEV_API_ORIGIN"_s, u"https://127.0.0.1:9"_s);
    environment.insert(u"KORVATH_DARK"_s, u"0"_s);
    environment.insert(u"KORVATH_REDUCE_MOTION"_s, u"1"_s);

    std::vector<double> bareMs, appMs, bareMiB, appMiB;
    for (int run = 0; run < runs; ++run) {
        // Alternated, so that whatever else the machine does falls on both alike.
        for (const bool app : {false, true}) {
            QProcess child;
            QProcessEnvironment timed = environment;
            timed.insert(u"KORVATH_BENCH_STARTED_MS"_s, QString::number(monotonicMs(), 'f', 3));
            child.setProcessEnvironment(timed);
            child.start(QCoreApplication::applicationFilePath(), {app ? u"--app"_s : u"--bare"_s});
            if (!child.waitForFinished(30000)) {
                out << "a start did not finish\n";
                return 1;
            }
            const QList<QByteArray> line = child.readAllStandardOutput().trimmed().split(' ');
            if (line.size() != 3 || line.first() != "frame") {
                out << "no first frame: " << child.readAllStandardError().right(400) << '\n';
                return 1;
            }
            (app ? appMs : bareMs).push_back(line.at(1).toDouble());
            (app ? appMiB : bareMiB).push_back(line.at(2).toDouble());
        }
    }
    const double bare = median(bareMs);
    const double client = median(appMs);
    out << "first frame, median of " << runs << " starts (from starting the process to its first frame painted):\n"
        << "  bare window with one Persian label: " << bare << " ms, " << median(bareMiB) << " MiB resident\n"
        << "  client: " << client << " ms, " << median(appMiB) << " MiB resident\n"
        << "  client / bare: " << (bare > 0 ? client / bare : 0) << '\n';
    return 0;
}
