#pragma once

#include "core/state/app_config.h"
#include "dev_bot_api.h"
#include "dev_connect_proxy.h"
#include "dev_sync.h"
#include "portal_fixture.h"

#include <memory>

namespace korvath::test {

// The channel-sync stand-ins beside a fixture's server: the sync API with its sockets, a Bot
// API host on loopback that the client is pointed at, and a CONNECT proxy in front of it.
class SyncStandIn
{
public:
    explicit SyncStandIn(PortalFixture &fixture) : m_fixture(fixture)
    {
        if (!bot.start(fixture.server.certificates()) || !proxy.start(bot.port()))
            qFatal("channel-sync stand-ins did not start");
        AppConfig config = AppConfig::current();
        config.telegramHost = QStringLiteral("127.0.0.1");
        config.telegramPort = bot.port();
        AppConfig::setCurrent(config);
        sync = std::make_unique<devserver::DevSync>(fixture.server, fixture.tokens, bot.port());
    }

    ~SyncStandIn() { sync.reset(); }

    // What the host answers for the desktop's proxy setting to send the relay through it.
    void useProxy() { m_fixture.localProxy = QStringLiteral("127.0.0.1:%1").arg(proxy.port()); }

    static QString path(const QString &call) { return QStringLiteral("/api/v1.0/Bot/ChannelSync/") + call; }

    devserver::DevBotApi bot;
    devserver::DevConnectProxy proxy;
    std::unique_ptr<devserver::DevSync> sync;

private:
    PortalFixture &m_fixture;
};

} // namespace korvath::test
