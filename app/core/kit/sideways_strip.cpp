/*
 * Lets a scroll area be dragged sideways with the mouse and lays out a row of items inside one. An
 * application-wide filter watches left presses within the area, turns one into a drag once it has
 * moved far enough and mostly sideways, then swallows the moves and reports the offset from the
 * press. dragSideways() applies that offset to the scroll value saved when the drag began.
 */
#include "core/kit/sideways_strip.h"

#include "core/kit/inside_area.h"
#include "core/kit/portal_page_chrome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace korvath {

namespace {

const char *const sidewaysProperty = "korvathSidewaysArea";

} // namespace

void markSidewaysArea(QWidget *area)
{
    if (area)
        area->setProperty(sidewaysProperty, true);
}

bool isSidewaysArea(const QWidget *widget)
{
    return widget && widget->property(sidewaysProperty).toBool();
}

SidewaysDrag::SidewaysDrag(QWidget *area, std::function<void()> onStart, std::function<void(int)> onMove,
                           std::function<void(int)> onEnd)
    : QObject(area), m_area(area), m_onStart(std::move(onStart)), m_onMove(std::move(onMove)), m_onEnd(std::move(onEnd))
{
    markSidewaysArea(area);
    // Presses usually land on child widgets, whose events a filter on the area alone would not
    // see.
    qApp->installEventFilter(this);
}

SidewaysDrag::~SidewaysDrag()
{
    // qApp is null once the application object is gone.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool SidewaysDrag::inside(QObject *watched) const
{
    // The application filter also sees objects that are not widgets; the type test comes first to
    // make the cast valid.
    return watched->isWidgetType() && insideArea(m_area, static_cast<QWidget *>(watched));
}

bool SidewaysDrag::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    if (!inside(watched))
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Global, because the same event reaches nested widgets with different local positions.
    const QPoint at = mouse->globalPosition().toPoint();
    // Each step below gives the same outcome when the event passes again on its way to a
    // parent widget.
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() == Qt::LeftButton && !m_dragging) {
            m_pressed = true;
            m_pressAt = at;
        }
        return false;
    }
    if (type == QEvent::MouseMove) {
        // If the release went unseen, m_pressed is still set; the button test stops a plain hover
        // from dragging.
        if (!m_pressed || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const QPoint moved = at - m_pressAt;
        if (!m_dragging) {
            // With a start distance of 10, a move of (12, 5) starts a drag, while (8, 0) is too
            // short and (12, 12) not sideways enough.
            if (std::abs(moved.x()) < QApplication::startDragDistance() || std::abs(moved.x()) <= std::abs(moved.y()))
                return false;
            m_dragging = true;
            // The press that began the drag is not a click.
            const QList<QAbstractButton *> buttons = m_area->findChildren<QAbstractButton *>();
            for (QAbstractButton *button : buttons) {
                if (button->isDown())
                    button->setDown(false);
            }
            // findChildren() leaves out the area itself, which may be a button too.
            if (auto *self = qobject_cast<QAbstractButton *>(m_area.data()); self && self->isDown())
                self->setDown(false);
            if (m_onStart)
                m_onStart();
        }
        if (m_onMove)
            m_onMove(moved.x());
        // Swallowed, or a button held by the press could go down again under the pointer and click
        // on release.
        return true;
    }
    // Release.
    if (mouse->button() != Qt::LeftButton)
        return false;
    const bool dragged = m_dragging;
    const int dx = (at - m_pressAt).x();
    // Cleared before the callback, so the same release passing on to a parent does not end the
    // drag twice.
    m_pressed = false;
    m_dragging = false;
    if (dragged && m_onEnd)
        m_onEnd(dx);
    return false;
}

void dragSideways(QScrollArea *area)
{
    QPointer<QScrollArea> guard(area);
    // Shared, because the start callback writes the value that the move callback reads.
    auto startValue = std::make_shared<int>(0);
    // Owned by the area, which deletes it.
    new SidewaysDrag(
        area, [guard, startValue] {
            if (guard)
                *startValue = guard->horizontalScrollBar()->value();
        },
        [guard, startValue](int dx) {
            if (!guard)
                return;
            // Content follows the pointer; in right-to-left the bar's values run the other way.
            const int step = guard->isRightToLeft() ? dx : -dx;
            // Left to right, a start of 100 and a drag of -30 give 130; the bar clamps values
            // beyond its range.
            guard->horizontalScrollBar()->setValue(*startValue + step);
        },
        {});
}

// ---- SidewaysStrip

SidewaysStrip::SidewaysStrip(const QList<QWidget *> &items, int spacing, int trailingSpace, QWidget *parent)
    : QWidget(parent), m_area(PortalPageChrome::pageScroll(ScrollWay::Sideways, this)), m_content(new QWidget), m_items(items)
{
    auto *row = new QHBoxLayout(m_content);
    // The space after the last item is at the reading end; layout margins are not mirrored.
    if (QGuiApplication::isRightToLeft())
        row->setContentsMargins(trailingSpace, 0, 0, 0);
    else
        row->setContentsMargins(0, 0, trailingSpace, 0);
    row->setSpacing(spacing);
    for (QWidget *item : items)
        row->addWidget(item, 0, Qt::AlignTop);
    row->setSizeConstraint(QLayout::SetFixedSize);
    m_content->setAutoFillBackground(false);

    m_area->setWidget(m_content);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);

    dragSideways(m_area);
    refit();
}

void SidewaysStrip::refit()
{
    // The items have fixed sizes: adding them up avoids laying out (and styling) the whole
    // strip before it is shown.
    int width = 0;
    int height = 0;
    auto *row = static_cast<QHBoxLayout *>(m_content->layout());
    for (QWidget *item : std::as_const(m_items)) {
        const QSize size = item->minimumSize().expandedTo(item->size());
        width += size.width();
        height = qMax(height, size.height());
    }
    const QMargins margins = row->contentsMargins();
    // Three items 100 wide with spacing 8 and trailing space 16 give 300 + 16 + 16 = 332. The qMax
    // keeps an empty strip from subtracting one spacing.
    width += row->spacing() * qMax<qsizetype>(0, m_items.size() - 1) + margins.left() + margins.right();
    m_content->resize(width, height);
    setFixedHeight(height);
}

} // namespace korvath
