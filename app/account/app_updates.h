#pragma once

#include <QObject>
#include <QPointer>

namespace korvath {

class PortalClient;

// The one update service. Release checks and the verified installer arrive with the account
// area; until then it holds no offer, so the badge never shows and start() only keeps the
// client.
class AppUpdates : public QObject
{
    Q_OBJECT

public:
    static AppUpdates &instance();

    // True when an offered build is newer than the installed one and not yet marked as seen.
    bool badge() const { return false; }
    void start(PortalClient *client);
    bool started() const { return m_client != nullptr; }

Q_SIGNALS:
    void changed();

private:
    AppUpdates() = default;
    QPointer<PortalClient> m_client;
};

} // namespace korvath
