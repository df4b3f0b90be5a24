#pragma once

#include <QObject>
#include <QPointer>

namespace korvath {

class PortalClient;

// Reports this installation to the server. The report and its daily heartbeat arrive with the
// account area; until then start() only keeps the client.
class InstallationTracker : public QObject
{
    Q_OBJECT

public:
    static InstallationTracker &instance();
    void start(PortalClient *client);
    bool started() const { return m_client != nullptr; }

private:
    InstallationTracker() = default;
    QPointer<PortalClient> m_client;
};

} // namespace korvath
