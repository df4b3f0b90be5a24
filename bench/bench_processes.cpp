/*
 * Starts a bench's helper processes and points programs at them through environment variables.
 * BenchDisplay settles on a display, StandInProcess launches the server and learns its port from a
 * file, and each then writes its result into a child's environment or this process's own. Their
 * start must succeed before apply or applyHere, which only pass on what start stored;
 * startDisplayAndStandIn keeps that order. ensureSessionBus may replace the whole process image,
 * so it belongs before either helper is started.
 */
#include "bench_processes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

#include <unistd.h>
#include <vector>

namespace korvath::bench {

// m_xvfb is set only when start launched a server, so a display the bench merely borrowed is left
// running. The server gets three seconds to exit on request before it is killed, and the last wait
// reaps it before QProcess is destroyed.
BenchDisplay::~BenchDisplay()
{
    if (m_xvfb) {
        m_xvfb->terminate();
        if (!m_xvfb->waitForFinished(3000))
            m_xvfb->kill();
        m_xvfb->waitForFinished(1000);
    }
}

// Tries the choices in order: offscreen on request, the existing display, Xvfb, then offscreen
// again. Only an Xvfb that was launched but reported no display number gives false; a missing Xvfb
// still counts as success. error may be null.
bool BenchDisplay::start(bool offscreen, QString *error)
{
    const QString existing = qEnvironmentVariable("DISPLAY");
    if (offscreen) {
        m_offscreen = true;
        m_description = QStringLiteral("offscreen (asked for): Qt's offscreen platform, nothing reaches a screen");
        return true;
    }
    // A DISPLAY that is set but empty counts as no display.
    if (!existing.isEmpty()) {
        m_display = existing;
        m_description = QStringLiteral("the X display %1").arg(existing);
        return true;
    }
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        m_offscreen = true;
        m_description = QStringLiteral("OFFSCREEN: no display and no Xvfb on this machine, so Qt's offscreen "
                                       "platform; nothing reaches a screen and the figures flatter both sides");
        return true;
    }
    m_xvfb = std::make_unique<QProcess>();
    // With -noreset the server does not reset itself when its last client disconnects, as happens
    // between one measured program and the next.
    m_xvfb->setProgram(xvfb);
    // -displayfd: Xvfb picks a free display itself and writes its number once it accepts clients.
    m_xvfb->setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                          QStringLiteral("-noreset")});
    m_xvfb->setStandardErrorFile(QProcess::nullDevice());
    m_xvfb->start();
    QByteArray number;
    const QDeadlineTimer deadline(10000);
    // The number may arrive in pieces, so reading goes on to the newline: stopping early could
    // take "1" for "12". The loop also ends after ten seconds or once Xvfb has exited.
    while (!number.contains('\n') && !deadline.hasExpired() && m_xvfb->state() != QProcess::NotRunning) {
        m_xvfb->waitForReadyRead(100);
        number += m_xvfb->readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        if (error)
            *error = QStringLiteral("Xvfb did not start");
        return false;
    }
    // Output of "99" and a newline becomes ":99".
    m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    m_description = QStringLiteral("Xvfb %1 (1280x1024x24), started for this run").arg(m_display);
    return true;
}

void BenchDisplay::apply(QProcessEnvironment &environment) const
{
    if (m_offscreen) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return;
    }
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
}

// Has to run before the QApplication is constructed, because Qt chooses its platform plugin then.
void BenchDisplay::applyHere() const
{
    if (m_offscreen) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", m_display.toLocal8Bit());
    qunsetenv("WAYLAND_DISPLAY");
}

// The server is stopped here, before the members are destroyed, so it has ended by the time
// m_state removes the folder it works in.
StandInProcess::~StandInProcess()
{
    if (m_server) {
        m_server->terminate();
        if (!m_server->waitForFinished(3000))
            m_server->kill();
        m_server->waitForFinished(1000);
    }
}

// The caller's arguments follow the fixed ones. Returns true only once the port is known, so
// origin() is usable from then on.
bool StandInProcess::start(const QStringList &arguments, QString *error)
{
    if (!m_state.isValid()) {
        if (error)
            *error = QStringLiteral("no temporary folder for the stand-in");
        return false;
    }
    m_server = std::make_unique<QProcess>();
    m_server->setProgram(QStringLiteral(KORVATH_DEVSERVER_PROGRAM));
    m_server->setArguments(QStringList{QStringLiteral("--sample-data"), QStringLiteral(KORVATH_SAMPLE_DIR),
                                       QStringLiteral("--state-dir"), m_state.path()}
                           + arguments);
    m_server->setStandardOutputFile(QProcess::nullDevice());
    m_server->setStandardErrorFile(m_state.filePath(QStringLiteral("stderr.txt")));
    m_server->start();
    // The port file appears last and whole, once the server listens.
    QFile port(m_state.filePath(QStringLiteral("port")));
    const QDeadlineTimer deadline(20000);
    while (!port.exists() && !deadline.hasExpired() && m_server->state() != QProcess::NotRunning)
        QThread::msleep(20);
    // Opening the file is the real test of success: it fails if the port never appeared within the
    // wait.
    if (!port.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("the stand-in did not start");
        return false;
    }
    m_origin = QStringLiteral("https://127.0.0.1:") + QString::fromLatin1(port.readAll().trimmed());
    // This file is optional; without it m_telegram stays empty and start still succeeds.
    QFile telegram(m_state.filePath(QStringLiteral("telegram")));
    if (telegram.open(QIODevice::ReadOnly))
        m_telegram = QStringLiteral("127.0.0.1:") + QString::fromLatin1(telegram.readAll().trimmed());
    return true;
}

void StandInProcess::apply(QProcessEnvironment &environment) const
{
    environment.insert(QStringLiteral("KORVATH_DEV_API_ORIGIN"), m_origin);
    environment.insert(QStringLiteral("KORVATH_DEV_CA_FILE"), m_state.filePath(QStringLiteral("ca.pem")));
    // Nothing the client might reach leaves this machine.
    environment.insert(QStringLiteral("KORVATH_DEV_TELEGRAM_BOT_API"), m_telegram);
    // Drops the eight characters of the scheme, leaving host and port.
    const QString host = m_origin.mid(int(qstrlen("https://")));
    environment.insert(QStringLiteral("KORVATH_DEV_GOOGLE_SIGN_IN"), host);
    environment.insert(QStringLiteral("KORVATH_DEV_YAHOO_SIGN_IN"), host);
}

void StandInProcess::applyHere() const
{
    // A default-constructed environment is empty, so the loop sets just the variables apply
    // inserts and leaves the rest of this process's environment alone.
    QProcessEnvironment environment;
    apply(environment);
    for (const QString &name : environment.keys())
        qputenv(name.toLocal8Bit().constData(), environment.value(name).toLocal8Bit());
}

// mkpath succeeds on folders that already exist, so one home can be applied to several programs,
// which then share their data and settings.
void ScratchHome::apply(QProcessEnvironment &environment) const
{
    const QDir home(m_dir.path());
    for (const char *folder : {"data", "config", "cache"})
        home.mkpath(QString::fromLatin1(folder));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
}

bool startDisplayAndStandIn(int argc, char **argv, BenchDisplay &display, StandInProcess &standIn,
                            const QStringList &serverArguments)
{
    bool offscreen = false;
    for (int i = 1; i < argc; ++i)
        offscreen = offscreen || QByteArray(argv[i]) == "--offscreen";
    QString error;
    QTextStream out(stdout);
    if (!display.start(offscreen, &error)) {
        out << "display: " << error << '\n';
        return false;
    }
    display.applyHere();
    if (!standIn.start(serverArguments, &error)) {
        out << "stand-in: " << error << '\n';
        return false;
    }
    standIn.applyHere();
    return true;
}

// execv keeps the process but discards its program, so no destructors run and helpers started
// earlier would not be stopped.
void ensureSessionBus(int argc, char **argv)
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || qEnvironmentVariableIsSet("KORVATH_BENCH_SESSION"))
        return;
    const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    if (runner.isEmpty())
        return;
    // Inherited by the new image, this marker stops a second re-run even if the bus address is
    // still missing there, which would otherwise loop forever.
    qputenv("KORVATH_BENCH_SESSION", "1");
    const QByteArray runnerPath = runner.toLocal8Bit();
    const QByteArray keyring = QByteArrayLiteral(KORVATH_SOURCE_DIR "/scripts/with-keyring");
    // Run as "bench --offscreen", the command becomes "dbus-run-session -- with-keyring bench
    // --offscreen", with full paths for the first and third words. The pointers borrow from
    // runnerPath and keyring, which must live until execv; the casts only satisfy its signature,
    // as it does not modify the strings.
    std::vector<char *> command{const_cast<char *>(runnerPath.constData()), const_cast<char *>("--"),
                                const_cast<char *>(keyring.constData())};
    for (int i = 0; i < argc; ++i)
        command.push_back(argv[i]);
    // execv finds the end of the list by this null pointer.
    command.push_back(nullptr);
    // Returns only on failure, and the bench then carries on without a session bus.
    execv(command.front(), command.data());
}

} // namespace korvath::bench
