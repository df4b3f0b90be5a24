#include "core/net/account_binding.h"

#include "core/net/portal_gateway.h"

namespace korvath {

AccountBinding::AccountBinding(PortalGateway *client, QObject *parent, OnAnotherAccount onAnother)
    : AccountBinding(client, client ? client->currentOwnerKey() : std::nullopt, parent)
{
    m_onAnother = onAnother;
}

AccountBinding::AccountBinding(PortalGateway *client, std::optional<QString> account, QObject *parent)
    : QObject(parent), m_client(client), m_account(std::move(account))
{
    if (client)
        connect(client, &PortalGateway::changed, this, &AccountBinding::sessionChanged);
}

bool AccountBinding::holds() const
{
    return m_client && m_account && m_client->currentOwnerKey() == m_account;
}

bool AccountBinding::holds(const std::optional<QString> &startedUnder) const
{
    return startedUnder == m_account && holds();
}

void AccountBinding::sessionChanged()
{
    if (m_onAnother == OnAnotherAccount::Rebind && m_client) {
        const std::optional<QString> signedIn = m_client->currentOwnerKey();
        if (signedIn != m_account) {
            m_account = signedIn;
            Q_EMIT rebound();
            return;
        }
    }
    Q_EMIT changed();
}

} // namespace korvath
