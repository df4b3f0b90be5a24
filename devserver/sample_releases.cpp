/*
 * Makes up installer files for the demo from a build number and a size, describes releases as
 * JSON, and answers downloads intact or damaged on purpose. Bytes and digest come out of one
 * cached draw, and a draw depends only on build and size, so both still agree after the entry has
 * left the cache. The cache has its own lock; the release store has none and relies on its
 * caller's. latest and find pick a release from the store, releaseRecord and row turn it into
 * JSON, and installerReply works on bare bytes without looking at the store.
 */
#include "sample_releases.h"

#include <QCryptographicHash>
#include <QList>
#include <QMutex>
#include <QRandomGenerator>

#include <algorithm>
#include <utility>

namespace korvath::devserver {

namespace {

struct DrawnInstaller
{
    qint64 build = 0;
    qint64 size = 0;
    QByteArray bytes;
    QString sha256;
};

// Drawing and hashing an installer of a megabyte or two takes a noticeable moment, and every
// stand-in a program starts draws the same few: the last ones drawn are kept.
DrawnInstaller drawnInstaller(qint64 build, qint64 size)
{
    // Held for the whole call, drawing included, so two threads asking for the same installer draw
    // it once and the second finds it kept.
    static QMutex lock;
    static QList<DrawnInstaller> kept;
    // Clamped before the lookup, so a size of -5 finds the same empty entry as 0.
    size = std::max<qint64>(size, 0);
    QMutexLocker locked(&lock);
    for (const DrawnInstaller &installer : std::as_const(kept)) {
        if (installer.build == build && installer.size == size)
            return installer;
    }
    // A byte is the top eight bits of a draw, as bounded(256) takes them; drawing them all at
    // once spares a call a byte.
    QList<quint32> draws(size);
    // The multiplier is odd and the product wraps at 32 bits, so builds that differ in their low
    // 32 bits get different seeds. Build 1 seeds with 2654435761, build 2 with 1013904226.
    QRandomGenerator(quint32(build) * 2654435761u).fillRange(draws.data(), draws.size());
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(draws.at(i) >> 24);
    // Sizes 0 and 1 have no room for the two letters and stay as drawn.
    if (size >= 2) {
        bytes[0] = 'M';
        bytes[1] = 'Z';
    }
    // The oldest drawn goes first; a hit does not move an entry back in the list.
    if (kept.size() == 8)
        kept.removeFirst();
    kept.append(DrawnInstaller{build, size, bytes, sha256Hex(bytes)});
    return kept.last();
}

} // namespace

QByteArray sampleInstaller(qint64 build, qint64 size)
{
    return drawnInstaller(build, size).bytes;
}

QString sampleInstallerDigest(qint64 build, qint64 size)
{
    return drawnInstaller(build, size).sha256;
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString releasePath(const QString &platform)
{
    // Compared exactly: another platform name, even "Windows" with a capital, gets the Android
    // path.
    return platform == QStringLiteral("windows") ? QStringLiteral("/app-releases/windows/x64/latest.exe")
                                                 : QStringLiteral("/app-releases/android/arm64/latest.apk");
}

QJsonObject releaseRecord(const QString &origin, const QString &platform, qint64 build, const QString &version,
                          const QByteArray &installer, const QString &notes)
{
    // Length and digest are taken from the bytes passed in, so the record cannot disagree with
    // that installer.
    return QJsonObject{{QStringLiteral("build"), build},
                       {QStringLiteral("version"), version},
                       {QStringLiteral("bytes"), qint64(installer.size())},
                       {QStringLiteral("sha256"), sha256Hex(installer)},
                       {QStringLiteral("notes"), notes},
                       {QStringLiteral("url"), QString(origin + releasePath(platform))},
                       {QStringLiteral("platform"), platform}};
}

QJsonObject releaseRecord(const QString &origin, const SampleRelease &release)
{
    // Uses the stored length and digest and leaves release.installer alone, so a release without
    // its file still gets a record.
    return QJsonObject{{QStringLiteral("build"), release.build},
                       {QStringLiteral("version"), release.version},
                       {QStringLiteral("bytes"), release.bytes},
                       {QStringLiteral("sha256"), release.sha256},
                       {QStringLiteral("notes"), release.notes},
                       {QStringLiteral("url"), QString(origin + releasePath(release.platform))},
                       {QStringLiteral("platform"), release.platform}};
}

QJsonObject SampleRelease::row() const
{
    return QJsonObject{{QStringLiteral("platform"), platform}, {QStringLiteral("version"), version},
                       {QStringLiteral("build"), build},       {QStringLiteral("enabled"), enabled},
                       {QStringLiteral("bytes"), bytes},       {QStringLiteral("sha256"), sha256},
                       {QStringLiteral("notes"), notes}};
}

const SampleRelease *SampleReleaseStore::latest(const QString &platform) const
{
    const SampleRelease *found = nullptr;
    for (const SampleRelease &release : releases) {
        // A strict comparison keeps the earlier entry when builds are equal. With 41 enabled, 42
        // enabled and 43 disabled, 42 is found.
        if (release.platform == platform && release.enabled && (!found || release.build > found->build))
            found = &release;
    }
    return found;
}

// Finds disabled releases too. The pointer leads into the list, so edits through it are kept, and
// it must not be used after releases are added or removed.
SampleRelease *SampleReleaseStore::find(const QString &platform, qint64 build)
{
    for (SampleRelease &release : releases) {
        if (release.platform == platform && release.build == build)
            return &release;
    }
    return nullptr;
}

DevReply installerReply(const QByteArray &installer, InstallerFault fault)
{
    const QByteArray type = "application/vnd.microsoft.portable-executable";
    switch (fault) {
    case InstallerFault::None:
        return DevReply::raw(200, installer, type);
    case InstallerFault::Redirect:
        // The location is a bare path without a host, which the client resolves against the
        // address it asked.
        return DevReply::empty(302).withHeader("Location", releasePath(QStringLiteral("windows")).toLatin1());
    case InstallerFault::NoLength: {
        DevReply reply = DevReply::raw(200, installer, type);
        reply.omitContentLength = true;
        return reply;
    }
    case InstallerFault::OneByteShort:
        return DevReply::raw(200, installer.left(installer.size() - 1), type);
    case InstallerFault::OneByteLong:
        return DevReply::raw(200, installer + 'x', type);
    case InstallerFault::ExtraByteSent: {
        // Chunked framing carries more than the Content-Length it also claims.
        const QByteArray body = installer + 'x';
        // The chunk size is in hex and counts the extra byte: an installer of 4095 bytes is sent
        // as "1000", then the body, then the empty chunk that ends it.
        QByteArray chunked = QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
        DevReply reply = DevReply::raw(200, chunked, type).withHeader("Transfer-Encoding", "chunked");
        reply.declaredLength = installer.size();
        return reply;
    }
    case InstallerFault::CutShort:
        return DevReply::raw(200, installer, type).withDropAfter(installer.size() / 2);
    case InstallerFault::OtherContent: {
        QByteArray other = installer;
        // XOR with a mask other than zero always changes the byte, so the length stays right and
        // only the digest can tell.
        other[other.size() - 1] = char(other.at(other.size() - 1) ^ 0x5A);
        return DevReply::raw(200, other, type);
    }
    }
    // Each listed fault returns above; this answers a value outside the enumeration.
    return DevReply::empty(500);
}

} // namespace korvath::devserver
