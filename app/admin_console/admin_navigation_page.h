#pragma once

#include "admin_console/admin_destination.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace korvath {

class FormTextField;
class PortalClient;
class TextBlock;

// The administration menu: the groups of the packaged menu tree that the signed-in staff
// member may use, and one level down the destinations of a group, with a search that folds
// Arabic and Persian letters together. A tile opens its page through the route table; the
// cache-clearing action runs here.
class AdminNavigationPage : public QWidget
{
    Q_OBJECT

public:
    AdminNavigationPage(PortalClient *client, std::function<void()> openPosts,
                        std::optional<AdminDestination> group = std::nullopt, QWidget *parent = nullptr);

    // The packaged tree "assets/admin-navigation.json", read once per run; tests may put
    // another document in its place (none goes back to the packaged one).
    static QByteArray menuDocument();
    static void setMenuDocument(std::optional<QByteArray> document);

    // The root nodes, or none when the tree cannot be read.
    const std::optional<QList<AdminDestination>> &menu() const { return m_menu; }
    std::optional<AdminDestination> group() const { return m_group; }
    QString searchText() const { return m_search; }
    void setSearchText(const QString &text);
    bool isBusy() const { return m_busy; }
    std::optional<QString> notice() const { return m_notice; }

    // The groups shown: visible, with at least one visible child, in tree order.
    QList<AdminDestination> shownGroups() const;
    // The tiles shown now (group tiles or destination tiles), in order.
    QList<QAbstractButton *> tiles() const { return m_tiles; }
    // The text shown instead of the menu (no access, unreadable menu, nothing found), else empty.
    QString statusText() const;
    // The section headings of a search, in order.
    QStringList sectionTitles() const { return m_sectionTitles; }
    // The subtitle of a group tile: its first three visible children's titles.
    QString groupSubtitle(const AdminDestination &group) const;

    void openGroup(const AdminDestination &group);
    // The route table: opens the node's page, runs its action, or does nothing.
    QCoro::Task<> open(AdminDestination node);

    static QString deniedText();     // "دسترسی به این بخش فعال نیست."
    static QString unreadableText(); // "منوی مدیریت دریافت نشد. صفحه را دوباره باز کنید."

private:
    void rebuild();
    QWidget *groupTile(const AdminDestination &group);
    QWidget *destinationTile(const AdminDestination &node);
    QWidget *panel(const QList<QWidget *> &tiles);
    QCoro::Task<> clearCache(AdminDestination node);

    PortalClient *m_client;
    std::function<void()> m_openPosts;
    std::optional<AdminDestination> m_group;
    std::optional<QList<AdminDestination>> m_menu;
    QString m_search;
    bool m_busy = false;
    std::optional<QString> m_notice;

    TextBlock *m_heading = nullptr;
    FormTextField *m_searchField = nullptr;
    QAbstractButton *m_clear = nullptr;
    QWidget *m_results = nullptr;
    QVBoxLayout *m_resultColumn = nullptr;
    QList<QAbstractButton *> m_tiles;
    QStringList m_sectionTitles;
    QString m_status;
};

} // namespace korvath
