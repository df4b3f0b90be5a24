#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace korvath {

class PortalClient;

// The administration route table: which menu routes open something, in the order they are
// tested, and a registry of the pages behind them with the permissions that open each. Each
// area registers its own pages (this area's through registerAdminConsolePages); the
// composition root calls the registrations. A route the table knows but whose page no area
// registered opens the "not available in this version" page. The menu's asset lists, for each
// destination, exactly the permissions registered for its route.
enum class AdminRouteRow {
    None,
    CorporatePeople,
    CorporateAssets,
    CorporateReports,
    CorporateMetrics,
    CorporateDocuments,
    ShareholderMessages,
    CorporatePolicies,
    Governance,
    Notifications,
    AppReleases,
    Installations,
    EntryAnnouncements,
    Vantra,
    Settings,
    Content,
    Security,        // the five security pages; any other "/panel/security/" route does nothing
    MediaLibrary,
    Posts,
    Categories,
    Hashtags,
    ClearCache,
};

struct AdminRouteMatch
{
    AdminRouteRow row = AdminRouteRow::None;
    // False for a security route that is none of the five (it is matched, and does nothing).
    bool opens = false;
};

// The row a node's route (tested first) or action falls on.
AdminRouteMatch matchAdminRoute(const std::optional<QString> &route, const std::optional<QString> &action);
// Whether the table does something for the node (the menu's "native").
bool adminRouteOpens(const std::optional<QString> &route, const std::optional<QString> &action);

// The settings section of a route ("bots", "site" or an application-settings key), else none.
std::optional<QString> adminSetting(const QString &route);
// The governance or finance register of a route ("board-terms" … "budgets"), else none.
std::optional<QString> governanceSection(const QString &route);
// The security section of a route ("users", "roles", "sessions", "logs", "permissions").
std::optional<QString> securitySection(const QString &route);

// A page of a route, made with the shared client.
using AdminPageMaker = std::function<QWidget *(PortalClient *client, const QString &route)>;
// Registers the page of a route and the permissions any one of which opens it (replacing an
// earlier registration).
void registerAdminPage(const QString &route, QList<qint64> permissions, AdminPageMaker maker);
// The permissions that open what a route opens when that is not a registered page (the posts
// list, the media library).
void registerAdminRoutePermissions(const QString &route, QList<qint64> permissions);
// The registered page of a route; empty when none.
AdminPageMaker adminPageMaker(const QString &route);
// The permissions registered for a route, in registration order; empty when none.
QList<qint64> adminRoutePermissions(const QString &route);
// Every route with a registered page, sorted.
QStringList registeredAdminRoutes();
// Opens the media library from a place (registered by the editorial area).
void setAdminMediaLibrary(std::function<void(QWidget *place, PortalClient *client)> opener);
const std::function<void(QWidget *place, PortalClient *client)> &adminMediaLibrary();

// The page of a route the table knows whose page is not in this version: the app bar with
// the title and back, and the "not available" notice.
QWidget *unavailableAdminPage(const QString &title);

// This area's own pages: the content resources, entry announcements and the notification
// centre.
void registerAdminConsolePages();

} // namespace korvath
