/*
 * Carries out the platform calls with POSIX file functions, Qt and the key store. protect() and
 * unprotect() start coroutines that fetch the key through SessionKeyStore, use it once in
 * SealedBox and wipe it. For a file that survives a crash, syncFile() has to come before
 * replaceFile(): the first puts the content on the disk, the second swaps the name.
 */
#include "host/platform/linux_host_platform.h"

#include "host/platform/sealed_box.h"
#include "host/platform/session_key_store.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

// Free coroutines with value parameters: the platform object may be gone when they resume.
QCoro::Task<std::optional<QByteArray>> sealWithStoredKey(QString service, QByteArray plain)
{
    auto reading = SessionKeyStore::read(service);
    SessionKeyStore::Lookup lookup = co_await reading;
    // Kept apart from Missing on purpose: a store that cannot be asked may still hold the key, and
    // a new one would replace it and make earlier blobs unreadable.
    if (lookup.status == SessionKeyStore::Lookup::Status::Unavailable)
        co_return std::nullopt;
    if (lookup.status == SessionKeyStore::Lookup::Status::Missing) {
        // The first session of this user (or a key entry that is no key): nothing sealed with
        // a previous key can be opened anyway, so a new one replaces it.
        auto fresh = SealedBox::randomBytes(SealedBox::keySize);
        if (!fresh)
            co_return std::nullopt;
        lookup.key = std::move(*fresh);
        auto storing = SessionKeyStore::store(service, lookup.key);
        // The key is stored before anything is sealed with it; a blob under a key nobody kept
        // could not be opened again.
        const bool stored = co_await storing;
        if (!stored) {
            wipe(lookup.key);
            co_return std::nullopt;
        }
    }
    std::optional<QByteArray> sealed = SealedBox::seal(lookup.key, plain);
    wipe(lookup.key);
    co_return sealed;
}

QCoro::Task<std::optional<QByteArray>> openWithStoredKey(QString service, QByteArray sealed)
{
    auto reading = SessionKeyStore::read(service);
    SessionKeyStore::Lookup lookup = co_await reading;
    // No key is created here, since a new one could not open an existing blob. The caller cannot
    // tell a missing key from an unavailable store.
    if (lookup.status != SessionKeyStore::Lookup::Status::Found)
        co_return std::nullopt;
    std::optional<QByteArray> plain = SealedBox::open(lookup.key, sealed);
    wipe(lookup.key);
    co_return plain;
}

// A rename changes the folder's entries, not the file's content, so the folder itself needs the
// fsync.
bool syncFolderOf(const QString &path)
{
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool synced = ::fsync(folder) == 0;
    ::close(folder);
    return synced;
}

} // namespace

LinuxHostPlatform::LinuxHostPlatform(QString keyService) : m_keyService(std::move(keyService)) {}

std::optional<QString> LinuxHostPlatform::storageFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return std::nullopt;
    return QDir::cleanPath(data + u"/Korvath/Mobile"_s);
}

bool LinuxHostPlatform::createStorageFolder(const QString &folder)
{
    // Every folder made here is the user's alone; folders that already exist keep their mode.
    QStringList missing;
    // Walks up to the first folder that exists. With only /home/u present, /home/u/a/b gives
    // {/home/u/a, /home/u/a/b}; prepending puts parents first, as mkdir() makes one level at a
    // time.
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo::exists(path)) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).absolutePath();
        // The root is its own parent; without this test the loop could not end there.
        if (parent == path)
            break;
        path = parent;
    }
    for (const QString &step : std::as_const(missing)) {
        // EEXIST is accepted because another process may create the folder after the check above.
        // If a plain file took the name instead, the isDir() test at the end answers false.
        if (::mkdir(QFile::encodeName(step).constData(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(folder).isDir();
}

bool LinuxHostPlatform::syncFile(QFileDevice &file)
{
    // The order matters: flush() hands Qt's buffer to the kernel, and fsync() then forces the
    // kernel's copy to the disk. A file without a descriptor has handle -1 and fails.
    return file.flush() && file.handle() >= 0 && ::fsync(file.handle()) == 0;
}

bool LinuxHostPlatform::replaceFile(const QString &from, const QString &to)
{
    // rename() swaps the name atomically within one file system. Across file systems it fails and
    // leaves both files as they were, so the new file belongs beside its target.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    // The rename has happened; a folder that cannot be synced does not undo it.
    syncFolderOf(to);
    return true;
}

QCoro::Task<std::optional<QByteArray>> LinuxHostPlatform::protect(QByteArray plain)
{
    // A plain function that returns the coroutine's task. The service name is copied at the call,
    // so nothing reads this object afterwards.
    return sealWithStoredKey(m_keyService, std::move(plain));
}

QCoro::Task<std::optional<QByteArray>> LinuxHostPlatform::unprotect(QByteArray sealed)
{
    return openWithStoredKey(m_keyService, std::move(sealed));
}

std::optional<QString> LinuxHostPlatform::newIdentity()
{
    const QUuid identity = QUuid::createUuid();
    if (identity.isNull())
        return std::nullopt;
    // Qt writes the digits in lower case; without its braces the text has the 36 characters the
    // interface promises.
    return identity.toString(QUuid::WithoutBraces).toUpper();
}

bool LinuxHostPlatform::openLink(const QUrl &link)
{
    return link.isValid() && QDesktopServices::openUrl(link);
}

bool LinuxHostPlatform::share(QWidget *, const QString &)
{
    // There is no system share sheet on Linux desktops.
    return false;
}

void LinuxHostPlatform::activateWindow(QWidget *window)
{
    if (!window)
        return;
    // showNormal() would also undo a maximized state, so it is used for a minimized window only.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

QString LinuxHostPlatform::proxySetting()
{
    // The lower-case name wins when both are set; an empty value falls through to the upper-case
    // one.
    const QString lower = qEnvironmentVariable("https_proxy");
    if (!lower.isEmpty())
        return lower;
    return qEnvironmentVariable("HTTPS_PROXY");
}

std::unique_ptr<HostPlatform> createHostPlatform()
{
    return std::make_unique<LinuxHostPlatform>();
}

} // namespace korvath
