#pragma once

#include "dev_reply.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace korvath::devserver {

// The demo's release files: an installer is "MZ" followed by bytes drawn from its build, exactly
// as long as asked, so the record's length and digest always describe it.
QByteArray sampleInstaller(qint64 build, qint64 size);
// Its SHA-256 digest in hex.
QString sampleInstallerDigest(qint64 build, qint64 size);
QString sha256Hex(const QByteArray &bytes);
// "/app-releases/windows/x64/latest.exe" or "/app-releases/android/arm64/latest.apk".
QString releasePath(const QString &platform);
// The server's release record of an installer, its address under `origin`.
QJsonObject releaseRecord(const QString &origin, const QString &platform, qint64 build, const QString &version,
                          const QByteArray &installer, const QString &notes);

// One release the stand-in knows: what the account area offers once it is enabled and what the
// release administration lists. A release registered without its file at the fixed path has no
// installer.
struct SampleRelease
{
    QString platform;
    qint64 build = 0;
    QString version;
    QString notes;
    qint64 bytes = 0;
    QString sha256;
    bool enabled = false;
    QByteArray installer;

    // {"platform", "version", "build", "enabled", "bytes", "sha256", "notes"}.
    QJsonObject row() const;
};

// The releases of the demo, shared by the update service and the release administration (used
// under the sample API's state lock).
struct SampleReleaseStore
{
    QList<SampleRelease> releases;

    // The enabled release of the platform with the highest build, else null.
    const SampleRelease *latest(const QString &platform) const;
    SampleRelease *find(const QString &platform, qint64 build);
};

// The server's release record of a known release.
QJsonObject releaseRecord(const QString &origin, const SampleRelease &release);

// How a test's release download misbehaves.
enum class InstallerFault {
    None,
    Redirect,        // 302 to the same file
    NoLength,        // no Content-Length, ends when the connection closes
    OneByteShort,    // a whole file one byte shorter than announced
    OneByteLong,     // a whole file one byte longer than announced
    ExtraByteSent,   // declares the announced length, then sends one byte more (chunked)
    CutShort,        // declares the announced length, the connection drops before the end
    OtherContent,    // the announced length, other bytes
};
DevReply installerReply(const QByteArray &installer, InstallerFault fault = InstallerFault::None);

} // namespace korvath::devserver
