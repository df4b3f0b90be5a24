#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QScrollArea;
class QWidget;

namespace korvath {

// Which way a scroll area moves its content.
enum class ScrollWay {
    // Down a page, a sheet or a dialog: the content as wide as the area, the vertical bar when
    // it is taller, never a sideways bar.
    Down,
    // Sideways, as a strip of cards or chips: the content at its own size and no bars; the
    // strip moves under the hand, the wheel or the focus.
    Sideways,
    // Either way, as a picture larger than the page: the content at its own size, a bar each
    // way when it is larger.
    Either,
};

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
    // The one way a page, a sheet or a dialog makes a scroll area: no frame, the page's ground
    // showing through, moving `way`. The wheel over a control without the focus, the focus kept
    // in view and clear of the floating bar come with every scroll area of the application.
    static QScrollArea *pageScroll(ScrollWay way = ScrollWay::Down, QWidget *parent = nullptr);
    // The same look and way for a scroll area of a kind of its own (one that sizes itself).
    static void shapeScroll(QScrollArea *scroll, ScrollWay way = ScrollWay::Down);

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
