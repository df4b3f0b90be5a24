#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;

namespace korvath {

class KitButton;
class PortalClient;

// The closing card of the home page on the branded surface: slogan and description, one
// button per outside channel, the about page, the contact form and the contact address.
class HomeCommunity : public QWidget
{
    Q_OBJECT

public:
    explicit HomeCommunity(PortalClient *client, QWidget *parent = nullptr);

    QList<QAbstractButton *> channelButtons() const { return m_channels; }
    KitButton *aboutButton() const { return m_about; }
    KitButton *contactButton() const { return m_contact; }
    KitButton *copyEmailButton() const { return m_copyEmail; }

private:
    PortalClient *m_client;
    QList<QAbstractButton *> m_channels;
    KitButton *m_about;
    KitButton *m_contact;
    KitButton *m_copyEmail;
};

} // namespace korvath
