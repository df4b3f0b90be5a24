#include "core/kit/shaped_dialog.h"

#include "core/kit/focus_keeper.h"
#include "core/kit/reading_order.h"
#include "core/kit/theme.h"
#include "core/kit/window_room.h"

#include <QAbstractScrollArea>
#include <QBitmap>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace korvath {

ShapedDialog::ShapedDialog(int radius, Corners corners, QWidget *parent)
    // No window frame of the desktop's around it, which would reach past the client's window.
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_radius(qMax(0, radius)), m_corners(corners)
{
    setSizeGripEnabled(false);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

QPainterPath ShapedDialog::outline(qreal inset) const
{
    QRectF area = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // A sheet's bottom corners lie past its bottom edge, out of sight.
    if (m_corners == Corners::Top)
        area.adjust(0, 0, 0, m_radius);
    const qreal radius = qMax<qreal>(0, m_radius - inset);
    QPainterPath path;
    path.addRoundedRect(area, radius, radius);
    return path;
}

QWidget *ShapedDialog::hostWindow() const
{
    return hostWindowOf(parentWidget());
}

QRect ShapedDialog::windowArea() const
{
    return windowAreaOf(hostWindow());
}

QRect ShapedDialog::roomInWindow(int margin) const
{
    return windowArea().adjusted(margin, margin, -margin, -margin);
}

void ShapedDialog::setVisible(bool visible)
{
    // Sized before it shows, so that it opens over its window at its final size.
    if (visible)
        fitToWindow();
    QDialog::setVisible(visible);
}

bool ShapedDialog::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    // A body that changes (a picker's rows arrive, an error appears, a reply comes) is fitted again.
    if (event->type() == QEvent::LayoutRequest && isVisible())
        fitToWindow();
    return handled;
}

bool ShapedDialog::focusNextPrevChild(bool next)
{
    // Tab goes in reading order, as on the pages: a body built again (the theme changed) or
    // filled when its answer came is not left after the dialog's buttons.
    QWidget *focused = focusWidget();
    // Asked for by a focused control that hid or went off: the dialog holds the focus while the
    // keeper finds its place, as a page does, rather than hand it to the next control.
    if (focused && focused != this && (!focused->isVisible() || !focused->isEnabled())) {
        FocusKeeper::instance()->holdOnPage(focused, this);
        return true;
    }
    if (QWidget *target = nextInReadingOrder(focused ? focused : this, next)) {
        target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return QDialog::focusNextPrevChild(next);
}

void ShapedDialog::fitAlongWith(QAbstractScrollArea *scroll)
{
    m_followed.append(scroll->viewport());
    scroll->viewport()->installEventFilter(this);
}

bool ShapedDialog::eventFilter(QObject *watched, QEvent *event)
{
    // What the scroll area shows asks for another layout: its viewport hears it, the dialog
    // does not.
    if (event->type() == QEvent::LayoutRequest && isVisible()
        && std::any_of(m_followed.cbegin(), m_followed.cend(), [watched](const QPointer<QObject> &viewport) { return viewport == watched; }))
        fitToWindow();
    return QDialog::eventFilter(watched, event);
}

void ShapedDialog::fitCentred(QSize wanted, int margin)
{
    const QRect room = roomInWindow(margin);
    const QSize size(qBound(1, wanted.width(), qMax(1, room.width())), qBound(1, wanted.height(), qMax(1, room.height())));
    if (this->size() != size || minimumSize() != maximumSize())
        setFixedSize(size);
    const QRect area = windowArea();
    move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

void ShapedDialog::placeAtWindowBottom(int maxWidth, const std::function<int(int)> &heightAt)
{
    const QRect area = hostWindow() ? windowArea() : QRect(QPoint(0, 0), sizeHint());
    const int width = qMin(area.width(), maxWidth);
    const int height = qBound(1, heightAt(width), qMax(1, area.height()));
    setGeometry(area.left() + (area.width() - width) / 2, area.bottom() + 1 - height, width, height);
}

void ShapedDialog::paintGround(QPainter &painter, const QColor &fill, const QColor &border) const
{
    // Every pixel the mask keeps is opaque: without a compositor a half-clear edge pixel would
    // darken toward black.
    painter.fillRect(rect(), fill);
    if (border.isValid()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline(0.5));
        painter.restore();
    }
}

void ShapedDialog::paintDragHandle(QPainter &painter) const
{
    QColor handle = currentTheme().colors.onSurfaceVariant;
    handle.setAlphaF(0.4f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(handle);
    painter.drawRoundedRect(QRectF((width() - 32) / 2.0, 22, 32, 4), 2, 2);
    painter.restore();
}

void ShapedDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    updateMask();
}

void ShapedDialog::updateMask()
{
    if (m_radius == 0 || width() <= 0 || height() <= 0) {
        clearMask();
        return;
    }
    // Drawn without antialiasing: a pixel is in or out.
    QBitmap shape(size());
    shape.fill(Qt::color0);
    QPainter painter(&shape);
    painter.fillPath(outline(), Qt::color1);
    painter.end();
    setMask(shape);
}

} // namespace korvath
