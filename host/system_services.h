#pragma once

#include "core/channel/method_channel.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace korvath {

class HostPlatform;

// The channel's eight services of the desktop: "share", "activateWindow", "appInfo",
// "saveFile", "pickImage", "pickDocument", "localNetworkProxy" and "openLink". None of them
// needs the storage folder.
class SystemServices
{
public:
    static constexpr qsizetype maxLinkBytes = 8192;
    static constexpr qsizetype minShareBytes = 8;
    static constexpr qsizetype maxExportNameBytes = 120;
    static constexpr qsizetype maxExportBytes = 32 * 1024 * 1024;

    SystemServices(std::shared_ptr<HostPlatform> platform, QWidget *window);

    // Serves the call when it names one of the eight services and ends once it is answered;
    // false (and nothing answered) for any other name. The file services show modal dialogs
    // and go on when they close. A file to save is written on a worker thread and answered
    // back on this one; the object may go meanwhile.
    QCoro::Task<bool> serve(MethodCall call, MethodResult result) const;

    // "127.0.0.1:<port>" from a proxy setting such as "http://127.0.0.1:3128/" or
    // "http=127.0.0.1:8080;https=127.0.0.1:3128"; nothing for any other proxy.
    static std::optional<QString> loopbackProxy(const QString &setting);

private:
    void share(const QVariant &argument, const MethodResult &result) const;
    void activateWindow(const MethodResult &result) const;
    void appInfo(const MethodResult &result) const;
    QCoro::Task<> saveFile(QVariant argument, MethodResult result) const;
    void pickImage(const MethodResult &result) const;
    void pickDocument(const MethodResult &result) const;
    void localNetworkProxy(const MethodResult &result) const;
    void openLink(const QVariant &argument, const MethodResult &result) const;

    QWidget *dialogOwner() const;

    std::shared_ptr<HostPlatform> m_platform;
    QPointer<QWidget> m_window;
};

} // namespace korvath
