/*
 * Wraps one POSIX file descriptor with a single owner and reads the file's facts and content
 * through it. Writing moves the descriptor's position, while head and sha256 read at explicit
 * offsets and leave it alone, so checks may come between writes. A value of -1 means that nothing
 * is held.
 */
#include "account/held_file.h"

#include <QCryptographicHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvath {

HeldFile::~HeldFile()
{
    close();
}

HeldFile::HeldFile(HeldFile &&other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}

HeldFile &HeldFile::operator=(HeldFile &&other) noexcept
{
    // Without this test a self-move would close the file and end up holding nothing.
    if (this != &other) {
        close();
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

void HeldFile::close()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

bool HeldFile::write(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        // One call may take only part of the bytes, so the loop goes on from where it stopped.
        // After a failure the part already written stays in the file.
        const ssize_t written = ::write(m_descriptor, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

bool HeldFile::isRegular() const
{
    struct stat status {};
    return m_descriptor >= 0 && ::fstat(m_descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

qint64 HeldFile::size() const
{
    struct stat status {};
    if (m_descriptor < 0 || ::fstat(m_descriptor, &status) != 0)
        return -1;
    return qint64(status.st_size);
}

bool HeldFile::sameFileAs(quint64 device, quint64 inode) const
{
    struct stat status {};
    return m_descriptor >= 0 && ::fstat(m_descriptor, &status) == 0 && quint64(status.st_dev) == device
        && quint64(status.st_ino) == inode;
}

QByteArray HeldFile::head(int count) const
{
    QByteArray bytes(count, Qt::Uninitialized);
    qint64 got = 0;
    while (got < count) {
        const ssize_t read = ::pread(m_descriptor, bytes.data() + got, size_t(count - got), off_t(got));
        if (read < 0 && errno == EINTR)
            continue;
        // End of file and a read error both end the loop, so a result shorter than count does not
        // tell which it was.
        if (read <= 0)
            break;
        got += read;
    }
    bytes.truncate(got);
    return bytes;
}

std::optional<QString> HeldFile::sha256() const
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    off_t offset = 0;
    for (;;) {
        // With full reads, a file of 700000 bytes goes in as 262144, 262144 and 175712, and a read
        // of 0 ends it.
        const ssize_t read = ::pread(m_descriptor, buffer.data(), size_t(buffer.size()), offset);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        digest.addData(QByteArrayView(buffer.constData(), read));
        offset += read;
    }
    return QString::fromLatin1(digest.result().toHex());
}

HeldFile HeldFile::readOnly() const
{
    if (m_descriptor < 0)
        return {};
    // Opening the proc entry reaches the held file itself, even if its path was renamed or
    // replaced, and gives a new descriptor with its own position. The current one stays open until
    // its owner closes it.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_descriptor);
    return HeldFile(::open(self.constData(), O_RDONLY | O_CLOEXEC));
}

} // namespace korvath
