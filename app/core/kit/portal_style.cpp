#include "core/kit/portal_style.h"

#include "core/kit/theme.h"
#include "core/kit/wheel_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTextEdit>

namespace korvath {

namespace {

// Set on the widgets given the theme's sheet, so that a new theme reaches them again.
constexpr char sheetGiven[] = "korvathThemeSheet";

bool insideSheetCarrier(const QWidget *widget)
{
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (up->property(sheetGiven).toBool())
            return true;
    }
    return false;
}

QScrollArea *scrollAreaShowing(const QWidget *widget)
{
    const QWidget *viewport = widget->parentWidget();
    auto *area = qobject_cast<QScrollArea *>(viewport ? viewport->parentWidget() : nullptr);
    return area && area->widget() == widget ? area : nullptr;
}

QColor handleColor(bool hovered)
{
    QColor color = currentTheme().colors.onSurfaceVariant;
    color.setAlphaF(hovered ? 0.7f : 0.45f);
    return color;
}

} // namespace

PortalStyle::PortalStyle() : QProxyStyle() {}

bool PortalStyle::carriesSheet(const QWidget *widget)
{
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QMenu *>(widget)
        || qobject_cast<const QPushButton *>(widget) || widget->inherits("QTipLabel"))
        return true;
    const auto *frame = qobject_cast<const QFrame *>(widget);
    return frame && (frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine);
}

void PortalStyle::giveSheet(QWidget *widget) const
{
    if (m_sheet.isEmpty() || !carriesSheet(widget) || insideSheetCarrier(widget))
        return;
    const bool given = widget->property(sheetGiven).toBool();
    if (!given && !widget->styleSheet().isEmpty())
        return; // a sheet of its own
    if (given && widget->styleSheet() == m_sheet)
        return;
    widget->setProperty(sheetGiven, true);
    widget->setStyleSheet(m_sheet);
}

void PortalStyle::setSheet(const QString &sheet)
{
    if (sheet == m_sheet)
        return;
    m_sheet = sheet;
    if (m_sheet.isEmpty())
        return;
    // Those polished already; the others get it when they are.
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->testAttribute(Qt::WA_WState_Polished))
            giveSheet(widget);
    }
}

void PortalStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (auto *area = qobject_cast<QScrollArea *>(widget)) {
        area->setFrameShape(QFrame::NoFrame);
        area->viewport()->setAutoFillBackground(false);
        if (area->widget())
            area->widget()->setAutoFillBackground(false);
    } else if (scrollAreaShowing(widget)) {
        // QScrollArea::setWidget gives its content a ground; the page's shows through.
        widget->setAutoFillBackground(false);
    } else if (qobject_cast<QScrollBar *>(widget)) {
        widget->setAttribute(Qt::WA_Hover); // the handle's hover colour
    } else if (WheelGuard::guards(widget)) {
        WheelGuard::guard(widget);
    }
    giveSheet(widget);
}

int PortalStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return scrollBarExtent;
    case PM_ScrollBarSliderMin:
        return scrollBarHandleMinimum;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QSize PortalStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                    const QWidget *widget) const
{
    if (type == CT_ScrollBar) {
        // Room for the handle's least length and the margins, across the bar's own width.
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        const int length = scrollBarHandleMinimum + 2 * (scrollBarExtent + 2 * scrollBarMargin);
        return bar && bar->orientation == Qt::Horizontal ? QSize(length, scrollBarExtent) : QSize(scrollBarExtent, length);
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

QRect PortalStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                                  const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect groove = bar->rect.adjusted(scrollBarMargin, scrollBarMargin, -scrollBarMargin, -scrollBarMargin);
    const int grooveLength = horizontal ? groove.width() : groove.height();
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int handleLength = grooveLength;
    if (range > 0)
        handleLength = int(qint64(bar->pageStep) * grooveLength / (range + bar->pageStep));
    handleLength = qBound(qMin(scrollBarHandleMinimum, grooveLength), handleLength, grooveLength);
    const int handleStart = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                    grooveLength - handleLength, bar->upsideDown);
    auto along = [&](int start, int length) {
        return horizontal ? QRect(groove.left() + start, groove.top(), length, groove.height())
                          : QRect(groove.left(), groove.top() + start, groove.width(), length);
    };
    QRect rect;
    switch (subControl) {
    case SC_ScrollBarGroove:
        rect = groove;
        break;
    case SC_ScrollBarSlider:
        rect = along(handleStart, handleLength);
        break;
    case SC_ScrollBarSubPage:
        rect = along(0, handleStart);
        break;
    case SC_ScrollBarAddPage:
        rect = along(handleStart + handleLength, grooveLength - handleStart - handleLength);
        break;
    case SC_ScrollBarSubLine: // no arrows
        rect = QRect(groove.topLeft(), QSize(0, 0));
        break;
    case SC_ScrollBarAddLine:
        rect = QRect(groove.bottomRight() + QPoint(1, 1), QSize(0, 0));
        break;
    default:
        break;
    }
    return visualRect(bar->direction, bar->rect, rect);
}

void PortalStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                     const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // No groove and no arrows: the handle alone, rounded, darker while the pointer is on it.
    if (!(bar->subControls & SC_ScrollBarSlider))
        return;
    const QRect handle = subControlRect(control, option, SC_ScrollBarSlider, widget);
    if (handle.isEmpty())
        return;
    const bool hovered = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_MouseOver);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(handleColor(hovered));
    painter->drawRoundedRect(QRectF(handle), 2, 2);
    painter->restore();
}

} // namespace korvath
