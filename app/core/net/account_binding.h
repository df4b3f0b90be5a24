#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace korvath {

class PortalGateway;

// The account a page works for, and whether a result may still be taken for it. Bound when
// made to the account signed in then (none when signed out, which never holds), or to the one
// an opener hands over; a page opened for one account never acts for another:
//
//     const std::optional<QString> startedUnder = m_account->account();
//     const QJsonValue data = co_await read();
//     if (self && m_account->holds(startedUnder))
//         take(data);
//
// By default another account, or none, stops the binding until its own account is back. A
// page that follows the signed-in account instead (each user starts it over) says so with
// Rebind: the binding then moves to each account that signs in, and a step started under the
// one before is refused. A page that also serves readers who are not signed in counts being
// signed out as an account of its own (SignedOut::Holds); one bound to the account it first
// shows, whenever that is, binds at the first question asked while someone is signed in
// (Binds::WhenFirstAskedSignedIn).
class AccountBinding : public QObject
{
    Q_OBJECT

public:
    enum class OnAnotherAccount { Stop, Rebind };
    enum class SignedOut { NeverHolds, Holds };
    enum class Binds { WhenMade, WhenFirstAskedSignedIn };

    // Bound to the account signed in now, or later as `binds` says.
    AccountBinding(PortalGateway *client, QObject *parent, OnAnotherAccount onAnother = OnAnotherAccount::Stop,
                   SignedOut signedOut = SignedOut::NeverHolds, Binds binds = Binds::WhenMade);
    // Bound to the account handed over (a page opened from a list keeps the list's).
    AccountBinding(PortalGateway *client, std::optional<QString> account, QObject *parent);

    // The owner key of the bound account; none when bound signed out, or not bound yet. A copy:
    // kept across a wait it stays the account asked for, whatever a rebind binds meanwhile.
    std::optional<QString> account() const;
    // True only while the session in force is the bound account's.
    bool holds() const;
    // The same, for a step started under `startedUnder`: it must still be the bound account.
    bool holds(const std::optional<QString> &startedUnder) const;

Q_SIGNALS:
    // Rebind only: another account, or none, took the session and is bound now.
    void rebound();
    // Any other change of the session (sign-in, sign-out, renewal, profile): with Rebind, one
    // that leaves the bound account in place.
    void changed();

private:
    void sessionChanged();
    void bindIfDue() const;

    QPointer<PortalGateway> m_client;
    // Set on a question for a binding that waits for one; the answer stays the same.
    mutable std::optional<QString> m_account;
    mutable bool m_bound = true;
    OnAnotherAccount m_onAnother = OnAnotherAccount::Stop;
    SignedOut m_signedOut = SignedOut::NeverHolds;
};

} // namespace korvath
