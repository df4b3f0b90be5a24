#include "core/net/portal_client.h"

#include "core/net/live_score_stream.h"
#include "core/net/portal_failure.h"
#include "core/net/portal_links.h"
#include "core/state/app_config.h"
#include "core/state/app_settings.h"
#include "core/text/ordered_json.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace korvath {

using namespace Qt::StringLiterals;

PortalClient::PortalClient(BiometricSessionVault *vault, AppSettings *settings, QObject *parent)
    : PortalGateway(parent), m_vault(vault), m_settings(settings), m_baseUri(AppConfig::current().apiOrigin, QUrl::StrictMode),
      m_network(new QNetworkAccessManager(this)), m_transport(*this, m_sessions, m_network, m_baseUri),
      m_sessions(*this, sessionState(), *this, m_transport, vault, settings), m_signIn(*this, m_sessions, m_transport, vault, settings),
      m_uploads(*this, m_transport), m_records(*this, m_transport)
{
    const bool bareHttpsOrigin = m_baseUri.isValid() && m_baseUri.scheme() == u"https"_s
        && !m_baseUri.host().isEmpty() && m_baseUri.userInfo().isEmpty() && !m_baseUri.hasQuery() && !m_baseUri.hasFragment();
    if (!bareHttpsOrigin)
        throw PortalFailure(u"نشانی امن سرور تنظیم نشده است."_s);
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network->setTransferTimeout(0);
}

PortalClient::~PortalClient()
{
    // The settings outlive the client; they must not save to it once it has gone.
    if (m_settings && m_settings->client() == this)
        m_settings->detachAccount();
}

void PortalClient::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    startRelayDisconnect();
    // Every reply in flight is dropped, which stops it without failing a second time one that
    // has failed already; their exchanges end as failures.
    for (QNetworkReply *reply : m_network->findChildren<QNetworkReply *>())
        reply->deleteLater();
    QObject::disconnect(this, &PortalGateway::changed, nullptr, nullptr);
}

void PortalClient::setChannelSyncHooks(ChannelSyncHooks hooks)
{
    m_syncHooks = std::move(hooks);
}

ChannelSyncConnection *PortalClient::makeChannelSync(ChannelSyncConnection *&slot)
{
    if (!slot && m_syncHooks.create)
        slot = m_syncHooks.create(this);
    return slot;
}

void PortalClient::startRelayDisconnect()
{
    if (ChannelSyncConnection *relay = vantraPublicationRelay())
        relay->startDisconnect();
}

ChannelSyncConnection *PortalClient::channelSync()
{
    return makeChannelSync(m_channelSync);
}

ChannelSyncConnection *PortalClient::vantraPublicationRelay()
{
    return makeChannelSync(m_vantraPublicationRelay);
}

ChannelSyncConnection *PortalClient::automaticChannelSync()
{
    return makeChannelSync(m_automaticChannelSync);
}

QCoro::Task<> PortalClient::logout()
{
    startRelayDisconnect();
    return m_sessions.logout();
}

std::optional<QUrl> PortalClient::imageUri(const QString &reference) const
{
    return contentImageUri(m_baseUri, reference);
}

std::unique_ptr<LiveScoreStream> PortalClient::liveScores() const
{
    return watchLiveScores(m_baseUri);
}

QCoro::Task<bool> PortalClient::loginSocial(QString provider, SocialLoginFlow *flow)
{
    // 2: this client's platform number, as in every call that names one.
    return m_signIn.loginSocial([this, provider = std::move(provider), flow] { return flow->run(this, provider, 2); });
}

QCoro::Task<QJsonObject> PortalClient::beginRegistration(OrderedJson identity)
{
    return m_signIn.beginRegistration(std::move(identity));
}

QCoro::Task<QJsonValue> PortalClient::uploadCorporateDocument(OrderedJson metadata, QByteArray document)
{
    return m_uploads.uploadCorporateDocument(std::move(metadata), std::move(document));
}

} // namespace korvath
