#pragma once

// The host's session channel as the application sees it: the real handler over the real
// messenger and codec, on the Linux platform layer with a few seams for what cannot be made
// to fail for real (a root user ignores file permissions).

#include "core/channel/channel_names.h"
#include "core/channel/method_channel.h"
#include "host/host_messenger.h"
#include "host/platform/file_dialogs.h"
#include "host/platform/linux_host_platform.h"
#include "host/platform/session_key_store.h"
#include "host/secure_session.h"

#include "await_task.h"
#include "throwaway_keyring.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <sys/resource.h>

namespace korvath::test {

// Answers the dialogs from a script instead of showing them, and records what they were asked.
class ScriptedFileDialogs : public FileDialogs
{
public:
    struct SaveRequest
    {
        QWidget *owner = nullptr;
        QString proposedName;
        FileFilter filter;
        QString defaultSuffix;
    };

    SaveChoice nextSave;
    std::optional<QString> nextOpen;
    std::function<void()> whileOpen; // runs while the "dialog" is up, as a modal loop would
    QList<SaveRequest> saveRequests;
    QList<FileFilter> openRequests;

    SaveChoice chooseSavePath(QWidget *owner, const QString &proposedName, const FileFilter &filter,
                              const QString &defaultSuffix) override
    {
        saveRequests.append({owner, proposedName, filter, defaultSuffix});
        if (whileOpen)
            whileOpen();
        return nextSave;
    }

    std::optional<QString> chooseOpenPath(QWidget *, const FileFilter &filter) override
    {
        openRequests.append(filter);
        if (whileOpen)
            whileOpen();
        return nextOpen;
    }
};

// The real Linux layer with counters and failure switches.
class TestHostPlatform : public LinuxHostPlatform
{
public:
    using LinuxHostPlatform::LinuxHostPlatform;

    bool failFolderLookup = false;
    bool failCreateFolder = false;
    bool failSync = false;
    bool failReplace = false;
    bool failIdentity = false;
    bool keyStoreUnavailable = false;
    std::optional<bool> openLinkAnswer; // unset: the real QDesktopServices path
    int protectCalls = 0;
    int unprotectCalls = 0;
    int folderLookups = 0;
    QList<QUrl> openedLinks;
    ScriptedFileDialogs dialogs;

    std::optional<QString> storageFolder() override
    {
        ++folderLookups;
        if (failFolderLookup)
            return std::nullopt;
        return LinuxHostPlatform::storageFolder();
    }

    bool createStorageFolder(const QString &folder) override
    {
        return !failCreateFolder && LinuxHostPlatform::createStorageFolder(folder);
    }

    bool syncFile(QFileDevice &file) override { return !failSync && LinuxHostPlatform::syncFile(file); }

    bool replaceFile(const QString &from, const QString &to) override
    {
        return !failReplace && LinuxHostPlatform::replaceFile(from, to);
    }

    QCoro::Task<std::optional<QByteArray>> protect(QByteArray plain) override
    {
        ++protectCalls;
        if (keyStoreUnavailable)
            return unavailable();
        return LinuxHostPlatform::protect(std::move(plain));
    }

    QCoro::Task<std::optional<QByteArray>> unprotect(QByteArray sealed) override
    {
        ++unprotectCalls;
        if (keyStoreUnavailable)
            return unavailable();
        return LinuxHostPlatform::unprotect(std::move(sealed));
    }

    std::optional<QString> newIdentity() override
    {
        if (failIdentity)
            return std::nullopt;
        return LinuxHostPlatform::newIdentity();
    }

    FileDialogs &fileDialogs() override { return dialogs; }

    bool openLink(const QUrl &link) override
    {
        if (!openLinkAnswer)
            return LinuxHostPlatform::openLink(link);
        openedLinks.append(link);
        return *openLinkAnswer;
    }

private:
    static QCoro::Task<std::optional<QByteArray>> unavailable() { co_return std::nullopt; }
};

// How a call ended, for tables.
struct Outcome
{
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    QVariant value;
    QString code;
    QString message;

    bool isError(const char *expectedCode) const { return kind == Kind::Error && code == QLatin1String(expectedCode); }
};

inline Outcome outcomeOf(QCoro::Task<QVariant> task)
{
    Outcome outcome;
    try {
        outcome.value = test::await(std::move(task));
        outcome.kind = Outcome::Kind::Success;
    } catch (const PlatformException &error) {
        outcome.kind = Outcome::Kind::Error;
        outcome.code = error.code;
        outcome.message = error.message;
    } catch (const MissingPluginException &) {
        outcome.kind = Outcome::Kind::NotImplemented;
    }
    return outcome;
}

// A key service of this test process alone, so parallel tests never share a key.
inline QString testKeyService()
{
    return QStringLiteral("lumeno.session-key.test-%1").arg(QCoreApplication::applicationPid());
}

inline bool removeTestKey()
{
    return test::await(SessionKeyStore::remove(testKeyService()));
}

class ChannelRig
{
public:
    ChannelRig()
    {
        // A data folder that does not exist yet, so tests can see what creates it.
        if (!m_home.isValid())
            qFatal("no temporary folder");
        m_dataHome = m_home.filePath(QStringLiteral("data"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome));
        auto platform = std::make_unique<TestHostPlatform>(testKeyService());
        platform->openLinkAnswer = true;
        m_platform = platform.get();
        m_channel = std::make_unique<SecureSessionChannel>(&m_messenger, &m_window, std::move(platform));
    }

    ~ChannelRig() { qunsetenv("XDG_DATA_HOME"); }

    TestHostPlatform &platform() { return *m_platform; }
    QWidget &window() { return m_window; }
    HostMessenger &messenger() { return m_messenger; }
    const MethodChannel &app() const { return m_app; }
    void dropChannel() { m_channel.reset(); }

    QString dataHome() const { return m_dataHome; }
    QString folder() const { return m_dataHome + QStringLiteral("/Korvath/Mobile"); }
    QString file(const QString &name) const { return folder() + QLatin1Char('/') + name; }
    QString scratch(const QString &name) const { return m_home.filePath(name); }

    Outcome call(const QString &method, const QVariant &arguments = {}) const
    {
        return outcomeOf(m_app.invokeMethod(method, arguments));
    }

private:
    QTemporaryDir m_home;
    QString m_dataHome;
    HostMessenger m_messenger;
    QWidget m_window;
    TestHostPlatform *m_platform = nullptr;
    std::unique_ptr<SecureSessionChannel> m_channel;
    MethodChannel m_app{QString::fromLatin1(sessionChannelName), &m_messenger};
};

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Files written by this process may grow no further than the limit while it lives: writes
// past it fail (EFBIG) even for root, which permission tricks cannot make fail.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_previous;
        lowered.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }

    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

    bool active() const { return m_active; }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
    bool m_active = false;
};

} // namespace korvath::test
