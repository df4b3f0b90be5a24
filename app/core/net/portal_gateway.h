#pragma once

#include "core/net/portal_session.h"
#include "core/text/ordered_json_fwd.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace korvath {

class ArticleLikeHistory;
class Endpoint;

// What screens ask of the client besides plain requests: the session state, the permission
// queries that decide what a user sees, the clock, and two flows that also work signed out.
class PortalGateway : public QObject
{
    Q_OBJECT

public:
    ~PortalGateway() override;

    // The signed-in session; null when signed out. Sessions are compared by identity.
    std::shared_ptr<const PortalSession> currentSession() const { return m_session; }
    bool signedIn() const { return m_session != nullptr; }
    // The owner key of the current session, none when signed out.
    std::optional<QString> currentOwnerKey() const;
    // The answer of core::endpoints::profile; none until loaded.
    const std::optional<QJsonObject> &profile() const { return m_profile; }
    // Raised on every sign-in and sign-out, not by a renewal.
    int generation() const { return m_generation; }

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

    // The dynamic contact form: proof of work, then core::endpoints::dynamicFormSubmit.
    QCoro::Task<> sendContactForm(qint64 formId, QJsonArray values, bool requiresSignIn);
    // The first registration step: proof of work, then core::endpoints::registration stage 1 with
    // the identity's members in their order, then "stage" and "altchaToken".
    QCoro::Task<QJsonObject> beginRegistration(OrderedJson identity);

Q_SIGNALS:
    // Sign-in, sign-out, renewal, profile or picture change.
    void changed();

protected:
    explicit PortalGateway(QObject *parent = nullptr);

    // A POST of the endpoint through the client's request core.
    virtual QCoro::Task<QJsonValue> gatewayPost(const Endpoint &endpoint, QJsonObject body) = 0;
    // The same with a body whose member order matters (compact JSON text of an object).
    virtual QCoro::Task<QJsonValue> gatewayPostOrdered(const Endpoint &endpoint, QByteArray body) = 0;

    std::shared_ptr<const PortalSession> m_session;
    std::optional<QJsonObject> m_profile;
    int m_generation = 0;

private:
    // The one writer of the session state above.
    friend class SessionKeeper;

    bool holds(std::initializer_list<qint64> permissions) const;

    std::unique_ptr<ArticleLikeHistory> m_articleLikes;
};

} // namespace korvath
