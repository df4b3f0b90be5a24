/*
 * Carries out on Linux what an update installer needs of the system: each call stands alone and
 * keeps no state, and the launch forks twice, executes the open descriptor and learns the outcome
 * over a pipe.
 */
#include "account/linux_installer_platform.h"

#include "account/held_file.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace korvath {

std::shared_ptr<InstallerPlatform> createInstallerPlatform()
{
    return std::make_shared<LinuxInstallerPlatform>();
}

QString LinuxInstallerPlatform::cacheLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

bool LinuxInstallerPlatform::signatureTrusted(const HeldFile &, const QString &)
{
    return false;
}

// The held file is run through its descriptor, in a grandchild that the init process adopts,
// so the client may close at once. A pipe closed on a successful exec tells whether it ran.
bool LinuxInstallerPlatform::launch(const HeldFile &file)
{
    // The owner needs the execute bit before the exec; a closed file or a refused mode change ends
    // the launch before anything is forked.
    if (!file.isOpen() || ::fchmod(file.descriptor(), 0700) != 0)
        return false;
    int report[2];
    // Both ends close on exec, so a started installer inherits neither and its exec alone ends the
    // pipe.
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::close(report[0]);
        const pid_t grandchild = ::fork();
        if (grandchild > 0)
            ::_exit(0);
        if (grandchild == 0) {
            char name[] = "korvath-installer";
            char *arguments[] = {name, nullptr};
            ::fexecve(file.descriptor(), arguments, environ);
        }
        // Reached by the grandchild when its exec fails, and by the child when the second fork
        // fails; either way errno goes to the client as the sign of failure.
        const int failure = errno;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &failure, sizeof failure);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    // The child exits right after its fork, so this wait is short and leaves no zombie; a signal
    // only restarts it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int failure = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    // No bytes before the end of the pipe counts as started; a written errno gives 4 bytes and a
    // read error gives -1, and both return false.
    return got == 0;
}

void LinuxInstallerPlatform::quitApplication()
{
    QCoreApplication::quit();
}

} // namespace korvath
