#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace korvath {

// What the shell gives every page below it: the action that opens the main menu and the
// height its bottom bar covers. Attached to the shell's content widget; pages find it by
// walking up (maybeOf) and hear changes through watch().
class PortalPageChrome : public QObject
{
    Q_OBJECT

public:
    PortalPageChrome(QWidget *scope, std::function<void()> openMenu, int bottomInset = 0);

    QWidget *scope() const;

    // Runs the shell's open-menu action.
    void openMenu() const;
    void setOpenMenu(std::function<void()> openMenu);
    int bottomInset() const { return m_bottomInset; }
    void setBottomInset(int inset);

    // The nearest chrome above a place (the place itself included), or null outside the shell.
    static PortalPageChrome *maybeOf(const QWidget *place);
    // The larger of the safe-area bottom padding and the chrome's bottom inset, plus 24: what
    // scrolling pages leave below their last item.
    static int bottomPadding(const QWidget *place);
    // The system's bottom safe area; desktops have none.
    static int safeAreaBottom(const QWidget *place);

    // Calls onChange whenever the chrome above the reader changes: the reader moved under
    // another chrome (or out of one), or its inset or menu action changed. The watch ends with
    // the reader.
    static void watch(QWidget *reader, std::function<void()> onChange);

Q_SIGNALS:
    // The inset or the menu action changed.
    void changed();

private:
    std::function<void()> m_openMenu;
    int m_bottomInset;
};

} // namespace korvath
