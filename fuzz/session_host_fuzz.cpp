// Any bytes sent to the host's end of the session channel "lumeno/session", served by the real
// handler (storage, identity, system services) over a platform layer of this target's own that
// touches nothing outside a private temporary folder and never shows a dialog.
//
// Invariants checked on every input:
// - the host answers the call exactly once, whatever the bytes, and never crashes or stalls;
// - the answer decodes as a reply of the channel ("not implemented" is the empty reply);
// - a malformed message is answered with the error "MALFORMED_MESSAGE";
// - every error the host sends carries a code and a message.
#include "core/channel/channel_names.h"
#include "core/channel/method_codec.h"
#include "host/host_messenger.h"
#include "host/platform/file_dialogs.h"
#include "core/channel/method_channel.h"
#include "host/platform/host_platform.h"
#include "host/session_channel_handler.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace korvath;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

class NoDialogs : public FileDialogs
{
public:
    SaveChoice chooseSavePath(QWidget *, const QString &, const FileFilter &, const QString &) override { return {}; }
    std::optional<QString> chooseOpenPath(QWidget *, const FileFilter &) override { return std::nullopt; }
};

// Keeps to one temporary folder; "sealing" is a reversible marker, so a sealed blob opens only
// when it carries it, as with a real key.
class SandboxPlatform : public HostPlatform
{
public:
    explicit SandboxPlatform(QString folder) : m_folder(std::move(folder)) {}

    std::optional<QString> storageFolder() override { return m_folder; }
    bool createStorageFolder(const QString &folder) override { return QDir().mkpath(folder); }
    bool syncFile(QFileDevice &file) override { return file.flush(); }
    bool replaceFile(const QString &from, const QString &to) override
    {
        QFile::remove(to);
        return QFile::rename(from, to);
    }
    QCoro::Task<std::optional<QByteArray>> protect(QByteArray plain) override
    {
        co_return std::optional<QByteArray>(QByteArrayLiteral("sealed:") + plain);
    }
    QCoro::Task<std::optional<QByteArray>> unprotect(QByteArray sealed) override
    {
        if (!sealed.startsWith("sealed:"))
            co_return std::nullopt;
        co_return std::optional<QByteArray>(sealed.mid(7));
    }
    std::optional<QString> newIdentity() override { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }
    FileDialogs &fileDialogs() override { return m_dialogs; }
    bool openLink(const QUrl &) override { return false; }
    bool share(QWidget *, const QString &) override { return false; }
    void activateWindow(QWidget *) override {}
    QString proxySetting() override { return {}; }
    QString systemName() override { return QStringLiteral("linux"); }

private:
    QString m_folder;
    NoDialogs m_dialogs;
};

// The host's end as the program builds it: the handler on the channel, on the messenger.
struct Host
{
    QTemporaryDir folder;
    HostMessenger messenger;
    QWidget window;
    SessionChannelHandler *handler = nullptr;
    std::unique_ptr<MethodChannel> channel;
};

Host *host = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    host = new Host;
    host->handler = new SessionChannelHandler(std::make_unique<SandboxPlatform>(host->folder.path()), &host->window);
    host->channel = std::make_unique<MethodChannel>(QString::fromLatin1(sessionChannelName), &host->messenger);
    host->channel->setMethodCallHandler(
        [handler = host->handler](const MethodCall &call, const MethodResult &result) { handler->handle(call, result); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray message(reinterpret_cast<const char *>(data), qsizetype(size));
    int answers = 0;
    QByteArray answer;
    host->messenger.send(QString::fromLatin1(sessionChannelName), message, [&](const QByteArray &reply) {
        ++answers;
        answer = reply;
    });
    QElapsedTimer waited;
    waited.start();
    while (answers == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Anything queued after the answer runs too: a second answer would show now.
    QCoreApplication::processEvents();
    check(answers == 1);
    const std::optional<MethodReply> reply = MethodCodec::decodeReply(answer);
    check(reply.has_value());
    if (reply->kind == MethodReply::Kind::Error)
        check(!reply->error.code.isEmpty() && !reply->error.message.isEmpty());
    if (!MethodCodec::decodeCall(message))
        check(reply->kind == MethodReply::Kind::Error && reply->error.code == QLatin1String("MALFORMED_MESSAGE"));
    return 0;
}
