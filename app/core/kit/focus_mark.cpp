#include "core/kit/focus_mark.h"

#include "core/kit/contrast_ink.h"
#include "core/kit/focus_in_view.h"
#include "core/kit/focus_keeper.h"
#include "core/kit/hidden_from_screen_readers.h"
#include "core/kit/keyboard_place.h"
#include "core/kit/page_keys.h"
#include "core/kit/theme.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTabBar>
#include <QWidget>

namespace korvath {

namespace {

constexpr char radiusProperty[] = "korvathFocusMarkRadius";
constexpr char insetProperty[] = "korvathFocusMarkInset";
constexpr qreal defaultRadius = 12;
// The ring lies this far inside the control's shape, so that the control's own fill runs on
// both sides of it (past a thin outline too), and is this wide: so far inside, a 3 px line
// covers more than a 2 px line round the control's edge would.
constexpr qreal ringGap = 2;
constexpr qreal ringWidth = 3;

QPointer<FocusMarks> installedMarks;

bool modifierOnly(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
        || key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
}

// The picture's colours under the path, where the picture shows anything.
Ground groundUnder(const QImage &picture, const QPainterPath &path)
{
    QImage mask(picture.size(), QImage::Format_Grayscale8);
    mask.setDevicePixelRatio(picture.devicePixelRatio());
    mask.fill(0);
    QPainter painter(&mask);
    painter.fillPath(path, Qt::white);
    painter.end();
    Ground ground;
    for (int y = 0; y < picture.height(); ++y) {
        const uchar *covered = mask.constScanLine(y);
        const auto *pixels = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (covered[x] >= 128 && qAlpha(pixels[x]) == 255)
                ++ground[pixels[x]];
        }
    }
    return ground;
}

} // namespace

// Lies over its control, paints the ring and takes no input. Its ink is chosen from what lies
// under it: the theme's primary colour where that stands out, else the colour that does (the
// surface colour on a filled button, white on the brand's blue).
class FocusRing : public QWidget
{
public:
    FocusRing()
    {
        setObjectName(QStringLiteral("focus-ring"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hideFromScreenReaders(this);
    }

    // Whether the ring is picturing what lies under it: it paints nothing meanwhile.
    bool picturing() const { return m_picturing; }

    // Chooses the ink again from what the control and the surface round it show now under the
    // ring and right beside it; answers whether it changed.
    bool chooseInk()
    {
        QWidget *control = parentWidget();
        QWidget *window = control ? control->window() : nullptr;
        if (!window)
            return false;
        // What lies under the ring and a little on each side of it, as far as the window shows it
        // (a drawer still sliding in shows none); only that much of the window is drawn.
        QPainterPath band = focusMarkOutline(control, ringGap - 1);
        band.addPath(focusMarkOutline(control, ringGap + ringWidth + 2));
        const QPoint origin = control->mapTo(window, QPoint(0, 0));
        const QRegion drawn = (QRegion(focusMarkOutline(control, ringGap - 2).toFillPolygon().toPolygon())
                               - QRegion(focusMarkOutline(control, ringGap + ringWidth + 3).toFillPolygon().toPolygon()))
                                  .translated(origin)
                                  .intersected(window->rect());
        if (drawn.isEmpty())
            return false;
        QImage ground(control->size() * window->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
        ground.setDevicePixelRatio(window->devicePixelRatio());
        ground.fill(Qt::transparent);
        m_picturing = true;
        window->render(&ground, drawn.boundingRect().topLeft() - origin, drawn);
        m_picturing = false;
        const Theme &theme = currentTheme();
        const QColor ink = standOutInk(groundUnder(ground, band),
                                       {theme.colors.primary, theme.colors.onSurface, theme.colors.surface, Qt::white, Qt::black});
        if (ink == m_ink)
            return false;
        m_ink = ink;
        return true;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QWidget *control = parentWidget();
        if (!control || m_picturing)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(m_ink.isValid() ? m_ink : currentTheme().colors.primary, ringWidth));
        painter.drawPath(focusMarkOutline(control, ringGap + ringWidth / 2));
    }

private:
    QColor m_ink;
    bool m_picturing = false;
};

FocusMarks::FocusMarks(QObject *parent) : QObject(parent)
{
    // Once the control has painted itself anew (a state of its own, the theme, a page scrolled
    // under it), the ink is chosen again from what it shows now.
    m_inkCheck.setSingleShot(true);
    m_inkCheck.setInterval(0);
    connect(&m_inkCheck, &QTimer::timeout, this, [this] {
        if (m_ring && m_ring->isVisible() && m_ring->chooseInk())
            m_ring->update();
    });
    m_pressedInView.setSingleShot(true);
    m_pressedInView.setInterval(0);
    connect(&m_pressedInView, &QTimer::timeout, this, [this] {
        if (m_pressed && m_pressed->hasFocus() && markedControl() == m_pressed)
            bringIntoView(m_pressed);
    });
}

void FocusMarks::install()
{
    if (installedMarks || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // Before the marks: they see a Tab first, which the kept place may then take.
    KeyboardPlace::install();
    // The keyboard's place is kept in every window the marks show in.
    FocusKeeper::install();
    PageKeys::install();
    installedMarks = new FocusMarks(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installedMarks);
}

bool FocusMarks::keyboardInUse()
{
    return installedMarks && installedMarks->m_keyboard;
}

QWidget *FocusMarks::markedControl()
{
    // While the ring pictures its ground, its control paints as marked: the ink is for that look
    // from the first frame on.
    if (!installedMarks || !installedMarks->m_ring || !(installedMarks->m_ring->isVisible() || installedMarks->m_ring->picturing()))
        return nullptr;
    return installedMarks->m_ring->parentWidget();
}

bool showsKeyboardFocus(const QWidget *control)
{
    return control && control->hasFocus() && FocusMarks::markedControl() == control;
}

bool FocusMarks::takesMark(const QWidget *control)
{
    // A widget that gives its ring's shape takes the ring, whatever it is (a list whose rows take
    // no focus, read by the keys that scroll it).
    if (control->property(radiusProperty).isValid())
        return true;
    if (qobject_cast<const QLineEdit *>(control) || qobject_cast<const QAbstractSpinBox *>(control)
        || qobject_cast<const QComboBox *>(control) || qobject_cast<const QAbstractScrollArea *>(control))
        return false;
    // Buttons and sliders are controls; any other widget is one once it gives its ring's shape.
    // A page that takes the focus only to hear its keys (Escape) is none.
    return qobject_cast<const QAbstractButton *>(control) || qobject_cast<const QAbstractSlider *>(control)
        || qobject_cast<const QTabBar *>(control);
}

namespace {

// Whether the key reads a page again, as QKeyEvent::matches tells; every key the application
// gets is asked, so the platform's keys for it are read once.
bool readsAgain(const QKeyEvent *key)
{
    static const QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Refresh);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    return keys.contains(QKeySequence(QKeyCombination(modifiers, Qt::Key(key->key()))));
}

} // namespace

bool FocusMarks::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // A page read again by its shortcut: its key never comes as a press.
        if (!readsAgain(static_cast<QKeyEvent *>(event)))
            break;
        [[fallthrough]];
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (!m_keyboard && !modifierOnly(key)) {
            m_keyboard = true;
            follow(QApplication::focusWidget());
        }
        // Only the press of the marked control (or the page read again from it) is followed; any
        // other key ends it.
        const bool pressing = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space
            || readsAgain(static_cast<QKeyEvent *>(event));
        if (QWidget *marked = markedControl(); pressing && marked && marked->hasFocus()) {
            m_pressed = marked;
            m_following = true;
        } else if (!modifierOnly(key)) {
            m_pressed = nullptr;
            m_following = false;
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::Wheel:
        // The reader moves the page on: the pressed control is left where it is.
        m_pressed = nullptr;
        m_following = false;
        if (event->type() == QEvent::Wheel)
            break;
        m_keyboard = false;
        unmark();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::LayoutRequest:
        // Once the layouts settle: bringIntoView moves nothing that is in view.
        if (m_pressed && watched->isWidgetType()
            && (watched == m_pressed || static_cast<QWidget *>(watched)->isAncestorOf(m_pressed)))
            m_pressedInView.start();
        if (event->type() != QEvent::Resize)
            break;
        if (m_ring && watched == m_ring->parentWidget())
            m_ring->setGeometry(m_ring->parentWidget()->rect());
        break;
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // A shortcut may take its key before any widget sees it; a click gives the focus
        // before its press is heard.
        if (reason == Qt::ShortcutFocusReason)
            m_keyboard = true;
        else if (reason == Qt::MouseFocusReason)
            m_keyboard = false;
        if (!watched->isWidgetType())
            break;
        // Where the keyboard moved the focus, the control comes into view before it is marked;
        // a click, a window coming back or a page taking the focus moves nothing.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
            bringIntoView(static_cast<QWidget *>(watched));
        // The press handed its place on (to the control made anew, to the control given back
        // once enabled), whether or not the pressed one still lives: that one stays in view from
        // now on.
        if (m_following && reason == Qt::OtherFocusReason)
            m_pressed = static_cast<QWidget *>(watched);
        follow(static_cast<QWidget *>(watched));
        break;
    }
    case QEvent::FocusOut:
        if (m_ring && watched == m_ring->parentWidget())
            unmark();
        break;
    case QEvent::Paint:
        if (m_ring && watched == m_ring->parentWidget() && m_ring->isVisible() && !m_ring->picturing())
            m_inkCheck.start();
        break;
    case QEvent::ChildAdded:
        // A widget the control shows later (a busy label) stays under the ring.
        if (m_ring && watched == m_ring->parentWidget())
            m_ring->raise();
        break;
    default:
        break;
    }
    return false;
}

void FocusMarks::follow(QWidget *focused)
{
    if (!m_keyboard || !focused || !focused->hasFocus() || !takesMark(focused)) {
        unmark();
        return;
    }
    if (!m_ring)
        m_ring = new FocusRing;
    if (m_ring->parentWidget() != focused)
        m_ring->setParent(focused);
    m_ring->setGeometry(focused->rect());
    m_ring->chooseInk();
    m_ring->raise();
    m_ring->show();
}

void FocusMarks::unmark()
{
    m_inkCheck.stop();
    if (m_ring)
        m_ring->hide();
}

void setFocusMarkShape(QWidget *control, qreal radius, qreal inset)
{
    setFocusMarkShape(control, radius, QMarginsF(inset, inset, inset, inset));
}

void setFocusMarkShape(QWidget *control, qreal radius, const QMarginsF &insets)
{
    control->setProperty(radiusProperty, radius);
    control->setProperty(insetProperty, QVariant::fromValue(insets));
}

QPainterPath focusMarkOutline(const QWidget *control, qreal inset)
{
    const QVariant radiusValue = control->property(radiusProperty);
    const QRectF shape = QRectF(control->rect()).marginsRemoved(control->property(insetProperty).value<QMarginsF>());
    const qreal round = qMin(shape.width(), shape.height()) / 2;
    const qreal radius = radiusValue.isValid() ? radiusValue.toReal() : defaultRadius;
    const qreal corner = radius < 0 ? round : qMin(radius, round);
    QPainterPath outline;
    outline.addRoundedRect(shape.adjusted(inset, inset, -inset, -inset), qMax<qreal>(0, corner - inset),
                           qMax<qreal>(0, corner - inset));
    return outline;
}

} // namespace korvath
