#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QScrollArea;
class QWidget;

namespace korvath {

// What the shell gives every page below it: the action that opens the main menu and the
// height its floating bottom bar covers at the foot of the content. Attached to the shell's
// content widget, which keeps every page above that height: no page leaves room for the bar
// itself. Pages find the chrome by walking up (maybeOf) and hear changes through watch().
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
    // The safe-area bottom padding plus 24: what scrolling pages leave below their last item.
    // The bar's own height is not in it: inside the shell the content already ends above it.
    static int bottomPadding(const QWidget *place);
    // The system's bottom safe area; desktops have none.
    static int safeAreaBottom(const QWidget *place);
    // A scrolling page's area: vertical only, no frame, the page's ground showing through.
    static QScrollArea *pageScroll();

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
