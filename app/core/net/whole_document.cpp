#include "core/net/whole_document.h"

#include <QtEndian>

#include <optional>

namespace korvath {

namespace {

constexpr quint32 localHeaderSignature = 0x04034b50;
constexpr quint32 centralHeaderSignature = 0x02014b50;
constexpr quint32 endRecordSignature = 0x06054b50;
constexpr quint32 zip64EndRecordSignature = 0x06064b50;
constexpr quint32 zip64LocatorSignature = 0x07064b50;
constexpr qsizetype endRecordSize = 22;
constexpr qsizetype largestComment = 0xFFFF;
constexpr qsizetype centralHeaderSize = 46;
constexpr qsizetype localHeaderSize = 30;
constexpr qsizetype zip64LocatorSize = 20;
constexpr qsizetype zip64EndRecordSize = 56;
constexpr qsizetype pdfTailBytes = 1024;

// The little-endian number of `width` bytes (2, 4 or 8) at `at`, which the caller has found
// inside.
quint64 little(QByteArrayView bytes, qsizetype at, int width)
{
    const char *from = bytes.data() + at;
    switch (width) {
    case 2:
        return qFromLittleEndian<quint16>(from);
    case 4:
        return qFromLittleEndian<quint32>(from);
    default:
        return qFromLittleEndian<quint64>(from);
    }
}

// Whether a record of `size` bytes starting with `signature` lies at `at`.
bool recordAt(QByteArrayView bytes, quint64 at, qsizetype size, quint32 signature)
{
    return at <= quint64(bytes.size()) && quint64(bytes.size()) - at >= quint64(size)
        && little(bytes, qsizetype(at), 4) == signature;
}

// The end record: the last one whose comment reaches exactly to the end.
std::optional<qsizetype> endRecordOf(QByteArrayView bytes)
{
    const qsizetype last = bytes.size() - endRecordSize;
    for (qsizetype at = last; at >= 0 && at >= last - largestComment; --at) {
        if (recordAt(bytes, quint64(at), endRecordSize, endRecordSignature)
            && at + endRecordSize + qsizetype(little(bytes, at + 20, 2)) == bytes.size())
            return at;
    }
    return std::nullopt;
}

struct CentralDirectory
{
    quint64 disk = 0;
    quint64 directoryDisk = 0;
    quint64 entriesHere = 0;
    quint64 entries = 0;
    quint64 size = 0;
    quint64 offset = 0;
    qsizetype endsAt = 0; // where the end records begin
};

// What the end record says of the central directory; past a 16- or 32-bit field's room, what
// the ZIP64 end record that its locator names says instead.
std::optional<CentralDirectory> directoryOf(QByteArrayView bytes, qsizetype end)
{
    CentralDirectory directory{little(bytes, end + 4, 2),  little(bytes, end + 6, 2),  little(bytes, end + 8, 2),
                               little(bytes, end + 10, 2), little(bytes, end + 12, 4), little(bytes, end + 16, 4),
                               end};
    const bool beyond = directory.disk == 0xFFFF || directory.directoryDisk == 0xFFFF || directory.entriesHere == 0xFFFF
        || directory.entries == 0xFFFF || directory.size == 0xFFFFFFFF || directory.offset == 0xFFFFFFFF;
    if (!beyond)
        return directory;
    const qsizetype locator = end - zip64LocatorSize;
    if (locator < zip64EndRecordSize || !recordAt(bytes, quint64(locator), zip64LocatorSize, zip64LocatorSignature)
        || little(bytes, locator + 4, 4) != 0 || little(bytes, locator + 16, 4) != 1)
        return std::nullopt;
    const quint64 record = little(bytes, locator + 8, 8);
    // Its size counts what follows its first 12 bytes; it ends where the locator begins.
    if (record > quint64(locator - zip64EndRecordSize) || !recordAt(bytes, record, zip64EndRecordSize, zip64EndRecordSignature)
        || little(bytes, qsizetype(record) + 4, 8) != quint64(locator) - record - 12)
        return std::nullopt;
    const auto at = qsizetype(record);
    return CentralDirectory{little(bytes, at + 16, 4), little(bytes, at + 20, 4), little(bytes, at + 24, 8),
                            little(bytes, at + 32, 8), little(bytes, at + 40, 8), little(bytes, at + 48, 8),
                            at};
}

bool blank(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0';
}

} // namespace

bool wholeZip(QByteArrayView bytes)
{
    if (!recordAt(bytes, 0, localHeaderSize, localHeaderSignature))
        return false;
    const std::optional<qsizetype> end = endRecordOf(bytes);
    if (!end)
        return false;
    const std::optional<CentralDirectory> directory = directoryOf(bytes, *end);
    if (!directory || directory->disk != 0 || directory->directoryDisk != 0 || directory->entries == 0
        || directory->entriesHere != directory->entries)
        return false;
    // The directory ends where the end records begin, and opens with an entry's header.
    const auto endsAt = quint64(directory->endsAt);
    if (directory->offset > endsAt || directory->size != endsAt - directory->offset
        || directory->size < quint64(centralHeaderSize) || !recordAt(bytes, directory->offset, centralHeaderSize, centralHeaderSignature))
        return false;
    // Its first entry's data lies before it (a ZIP64 entry keeps its offset elsewhere).
    const quint64 local = little(bytes, qsizetype(directory->offset) + 42, 4);
    return local == 0xFFFFFFFF
        || (local < directory->offset && directory->offset - local >= quint64(localHeaderSize)
            && recordAt(bytes, local, localHeaderSize, localHeaderSignature));
}

bool wholePdf(QByteArrayView bytes)
{
    if (!bytes.startsWith("%PDF-"))
        return false;
    // Readers look for the marker in the last kilobyte; so far, and no further, this does too.
    const qsizetype floor = qMax<qsizetype>(0, bytes.size() - pdfTailBytes);
    qsizetype end = bytes.size();
    while (end > floor && blank(bytes[end - 1]))
        --end;
    const QByteArrayView marker("%%EOF");
    if (end < marker.size() || bytes.sliced(end - marker.size(), marker.size()) != marker)
        return false;
    const qsizetype eof = end - marker.size();
    // "startxref", blanks, the offset, blanks, and the marker.
    const qsizetype from = qMax<qsizetype>(0, eof - pdfTailBytes);
    const QByteArrayView keyword("startxref");
    const qsizetype found = bytes.sliced(from, eof - from).lastIndexOf(keyword);
    if (found < 0)
        return false;
    const qsizetype startxref = from + found;
    qsizetype at = startxref + keyword.size();
    while (at < eof && blank(bytes[at]))
        ++at;
    quint64 offset = 0;
    int digits = 0;
    for (; at < eof && bytes[at] >= '0' && bytes[at] <= '9' && digits < 18; ++at, ++digits)
        offset = offset * 10 + quint64(bytes[at] - '0');
    while (at < eof && blank(bytes[at]))
        ++at;
    if (digits == 0 || at != eof || offset >= quint64(startxref))
        return false;
    // A table ("xref") or a stream's object ("12 0 obj").
    const QByteArrayView table = bytes.sliced(qsizetype(offset));
    return table.startsWith("xref") || (table.front() >= '0' && table.front() <= '9');
}

} // namespace korvath
