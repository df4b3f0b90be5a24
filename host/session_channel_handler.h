#pragma once

#include "core/channel/method_channel.h"
#include "host/session_storage.h"
#include "host/system_services.h"

#include <QCoroTask>
#include <QObject>

#include <deque>
#include <memory>

class QWidget;

namespace korvath {

class HostPlatform;

// Answers the calls of the session channel. The names are tried in a fixed order: the eight
// system services first (they work without the storage folder), then the folder lookup, whose
// failure answers every remaining name with "SECURE_STORAGE_UNAVAILABLE", then
// "predictionIdentity", "clear", "read" and "write"; any other name is not implemented.
//
// Calls are served one at a time in arrival order. A storage call may wait for the user's key
// store, a save for its write on a worker thread; calls that arrive meanwhile wait behind it.
// Every call is answered exactly once.
class SessionChannelHandler : public QObject
{
    Q_OBJECT

public:
    SessionChannelHandler(std::unique_ptr<HostPlatform> platform, QWidget *window, QObject *parent = nullptr);
    ~SessionChannelHandler() override;

    HostPlatform &platform() const { return *m_platform; }

    void handle(const MethodCall &call, const MethodResult &result);

private:
    struct Pending
    {
        MethodCall call;
        MethodResult result;
    };

    QCoro::Task<> serveQueue();
    QCoro::Task<> serve(MethodCall call, MethodResult result);

    std::shared_ptr<HostPlatform> m_platform;
    SystemServices m_services;
    SessionStorage m_storage;
    std::deque<Pending> m_queue;
    bool m_serving = false;
};

} // namespace korvath
