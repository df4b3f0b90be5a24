#pragma once

// The processes a bench runs beside the one it measures: the display the client draws on and
// the local stand-in server, each in a process of its own so that neither counts in the
// client's time or memory.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace korvath::bench {

// The display of the machine: the X display the bench was started on, else a virtual one
// (Xvfb) started for the run when it is installed, else Qt's offscreen platform, which the
// bench names in its output since nothing then reaches a screen.
class BenchDisplay
{
public:
    BenchDisplay() = default;
    ~BenchDisplay();
    BenchDisplay(const BenchDisplay &) = delete;
    BenchDisplay &operator=(const BenchDisplay &) = delete;

    // With offscreen set, Qt's offscreen platform whatever the machine has.
    bool start(bool offscreen, QString *error);
    // Sets the display (or the platform) for a program started by the bench.
    void apply(QProcessEnvironment &environment) const;
    // The same for this process.
    void applyHere() const;
    QString description() const { return m_description; }
    bool onScreen() const { return !m_offscreen; }

private:
    bool m_offscreen = false;
    QString m_display;
    QString m_description;
    std::unique_ptr<QProcess> m_xvfb;
};

// korvath-devserver with the sample content, on 127.0.0.1 in a process of its own.
class StandInProcess
{
public:
    StandInProcess() = default;
    ~StandInProcess();
    StandInProcess(const StandInProcess &) = delete;
    StandInProcess &operator=(const StandInProcess &) = delete;

    bool start(const QStringList &arguments, QString *error);
    QString origin() const { return m_origin; }
    // What a development build of the client reads to reach the stand-in and trust its CA.
    void apply(QProcessEnvironment &environment) const;
    void applyHere() const;

private:
    QTemporaryDir m_state;
    std::unique_ptr<QProcess> m_server;
    QString m_origin;
    QString m_telegram;
};

// A home of its own for the programs a bench starts (data, settings, caches), removed at the end.
class ScratchHome
{
public:
    bool isValid() const { return m_dir.isValid(); }
    void apply(QProcessEnvironment &environment) const;
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// Starts the display (Qt's offscreen platform when the arguments hold "--offscreen") and the
// stand-in with `serverArguments`, each applied to this process, before the application
// exists; on a failure says which on standard output and gives false.
bool startDisplayAndStandIn(int argc, char **argv, BenchDisplay &display, StandInProcess &standIn,
                            const QStringList &serverArguments);

// Runs this program again inside a private D-Bus session with a throw-away keyring (the
// client keeps its session key in the Secret Service), unless it already has a session bus.
// Returns only when no new session was needed or none could be started.
void ensureSessionBus(int argc, char **argv);

} // namespace korvath::bench
