#pragma once

#include "core/net/portal_session.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace korvath {

class AccountSettingsStore;
class AppSettings;
class BiometricSessionVault;
class PortalGateway;
class PortalTransport;
class SessionState;
class SharedOperation;

// The client's session from sign-in to sign-out: it adopts a new session, keeps it in the
// vault (or for this run only where the vault cannot), renews it, restores it at start-up,
// loads its profile, and ends it on the server and here. It is the one writer of the session
// state the gateway shows.
//
// It belongs to the client and lives exactly as long: after every wait it looks whether the
// client still stands before it touches anything of its own.
class SessionKeeper
{
public:
    SessionKeeper(PortalGateway &client, SessionState &state, AccountSettingsStore &accountStore,
                  PortalTransport &transport, BiometricSessionVault *vault, AppSettings *settings);

    bool remember() const { return m_remember; }
    // The current session could not be kept in the vault: it lasts for this run only.
    bool unremembered() const { return m_unremembered; }
    // True once after a session could not be kept, so the account page says so once.
    bool takeUnrememberedNotice();

    // Renews the session; every caller meanwhile waits for the same renewal.
    QCoro::Task<> refresh();
    // The access token of the channel-sync connections, renewed when it lapses within a
    // minute; fails with SyncError.
    QCoro::Task<QString> syncToken();
    QCoro::Task<> refreshProfile();
    QCoro::Task<> restore();
    // Signs out on the server (whatever it answers), then here.
    QCoro::Task<> logout();
    // Signs out here only, and clears everything the vault holds.
    QCoro::Task<> endLocalSession();

    // The session of a sign-in takes the place of any other, with its profile still to load,
    // and is kept in the vault (or for this run only).
    QCoro::Task<> install(std::shared_ptr<const PortalSession> session, bool remember);
    // install() from the tokens of a sign-in, then the profile; the screens follow even when
    // the profile fails, which is then thrown.
    QCoro::Task<> adopt(QJsonObject tokens, bool remember);
    // From now on the session is remembered in the vault.
    void keepRemembered() { m_remember = true; }
    // The vault cleared of everything, then the session kept in it again as remembered.
    QCoro::Task<> rememberAnew();

private:
    QCoro::Task<> rotate(std::shared_ptr<SharedOperation> operation);
    QCoro::Task<> rotateOnce();
    QCoro::Task<> save();
    QCoro::Task<> clearRememberedSession();
    // Runs a vault write of the session; its failure leaves the session standing for this run.
    QCoro::Task<> keepForThisRunIfUnsaved(QCoro::Task<> saving);
    QCoro::Task<> clearAndSave();
    // Signs out here: session, profile and account settings go, then the remembered session
    // (or, with clearVault, everything the vault holds).
    QCoro::Task<> dropSession(bool clearVault);

    PortalGateway &m_client;
    SessionState &m_state;
    AccountSettingsStore &m_accountStore;
    PortalTransport &m_transport;
    BiometricSessionVault *m_vault;
    AppSettings *m_settings;
    bool m_remember = false;
    bool m_unremembered = false;
    bool m_unrememberedNotice = false;
    std::shared_ptr<SharedOperation> m_refreshing;
};

} // namespace korvath
