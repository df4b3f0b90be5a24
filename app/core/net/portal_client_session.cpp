// Sessions of PortalClient: renewal, restore, profile, sign-out and the local end.
#include "core/net/portal_client.h"

#include "core/net/owner_guard.h"
#include "core/net/sync_error.h"
#include "core/state/abandon_scope.h"
#include "core/state/app_settings.h"
#include "core/state/biometric_session_vault.h"
#include "core/state/clock.h"
#include "core/net/portal_failure.h"
#include "core/state/shared_operation.h"

#include <QPointer>

#include <stdexcept>
#include <utility>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Throws for anything but an object, so callers parse before they touch m_session and a bad answer
// cannot leave half a session behind.
std::shared_ptr<const PortalSession> sessionFrom(const QJsonValue &tokens)
{
    if (!tokens.isObject())
        throw std::invalid_argument("session tokens are not an object");
    return std::make_shared<const PortalSession>(PortalSession::fromJson(tokens.toObject()));
}

} // namespace

// Joins the renewal already under way or starts one, so several requests that find the token
// expired cause a single call to the server.
QCoro::Task<> PortalClient::refresh()
{
    std::shared_ptr<SharedOperation> operation = m_refreshing;
    if (!operation) {
        operation = std::make_shared<SharedOperation>();
        // Stored before rotate() starts, because a QCoro task runs at once up to its first
        // suspension: a second caller must already find it, and a renewal that ends immediately
        // must be able to clear it.
        m_refreshing = operation;
        // Every waiter shares the renewal: the one that starts it cannot give it up for all.
        const AbandonScope::Activation unscoped(nullptr);
        rotate(operation);
    }
    // Waits on the local pointer, since rotate() may have reset m_refreshing by now.
    co_await SharedOperation::wait(operation);
}

// Carries the outcome of rotateOnce() to the waiters. It runs detached, so an exception has to
// travel through the operation instead of being thrown to a caller.
QCoro::Task<> PortalClient::rotate(std::shared_ptr<SharedOperation> operation)
{
    // The client may be destroyed while the renewal waits; its waiters still hear the outcome.
    QPointer<PortalClient> self(this);
    std::exception_ptr error;
    try {
        co_await rotateOnce();
    } catch (...) {
        error = std::current_exception();
    }
    // Cleared before the waiters resume: one that calls refresh() again right away then starts a
    // new renewal instead of joining the finished one.
    if (self && m_refreshing == operation)
        m_refreshing.reset();
    operation->complete(error);
}

// Exchanges the refresh token for a new session. Success swaps m_session and leaves m_generation
// alone, so work that noted the generation carries on; a rejected renewal ends the session locally
// and raises it.
QCoro::Task<> PortalClient::rotateOnce()
{
    if (!m_session)
        throw PortalFailure(u"دوباره وارد حساب شوید."_s);
    const OwnerGuard alive(this);
    // Kept to recognise after each wait whether this is still the client's session; comparing the
    // pointers is enough because a session object is replaced, not edited.
    const std::shared_ptr<const PortalSession> kept = m_session;
    std::exception_ptr error;
    bool rejected = false;
    try {
        RequestOptions options;
        options.body = QJsonObject{{u"refreshToken"_s, kept->refreshToken()}};
        const Reply reply = co_await alive(request("POST", u"Authentication/RefreshToken"_s, options));
        if (!reply.data.isObject())
            throw std::runtime_error("renewal answer is not an object");
        // A sign-in or sign-out happened during the request, so the answer belongs to a session no
        // longer in use and is dropped.
        if (m_session != kept)
            co_return;
        m_session = sessionFrom(reply.data);
        // The renewed session stands even where the vault cannot keep it.
        co_await alive(keepForThisRunIfUnsaved(save()));
        Q_EMIT changed();
    } catch (const PortalFailure &failure) {
        alive.rethrowIfGone();
        error = std::current_exception();
        // A failure that does not say the session ended keeps the user signed in, and the same
        // refresh token can be tried again later.
        rejected = failure.sessionEnded();
    } catch (...) {
        alive.rethrowIfGone();
        error = std::current_exception();
        // Any other exception, such as an answer that is not an object, counts as a rejection and
        // signs the user out.
        rejected = true;
    }
    if (!error)
        co_return;
    // Only the session that was being renewed is dropped; one adopted in the meantime stays.
    if (rejected && m_session == kept) {
        ++m_generation;
        m_session.reset();
        m_profile.reset();
        try {
            co_await alive(clearRememberedSession());
        } catch (...) {
            alive.rethrowIfGone();
            // The renewal's own failure is what the caller needs to see.
        }
        Q_EMIT changed();
    }
    std::rethrow_exception(error);
}

// Brings the vault in line with the current state: the record is written when there is a session
// to remember, and otherwise the stored one is removed. Callers therefore set m_session and
// m_remember first.
QCoro::Task<> PortalClient::save()
{
    if (m_remember && m_session)
        co_await m_vault->write(QString::fromUtf8(accountRecordText(*m_session)));
    else
        co_await clearRememberedSession();
}

// Awaits a save that is already running and turns its failure into flags instead of an exception.
// The notice is raised on the first failure only: two failed saves in a row give one notice, while
// a success in between arms it again.
QCoro::Task<> PortalClient::keepForThisRunIfUnsaved(QCoro::Task<> saving)
{
    const OwnerGuard alive(this);
    bool failed = false;
    try {
        co_await alive(std::move(saving));
    } catch (...) {
        alive.rethrowIfGone();
        failed = true;
    }
    if (!failed) {
        m_unremembered = false;
        co_return;
    }
    // A desktop without a key store refuses to keep the session (never in the clear): the
    // user stays signed in for this run and is told once.
    if (!m_unremembered)
        m_unrememberedNotice = true;
    m_unremembered = true;
}

// Reading the notice also lowers it, so a second call returns false until another save raises it.
bool PortalClient::takeUnrememberedNotice()
{
    return std::exchange(m_unrememberedNotice, false);
}

QCoro::Task<> PortalClient::clearRememberedSession()
{
    co_await m_vault->clearSession();
}

// Loads the profile for the current session and links the settings to its owner. Permission
// queries answer false until m_profile is set here.
QCoro::Task<> PortalClient::refreshProfile()
{
    const OwnerGuard alive(this);
    const int noted = m_generation;
    const QJsonValue data = co_await alive(read(u"Authentication/GetProfile"_s, true));
    if (!data.isObject())
        throw std::runtime_error("profile is not an object");
    // A sign-in or sign-out during the read makes this profile someone else's. A renewal keeps the
    // generation, so its result is still accepted.
    if (m_generation != noted || !m_session)
        co_return;
    m_profile = data.toObject();
    m_settings->attachAccount(m_session->ownerKey(), this);
    Q_EMIT changed();
}

// Makes the given tokens the current session, replaces what the vault holds and loads the profile.
// A profile error is passed on at the end, but the session stays adopted, so a caller that catches
// it is still signed in.
QCoro::Task<> PortalClient::adopt(QJsonObject tokens, bool remember)
{
    // Parsed before anything changes: a malformed answer leaves the previous state untouched.
    std::shared_ptr<const PortalSession> session = sessionFrom(tokens);
    const OwnerGuard alive(this);
    // Raised before the first wait, so that reads begun for the previous account find themselves
    // out of date.
    ++m_generation;
    m_session = std::move(session);
    m_remember = remember;
    m_profile.reset();
    co_await alive(keepForThisRunIfUnsaved(clearAndSave()));
    std::exception_ptr profileError;
    try {
        co_await alive(refreshProfile());
    } catch (...) {
        alive.rethrowIfGone();
        profileError = std::current_exception();
    }
    // The screens follow the new session even when its profile could not be loaded yet.
    Q_EMIT changed();
    if (profileError)
        std::rethrow_exception(profileError);
}

// Empties the whole vault before writing, so no record of an earlier account outlives a sign-in.
// If the clearing throws, nothing is written.
QCoro::Task<> PortalClient::clearAndSave()
{
    const OwnerGuard alive(this);
    co_await alive(m_vault->clear());
    co_await save();
}

// Signs in from the stored record at start. An account record holds a usable session; a device
// record holds a credential that is first exchanged for tokens. Both then load the profile and
// save the session again.
QCoro::Task<> PortalClient::restore()
{
    const OwnerGuard alive(this);
    const int noted = m_generation;
    const std::optional<QString> text = co_await alive(m_vault->read());
    // Nothing is stored, or the user signed in or out while the vault was being read; the newer
    // state wins.
    if (!text || m_generation != noted)
        co_return;

    bool fromDevice = false;
    std::exception_ptr error;
    bool rejected = false;
    try {
        RememberedRecord record = readRememberedRecord(*text);
        bool superseded = false;
        // Held locally until the generation has been checked, so a late answer cannot overwrite a
        // newer sign-in.
        std::shared_ptr<const PortalSession> session;
        if (record.kind == RememberedRecord::Kind::Device) {
            fromDevice = true;
            RequestOptions options;
            options.body = QJsonObject{{u"credential"_s, record.credential}};
            const Reply reply = co_await alive(request("POST", u"DeviceLogin/Resume"_s, options));
            if (m_generation != noted)
                superseded = true;
            else
                session = sessionFrom(reply.data);
        } else if (record.kind == RememberedRecord::Kind::Account) {
            session = std::make_shared<const PortalSession>(*record.session);
        }
        if (!superseded && session) {
            // The new value is noted because loading the profile waits: the save below is skipped
            // if another sign-in or sign-out raised it again.
            const int adopted = ++m_generation;
            m_session = std::move(session);
            m_remember = true;
            co_await alive(refreshProfile());
            // Also replaces a device record by the account record.
            if (m_generation == adopted && m_session)
                co_await alive(keepForThisRunIfUnsaved(save()));
        } else if (!superseded && record.kind == RememberedRecord::Kind::Unknown) {
            co_await alive(clearRememberedSession());
        }
    } catch (const PortalFailure &failure) {
        alive.rethrowIfGone();
        error = std::current_exception();
        // When the failure does not end the session, the stored record stays and a later start can
        // try it again.
        rejected = failure.sessionEnded();
    } catch (...) {
        alive.rethrowIfGone();
        error = std::current_exception();
        rejected = true;
    }
    if (error && rejected && (m_generation == noted || m_generation == noted + 1)) {
        ++m_generation;
        m_session.reset();
        m_profile.reset();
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
    Q_EMIT changed();
    if (error)
        std::rethrow_exception(error);
}

// Tells the server first, while the refresh token is still at hand, then drops the local session
// through dropSession().
QCoro::Task<> PortalClient::logout()
{
    startRelayDisconnect();
    if (!m_session) {
        // Raised even without a session, so that a restore still waiting on the vault gives up
        // instead of signing the user in afterwards.
        ++m_generation;
        m_settings->detachAccount();
        co_await clearRememberedSession();
        co_return;
    }
    // A renewal replaces the session object but keeps the generation: only a real sign-in or
    // sign-out in the meantime means this sign-out is out of date.
    const OwnerGuard alive(this);
    const int noted = m_generation;
    try {
        RequestOptions options;
        options.authenticated = true;
        options.browserLogout = true;
        options.retry = false;
        options.body = QJsonObject{{u"refreshToken"_s, m_session->refreshToken()}};
        co_await alive(request("POST", u"BrowserSession/Logout"_s, options));
    } catch (const PortalFailure &) {
        alive.rethrowIfGone();
        // The local sign-out follows whatever the server said.
    }
    // The session this call was ending is already gone or replaced, and dropping now would sign
    // out its successor.
    if (m_generation != noted)
        co_return;
    co_await dropSession(false);
}

// Ends the session without telling the server and, unlike logout(), clears the whole vault.
QCoro::Task<> PortalClient::endLocalSession()
{
    return dropSession(true);
}

// The fields are reset before the first wait, so the client counts as signed out at once, however
// long the vault takes or whether it fails.
QCoro::Task<> PortalClient::dropSession(bool clearVault)
{
    ++m_generation;
    m_session.reset();
    m_profile.reset();
    m_settings->detachAccount();
    m_remember = false;
    m_unremembered = false;
    m_unrememberedNotice = false;
    const OwnerGuard alive(this);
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
    Q_EMIT changed();
    if (error)
        std::rethrow_exception(error);
}

// Returns an access token for synchronisation, renewed beforehand if it is about to expire. A
// missing session is reported as SyncError, while a failed renewal throws its own exception.
QCoro::Task<QString> PortalClient::syncToken()
{
    if (!m_session)
        throw SyncError(u"SESSION_EXPIRED"_s, 0);
    const OwnerGuard alive(this);
    const int noted = m_generation;
    // The margin avoids handing out a token that expires in use: at 12:00:00 one that expires at
    // 12:00:50 is renewed, one that expires at 12:01:00 is not.
    if (m_session->expiresAt() < Clock::current().now().addSecs(60))
        co_await alive(refresh());
    // Checked again after the wait: a renewed session has the same generation, but one from a new
    // sign-in could carry another account's token.
    if (m_generation != noted || !m_session)
        throw SyncError(u"SESSION_EXPIRED"_s, 0);
    co_return m_session->accessToken();
}

QCoro::Task<QJsonObject> PortalClient::readAccountSettings()
{
    const QueryItems query{{u"platform"_s, u"windows"_s}};
    const QJsonValue data = co_await read(u"UserSettings/GetMine"_s, true, std::nullopt, query);
    if (!data.isObject())
        throw std::runtime_error("account settings are not an object");
    co_return data.toObject();
}

QCoro::Task<QJsonObject> PortalClient::saveAccountSettings(QJsonObject values)
{
    // Replaces any "platform" the caller supplied, so the values are saved under the same platform
    // that readAccountSettings() asks for.
    values.insert(u"platform"_s, u"windows"_s);
    const QJsonValue data = co_await submit(u"UserSettings/SaveMine"_s, values, true);
    if (!data.isObject())
        throw std::runtime_error("saved account settings are not an object");
    co_return data.toObject();
}

} // namespace korvath
