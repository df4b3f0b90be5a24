#pragma once

#include <QPointer>
#include <QWidget>

namespace korvath {

class PortalClient;
class PortalPageAppBar;

// Opens the administration console over the navigator found from `place`, for staff only
// (nothing happens unless the client can administer): EditorialEntryPage.
void openEditorial(QWidget *place, PortalClient *client);

// The page openEditorial pushes, following the client: the administration menu (whose posts
// tile opens the posts list) while the account may use the console, else only the centred
// text "دسترسی مدیریت در دسترس نیست." under an app bar with the way back. A menu is never shown
// again to another account: a new one is built when access comes back.
class EditorialEntryPage : public QWidget
{
    Q_OBJECT

public:
    explicit EditorialEntryPage(PortalClient *client, QWidget *parent = nullptr);

    static const QString &noAccessText();
    // The menu while it is shown, else null.
    QWidget *menu() const { return m_menu; }
    // The no-access text with its app bar while it is shown, else null.
    QWidget *deniedView() const { return m_denied; }
    PortalPageAppBar *deniedAppBar() const;

private:
    void follow();
    static QWidget *makeDenied();

    QPointer<PortalClient> m_client;
    QPointer<QWidget> m_menu;
    QPointer<QWidget> m_denied;
};

} // namespace korvath
