#include "core/net/portal_gateway.h"

#include "core/state/clock.h"
#include "core/net/core_endpoints.h"
#include "core/net/invisible_proof.h"
#include "core/net/owner_guard.h"
#include "core/net/permissions.h"
#include "core/net/portal_failure.h"
#include "core/net/article_like_history.h"
#include "core/text/ordered_json.h"

#include <QPointer>

namespace korvath {

using namespace Qt::StringLiterals;
namespace endpoints = core::endpoints;

PortalGateway::PortalGateway(QObject *parent) : QObject(parent) {}

PortalGateway::~PortalGateway() = default;

ArticleLikeHistory &PortalGateway::articleLikes()
{
    if (!m_articleLikes)
        m_articleLikes = std::make_unique<ArticleLikeHistory>(std::make_unique<NativeArticleLikeStore>());
    return *m_articleLikes;
}

std::optional<QString> PortalGateway::currentOwnerKey() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->ownerKey();
}

bool PortalGateway::holds(std::initializer_list<qint64> permissions) const
{
    if (!m_profile || !m_session)
        return false;
    const QSet<qint64> held = m_session->permissions();
    for (qint64 permission : permissions) {
        if (held.contains(permission))
            return true;
    }
    return false;
}

bool PortalGateway::canAdmin() const
{
    return holds({Permission::fullAccess, Permission::console});
}

bool PortalGateway::canSync() const
{
    return holds({Permission::fullAccess, Permission::messengers});
}

bool PortalGateway::adminAllows(qint64 permission) const
{
    return canAdmin() && holds({Permission::fullAccess, permission});
}

std::function<bool(qint64)> PortalGateway::permissionTest() const
{
    QPointer<const PortalGateway> self(this);
    return [self](qint64 permission) { return self && self->adminAllows(permission); };
}

QDateTime PortalGateway::now() const
{
    return Clock::current().localNow();
}

QCoro::Task<> PortalGateway::sendContactForm(qint64 formId, QJsonArray values, bool requiresSignIn)
{
    const std::optional<QString> owner = currentOwnerKey();
    if (requiresSignIn && !owner)
        throw PortalFailure(u"برای ارسال این فرم ابتدا وارد حساب شوید."_s);
    const QJsonObject challengeRequest{{u"dynamicFormId"_s, formId}};
    const OwnerGuard alive(this);
    const QJsonValue challenge = co_await alive(gatewayPost(endpoints::proofChallenge, challengeRequest));
    if (!challenge.isString())
        throw PortalFailure(u"تأیید امنیتی فرم دریافت نشد."_s);
    QString solution;
    try {
        solution = co_await alive(solveDynamicFormProof(challenge.toString(), formId));
    } catch (const PortalFailure &) {
        alive.rethrowIfGone();
        throw PortalFailure(u"تأیید امنیتی فرم انجام نشد؛ دوباره تلاش کنید."_s);
    }
    if (currentOwnerKey() != owner)
        throw PortalFailure(u"حساب تغییر کرده است؛ فرم را دوباره بررسی کنید."_s);
    const QJsonObject submission{{u"dynamicFormId"_s, formId}, {u"values"_s, values}, {u"altchaToken"_s, solution}};
    // Signed in exactly when the form's owner is, as just checked.
    co_await gatewayPost(endpoints::dynamicFormSubmit, submission);
}

QCoro::Task<QJsonObject> PortalGateway::beginRegistration(OrderedJson identity)
{
    const QJsonObject challengeRequest{{u"purpose"_s, u"registration"_s}};
    const OwnerGuard alive(this);
    const QJsonValue challenge = co_await alive(gatewayPost(endpoints::proofChallenge, challengeRequest));
    if (!challenge.isString())
        throw PortalFailure(u"تأیید امنیتی عضویت در دسترس نیست."_s);
    const QString solution = co_await alive(solveRegistrationProof(challenge.toString()));
    identity["stage"] = 1;
    identity["altchaToken"] = solution.toStdString();
    const QByteArray body = orderedJsonText(identity);
    const QJsonValue data = co_await gatewayPostOrdered(endpoints::registration, body);
    if (!data.isObject())
        throw PortalFailure(u"پاسخ عضویت معتبر نیست؛ نسخهٔ سرور را بررسی کنید."_s);
    co_return data.toObject();
}

} // namespace korvath
