#include "account/update_cache.h"

#include "account/update_installer.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvath {

namespace {

// Opens a folder below `parent` without following a link; makes it (private) when `create`.
int openCacheFolderPart(int parent, const QByteArray &name, bool create)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int folder = ::openat(parent, name.constData(), flags);
    if (folder < 0 && errno == ENOENT && create) {
        if (::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST)
            return -1;
        folder = ::openat(parent, name.constData(), flags);
    }
    return folder;
}

} // namespace

UpdateCache UpdateCache::open(const QString &location)
{
    if (location.isEmpty() || !QDir::isAbsolutePath(location))
        throw UpdateInstallerError("Windows app-data unavailable");
    const QString cleaned = QDir::cleanPath(location + QStringLiteral("/Korvath/Updates"));
    const QStringList parts = cleaned.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    int folder = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        throw UpdateInstallerError("Invalid cache");
    // Missing folders on the way are made, private to the user.
    for (const QString &part : parts) {
        const int next = openCacheFolderPart(folder, QFile::encodeName(part), true);
        ::close(folder);
        if (next < 0)
            throw UpdateInstallerError("Invalid cache");
        folder = next;
    }
    struct stat status {};
    if (::fstat(folder, &status) != 0 || status.st_uid != ::geteuid() || ::fchmod(folder, 0700) != 0) {
        ::close(folder);
        throw UpdateInstallerError("Invalid cache");
    }
    return UpdateCache(folder, cleaned);
}

UpdateCache::UpdateCache(UpdateCache &&other) noexcept
    : m_folder(std::exchange(other.m_folder, -1)), m_path(std::move(other.m_path))
{
}

UpdateCache &UpdateCache::operator=(UpdateCache &&other) noexcept
{
    if (this != &other) {
        if (m_folder >= 0)
            ::close(m_folder);
        m_folder = std::exchange(other.m_folder, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

UpdateCache::~UpdateCache()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

void UpdateCache::clear()
{
    for (const char *name : {partName, installerName}) {
        struct stat status {};
        if (::fstatat(m_folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            throw UpdateInstallerError("Invalid cache file");
        }
        if (S_ISLNK(status.st_mode))
            throw UpdateInstallerError("Invalid cache file");
        if (::unlinkat(m_folder, name, 0) != 0 && errno != ENOENT)
            throw UpdateInstallerError("Invalid cache file");
    }
}

HeldFile UpdateCache::createPart()
{
    const int descriptor = ::openat(m_folder, partName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        throw UpdateInstallerError("Invalid cache file");
    return HeldFile(descriptor);
}

void UpdateCache::promotePart()
{
    if (::renameat(m_folder, partName, m_folder, installerName) != 0)
        throw UpdateInstallerError("Incomplete or changed installer");
}

bool UpdateCache::names(const HeldFile &file) const
{
    struct stat status {};
    if (m_folder < 0 || ::fstatat(m_folder, installerName, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return S_ISREG(status.st_mode) && file.sameFileAs(quint64(status.st_dev), quint64(status.st_ino));
}

void UpdateCache::removeQuietly()
{
    if (m_folder < 0)
        return;
    for (const char *name : {partName, installerName}) {
        struct stat status {};
        if (::fstatat(m_folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
            ::unlinkat(m_folder, name, 0);
    }
}

} // namespace korvath
