#pragma once

#include "host/platform/file_dialogs.h"
#include "host/platform/host_platform.h"
#include "host/platform/session_key_store.h"

namespace korvath {

// Linux: the files live under the XDG data folder; the session is sealed with AES-256-GCM
// under a key kept in the user's Secret Service; dialogs and links go through Qt.
class LinuxHostPlatform : public HostPlatform
{
public:
    // The key's service name is a parameter so tests can keep their keys apart.
    explicit LinuxHostPlatform(QString keyService = QString::fromLatin1(SessionKeyStore::defaultService));

    QString keyService() const { return m_keyService; }

    std::optional<QString> storageFolder() override;
    bool createStorageFolder(const QString &folder) override;
    bool syncFile(QFileDevice &file) override;
    bool replaceFile(const QString &from, const QString &to) override;
    QCoro::Task<std::optional<QByteArray>> protect(QByteArray plain) override;
    QCoro::Task<std::optional<QByteArray>> unprotect(QByteArray sealed) override;
    std::optional<QString> newIdentity() override;
    FileDialogs &fileDialogs() override { return m_dialogs; }
    bool openLink(const QUrl &link) override;
    bool share(QWidget *window, const QString &link) override;
    void activateWindow(QWidget *window) override;
    QString proxySetting() override;
    QString systemName() override { return QStringLiteral("linux"); }

private:
    QString m_keyService;
    QtFileDialogs m_dialogs;
};

} // namespace korvath
