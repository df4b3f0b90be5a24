/*
 * Answers what screens ask about the session, reading it from the shared session state on each
 * call. The permission queries all go through holds(), which needs both a session and a loaded
 * profile, so they change with sign-in, sign-out and profile loading without being told.
 */
#include "core/net/portal_gateway.h"

#include "core/state/clock.h"
#include "core/net/permissions.h"
#include "core/net/article_like_history.h"

#include <QPointer>

namespace korvath {

using namespace Qt::StringLiterals;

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
    if (!m_state.session())
        return std::nullopt;
    return m_state.session()->ownerKey();
}

// True if the session has at least one of the listed permissions; an empty list gives false.
bool PortalGateway::holds(std::initializer_list<qint64> permissions) const
{
    if (!m_state.profile() || !m_state.session())
        return false;
    const QSet<qint64> held = m_state.session()->permissions();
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
    // Two conditions: entry to the console and the permission itself. A user with only the
    // permission is refused, while full access meets both.
    return canAdmin() && holds({Permission::fullAccess, permission});
}

std::function<bool(qint64)> PortalGateway::permissionTest() const
{
    // The returned function may outlive the gateway; it then answers false instead of reading a
    // destroyed object.
    QPointer<const PortalGateway> self(this);
    return [self](qint64 permission) { return self && self->adminAllows(permission); };
}

QDateTime PortalGateway::now() const
{
    return Clock::current().localNow();
}

} // namespace korvath
