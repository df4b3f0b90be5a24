#include "core/net/account_binding.h"

#include "core/net/portal_gateway.h"

namespace korvath {

AccountBinding::AccountBinding(PortalGateway *client, QObject *parent, OnAnotherAccount onAnother, SignedOut signedOut,
                               Binds binds)
    : AccountBinding(client, client && binds == Binds::WhenMade ? client->currentOwnerKey() : std::nullopt, parent)
{
    m_onAnother = onAnother;
    m_signedOut = signedOut;
    m_bound = binds == Binds::WhenMade;
}

AccountBinding::AccountBinding(PortalGateway *client, std::optional<QString> account, QObject *parent)
    : QObject(parent), m_client(client), m_account(std::move(account))
{
    if (client)
        connect(client, &PortalGateway::changed, this, &AccountBinding::sessionChanged);
}

void AccountBinding::bindIfDue() const
{
    if (m_bound || !m_client || !m_client->signedIn())
        return;
    m_account = m_client->currentOwnerKey();
    m_bound = true;
}

std::optional<QString> AccountBinding::account() const
{
    bindIfDue();
    return m_account;
}

bool AccountBinding::holds() const
{
    bindIfDue();
    if (!m_client || !m_bound || (!m_account && m_signedOut == SignedOut::NeverHolds))
        return false;
    return m_client->currentOwnerKey() == m_account;
}

bool AccountBinding::holds(const std::optional<QString> &startedUnder) const
{
    return holds() && startedUnder == m_account;
}

void AccountBinding::sessionChanged()
{
    if (m_onAnother == OnAnotherAccount::Rebind && m_bound && m_client) {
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
