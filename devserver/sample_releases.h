#pragma once

#include "dev_reply.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace korvath::devserver {

// The demo's release files: an installer is "MZ" followed by bytes drawn from its build, exactly
// as long as asked, so the record's length and digest always describe it.
QByteArray sampleInstaller(qint64 build, qint64 size);
QString sha256Hex(const QByteArray &bytes);
// "/app-releases/windows/x64/latest.exe" or "/app-releases/android/arm64/latest.apk".
QString releasePath(const QString &platform);
// The server's release record of an installer, its address under `origin`.
QJsonObject releaseRecord(const QString &origin, const QString &platform, qint64 build, const QString &version,
                          const QByteArray &installer, const QString &notes);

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
