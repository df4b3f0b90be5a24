#pragma once

#include "editorial/editorial_rows.h"
#include "editorial/staff_screen.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvath {

class DataSection;
class KitButton;
class PortalClient;
class PortalNotice;
class SearchRow;

// The editors' list of posts: search, twenty a page, a menu of actions on each post (edit,
// send to messengers, share in Telegram, delete) and the button that writes a new post.
class EditorialPage : public StaffScreen
{
    Q_OBJECT

public:
    explicit EditorialPage(PortalClient *client, QWidget *parent = nullptr);
    ~EditorialPage() override;

    const QString &search() const { return m_search; }
    int pageIndex() const { return m_pageIndex; }
    int reloads() const { return m_reloads; }
    bool busy() const { return m_busy; }
    // The last message given in a snack bar.
    const QString &lastNotice() const { return m_lastNotice; }

    KitButton *newPostButton() const { return m_newPost; }
    SearchRow *searchRow() const { return m_searchRow; }
    DataSection *list() const;
    PortalNotice *noPermissionNotice() const { return m_noPermission; }

    // The menu of a row as it would open now: its values ("edit", "send", "share", "delete").
    QStringList rowActions(const QJsonObject &row) const;
    void submitSearch(const QString &text);
    void setPageIndex(int index);
    QCoro::Task<> apply(QString action, QJsonObject row);
    // Opens the editor of a post (none: a new post) and reloads after a save.
    QCoro::Task<> openEditor(std::optional<qint64> id);

Q_SIGNALS:
    void listed();

private:
    void render();
    void reload();
    QWidget *buildRows(const QJsonValue &reply);
    QCoro::Task<> remove(QJsonObject row);
    QCoro::Task<> sendToMessengers(QJsonObject row);
    bool allows(qint64 permission) const;
    void notify(const QString &message);

    QString m_search;
    int m_pageIndex = 0;
    int m_reloads = 0;
    bool m_busy = false;
    QString m_lastNotice;

    QWidget *m_content;
    KitButton *m_newPost;
    SearchRow *m_searchRow;
    QPointer<DataSection> m_list;
    PortalNotice *m_noPermission;
};

} // namespace korvath
