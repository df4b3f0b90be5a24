#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvath {

// An open file of the update cache, held from the moment it is made until the installer
// starts, so that what is checked is what is run: length, digest, header and signature are all
// read from this descriptor, never from a path opened again. Closed when it goes.
class HeldFile
{
public:
    HeldFile() = default;
    explicit HeldFile(int descriptor) : m_descriptor(descriptor) {}
    ~HeldFile();
    HeldFile(HeldFile &&other) noexcept;
    HeldFile &operator=(HeldFile &&other) noexcept;
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    bool isOpen() const { return m_descriptor >= 0; }
    int descriptor() const { return m_descriptor; }

    // Writes all of it at the current position; false on any failure.
    bool write(const QByteArray &bytes);
    // A regular file (not a link, folder or device).
    bool isRegular() const;
    // The length; -1 when it cannot be read.
    qint64 size() const;
    // Up to `count` bytes from the start.
    QByteArray head(int count) const;
    // The SHA-256 of the whole content in lower-case hexadecimal; none when a read fails.
    std::optional<QString> sha256() const;
    // The same file opened again for reading only, through this descriptor (a program cannot
    // start while a writable descriptor of it is open); an empty HeldFile on failure.
    HeldFile readOnly() const;
    // Identity of the file on its disk, to compare with what a path names.
    bool sameFileAs(quint64 device, quint64 inode) const;

    void close();

private:
    int m_descriptor = -1;
};

} // namespace korvath
