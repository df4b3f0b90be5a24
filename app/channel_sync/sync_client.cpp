#include "channel_sync/sync_client.h"

#include "core/net/sync_error.h"
#include "core/state/app_config.h"
#include "core/net/portal_client.h"

#include <QNetworkAccessManager>

namespace korvath {

SyncClient::SyncClient(const QString &baseAddress, AccessTokenProvider tokenProvider, QObject *parent)
    : QObject(parent), m_baseUri(baseAddress, QUrl::StrictMode), m_tokenProvider(std::move(tokenProvider)),
      m_network(new QNetworkAccessManager(this))
{
    if (!m_baseUri.isValid() || m_baseUri.scheme() != QStringLiteral("https") || m_baseUri.host().isEmpty()
        || !m_baseUri.userInfo().isEmpty() || m_baseUri.hasQuery() || m_baseUri.hasFragment())
        throw SyncError(QStringLiteral("CONFIGURATION_REQUIRED"));
    m_network->setTransferTimeout(0);
}

SyncClient::~SyncClient() = default;

SyncClientHooks syncClientHooks()
{
    return {
        [](PortalClient *owner) -> SyncClient * {
            return new SyncClient(owner->baseUri().toString(QUrl::FullyEncoded), [owner] { return owner->syncToken(); },
                                  owner);
        },
        [](SyncClient *client) { client->disconnect(); },
    };
}

QCoro::Task<> SyncClient::disconnect()
{
    m_disconnected = true;
    co_return;
}

} // namespace korvath
