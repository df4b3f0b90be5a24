#include "core/kit/snack_bar_host.h"

#include "core/kit/accessibility.h"
#include "core/kit/focus_return.h"
#include "core/kit/held_timer.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace korvath {

namespace {

constexpr int barMaximumWidth = 640;
constexpr int sideMargin = 16;
// Room between the bar and the focused control it stands clear of.
constexpr int focusGap = 8;

} // namespace

SnackBarHost::SnackBarHost(QWidget *host)
    : QWidget(host), m_host(host), m_text(new TextBlock(QString(), this)), m_action(new TextButton(QString(), this)),
      m_timer(new HeldTimer(this))
{
    new FocusReturn(this);
    connect(m_timer, &HeldTimer::timeout, this, &SnackBarHost::dismiss);
    setAccessibleRole(this, QAccessible::AlertMessage);
    m_text->setColor([](const Theme &theme) { return theme.colors.onInverseSurface; });
    m_text->setTextStyle(currentTheme().bodyMedium);
    m_action->setForegroundColor([](const Theme &theme) {
        // The inverse primary: readable on the inverse surface.
        return theme.dark ? theme.appBarBackground : QColor::fromRgba(0xFFA9CDFF);
    });
    m_action->hide();
    connect(m_action, &QAbstractButton::clicked, this, [this] {
        const auto handler = m_handler;
        dismiss();
        if (handler)
            handler();
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 8, 6);
    row->setSpacing(8);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    row->addWidget(m_action, 0, Qt::AlignVCenter);

    hide();
    if (host)
        host->installEventFilter(this);
    // The focus moved (a form gives it back once its work is done): the bar leaves it uncovered.
    // A focus handed to a holder of the control that had it, or to nothing (the window left),
    // waits: the control stays the reader's.
    m_reader = QApplication::focusWidget();
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && !(m_reader && now->isAncestorOf(m_reader)))
            m_reader = now;
        if (m_showing) {
            watchReader();
            place();
        }
    });
    connect(&ThemeController::instance(), &ThemeController::themeChanged, this, qOverload<>(&QWidget::update));
}

SnackBarHost::~SnackBarHost()
{
    disconnect(m_focusWatch);
}

SnackBarHost *SnackBarHost::find(const QWidget *widget)
{
    for (const QWidget *current = widget; current; current = current->parentWidget()) {
        if (auto *host = qobject_cast<SnackBarHost *>(const_cast<QWidget *>(current)))
            return host;
        if (auto *host = current->findChild<SnackBarHost *>(QString(), Qt::FindDirectChildrenOnly))
            return host;
    }
    return nullptr;
}

SnackBarHost *SnackBarHost::over(QWidget *widget)
{
    if (!widget)
        return nullptr;
    for (QWidget *current = widget; current; current = current->parentWidget()) {
        if (auto *host = qobject_cast<SnackBarHost *>(current))
            return host;
        if (auto *host = current->findChild<SnackBarHost *>(QString(), Qt::FindDirectChildrenOnly))
            return host;
        // A window's host stays in its window: one below a dialog is not seen over it.
        if (current->isWindow())
            break;
    }
    return new SnackBarHost(widget->window());
}

QString SnackBarHost::message() const
{
    return m_showing ? m_text->text() : QString();
}

void SnackBarHost::setBottomMargin(int margin)
{
    m_bottomMargin = margin;
    if (m_showing)
        place();
}

void SnackBarHost::showMessage(const QString &message, const QString &actionLabel, std::function<void()> action)
{
    m_error = false;
    m_text->setColor([](const Theme &theme) { return theme.colors.onInverseSurface; });
    m_text->setText(message);
    m_handler = std::move(action);
    m_action->setText(actionLabel);
    m_action->setVisible(!actionLabel.isEmpty());
    setAccessibleName(message);
    m_showing = true;
    watchReader();
    place();
    show();
    raise();
    // The new message replaces the current one and gets the whole display time.
    m_timer->start(displayTime);

    announceLiveRegion(this);
    Q_EMIT messageShown(message);
}

void SnackBarHost::showError(const QString &message)
{
    showMessage(message);
    m_error = true;
    m_text->setColor([](const Theme &theme) { return theme.colors.onErrorContainer; });
    update();
}

void SnackBarHost::dismiss()
{
    m_timer->stop();
    if (!m_showing)
        return;
    m_showing = false;
    m_handler = nullptr;
    watchReader();
    hide();
    Q_EMIT dismissed();
}

QWidget *SnackBarHost::readerControl() const
{
    QWidget *focused = QApplication::focusWidget();
    // Waiting on a holder of the control, or on nothing: still the control's.
    if (m_reader && (!focused || focused->isAncestorOf(m_reader)))
        return m_reader;
    return focused;
}

void SnackBarHost::watchReader()
{
    for (const QPointer<QWidget> &each : std::as_const(m_watched)) {
        if (each)
            each->removeEventFilter(this);
    }
    m_watched.clear();
    QWidget *control = m_showing ? readerControl() : nullptr;
    if (!control || !m_host || !m_host->isAncestorOf(control))
        return;
    // Whatever moves the control within the host moves one of these (a list scrolled, a page
    // laid out anew).
    for (QWidget *step = control; step && step != m_host; step = step->parentWidget()) {
        step->installEventFilter(this);
        m_watched.append(step);
    }
}

void SnackBarHost::place()
{
    if (!m_host)
        return;
    const int width = qMax(0, qMin(m_host->width() - 2 * sideMargin, barMaximumWidth));
    const int height = qMax(48, layout()->totalHeightForWidth(width));
    QRect at((m_host->width() - width) / 2, m_host->height() - m_bottomMargin - height, width, height);
    // The control the reader is at stays uncovered: the bar stands above it, or below it where
    // there is no room above.
    QWidget *focused = readerControl();
    if (focused && focused != this && !isAncestorOf(focused) && focused->isVisible() && focused->window() == window()
        && m_host->isAncestorOf(focused)) {
        const QRect control(focused->mapTo(m_host, QPoint(0, 0)), focused->size());
        if (at.intersects(control.adjusted(0, -focusGap, 0, focusGap))) {
            if (control.top() - focusGap - height >= 0)
                at.moveBottom(control.top() - focusGap - 1);
            else if (control.bottom() + focusGap + height < m_host->height() - m_bottomMargin)
                at.moveTop(control.bottom() + focusGap + 1);
        }
    }
    setGeometry(at);
}

bool SnackBarHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_host && m_showing && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        place();
    if (watched == m_host && m_showing) {
        if (event->type() == QEvent::Resize) {
            place();
        } else if (event->type() == QEvent::ChildAdded) {
            raise();
        } else if (event->type() == QEvent::Hide && m_host->isWindow() && m_host->parentWidget()) {
            // The dialog closes with its message still to be read: the window below says it.
            const QString message = m_text->text();
            const bool error = m_error;
            dismiss();
            if (SnackBarHost *below = over(m_host->parentWidget())) {
                if (error)
                    below->showError(message);
                else
                    below->showMessage(message);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SnackBarHost::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(path, m_error ? currentTheme().colors.errorContainer : currentTheme().colors.inverseSurface);
}

} // namespace korvath
