#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace korvath {

class PortalGateway;

// One node of the administration menu, read from the packaged menu tree: a group (a root
// node) or a destination (a child of a group).
class AdminDestination
{
public:
    // Strict: a missing or non-text "title", a missing or non-list "permissions", a permission
    // that is not a whole number, a non-text "route" or "action" or a non-list "children"
    // throws std::invalid_argument (the whole menu is then unreadable).
    static AdminDestination fromJson(const QJsonObject &object);
    // The packaged tree: a JSON array of nodes.
    static QList<AdminDestination> listFromJson(const QByteArray &document);

    QString title;
    QList<qint64> permissions;
    std::optional<QString> route;
    std::optional<QString> action;
    QList<AdminDestination> children;

    // The console may be used and at least one permission is granted (never for an empty list).
    bool visible(const PortalGateway *client) const;
    // Whether the route table handles the node.
    bool native() const;
};

// How a menu title is shown: display title, one line of explanation and an icon.
struct AdminMenuLabel
{
    QString title;
    QString subtitle;
    QString icon;
};

// The label of a node title: the table's entry, else the title itself with "مدیریت این بخش از
// سایت" and the tune icon.
AdminMenuLabel adminMenuLabel(const QString &title);
// The number of entries of the label table.
int adminMenuLabelCount();

// The menu's search folding: Arabic yeh and kaf become Persian ones, the zero-width
// non-joiner a space, then trimmed. Letter case is kept.
QString normalizedMenuText(const QString &text);
// Whether a node matches a search text: its title, its label's title and subtitle.
bool menuNodeMatches(const AdminDestination &node, const QString &search);

} // namespace korvath
