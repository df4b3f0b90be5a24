// Sessions: adoption, renewal, restore, profile, sign-out and the local end.
#include "core/net/session_keeper.h"

#include "core/net/core_endpoints.h"
#include "core/net/owner_guard.h"
#include "core/net/portal_failure.h"
#include "core/net/portal_gateway.h"
#include "core/net/portal_transport.h"
#include "core/net/sync_error.h"
#include "core/state/abandon_scope.h"
#include "core/state/app_settings.h"
#include "core/state/biometric_session_vault.h"
#include "core/state/clock.h"
#include "core/state/shared_operation.h"
#include "core/state/work_under_way.h"

#include <stdexcept>
#include <utility>

namespace korvath {

using namespace Qt::StringLiterals;
namespace endpoints = core::endpoints;

namespace {

// A malformed answer throws std::invalid_argument, not PortalFailure, so rotateOnce() and
// restore() take it in their catch-all branch and treat the session as rejected.
std::shared_ptr<const PortalSession> sessionFrom(const QJsonValue &tokens)
{
    if (!tokens.isObject())
        throw std::invalid_argument("session tokens are not an object");
    return std::make_shared<const PortalSession>(PortalSession::fromJson(tokens.toObject()));
}

} // namespace

// The vault and the settings come as pointers but are used without a null check, so both must be
// given and outlive the keeper.
SessionKeeper::SessionKeeper(PortalGateway &client, SessionState &state, AccountSettingsStore &accountStore,
                             PortalTransport &transport, BiometricSessionVault *vault, AppSettings *settings)
    : m_client(client), m_state(state), m_accountStore(accountStore), m_transport(transport), m_vault(vault),
      m_settings(settings)
{
}

// The first caller starts the renewal and later callers join it while it runs, so one refresh
// token is not sent by several renewals at once. All of them get the same outcome.
QCoro::Task<> SessionKeeper::refresh()
{
    // This local share keeps the operation alive for the wait after rotate() has cleared the
    // member.
    std::shared_ptr<SharedOperation> operation = m_refreshing;
    if (!operation) {
        operation = std::make_shared<SharedOperation>();
        // Stored before rotate() starts, because a QCoro task runs at once: a renewal that fails
        // without waiting must find its own operation here to clear it. The returned task is
        // dropped, as the outcome travels through the operation.
        m_refreshing = operation;
        // Every waiter shares the renewal: the one that starts it cannot give it up for all.
        const AbandonScope::Activation unscoped(nullptr);
        rotate(operation);
    }
    co_await SharedOperation::wait(operation);
}

// Catches everything and hands it to the operation, since no one awaits this task and an exception
// leaving it would be lost.
QCoro::Task<> SessionKeeper::rotate(std::shared_ptr<SharedOperation> operation)
{
    // The client may be destroyed while the renewal waits; its waiters still hear the outcome.
    const OwnerGuard alive(&m_client);
    std::exception_ptr error;
    try {
        co_await rotateOnce();
    } catch (...) {
        error = std::current_exception();
    }
    // Cleared before the waiters wake, so one that asks again starts a new renewal instead of
    // joining the finished one. The member is read only while the client stands.
    if (!alive.gone() && m_refreshing == operation)
        m_refreshing.reset();
    operation->complete(error);
}

// One renewal: sends the refresh token, swaps in the new session and saves it. A failure that
// rejects the session also signs the user out locally, then reaches the waiters unchanged.
QCoro::Task<> SessionKeeper::rotateOnce()
{
    if (!m_state.session())
        throw PortalFailure(u"دوباره وارد حساب شوید."_s);
    const OwnerGuard alive(&m_client);
    // Held as the very object the request was made for: comparing pointers later shows whether the
    // session was replaced or ended during a wait.
    const std::shared_ptr<const PortalSession> kept = m_state.session();
    std::exception_ptr error;
    bool rejected = false;
    try {
        const QJsonObject body{{u"refreshToken"_s, kept->refreshToken()}};
        PortalTransport::RequestOptions renewalOptions{.body = body};
        const QJsonValue tokens = co_await alive(m_transport.callData(endpoints::renewal, std::move(renewalOptions)));
        // The tokens belong to a session no longer current, so they are dropped and the renewal
        // ends without an error.
        if (m_state.session() != kept)
            co_return;
        m_state.renew(sessionFrom(tokens));
        // The renewed session stands even where the vault cannot keep it.
        co_await alive(keepForThisRunIfUnsaved(save()));
        Q_EMIT m_client.changed();
    } catch (const PortalFailure &failure) {
        alive.rethrowIfGone();
        error = std::current_exception();
        // A failure that does not end the session, such as a lost connection, keeps the user
        // signed in, and a later renewal may succeed.
        rejected = failure.sessionEnded();
    } catch (...) {
        alive.rethrowIfGone();
        error = std::current_exception();
        // Anything else, such as tokens that cannot be parsed, counts as a rejection.
        rejected = true;
    }
    if (!error)
        co_return;
    // A session that took the place of the rejected one during the wait must not be ended with it.
    if (rejected && m_state.session() == kept) {
        m_state.end();
        try {
            co_await alive(clearRememberedSession());
        } catch (...) {
            alive.rethrowIfGone();
            // The renewal's own failure is what the caller needs to see.
        }
        Q_EMIT m_client.changed();
    }
    std::rethrow_exception(error);
}

// Brings the vault in line with the present state: the session's record when it is to be
// remembered, otherwise no session record.
QCoro::Task<> SessionKeeper::save()
{
    // A page signed in waits for the key store as for a request.
    const WorkUnderWay::Scope underWay;
    if (m_remember && m_state.session())
        co_await m_vault->write(QString::fromUtf8(accountRecordText(*m_state.session())));
    else
        co_await clearRememberedSession();
}

// Awaits a save and turns its failure into a flag instead of an exception, so a sign-in or renewal
// does not fail over storage. Only the owner's disappearance still gets through.
QCoro::Task<> SessionKeeper::keepForThisRunIfUnsaved(QCoro::Task<> saving)
{
    const OwnerGuard alive(&m_client);
    bool failed = false;
    try {
        co_await alive(std::move(saving));
    } catch (...) {
        alive.rethrowIfGone();
        failed = true;
    }
    if (!failed) {
        // A save that works clears the flag, so a later failure is announced again.
        m_unremembered = false;
        co_return;
    }
    // A desktop without a key store refuses to keep the session (never in the clear): the
    // user stays signed in for this run and is told once.
    if (!m_unremembered)
        m_unrememberedNotice = true;
    m_unremembered = true;
}

// Reading the notice also clears it: a second call returns false until another one is raised.
bool SessionKeeper::takeUnrememberedNotice()
{
    return std::exchange(m_unrememberedNotice, false);
}

QCoro::Task<> SessionKeeper::clearRememberedSession()
{
    co_await m_vault->clearSession();
}

// Loads the profile and ties the settings to the account. It throws when the request fails, and
// callers decide whether that matters.
QCoro::Task<> SessionKeeper::refreshProfile()
{
    const OwnerGuard alive(&m_client);
    const int noted = m_state.generation();
    PortalTransport::RequestOptions profileOptions{};
    const QJsonValue data = co_await alive(m_transport.callData(endpoints::profile, std::move(profileOptions)));
    // After a sign-out or another sign-in during the wait, this profile belongs to an earlier
    // session and is dropped without an error.
    if (m_state.generation() != noted || !m_state.session())
        co_return;
    m_state.setProfile(data.toObject());
    m_settings->attachAccount(m_state.session()->ownerKey(), &m_accountStore);
    Q_EMIT m_client.changed();
}

// Makes the session current in memory first, then replaces what the vault holds. A vault that
// fails does not undo the sign-in.
QCoro::Task<> SessionKeeper::install(std::shared_ptr<const PortalSession> session, bool remember)
{
    const OwnerGuard alive(&m_client);
    m_state.begin(std::move(session));
    // Set before clearAndSave() starts, because save() reads it to choose between writing and
    // clearing.
    m_remember = remember;
    co_await alive(keepForThisRunIfUnsaved(clearAndSave()));
}

// Takes over the tokens of a fresh sign-in: session, then profile, then the signal. A profile
// failure is held back until the signal is out and then thrown, with the session already in place.
QCoro::Task<> SessionKeeper::adopt(QJsonObject tokens, bool remember)
{
    // Parsed before anything changes: a malformed answer leaves the previous state untouched.
    std::shared_ptr<const PortalSession> session = sessionFrom(tokens);
    const OwnerGuard alive(&m_client);
    co_await alive(install(std::move(session), remember));
    std::exception_ptr profileError;
    try {
        co_await alive(refreshProfile());
    } catch (...) {
        alive.rethrowIfGone();
        profileError = std::current_exception();
    }
    // The screens follow the new session even when its profile could not be loaded yet.
    Q_EMIT m_client.changed();
    if (profileError)
        std::rethrow_exception(profileError);
}

// Unlike install(), this lets a vault failure reach the caller. The flag is set after the old
// content is cleared, so a failing clear leaves it as it was.
QCoro::Task<> SessionKeeper::rememberAnew()
{
    const OwnerGuard alive(&m_client);
    co_await alive(m_vault->clear());
    m_remember = true;
    co_await save();
}

// The old content goes before the new record is written; if clearing throws, nothing is written.
QCoro::Task<> SessionKeeper::clearAndSave()
{
    const WorkUnderWay::Scope underWay;
    const OwnerGuard alive(&m_client);
    co_await alive(m_vault->clear());
    co_await save();
}

// Signs in from what the vault remembers. An account record holds the session itself, while a
// device record holds a credential that is first exchanged for tokens. Either way the profile is
// loaded next and the account record saved.
QCoro::Task<> SessionKeeper::restore()
{
    const OwnerGuard alive(&m_client);
    // Every wait below may let a sign-in or sign-out happen; a changed generation shows it, and
    // that newer state wins over the remembered one.
    const int noted = m_state.generation();
    const std::optional<QString> text = co_await alive(m_vault->read());
    if (!text || m_state.generation() != noted)
        co_return;

    bool fromDevice = false;
    std::exception_ptr error;
    bool rejected = false;
    try {
        RememberedRecord record = readRememberedRecord(*text);
        bool superseded = false;
        std::shared_ptr<const PortalSession> session;
        if (record.kind == RememberedRecord::Kind::Device) {
            fromDevice = true;
            const QJsonObject body{{u"credential"_s, record.credential}};
            PortalTransport::RequestOptions deviceResumeOptions{.body = body};
            const QJsonValue tokens = co_await alive(m_transport.callData(endpoints::deviceResume, std::move(deviceResumeOptions)));
            // Only noted here, so the tokens are ignored and the vault is left to the newer
            // sign-in.
            if (m_state.generation() != noted)
                superseded = true;
            else
                session = sessionFrom(tokens);
        } else if (record.kind == RememberedRecord::Kind::Account) {
            session = std::make_shared<const PortalSession>(*record.session);
        }
        if (!superseded && session) {
            // The new session has a generation of its own, which the check after the profile load
            // needs in place of the noted one.
            const int adopted = m_state.begin(std::move(session));
            m_remember = true;
            co_await alive(refreshProfile());
            // Also replaces a device record by the account record.
            if (m_state.generation() == adopted && m_state.session())
                co_await alive(keepForThisRunIfUnsaved(save()));
        } else if (!superseded && record.kind == RememberedRecord::Kind::Unknown) {
            // A record of unknown kind cannot sign anyone in, so it is removed instead of being
            // read again at the next start.
            co_await alive(clearRememberedSession());
        }
    } catch (const PortalFailure &failure) {
        alive.rethrowIfGone();
        error = std::current_exception();
        // Without a rejection the record stays, so a start without a connection does not cost the
        // user the remembered sign-in.
        rejected = failure.sessionEnded();
    } catch (...) {
        alive.rethrowIfGone();
        error = std::current_exception();
        rejected = true;
    }
    // The noted generation fits a failure before begin(), the next one a failure after it. With 3
    // noted, 3 or 4 is ended here, while 5 means something newer took over and is left alone.
    if (error && rejected && (m_state.generation() == noted || m_state.generation() == noted + 1)) {
        m_state.end();
        try {
            if (fromDevice)
                co_await alive(m_vault->clear());
            else
                co_await alive(clearRememberedSession());
        } catch (...) {
            alive.rethrowIfGone();
            // The restore's own failure is what the caller needs to see.
        }
    }
    Q_EMIT m_client.changed();
    if (error)
        std::rethrow_exception(error);
}

// Tells the server first, while the refresh token is still at hand, then signs out locally.
QCoro::Task<> SessionKeeper::logout()
{
    // With no session there is nothing to tell the server, but the settings and the remembered
    // record are still cleaned up.
    if (!m_state.session()) {
        m_state.end();
        m_settings->detachAccount();
        co_await clearRememberedSession();
        co_return;
    }
    // A renewal replaces the session object but keeps the generation: only a real sign-in or
    // sign-out in the meantime means this sign-out is out of date.
    const OwnerGuard alive(&m_client);
    const int noted = m_state.generation();
    try {
        const QJsonObject body{{u"refreshToken"_s, m_state.session()->refreshToken()}};
        PortalTransport::RequestOptions browserLogoutOptions{.body = body, .browserLogout = true};
        co_await alive(m_transport.call(endpoints::browserLogout, std::move(browserLogoutOptions)));
    } catch (const PortalFailure &) {
        alive.rethrowIfGone();
        // The local sign-out follows whatever the server said.
    }
    // Someone signed in or out while the server was asked, and that newer state must not be
    // dropped.
    if (m_state.generation() != noted)
        co_return;
    co_await dropSession(false);
}

QCoro::Task<> SessionKeeper::endLocalSession()
{
    return dropSession(true);
}

// Ends the session in memory before the first wait, so no code running meanwhile finds it. The
// argument chooses between clear() and clearSession() on the vault; an error from either is thrown
// after the signal.
QCoro::Task<> SessionKeeper::dropSession(bool clearVault)
{
    m_state.end();
    m_settings->detachAccount();
    m_remember = false;
    m_unremembered = false;
    m_unrememberedNotice = false;
    const OwnerGuard alive(&m_client);
    std::exception_ptr error;
    try {
        if (clearVault)
            co_await alive(m_vault->clear());
        else
            co_await alive(clearRememberedSession());
    } catch (...) {
        alive.rethrowIfGone();
        error = std::current_exception();
    }
    // The screens follow the sign-out even when the vault could not be cleared.
    Q_EMIT m_client.changed();
    if (error)
        std::rethrow_exception(error);
}

// Gives the sync code an access token with some life left. A missing or replaced session is
// reported as SyncError, while a failed renewal passes on its own exception.
QCoro::Task<QString> SessionKeeper::syncToken()
{
    if (!m_state.session())
        throw SyncError(u"SESSION_EXPIRED"_s, 0);
    const OwnerGuard alive(&m_client);
    const int noted = m_state.generation();
    // At 12:00:00 a token expiring at 12:00:59 is renewed first, and one expiring at 12:01:00 is
    // used as it is.
    if (m_state.session()->expiresAt() < Clock::current().now().addSecs(60))
        co_await alive(refresh());
    // A renewal keeps the generation, so a different one means another sign-in or a sign-out,
    // whose token this caller must not get.
    if (m_state.generation() != noted || !m_state.session())
        throw SyncError(u"SESSION_EXPIRED"_s, 0);
    co_return m_state.session()->accessToken();
}

} // namespace korvath
