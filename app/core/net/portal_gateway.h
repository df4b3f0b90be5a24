#pragma once

#include "core/net/portal_session.h"
#include "core/net/session_state.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace korvath {

class ArticleLikeHistory;

// What screens ask of the client besides plain requests: the session state, the permission
// queries that decide what a user sees, the clock and the journal of article likes.
class PortalGateway : public QObject
{
    Q_OBJECT

public:
    ~PortalGateway() override;

    // The signed-in session; null when signed out. Sessions are compared by identity.
    std::shared_ptr<const PortalSession> currentSession() const { return m_state.session(); }
    bool signedIn() const { return m_state.session() != nullptr; }
    // The owner key of the current session, none when signed out.
    std::optional<QString> currentOwnerKey() const;
    // The answer of core::endpoints::profile; none until loaded.
    const std::optional<QJsonObject> &profile() const { return m_state.profile(); }
    // Raised on every sign-in and sign-out, not by a renewal.
    int generation() const { return m_state.generation(); }

    // Permission queries: false until the profile is loaded and while signed out. The token
    // only decides what the interface shows; the server authorises every action itself.
    bool canAdmin() const;
    bool canSync() const;
    bool adminAllows(qint64 permission) const;
    std::function<bool(qint64)> permissionTest() const;

    // The current local time.
    QDateTime now() const;

    // The journal of this installation's article likes, made on first use over the device's
    // preferences and kept for the whole run.
    ArticleLikeHistory &articleLikes();

Q_SIGNALS:
    // Sign-in, sign-out, renewal, profile or picture change.
    void changed();

protected:
    explicit PortalGateway(QObject *parent = nullptr);

    // For the client to hand to its SessionKeeper, the state's one writer.
    SessionState &sessionState() { return m_state; }

private:
    bool holds(std::initializer_list<qint64> permissions) const;

    SessionState m_state;
    std::unique_ptr<ArticleLikeHistory> m_articleLikes;
};

} // namespace korvath
