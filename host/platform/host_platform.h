#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class QFileDevice;
class QUrl;
class QWidget;

namespace korvath {

class FileDialogs;

// What the session channel needs from the operating system. One implementation per system;
// tests derive from the real one to observe calls or to inject failures that cannot be
// provoked for real (a root user ignores file permissions).
class HostPlatform
{
public:
    virtual ~HostPlatform() = default;

    // The folder of the host's own files. Looking it up creates nothing; nothing when the
    // system cannot say where it is.
    virtual std::optional<QString> storageFolder() = 0;

    // Creates the folder and any missing parents, private to the user; true when it exists.
    virtual bool createStorageFolder(const QString &folder) = 0;

    // Pushes what was written to an open file down to the disk.
    virtual bool syncFile(QFileDevice &file) = 0;

    // Moves `from` onto `to` in one step, replacing `to`; the move is on the disk when it
    // answers true, and `to` is untouched when it answers false.
    virtual bool replaceFile(const QString &from, const QString &to) = 0;

    // Seals bytes so that only the current user on this machine can open them again; nothing
    // when the user's key store cannot be used. Never falls back to plain bytes.
    virtual QCoro::Task<std::optional<QByteArray>> protect(QByteArray plain) = 0;

    // Opens what protect() sealed; nothing for a damaged, truncated or foreign blob, or when
    // the key store cannot be used.
    virtual QCoro::Task<std::optional<QByteArray>> unprotect(QByteArray sealed) = 0;

    // A new random identity: 36 upper-case characters, 8-4-4-4-12 hexadecimal digits.
    virtual std::optional<QString> newIdentity() = 0;

    virtual FileDialogs &fileDialogs() = 0;

    // Opens the link in the user's browser; false when the system could not hand it over.
    virtual bool openLink(const QUrl &link) = 0;

    // Offers the link to the system's share sheet; false when there is none or it failed.
    virtual bool share(QWidget *window, const QString &link) = 0;

    // Restores the window and brings it to the front, as far as the system allows.
    virtual void activateWindow(QWidget *window) = 0;

    // The user's HTTPS proxy setting as the system states it; empty when there is none.
    virtual QString proxySetting() = 0;

    // The system the program runs on, as the server names it ("windows", "linux").
    virtual QString systemName() = 0;
    // The program's processor architecture as the server names it: "x64", "arm64", else Qt's name.
    static QString architectureName(const QString &qtArchitecture)
    {
        if (qtArchitecture == QLatin1String("x86_64"))
            return QStringLiteral("x64");
        if (qtArchitecture == QLatin1String("arm64"))
            return QStringLiteral("arm64");
        return qtArchitecture;
    }
};

// The implementation for the system the program was built for.
std::unique_ptr<HostPlatform> createHostPlatform();

} // namespace korvath
