#pragma once

#include "core/net/portal_session.h"

#include <QJsonObject>

#include <memory>
#include <optional>
#include <utility>

namespace korvath {

// The client's session state: the signed-in session, its profile, and the generation that every
// sign-in and sign-out raises and a renewal keeps. It is held here only: the client's
// SessionKeeper is its one writer, and everything else reads it through the gateway.
class SessionState
{
public:
    // Null when signed out. Sessions are compared by identity.
    const std::shared_ptr<const PortalSession> &session() const { return m_session; }
    // The answer of core::endpoints::profile; none until loaded.
    const std::optional<QJsonObject> &profile() const { return m_profile; }
    int generation() const { return m_generation; }

    // A sign-in: the session takes the place of any other, its profile still to load. Returns
    // the sign-in's generation.
    int begin(std::shared_ptr<const PortalSession> session)
    {
        m_session = std::move(session);
        m_profile.reset();
        return ++m_generation;
    }
    // A renewal: the same sign-in goes on under new tokens, with its profile.
    void renew(std::shared_ptr<const PortalSession> session) { m_session = std::move(session); }
    void setProfile(QJsonObject profile) { m_profile = std::move(profile); }
    // A sign-out: the session and its profile go.
    void end()
    {
        m_session.reset();
        m_profile.reset();
        ++m_generation;
    }

private:
    std::shared_ptr<const PortalSession> m_session;
    std::optional<QJsonObject> m_profile;
    int m_generation = 0;
};

} // namespace korvath
