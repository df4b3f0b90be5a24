#pragma once

#include "core/kit/portal_page_app_bar.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace korvath {

class PageLoadingGate;
class VeskSurface;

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

// The placeholder page a page frame shows over its body until the page has loaded once.
struct PageFrameGate
{
    bool loading = true;
    QString label = QStringLiteral("در حال آماده‌سازی صفحه");
};

// What a page frame does where pages differ.
struct PageFrameOptions
{
    // The bar's actions and colours.
    PortalPageAppBarOptions bar;
    // The brand's pattern fills the bar (a VeskSurface behind it) unless the bar has a flexible
    // space of its own; else the bar keeps its plain colour.
    bool patternedBar = true;
    // The body stands on the page's branded ground (a page VeskSurface); else it brings its own.
    bool onGround = true;
    // The body, on its ground, waits behind a placeholder page.
    std::optional<PageFrameGate> gate;
};

// The parts of a page frame, for the page to keep.
struct PageFrame
{
    // The page's column: the bar, then the body taking the rest; what the page adds goes below.
    QVBoxLayout *column = nullptr;
    PortalPageAppBar *bar = nullptr;
    // The ground the body stands on; null when it brings its own.
    VeskSurface *ground = nullptr;
    PageLoadingGate *gate = nullptr;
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
    // The one frame of a pushed page, laid out in `page` (which has no layout yet): the app bar
    // titled `title` over the body, which takes the rest of the page.
    static PageFrame pageFrame(QWidget *page, const QString &title, QWidget *body, PageFrameOptions options = {});
    // The same with a title widget (a ScrollingTitle, say) in place of the plain title.
    static PageFrame pageFrame(QWidget *page, QWidget *title, QWidget *body, PageFrameOptions options = {});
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
