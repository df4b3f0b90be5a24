#include "core/kit/focus_mark.h"

#include "core/kit/focus_in_view.h"
#include "core/kit/hidden_from_screen_readers.h"
#include "core/kit/keyboard_place.h"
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
constexpr qreal ringWidth = 2;

QPointer<FocusMarks> installed;

bool modifierOnly(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
        || key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
}

} // namespace

// Lies over its control, paints the ring and takes no input.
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
        connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QWidget *control = parentWidget();
        if (!control)
            return;
        const QVariant radiusValue = control->property(radiusProperty);
        const qreal inset = control->property(insetProperty).toReal();
        const QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        const qreal round = qMin(shape.width(), shape.height()) / 2;
        const qreal radius = radiusValue.isValid() ? radiusValue.toReal() : defaultRadius;
        const qreal corner = radius < 0 ? round : qMin(radius, round);
        const Theme &theme = currentTheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        // The strong line on the edge, the surface colour just inside it.
        const qreal half = ringWidth / 2;
        painter.setPen(QPen(theme.colors.primary, ringWidth));
        painter.drawRoundedRect(shape.adjusted(half, half, -half, -half), qMax<qreal>(0, corner - half),
                                qMax<qreal>(0, corner - half));
        const qreal inner = ringWidth + half;
        painter.setPen(QPen(theme.colors.surface, ringWidth));
        painter.drawRoundedRect(shape.adjusted(inner, inner, -inner, -inner), qMax<qreal>(0, corner - inner),
                                qMax<qreal>(0, corner - inner));
    }
};

void FocusMarks::install()
{
    if (installed || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // Before the marks: they see a Tab first, which the kept place may then take.
    KeyboardPlace::install();
    installed = new FocusMarks(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}

QWidget *FocusMarks::markedControl()
{
    if (!installed || !installed->m_ring || !installed->m_ring->isVisible())
        return nullptr;
    return installed->m_ring->parentWidget();
}

bool FocusMarks::takesMark(const QWidget *control)
{
    if (qobject_cast<const QLineEdit *>(control) || qobject_cast<const QAbstractSpinBox *>(control)
        || qobject_cast<const QComboBox *>(control) || qobject_cast<const QAbstractScrollArea *>(control))
        return false;
    // Buttons and sliders are controls; any other widget is one once it gives its ring's shape.
    // A page that takes the focus only to hear its keys (Escape) is none.
    return qobject_cast<const QAbstractButton *>(control) || qobject_cast<const QAbstractSlider *>(control)
        || qobject_cast<const QTabBar *>(control) || control->property(radiusProperty).isValid();
}

bool FocusMarks::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!m_keyboard && !modifierOnly(static_cast<QKeyEvent *>(event)->key())) {
            m_keyboard = true;
            follow(QApplication::focusWidget());
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        m_keyboard = false;
        unmark();
        break;
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // A shortcut may take its key before any widget sees it.
        if (reason == Qt::ShortcutFocusReason)
            m_keyboard = true;
        if (!watched->isWidgetType())
            break;
        // Where the keyboard moved the focus, the control comes into view before it is marked;
        // a click, a window coming back or a page taking the focus moves nothing.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
            bringIntoView(static_cast<QWidget *>(watched));
        follow(static_cast<QWidget *>(watched));
        break;
    }
    case QEvent::FocusOut:
        if (m_ring && watched == m_ring->parentWidget())
            unmark();
        break;
    case QEvent::Resize:
        if (m_ring && watched == m_ring->parentWidget())
            m_ring->setGeometry(m_ring->parentWidget()->rect());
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
    m_ring->raise();
    m_ring->show();
}

void FocusMarks::unmark()
{
    if (m_ring)
        m_ring->hide();
}

void setFocusMarkShape(QWidget *control, qreal radius, qreal inset)
{
    control->setProperty(radiusProperty, radius);
    control->setProperty(insetProperty, inset);
}

} // namespace korvath
