/*
 * Maps administration menu routes to table rows and keeps the process-wide registries that turn a
 * route into a page. matchAdminRoute() works from fixed tables and the section lookups without
 * reading the registries, so a route can open although no page is registered for it. The
 * registries are function-local statics filled by the register functions and read by the lookups,
 * so registration has to come before a page or its permissions are asked for.
 */
#include "admin_console/admin_routes.h"

#include "admin_console/admin_content_page.h"
#include "admin_console/admin_entry_announcements_page.h"
#include "admin_console/admin_notifications_page.h"
#include "admin_console/content_resource.h"
#include "core/kit/unavailable_page.h"

#include <QHash>
#include <QStringList>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Built on the first call, so a registration finds the table ready whatever order other static
// objects are initialised in; the reference lets callers change the one shared copy.
QHash<QString, AdminPageMaker> &registeredAdminPages()
{
    static QHash<QString, AdminPageMaker> pages;
    return pages;
}

QHash<QString, QList<qint64>> &registeredRoutePermissions()
{
    static QHash<QString, QList<qint64>> permissions;
    return permissions;
}

std::function<void(QWidget *, PortalClient *)> &registeredMediaLibrary()
{
    static std::function<void(QWidget *, PortalClient *)> opener;
    return opener;
}

// The trailing slash keeps a bare "/panel/security" out of the security branch.
const QString securityPrefix = u"/panel/security/"_s;

} // namespace

std::optional<QString> adminSetting(const QString &route)
{
    if (route == u"/panel/settings/bot-settings"_s)
        return u"bots"_s;
    if (route == u"/panel/settings/site-information-settings"_s)
        return u"site"_s;
    static const QStringList keys{u"smtp"_s, u"sms"_s, u"authentication"_s, u"participation"_s, u"socialAuthentication"_s,
                                  u"system"_s, u"sportsProvider"_s, u"passwordPolicy"_s, u"webPush"_s};
    const QString prefix = u"/panel/settings/application-settings/"_s;
    // The prefix is checked first because mid() cuts by length alone.
    // "/panel/settings/application-settings/smtp" gives "smtp"; a longer tail such as "smtp/x" is
    // no key and gives none.
    if (route.startsWith(prefix) && keys.contains(route.mid(prefix.size())))
        return route.mid(prefix.size());
    return std::nullopt;
}

std::optional<QString> governanceSection(const QString &route)
{
    static const QStringList sections{u"board-terms"_s, u"appointments"_s, u"elections"_s, u"meetings"_s,
                                      u"resolutions"_s, u"accounts"_s, u"finance-entries"_s, u"payments"_s,
                                      u"projects"_s, u"engagements"_s, u"budgets"_s};
    // Other corporate routes under this prefix, such as "/panel/corporate/assets", are not in the
    // list and give none, as does the bare prefix, whose tail is empty.
    const QString prefix = u"/panel/corporate/"_s;
    if (route.startsWith(prefix) && sections.contains(route.mid(prefix.size())))
        return route.mid(prefix.size());
    return std::nullopt;
}

std::optional<QString> securitySection(const QString &route)
{
    // Whole routes are the keys because a section's name can differ from the last part of its
    // path: "/panel/security/user" gives "users".
    static const QHash<QString, QString> sections{{u"/panel/security/user"_s, u"users"_s},
                                                  {u"/panel/security/role"_s, u"roles"_s},
                                                  {u"/panel/security/sessions"_s, u"sessions"_s},
                                                  {u"/panel/security/logging/all-logs"_s, u"logs"_s},
                                                  {u"/panel/security/permission/permission-activation"_s, u"permissions"_s}};
    const auto found = sections.constFind(route);
    return found == sections.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

AdminRouteMatch matchAdminRoute(const std::optional<QString> &route, const std::optional<QString> &action)
{
    // A route that falls on a row returns from inside this block, so the action counts only when
    // there is no route or the route matches nothing.
    if (route) {
        static const QList<QPair<QString, AdminRouteRow>> corporate{
            {u"/panel/corporate"_s, AdminRouteRow::CorporatePeople},
            {u"/panel/corporate/assets"_s, AdminRouteRow::CorporateAssets},
            {u"/panel/corporate/reports"_s, AdminRouteRow::CorporateReports},
            {u"/panel/corporate/metrics"_s, AdminRouteRow::CorporateMetrics},
            {u"/panel/corporate/documents"_s, AdminRouteRow::CorporateDocuments},
            {u"/panel/corporate/messages"_s, AdminRouteRow::ShareholderMessages},
            {u"/panel/corporate/policies"_s, AdminRouteRow::CorporatePolicies}};
        for (const auto &[path, row] : corporate) {
            if (*route == path)
                return {row, true};
        }
        if (governanceSection(*route))
            return {AdminRouteRow::Governance, true};
        // The releases and installations routes share the prefix that adminSetting() strips, but
        // are not among its keys, so they need rows of their own.
        static const QList<QPair<QString, AdminRouteRow>> pages{
            {u"/panel/settings/notifications"_s, AdminRouteRow::Notifications},
            {u"/panel/settings/application-settings/releases"_s, AdminRouteRow::AppReleases},
            {u"/panel/settings/application-settings/installations"_s, AdminRouteRow::Installations},
            {u"/panel/content/entry-announcements"_s, AdminRouteRow::EntryAnnouncements},
            {u"/panel/content/vantra-vesk"_s, AdminRouteRow::Vantra}};
        for (const auto &[path, row] : pages) {
            if (*route == path)
                return {row, true};
        }
        if (adminSetting(*route))
            return {AdminRouteRow::Settings, true};
        if (contentResource(*route))
            return {AdminRouteRow::Content, true};
        // Under "/panel/security/" only the five sections open; the rest stops here.
        if (route->startsWith(securityPrefix))
            return {AdminRouteRow::Security, securitySection(*route).has_value()};
        static const QList<QPair<QString, AdminRouteRow>> editorial{
            {u"/panel/content/file-manager"_s, AdminRouteRow::MediaLibrary},
            {u"/panel/content/post"_s, AdminRouteRow::Posts},
            {u"/panel/base-info/category"_s, AdminRouteRow::Categories},
            {u"/panel/base-info/hashtag"_s, AdminRouteRow::Hashtags}};
        for (const auto &[path, row] : editorial) {
            if (*route == path)
                return {row, true};
        }
    }
    // An absent action compares unequal to the string, so it needs no check of its own.
    if (action == u"clearCache"_s)
        return {AdminRouteRow::ClearCache, true};
    return {};
}

bool adminRouteOpens(const std::optional<QString> &route, const std::optional<QString> &action)
{
    // The row alone does not decide: "/panel/security/other" falls on Security with opens false,
    // so the answer is false.
    const AdminRouteMatch match = matchAdminRoute(route, action);
    return match.row != AdminRouteRow::None && match.opens;
}

void registerAdminPage(const QString &route, QList<qint64> permissions, AdminPageMaker maker)
{
    // Replaces any permissions stored earlier for the route. A later call of
    // registerAdminRoutePermissions() alone changes the list and keeps the page.
    registerAdminRoutePermissions(route, std::move(permissions));
    registeredAdminPages().insert(route, std::move(maker));
}

void registerAdminRoutePermissions(const QString &route, QList<qint64> permissions)
{
    registeredRoutePermissions().insert(route, std::move(permissions));
}

AdminPageMaker adminPageMaker(const QString &route)
{
    // An unknown route gives an empty function, which throws std::bad_function_call when called,
    // so the result has to be tested first.
    return registeredAdminPages().value(route);
}

QList<qint64> adminRoutePermissions(const QString &route)
{
    return registeredRoutePermissions().value(route);
}

QStringList registeredAdminRoutes()
{
    // The hash gives its keys in no fixed order, hence the sort. Routes registered with
    // permissions only are not among them.
    QStringList routes = registeredAdminPages().keys();
    routes.sort();
    return routes;
}

void setAdminMediaLibrary(std::function<void(QWidget *place, PortalClient *client)> opener)
{
    registeredMediaLibrary() = std::move(opener);
}

const std::function<void(QWidget *place, PortalClient *client)> &adminMediaLibrary()
{
    // Refers to the stored function itself, so a later setAdminMediaLibrary() shows through it; it
    // is empty until one is set.
    return registeredMediaLibrary();
}

QWidget *unavailableAdminPage(const QString &title)
{
    return new UnavailablePage(title);
}

void registerAdminConsolePages()
{
    for (const ContentResource &resource : contentResources()) {
        registerAdminPage(resource.route, {resource.viewPermission},
                          [](PortalClient *client, const QString &route) -> QWidget * {
                              // One maker serves all resources by looking the resource up again
                              // from the route, so it has to be handed the route it was registered
                              // under.
                              return new AdminContentPage(client, *contentResource(route));
                          });
    }
    registerAdminPage(u"/panel/content/entry-announcements"_s, AdminEntryAnnouncementsPage::viewPermissions(),
                      [](PortalClient *client, const QString &) -> QWidget * {
                          return new AdminEntryAnnouncementsPage(client);
                      });
    registerAdminPage(u"/panel/settings/notifications"_s, AdminNotificationsPage::viewPermissions(),
                      [](PortalClient *client, const QString &) -> QWidget * {
                          return new AdminNotificationsPage(client);
                      });
}

} // namespace korvath
