/*
 * Answers questions of size, direction and colour that depend on the window or the application
 * rather than on one widget. The text scale is a single value for the whole process, and setting
 * it only stores it, so sizes already derived from it stay until they are computed again.
 */
#include "core/kit/screen_metrics.h"

#include "core/kit/icons.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

int screenWidthOf(const QWidget *widget)
{
    if (!widget)
        return 0;
    const QWidget *window = widget->window();
    if (window->isVisible())
        return window->width();
    // Built before it is placed (a page fills its list before the navigator shows it): the
    // application's shown window, else the widget's own.
    int widest = 0;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget *candidate : windows) {
        const Qt::WindowType type = candidate->windowType();
        // Popups and tooltips are top-level widgets too; the type check keeps their widths out.
        if (candidate->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            widest = qMax(widest, candidate->width());
    }
    return widest > 0 ? widest : window->width();
}

int decodeWidthFor(qreal logicalWidth, qreal devicePixelRatio, int minimum, int maximum)
{
    // A width of 100.5 at ratio 1.5 is 150.75 and becomes 151 before clamping; a ratio of 0 or
    // less counts as 1.
    const qreal wanted = std::ceil(logicalWidth * (devicePixelRatio > 0 ? devicePixelRatio : 1.0));
    return qBound(minimum, int(wanted), maximum);
}

namespace {

qreal chosenTextScale = 1.0;

} // namespace

qreal textScaleOf(const QWidget *)
{
    return chosenTextScale;
}

void setTextScale(qreal scale)
{
    chosenTextScale = scale > 0 ? scale : 1.0;
}

QString chevronToReadingEnd()
{
    // Right-to-left text ends on the left, so the icons swap sides.
    return QGuiApplication::isRightToLeft() ? u"round/chevron_left"_s : u"round/chevron_right"_s;
}

QString chevronToReadingStart()
{
    return QGuiApplication::isRightToLeft() ? u"round/chevron_right"_s : u"round/chevron_left"_s;
}

QString arrowToReadingEnd()
{
    return QGuiApplication::isRightToLeft() ? u"round/arrow_back"_s : u"round/arrow_forward"_s;
}

QColor blendOver(const QColor &base, const QColor &over, qreal opacity)
{
    // The opacity is multiplied by the upper colour's own alpha. Black over white at 0.12 leaves
    // 0.88 in each channel, and the result keeps the alpha of the base.
    const qreal a = qBound<qreal>(0, opacity * over.alphaF(), 1);
    return QColor::fromRgbF(float(base.redF() * (1 - a) + over.redF() * a), float(base.greenF() * (1 - a) + over.greenF() * a),
                            float(base.blueF() * (1 - a) + over.blueF() * a), base.alphaF());
}

} // namespace korvath
