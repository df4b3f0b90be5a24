// Time to the first frame, and resident memory then, of the shipped program against a bare Qt
// Widgets program. Both sides are real programs started afresh for every run and timed the same
// way, from just before the bench starts them to the first frame they have painted and flushed
// on the display:
// - the bare side is bench_bare_window (a 460 × 740 window with one right-to-left Persian
//   label, linked with Qt Widgets only);
// - the client is korvath_mobile as it ships: it loads data/app.so, serves the session channel
//   over the Secret Service and draws its first frame off screen before it shows the window;
//   it is pointed at the local stand-in, which runs in a process of its own.
// Both see the same environment, display and scratch home; a small library preloaded into both
// (first_frame_probe) notes the frame, so neither is rebuilt for the bench. The sides alternate
// (bare, client, bare, client …) after one warm-up pair; the bench prints medians and ranges,
// checks that both drew the same window and text, and says how busy the machine was.
// Targets: the client's first frame at most 1.3 times the bare program's, its resident memory
// then at most 1.4 times.
//   bench_startup [--rounds N] [--offscreen] [--client PROGRAM]
// --client times another build of the program (an older one, to compare) in place of this one's.
// On a busy machine, raise the priority of the whole run and pin it (the programs it starts
// inherit both, alike): nice -n -10 taskset -c 4-7 bench_startup.

#include "bench_processes.h"
#include "bench_report.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

using namespace korvath::bench;

namespace {

double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Start
{
    double applicationMs = 0; // from starting the program to its application object
    double paintMs = 0;       // to the first paint of its window on screen
    double frameMs = 0;       // to that frame drawn and flushed
    double cpuMs = 0;         // processor time used by then, all threads
    double residentMiB = 0;
    QString window;           // "460x740 rtl"
    QString text;
};

struct Side
{
    QString name;
    QString program;
    std::vector<Start> starts;

    std::vector<double> figures(double Start::*field) const
    {
        std::vector<double> values;
        for (const Start &start : starts)
            values.push_back(start.*field);
        return values;
    }
};

std::optional<Start> startOnce(const Side &side, QProcessEnvironment environment, const QTemporaryDir &scratch,
                               QString *error)
{
    static int serial = 0;
    const QString report = scratch.filePath(QStringLiteral("frame-%1.txt").arg(++serial));
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KORVATH_FIRST_FRAME_PROBE));
    environment.insert(QStringLiteral("KORVATH_PROBE_OUT"), report);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProgram(side.program);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(scratch.filePath(QStringLiteral("stderr.txt")));
    const double started = monotonicMs();
    child.start();
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished(1000);
        *error = side.name + QStringLiteral(": no first frame within 60 s");
        return std::nullopt;
    }
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly)) {
        QFile stderrFile(scratch.filePath(QStringLiteral("stderr.txt")));
        stderrFile.open(QIODevice::ReadOnly);
        *error = side.name + QStringLiteral(" ended (exit code %1) without a frame: ").arg(child.exitCode())
               + QString::fromLocal8Bit(stderrFile.readAll().right(600));
        return std::nullopt;
    }
    const QString line = QString::fromUtf8(file.readAll()).trimmed();
    const QStringList fields = line.split(QLatin1Char(' '));
    if (fields.size() < 9 || fields.first() != QStringLiteral("frame")) {
        *error = side.name + QStringLiteral(": unreadable report ") + line;
        return std::nullopt;
    }
    Start start;
    start.applicationMs = fields.at(1).toDouble() - started;
    start.paintMs = fields.at(2).toDouble() - started;
    start.frameMs = fields.at(3).toDouble() - started;
    start.cpuMs = fields.at(4).toDouble();
    start.residentMiB = fields.at(5).toDouble();
    start.window = fields.at(6) + QLatin1Char(' ') + fields.at(7);
    start.text = fields.mid(8).join(QLatin1Char(' '));
    return start;
}

QString verdict(double value, double limit)
{
    return value <= limit ? QStringLiteral("met") : QStringLiteral("MISSED by %1 %").arg((value / limit - 1) * 100, 0, 'f', 1);
}

} // namespace

int main(int argc, char **argv)
{
    ensureSessionBus(argc, argv);
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Rounds (one start of each side), at least 7."),
                                          QStringLiteral("n"), QStringLiteral("15"));
    const QCommandLineOption offscreenOption(QStringLiteral("offscreen"), QStringLiteral("Use Qt's offscreen platform."));
    const QCommandLineOption clientOption(QStringLiteral("client"), QStringLiteral("The program to time as the client."),
                                          QStringLiteral("program"), QStringLiteral(KORVATH_CLIENT_PROGRAM));
    parser.addOptions({roundsOption, offscreenOption, clientOption});
    parser.addHelpOption();
    parser.process(application);
    const int rounds = qMax(7, parser.value(roundsOption).toInt());
    QTextStream out(stdout);

    QString error;
    BenchDisplay display;
    if (!display.start(parser.isSet(offscreenOption), &error)) {
        out << "bench_startup: " << error << '\n';
        return 1;
    }
    StandInProcess standIn;
    if (!standIn.start({}, &error)) {
        out << "bench_startup: " << error << '\n';
        return 1;
    }
    ScratchHome home;
    QTemporaryDir scratch;
    if (!home.isValid() || !scratch.isValid()) {
        out << "bench_startup: no temporary folder\n";
        return 1;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    display.apply(environment);
    standIn.apply(environment);
    home.apply(environment);

    Side bare{QStringLiteral("bare window"), QStringLiteral(KORVATH_BARE_WINDOW), {}};
    Side client{QStringLiteral("client"), parser.value(clientOption), {}};
    out << "bench_startup: " << rounds << " rounds, each one start of the bare window then one of the client\n"
        << "  display: " << display.description() << '\n'
        << "  session bus: " << (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ? "none" : "private, with a throw-away keyring")
        << "; stand-in: " << standIn.origin() << " (own process)\n"
        << "  client: " << client.program << '\n'
        << "  load average at the start: " << loadAverage() << "; " << scheduling() << '\n';
    out.flush();

    // One warm-up pair: the files of both programs in the page cache, the keyring unlocked.
    for (Side *side : {&bare, &client}) {
        if (!startOnce(*side, environment, scratch, &error)) {
            out << "bench_startup: " << error << '\n';
            return 1;
        }
    }
    for (int round = 0; round < rounds; ++round) {
        for (Side *side : {&bare, &client}) {
            const std::optional<Start> start = startOnce(*side, environment, scratch, &error);
            if (!start) {
                out << "bench_startup: " << error << '\n';
                return 1;
            }
            side->starts.push_back(*start);
        }
    }

    // Both sides must have drawn the same thing: a 460 × 740 right-to-left window with the text.
    const Start &reference = bare.starts.front();
    for (const Side *side : {&bare, &client}) {
        for (const Start &start : side->starts) {
            if (start.window != reference.window || start.text != reference.text) {
                out << "bench_startup: the sides drew different first frames: " << reference.window << " \""
                    << reference.text << "\" against " << side->name << ' ' << start.window << " \"" << start.text << "\"\n";
                return 1;
            }
        }
    }
    if (reference.window != QStringLiteral("460x740 rtl")) {
        out << "bench_startup: the first frame is " << reference.window << ", not a 460x740 right-to-left window\n";
        return 1;
    }

    std::vector<double> frameRatios, cpuRatios, residentRatios;
    for (int round = 0; round < rounds; ++round) {
        frameRatios.push_back(client.starts[round].frameMs / bare.starts[round].frameMs);
        cpuRatios.push_back(client.starts[round].cpuMs / bare.starts[round].cpuMs);
        residentRatios.push_back(client.starts[round].residentMiB / bare.starts[round].residentMiB);
    }
    out << "  both sides drew a 460x740 right-to-left window showing \"" << reference.text << "\"\n"
        << "median (lowest–highest) of " << rounds << " starts each, from starting the program:\n";
    for (const Side *side : {&bare, &client}) {
        out << "  " << side->name << ":\n"
            << "    first frame drawn        " << describe(spreadOf(side->figures(&Start::frameMs)), QStringLiteral("ms")) << '\n'
            << "    application object made  " << describe(spreadOf(side->figures(&Start::applicationMs)), QStringLiteral("ms")) << '\n'
            << "    first paint begun        " << describe(spreadOf(side->figures(&Start::paintMs)), QStringLiteral("ms")) << '\n'
            << "    processor time by then   " << describe(spreadOf(side->figures(&Start::cpuMs)), QStringLiteral("ms")) << '\n'
            << "    resident at first frame  " << describe(spreadOf(side->figures(&Start::residentMiB)), QStringLiteral("MiB")) << '\n';
    }
    const Spread bareFrame = spreadOf(bare.figures(&Start::frameMs));
    const Spread clientFrame = spreadOf(client.figures(&Start::frameMs));
    const Spread bareResident = spreadOf(bare.figures(&Start::residentMiB));
    const Spread clientResident = spreadOf(client.figures(&Start::residentMiB));
    const double frameRatio = clientFrame.median / bareFrame.median;
    const double residentRatio = clientResident.median / bareResident.median;
    const double cpuRatio = spreadOf(client.figures(&Start::cpuMs)).median / spreadOf(bare.figures(&Start::cpuMs)).median;
    out << "client / bare, first frame: " << QString::number(frameRatio, 'f', 2) << " (medians); pair by pair "
        << describe(spreadOf(frameRatios), QString(), 2) << "; target 1.3: " << verdict(frameRatio, 1.3) << '\n'
        << "client / bare, processor time to the first frame: " << QString::number(cpuRatio, 'f', 2)
        << " (medians); pair by pair " << describe(spreadOf(cpuRatios), QString(), 2) << '\n'
        << "client / bare, resident memory: " << QString::number(residentRatio, 'f', 2) << " (medians); pair by pair "
        << describe(spreadOf(residentRatios), QString(), 2) << "; target 1.4: " << verdict(residentRatio, 1.4) << '\n'
        << "load average at the end: " << loadAverage() << '\n';
    return 0;
}
