#pragma once

#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace korvath {

// The account hub card of a signed-in member: a branded header with the avatar, the display
// name and the member's handles, then the entries to the profile, the password, the sign-in
// history and the settings. Keeps no state; every entry is disabled while `busy`.
class AccountOverview : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> onProfile;
        std::function<void()> onPassword;
        std::function<void()> onHistory;
        std::function<void()> onSettings;
    };

    AccountOverview(const QJsonObject &profile, bool busy, QWidget *avatar, Actions actions, QWidget *parent = nullptr);

    // "displayName", else "userName", trimmed.
    static QString displayName(const QJsonObject &profile);
    // "@userName" and the mobile, the non-empty ones joined by "  |  ".
    static QString handles(const QJsonObject &profile);

    // Profile, password, history, settings, in that order.
    QList<QAbstractButton *> entries() const { return m_entries; }

private:
    QList<QAbstractButton *> m_entries;
};

} // namespace korvath
