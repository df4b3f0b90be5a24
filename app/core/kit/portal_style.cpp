#include "core/kit/portal_style.h"

#include "core/kit/focus_mark.h"
#include "core/kit/theme.h"
#include "core/kit/wheel_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QPainterPath>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>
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

// Qt's own file dialog, where it stands in for the desktop's, and the questions it asks keep the
// look they are laid out for: the sheet's padded buttons would put their icons over their labels.
bool insideQtFileDialog(const QWidget *widget)
{
    for (const QWidget *up = widget; up; up = up->parentWidget()) {
        if (qobject_cast<const QFileDialog *>(up))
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

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// The field's room around its text: as the other inputs' padding, 14 above and below, 16 on
// the sides, inside a 1-wide border.
constexpr int spinPaddingX = 16;
constexpr int spinPaddingY = 14;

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
    // A spin box and the line edit it types in are the style's own.
    if (qobject_cast<const QLineEdit *>(widget))
        return !qobject_cast<const QAbstractSpinBox *>(widget->parentWidget());
    if (qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget)
        || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QMenu *>(widget)
        || qobject_cast<const QPushButton *>(widget) || widget->inherits("QTipLabel"))
        return true;
    const auto *frame = qobject_cast<const QFrame *>(widget);
    return frame && (frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine);
}

void PortalStyle::giveSheet(QWidget *widget) const
{
    if (m_sheet.isEmpty() || !carriesSheet(widget) || insideSheetCarrier(widget) || insideQtFileDialog(widget))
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
        // No Tab stop of its own, where it would show no mark: the controls inside it take the
        // focus, it scrolls to them, and the keys that scroll reach it from them. One whose rows
        // take no focus gives its ring's shape and stays a stop.
        if (!FocusMarks::takesMark(area))
            area->setFocusPolicy(Qt::NoFocus);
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
    if (const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option); type == CT_SpinBox && spin) {
        const bool buttons = spin->buttonSymbols != QAbstractSpinBox::NoButtons;
        const int trailing = buttons ? spinButtonWidth + 2 * spinButtonInset : spinPaddingX;
        return QSize(size.width() + spinPaddingX + trailing + 2, size.height() + 2 * spinPaddingY + 2);
    }
    if (type == CT_ScrollBar) {
        // Room for the handle's least length and the margins, across the bar's own width.
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        const int length = scrollBarHandleMinimum + 2 * (scrollBarExtent + 2 * scrollBarMargin);
        return bar && bar->orientation == Qt::Horizontal ? QSize(length, scrollBarExtent) : QSize(scrollBarExtent, length);
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

QRect PortalStyle::spinBoxRect(const QStyleOptionComplex *option, SubControl subControl) const
{
    const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option);
    const bool buttons = spin && spin->buttonSymbols != QAbstractSpinBox::NoButtons;
    const QRect whole = option->rect;
    // The step buttons stand one over the other at the trailing side, clear of the rounded
    // border, so the field's outline stays whole.
    const QRect column(whole.right() + 1 - spinButtonInset - spinButtonWidth, whole.top() + spinButtonInset, spinButtonWidth,
                       qMax(0, whole.height() - 2 * spinButtonInset));
    const int upper = column.height() / 2;
    QRect rect;
    switch (subControl) {
    case SC_SpinBoxFrame:
        rect = whole;
        break;
    case SC_SpinBoxUp:
        rect = buttons ? QRect(column.left(), column.top(), column.width(), upper) : QRect();
        break;
    case SC_SpinBoxDown:
        rect = buttons ? QRect(column.left(), column.top() + upper, column.width(), column.height() - upper) : QRect();
        break;
    case SC_SpinBoxEditField: {
        const int trailing = buttons ? spinButtonWidth + 2 * spinButtonInset : spinPaddingX;
        rect = whole.adjusted(spinPaddingX, 2, -trailing, -2);
        break;
    }
    default:
        return QRect();
    }
    return visualRect(option->direction, whole, rect);
}

void PortalStyle::drawSpinBox(const QStyleOptionComplex *option, QPainter *painter) const
{
    const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option);
    const Theme &theme = currentTheme();
    const ColorScheme &colors = theme.colors;
    const bool enabled = option->state & State_Enabled;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!spin || spin->frame) {
        // The field as the other inputs: filled, outlined, 2 wide in the primary colour with focus.
        const bool focused = enabled && (option->state & State_HasFocus);
        const qreal width = focused ? 2 : 1;
        const QColor border = !enabled ? withOpacity(colors.onSurface, 0.12) : focused ? colors.primary : colors.outline;
        painter->setPen(QPen(border, width));
        painter->setBrush(enabled ? theme.inputFill : withOpacity(theme.inputFill, 0.6));
        const qreal half = width / 2;
        painter->drawRoundedRect(QRectF(option->rect).adjusted(half, half, -half, -half), theme.inputRadius, theme.inputRadius);
    }
    if (spin && spin->buttonSymbols != QAbstractSpinBox::NoButtons) {
        for (const SubControl part : {SC_SpinBoxUp, SC_SpinBoxDown}) {
            if (!(option->subControls & part))
                continue;
            const bool up = part == SC_SpinBoxUp;
            const bool steps = enabled && (spin->stepEnabled & (up ? QAbstractSpinBox::StepUpEnabled : QAbstractSpinBox::StepDownEnabled));
            const QRectF area = spinBoxRect(option, part);
            // Under the pointer, and pressed: a tint behind the arrow.
            if (steps && (option->activeSubControls & part) && (option->state & (State_MouseOver | State_Sunken))) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(withOpacity(colors.onSurface, (option->state & State_Sunken) ? 0.12 : 0.08));
                painter->drawRoundedRect(area.adjusted(2, 1, -2, -1), 8, 8);
            }
            const QPointF centre = area.center();
            const qreal reach = 5;
            const qreal rise = up ? -2.5 : 2.5;
            QPainterPath chevron;
            chevron.moveTo(centre.x() - reach, centre.y() - rise);
            chevron.lineTo(centre.x(), centre.y() + rise);
            chevron.lineTo(centre.x() + reach, centre.y() - rise);
            QPen pen(steps ? colors.onSurfaceVariant : theme.disabledForeground, 2);
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(chevron);
        }
    }
    painter->restore();
}

QRect PortalStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                                  const QWidget *widget) const
{
    if (control == CC_SpinBox)
        return spinBoxRect(option, subControl);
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

void PortalStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const
{
    // A spin box's line edit types on the field the spin box draws: no ground of its own.
    if (element == PE_PanelLineEdit && widget && qobject_cast<const QAbstractSpinBox *>(widget->parentWidget()))
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void PortalStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                     const QWidget *widget) const
{
    if (control == CC_SpinBox) {
        drawSpinBox(option, painter);
        return;
    }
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
