#pragma once

#include <QPointer>
#include <QWidget>

namespace korvath {

class PortalClient;

// Opens the administration console over the navigator found from `place`, for staff only
// (nothing happens unless the client can administer): EditorialEntryPage.
void openEditorial(QWidget *place, PortalClient *client);

// The page openEditorial pushes, following the client: the administration menu (whose posts
// tile opens the posts list) while the account may use the console, else only the centred
// text "دسترسی مدیریت در دسترس نیست." without an app bar. A menu is never shown again to
// another account: a new one is built when access comes back.
class EditorialEntryPage : public QWidget
{
    Q_OBJECT

public:
    explicit EditorialEntryPage(PortalClient *client, QWidget *parent = nullptr);

    static const QString &noAccessText();
    // The menu while it is shown, else null.
    QWidget *menu() const { return m_menu; }
    QWidget *deniedView() const { return m_denied; }

private:
    void follow();

    QPointer<PortalClient> m_client;
    QPointer<QWidget> m_menu;
    QWidget *m_denied;
};

} // namespace korvath
