#include "core/kit/keyboard_place.h"

#include "core/kit/reading_order.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QWidget>

namespace korvath {

namespace {

QPointer<KeyboardPlace> installedPlace;

// A text input that takes Tab as text keeps it.
bool takesTabAsText(const QWidget *focused)
{
    if (const auto *lines = qobject_cast<const QPlainTextEdit *>(focused))
        return !lines->tabChangesFocus() && !lines->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(focused))
        return !rich->tabChangesFocus() && !rich->isReadOnly();
    return false;
}

} // namespace

void KeyboardPlace::install()
{
    if (installedPlace || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    installedPlace = new KeyboardPlace(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installedPlace);
}

QWidget *KeyboardPlace::kept()
{
    return installedPlace ? installedPlace->place() : nullptr;
}

bool KeyboardPlace::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        pressed(static_cast<QWidget *>(watched), static_cast<QMouseEvent *>(event)->timestamp());
        break;
    case QEvent::FocusIn: {
        // The window coming back, or a menu closing, gives the focus back where it was.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            forget();
        break;
    }
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            break;
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return tabbed(static_cast<QWidget *>(watched), key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        break;
    }
    default:
        break;
    }
    return false;
}

void KeyboardPlace::pressed(QWidget *widget, quint64 time)
{
    // A press the widget let pass goes on to its parent: the place is the one first pressed.
    if (m_pressedWidget && time == m_pressTime && widget->isAncestorOf(m_pressedWidget))
        return;
    m_pressedWidget = widget;
    m_pressTime = time;
    for (QWidget *up = widget; up && !up->isWindow(); up = up->parentWidget()) {
        if (qobject_cast<QScrollBar *>(up))
            return;
    }
    QWidget *window = widget->window();
    QWidget *focused = window->focusWidget();
    // Qt has given the focus to the control pressed, or it holds it already: Tab goes on from
    // there. What holds the focus without being a Tab stop is no such control: a page or the
    // shell that takes it only to hear its keys (Escape), a text taken only to copy from it.
    if (focused && (focused->focusPolicy() & Qt::TabFocus) && (focused == widget || focused->isAncestorOf(widget))) {
        forget();
        return;
    }
    m_chain.clear();
    for (QWidget *up = widget; up; up = up->parentWidget()) {
        m_chain.append(up);
        if (up->isWindow())
            break;
    }
    m_window = window;
}

QWidget *KeyboardPlace::place() const
{
    for (const QPointer<QWidget> &each : m_chain) {
        if (each && m_window && each->window() == m_window)
            return each;
    }
    return nullptr;
}

bool KeyboardPlace::tabbed(QWidget *receiver, bool next)
{
    QWidget *from = place();
    if (!from || receiver->window() != m_window) {
        forget();
        return false;
    }
    if (takesTabAsText(QApplication::focusWidget())) {
        forget();
        return false;
    }
    QWidget *target = from == m_window ? nullptr : nextInReadingOrder(from, next);
    forget();
    if (!target)
        return false;
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void KeyboardPlace::forget()
{
    m_chain.clear();
    m_window = nullptr;
}

} // namespace korvath
