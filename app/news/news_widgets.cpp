/*
 * Supplies the small parts that news screens are built from: width and colour arithmetic, icon
 * names that follow the reading direction, the way into an article, and several widgets that paint
 * themselves. Cards, boxes and corner masks hold their colours as functions of the theme and call
 * them while painting, so a theme change needs just the repaint they connect to it. Corners are
 * rounded by painting over them, not by clipping. SidewaysDrag filters the application's mouse
 * events and reports sideways drags through callbacks, and SidewaysStrip uses it to scroll a row
 * of items.
 */
#include "news/news_widgets.h"

#include "core/icons.h"
#include "core/kit_buttons.h"
#include "core/page_navigator.h"
#include "core/persian_format.h"
#include "core/theme.h"
#include "news/article_page.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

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
        // Popups and tooltips are top-level widgets too; the type test keeps their widths out.
        // With a shown window of 400 and a shown dialog of 300 the answer is 400.
        if (candidate->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            widest = qMax(widest, candidate->width());
    }
    return widest > 0 ? widest : window->width();
}

// Turns a logical width into device pixels, rounded up and held within the bounds: 104 at a ratio
// of 1.25 gives 130, and 104 at 1 with a minimum of 120 gives 120. A ratio of zero or less counts
// as 1. The minimum must not exceed the maximum, as qBound requires.
int decodeWidthFor(qreal logicalWidth, qreal devicePixelRatio, int minimum, int maximum)
{
    const qreal wanted = std::ceil(logicalWidth * (devicePixelRatio > 0 ? devicePixelRatio : 1.0));
    return qBound(minimum, int(wanted), maximum);
}

// Reports 1.0 for every widget; the argument is not read.
qreal textScaleOf(const QWidget *)
{
    return 1.0;
}

// Right-to-left text ends at the left, so the left chevron is the forward one there. The direction
// is the application's, not that of a single widget.
QString chevronToReadingEnd()
{
    return QGuiApplication::isRightToLeft() ? u"round/chevron_left"_s : u"round/chevron_right"_s;
}

QString chevronToReadingStart()
{
    return QGuiApplication::isRightToLeft() ? u"round/chevron_right"_s : u"round/chevron_left"_s;
}

// The back arrow points left, which is forwards when reading from right to left.
QString arrowToReadingEnd()
{
    return QGuiApplication::isRightToLeft() ? u"round/arrow_back"_s : u"round/arrow_forward"_s;
}

QString articleDateText(const NewsArticle &article)
{
    if (!article.publishDate)
        return u"کوروات"_s;
    // A date received as a string is formatted from that string; the parsed date serves for other
    // raw types. An article without a parsed date has already returned, whatever its raw value.
    const QJsonValue raw = article.json.value(u"publishDate"_s);
    if (raw.isString())
        return persianDateValue(raw.toString());
    return persianDate(*article.publishDate);
}

// Mixes channel by channel, with the opacity scaled by the alpha of the upper colour: 0.04 with a
// half-transparent colour mixes in 0.02. The result keeps the alpha of the base.
QColor blendOver(const QColor &base, const QColor &over, qreal opacity)
{
    const qreal a = qBound<qreal>(0, opacity * over.alphaF(), 1);
    return QColor::fromRgbF(float(base.redF() * (1 - a) + over.redF() * a), float(base.greenF() * (1 - a) + over.greenF() * a),
                            float(base.blueF() * (1 - a) + over.blueF() * a), base.alphaF());
}

QString articleRoute(qint64 articleId)
{
    return u"/article/"_s + QString::number(articleId);
}

// Does nothing when no navigator is found from the widget; the page is created only once there is
// one to take it.
void openArticle(const QWidget *from, PortalClient *client, qint64 articleId)
{
    if (PageNavigator *navigator = PageNavigator::of(from))
        navigator->push(new ArticlePage(client, articleId), articleRoute(articleId));
}

// ---- CardButton

CardButton::CardButton(QWidget *parent)
    : QAbstractButton(parent), m_background([](const Theme &theme) { return theme.colors.surface; }),
      m_border([](const Theme &theme) { return theme.colors.outlineVariant; })
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt send the hover events that event() answers with a repaint.
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

// An empty function is allowed and leaves the ground unpainted.
void CardButton::setBackground(ThemeColor color)
{
    m_background = std::move(color);
    update();
}

// An empty function, or a colour with zero alpha, draws no border.
void CardButton::setBorder(ThemeColor color)
{
    m_border = std::move(color);
    update();
}

void CardButton::setRadius(int radius)
{
    m_radius = radius;
    update();
}

// Notes the state that paintEvent needs, then passes every event on, so clicks and keys work as in
// the base class.
bool CardButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        // Tab and Shift+Tab turn the focus ring on. Focus from a click, or from the window
        // becoming active again, turns it off.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
        update();
        break;
    }
    case QEvent::FocusOut:
        m_keyboardFocus = false;
        update();
        break;
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        update();
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

// Paints ground, tint, border and focus ring in that order. Child widgets are painted afterwards,
// so the tint lies behind the card's content.
void CardButton::paintEvent(QPaintEvent *)
{
    const Theme &theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, a pen of width 1 covers whole pixels: at a width of 100 the outline runs
    // from 0.5 to 99.5 instead of being cut off at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, m_radius, m_radius);
    if (m_background)
        painter.fillPath(path, m_background(theme));
    if (underMouse() || isDown()) {
        QColor overlay = theme.colors.onSurface;
        // Pressed wins over hovered: 10 % against 4 %.
        overlay.setAlphaF(isDown() ? 0.10f : 0.04f);
        painter.fillPath(path, overlay);
    }
    if (m_border) {
        const QColor border = m_border(theme);
        if (border.alpha() > 0) {
            painter.setPen(QPen(border, 1));
            painter.drawPath(path);
        }
    }
    if (m_keyboardFocus) {
        painter.setPen(QPen(theme.colors.primary, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), m_radius, m_radius);
    }
}

// ---- AspectBox

AspectBox::AspectBox(QWidget *child, qreal heightPerWidth, QWidget *parent)
    : QWidget(parent), m_child(child), m_ratio(heightPerWidth)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // For a widget without a layout, Qt asks heightForWidth only when the policy carries this
    // flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // No layout: a widget's own layout would answer for its height in place of heightForWidth.
    if (child)
        child->setParent(this);
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void AspectBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Stands in for the missing layout by keeping the child at the full size of the box. A null
    // child leaves a plain coloured box.
    if (m_child)
        m_child->setGeometry(rect());
}

void AspectBox::setBackground(ThemeColor color)
{
    m_background = std::move(color);
    update();
}

int AspectBox::heightForWidth(int width) const
{
    return qRound(width * m_ratio);
}

// 320 is a starting width; a layout that honours height for width asks again with the real one. At
// a ratio of 0.5625 the hint is 320 by 180.
QSize AspectBox::sizeHint() const
{
    return QSize(320, heightForWidth(320));
}

void AspectBox::paintEvent(QPaintEvent *)
{
    if (!m_background)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_background(currentTheme()));
}

// ---- TrailingIconCaption

TrailingIconCaption::TrailingIconCaption(const QString &text, const QString &icon, int iconSize, QWidget *parent)
    : QWidget(parent), m_text(text), m_icon(icon), m_iconSize(iconSize)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(currentTheme().labelLarge.font());
}

QSize TrailingIconCaption::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Text, a gap of 6, the icon, and one pixel to match the extra pixel of the drawn text
    // rectangle: 80.3 of text with an icon of 18 needs 81 + 6 + 18 + 1 = 106. paintEvent measures
    // with the same font, so the two agree.
    return QSize(qCeil(metrics.horizontalAdvance(m_text)) + 6 + m_iconSize + 1, qMax(m_iconSize, qCeil(metrics.height())));
}

void TrailingIconCaption::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The caption colour of the button it sits in.
    const auto *button = qobject_cast<const KitButton *>(parentWidget());
    const QColor color = button ? button->colors().foreground : palette().color(QPalette::WindowText);
    const QFontMetricsF metrics(font());
    const int iconSpace = m_iconSize + 6;
    // The icon and its gap are reserved first; the text is shortened to what remains.
    const QString caption = metrics.elidedText(m_text, Qt::ElideRight, qMax(0, width() - iconSpace));
    const qreal captionWidth = metrics.horizontalAdvance(caption);
    const qreal total = captionWidth + iconSpace;
    // Centres caption and icon as one group. With a width of 200, an icon of 18 and a caption of
    // 76, the total is 100 and the start 50. Left to right, the caption begins at 50 and the icon
    // at 132; right to left, the icon begins at 50 and the caption at 74.
    const qreal start = (width() - total) / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The caption at the reading start, the icon after it.
    const qreal captionX = rtl ? width() - start - captionWidth : start;
    const qreal iconX = rtl ? start : start + captionWidth + 6;
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(QRectF(captionX, 0, captionWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, caption);
    const QPixmap icon = iconPixmap(m_icon, color, m_iconSize, devicePixelRatioF());
    // The empty source rectangle stands for the whole pixmap, which is fitted to the logical icon
    // size.
    painter.drawPixmap(QRectF(iconX, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize), icon, QRectF());
}

// ---- ThemedBox

ThemedBox::ThemedBox(ThemeColor color, QWidget *parent) : QWidget(parent), m_color(std::move(color))
{
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

void ThemedBox::paintEvent(QPaintEvent *)
{
    if (!m_color)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_color(currentTheme()));
}

// ---- roundCorners

namespace {

// Lies over its target as a child and paints the outside colour into the corners, which looks
// right where the surroundings have one flat colour. It is deleted along with the target.
class CornerMask : public QWidget
{
public:
    CornerMask(QWidget *target, int radius, ThemeColor outside, ThemeColor border, bool topOnly)
        : QWidget(target), m_radius(radius), m_outside(std::move(outside)), m_border(std::move(border)), m_topOnly(topOnly)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        target->installEventFilter(this);
        fit();
        raise();
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    // Refits on resize, and climbs back to the top when another child arrives, which would
    // otherwise cover the corners. It returns false throughout, so the target still handles its
    // own events.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent()) {
            if (event->type() == QEvent::Resize) {
                fit();
            } else if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
                raise();
            }
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        const Theme &theme = currentTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor outside = m_outside ? m_outside(theme) : theme.pageBackground;
        // Each corner: its square without the quarter circle, clipped to the square.
        const qreal r = m_radius;
        const QRectF box(rect());
        // Both arrays list the top corners first; the loop relies on that when m_topOnly stops it
        // after two. With a radius of 16 in a box 100 wide, the upper centres are at x 16 and 84.
        const QPointF centres[] = {{box.left() + r, box.top() + r}, {box.right() - r, box.top() + r},
                                   {box.left() + r, box.bottom() - r}, {box.right() - r, box.bottom() - r}};
        const QRectF squares[] = {{box.left(), box.top(), r, r}, {box.right() - r, box.top(), r, r},
                                  {box.left(), box.bottom() - r, r, r}, {box.right() - r, box.bottom() - r, r, r}};
        for (int i = 0; i < (m_topOnly ? 2 : 4); ++i) {
            QPainterPath corner;
            // Odd-even filling drops the area that square and circle share, leaving the sliver
            // outside the arc. The rest of the circle would be filled too, hence the clip to the
            // square.
            corner.setFillRule(Qt::OddEvenFill);
            corner.addRect(squares[i]);
            corner.addEllipse(centres[i], r, r);
            painter.save();
            painter.setClipRect(squares[i]);
            painter.fillPath(corner, outside);
            painter.restore();
        }
        if (m_border) {
            QPainterPath outline;
            outline.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
            painter.setPen(QPen(m_border(theme), 1));
            painter.drawPath(outline);
        }
    }

private:
    void fit()
    {
        setGeometry(parentWidget()->rect());
        // Only the corners (and the outline when drawn) take part in painting.
        if (m_border)
            return;
        const int r = m_radius;
        const QRect box = rect();
        QRegion corners;
        corners += QRect(box.left(), box.top(), r, r);
        // QRect::right() and bottom() name the last pixel inside, hence the + 1: with a width of
        // 100 and a radius of 16, the right square starts at 99 - 16 + 1 = 84.
        corners += QRect(box.right() - r + 1, box.top(), r, r);
        if (!m_topOnly) {
            corners += QRect(box.left(), box.bottom() - r + 1, r, r);
            corners += QRect(box.right() - r + 1, box.bottom() - r + 1, r, r);
        }
        setMask(corners);
    }

    int m_radius;
    ThemeColor m_outside;
    ThemeColor m_border;
    bool m_topOnly;
};

} // namespace

// The widget owns the mask, so nothing is returned. An empty outside colour means the page
// background, an empty border none. Call this before the widget is shown: the mask is not shown
// explicitly and appears along with its parent.
void roundCorners(QWidget *widget, int radius, ThemeColor outside, ThemeColor border, bool topOnly)
{
    new CornerMask(widget, radius, std::move(outside), std::move(border), topOnly);
}

// ---- SidewaysDrag

SidewaysDrag::SidewaysDrag(QWidget *area, std::function<void()> onStart, std::function<void(int)> onMove,
                           std::function<void(int)> onEnd)
    : QObject(area), m_area(area), m_onStart(std::move(onStart)), m_onMove(std::move(onMove)), m_onEnd(std::move(onEnd))
{
    // Filtering at the application catches events aimed at children of the area, including
    // children added later.
    qApp->installEventFilter(this);
}

SidewaysDrag::~SidewaysDrag()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool SidewaysDrag::inside(QObject *watched) const
{
    // An application filter also sees events of objects that are not widgets, so the type is
    // tested before the cast.
    if (!m_area || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    return widget == m_area || m_area->isAncestorOf(widget);
}

// Follows a left press until it becomes a drag or ends. Presses and releases pass on, so buttons
// in the area still click; moves are swallowed once a drag has begun.
bool SidewaysDrag::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    if (!inside(watched))
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint at = mouse->globalPosition().toPoint();
    // Each step below gives the same outcome when the event passes again on its way to a
    // parent widget.
    if (type == QEvent::MouseButtonPress) {
        // Another press during a drag must not shift the origin that offsets are counted from.
        if (mouse->button() == Qt::LeftButton && !m_dragging) {
            m_pressed = true;
            m_pressAt = at;
        }
        return false;
    }
    if (type == QEvent::MouseMove) {
        if (!m_pressed || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const QPoint moved = at - m_pressAt;
        if (!m_dragging) {
            // With a drag distance of 10, a move of (12, 5) starts a drag, while (8, 0) is too
            // short and (12, 12) is not more sideways than vertical. Those moves are left to other
            // widgets.
            if (std::abs(moved.x()) < QApplication::startDragDistance() || std::abs(moved.x()) <= std::abs(moved.y()))
                return false;
            m_dragging = true;
            // The press that began the drag is not a click.
            const QList<QAbstractButton *> buttons = m_area->findChildren<QAbstractButton *>();
            // A button that is no longer down when the release arrives does not emit clicked.
            for (QAbstractButton *button : buttons) {
                if (button->isDown())
                    button->setDown(false);
            }
            if (auto *self = qobject_cast<QAbstractButton *>(m_area.data()); self && self->isDown())
                self->setDown(false);
            if (m_onStart)
                m_onStart();
        }
        // The callback gets the whole distance from the press, not the step since the last move.
        if (m_onMove)
            m_onMove(moved.x());
        // A button that still holds the press would go down again on seeing the pointer over it,
        // and then click on release.
        return true;
    }
    // Release.
    if (mouse->button() != Qt::LeftButton)
        return false;
    const bool dragged = m_dragging;
    const int dx = (at - m_pressAt).x();
    // Cleared before the callback, so the same release passing again through a parent finds no
    // drag and m_onEnd is not called twice.
    m_pressed = false;
    m_dragging = false;
    if (dragged && m_onEnd)
        m_onEnd(dx);
    return false;
}

// ---- SidewaysStrip

SidewaysStrip::SidewaysStrip(const QList<QWidget *> &items, int spacing, int trailingSpace, QWidget *parent)
    : QWidget(parent), m_area(new QScrollArea(this)), m_content(new QWidget), m_items(items)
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

    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps its own width; what exceeds the viewport is the scroll range. The hidden
    // bars still hold the position.
    m_area->setWidgetResizable(false);
    m_area->setWidget(m_content);
    m_area->viewport()->setAutoFillBackground(false);
    m_area->setAutoFillBackground(false);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);

    QPointer<QScrollArea> area(m_area);
    // Shared by the two callbacks: the bar's value when the drag began, to which each total offset
    // is added.
    auto startValue = std::make_shared<int>(0);
    new SidewaysDrag(
        m_area, [area, startValue] {
            if (area)
                *startValue = area->horizontalScrollBar()->value();
        },
        [area, startValue](int dx) {
            if (!area)
                return;
            // Content follows the pointer; in right-to-left the bar's values run the other way.
            const int step = area->isRightToLeft() ? dx : -dx;
            area->horizontalScrollBar()->setValue(*startValue + step);
        },
        {});
    refit();
}

// Items need their sizes set before this runs, since an unsized widget reports a default one. They
// are used unchecked, so they must all still exist.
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
    // Three items of 120 with a spacing of 10 and a trailing space of 16 give 360 + 20 + 16 = 396.
    // The lower bound keeps an empty list from subtracting a gap; it ends up with the margins as
    // width and a height of 0.
    width += row->spacing() * qMax<qsizetype>(0, m_items.size() - 1) + margins.left() + margins.right();
    m_content->resize(width, height);
    setFixedHeight(height);
}

} // namespace korvath
