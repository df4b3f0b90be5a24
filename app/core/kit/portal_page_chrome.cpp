/*
 * Ties pages to the shell around them and builds the frame they share. A chrome is found by its
 * place in the object tree, as a direct child of a widget at or above the page, so nothing has to
 * be passed down. A reader calls watch(), whose watcher lives under it, follows the nearest chrome
 * and reports its changes. pageFrame() puts the bar and the body in one column, wrapping the body
 * first as the options ask.
 */
#include "core/kit/portal_page_chrome.h"

#include "core/kit/page_loading_gate.h"
#include "core/kit/vesk_surface.h"

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace korvath {

namespace {

// Follows the chrome above one reader: it resolves again whenever the reader is reparented or
// shown (pages are built first and placed under the shell afterwards).
class ChromeWatcher : public QObject
{
public:
    // Takes the first chrome without calling onChange: the reader has to fetch its starting values
    // itself.
    ChromeWatcher(QWidget *reader, std::function<void()> onChange)
        : QObject(reader), m_reader(reader), m_onChange(std::move(onChange))
    {
        reader->installEventFilter(this);
        m_chrome = PortalPageChrome::maybeOf(reader);
        connectChrome();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // When an ancestor is moved, the reader gets no ParentChange of its own; the show that
        // follows makes up for it.
        if (watched == m_reader
            && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show
                || event->type() == QEvent::Polish))
            resolve();
        return false;
    }

private:
    void resolve()
    {
        PortalPageChrome *chrome = PortalPageChrome::maybeOf(m_reader);
        if (chrome == m_chrome)
            return;
        // Otherwise a former chrome that lives on would keep calling onChange.
        disconnect(m_connection);
        disconnect(m_gone);
        m_chrome = chrome;
        connectChrome();
        m_onChange();
    }

    void connectChrome()
    {
        // With no chrome above there is nothing to hear; the next move or show of the reader looks
        // again.
        if (!m_chrome)
            return;
        m_connection = connect(m_chrome, &PortalPageChrome::changed, this, [this] { m_onChange(); });
        m_gone = connect(m_chrome, &QObject::destroyed, this, [this] {
            m_chrome = nullptr;
            m_onChange();
        });
    }

    QWidget *m_reader;
    std::function<void()> m_onChange;
    QPointer<PortalPageChrome> m_chrome;
    QMetaObject::Connection m_connection;
    QMetaObject::Connection m_gone;
};

PortalPageAppBarOptions barOptions(const PageFrameOptions &options)
{
    PortalPageAppBarOptions bar = options.bar;
    if (!bar.flexibleSpace && options.patternedBar)
        bar.flexibleSpace = new VeskSurface;
    return bar;
}

PageFrame frameAround(QWidget *page, PortalPageAppBar *bar, QWidget *body, const PageFrameOptions &options)
{
    PageFrame frame;
    frame.column = new QVBoxLayout(page);
    frame.column->setContentsMargins(0, 0, 0, 0);
    frame.column->setSpacing(0);
    frame.bar = bar;
    frame.column->addWidget(bar);
    QWidget *shown = body;
    // Wrapped from the inside out: with both options the column holds the gate, the gate the
    // ground, the ground the body; with neither it holds the body itself.
    if (options.onGround)
        shown = frame.ground = new VeskSurface(body, true);
    if (options.gate)
        shown = frame.gate = new PageLoadingGate(options.gate->loading, shown, options.gate->label);
    frame.column->addWidget(shown, 1);
    return frame;
}

} // namespace

PortalPageChrome::PortalPageChrome(QWidget *scope, std::function<void()> openMenu, int bottomInset)
    : QObject(scope), m_openMenu(std::move(openMenu)), m_bottomInset(bottomInset)
{
}

QWidget *PortalPageChrome::scope() const
{
    // The scope is the parent given at construction, the same link maybeOf() searches by.
    return qobject_cast<QWidget *>(parent());
}

void PortalPageChrome::openMenu() const
{
    if (m_openMenu)
        m_openMenu();
}

void PortalPageChrome::setOpenMenu(std::function<void()> openMenu)
{
    // Functions cannot be compared: every replacement counts as a different action.
    m_openMenu = std::move(openMenu);
    Q_EMIT changed();
}

void PortalPageChrome::setBottomInset(int inset)
{
    if (inset == m_bottomInset)
        return;
    // Stored before the signal, so that a listener reading bottomInset() gets the new height.
    m_bottomInset = inset;
    Q_EMIT changed();
}

PortalPageChrome *PortalPageChrome::maybeOf(const QWidget *place)
{
    for (const QWidget *current = place; current; current = current->parentWidget()) {
        // Direct children only: a deeper search from a high ancestor could find the chrome of
        // another branch. The first level that has one wins.
        if (auto *chrome = current->findChild<PortalPageChrome *>(QString(), Qt::FindDirectChildrenOnly))
            return chrome;
    }
    return nullptr;
}

int PortalPageChrome::safeAreaBottom(const QWidget *)
{
    return 0;
}

QScrollArea *PortalPageChrome::pageScroll(ScrollWay way, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    shapeScroll(scroll, way);
    return scroll;
}

void PortalPageChrome::shapeScroll(QScrollArea *scroll, ScrollWay way)
{
    scroll->setWidgetResizable(way == ScrollWay::Down);
    scroll->setFrameShape(QFrame::NoFrame);
    if (way != ScrollWay::Either)
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (way == ScrollWay::Sideways)
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
}

PageFrame PortalPageChrome::pageFrame(QWidget *page, const QString &title, QWidget *body, PageFrameOptions options)
{
    return frameAround(page, new PortalPageAppBar(title, barOptions(options)), body, options);
}

PageFrame PortalPageChrome::pageFrame(QWidget *page, QWidget *title, QWidget *body, PageFrameOptions options)
{
    return frameAround(page, new PortalPageAppBar(title, barOptions(options)), body, options);
}

int PortalPageChrome::bottomPadding(const QWidget *place)
{
    // With a safe area of 0 this comes to 24.
    return safeAreaBottom(place) + 24;
}

void PortalPageChrome::watch(QWidget *reader, std::function<void()> onChange)
{
    // The reader owns the watcher, so the pointer need not be kept.
    new ChromeWatcher(reader, std::move(onChange));
}

} // namespace korvath
