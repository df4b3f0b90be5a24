#include "core/state/app_lifecycle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace korvath {

AppLifecycle &AppLifecycle::instance()
{
    static AppLifecycle lifecycle;
    return lifecycle;
}

void AppLifecycle::setState(LifecycleState state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void AppLifecycle::followApplication()
{
    if (m_following || !qGuiApp)
        return;
    m_following = true;
    // Only what shows or hides a window matters; the keyboard focus does not.
    qGuiApp->installEventFilter(this);
    followWindows();
}

bool AppLifecycle::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        // Looked at once the event has done its work on the window.
        if (watched->isWindowType())
            QMetaObject::invokeMethod(this, &AppLifecycle::followWindows, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void AppLifecycle::followWindows()
{
    bool any = false;
    bool shown = false;
    for (const QWindow *window : QGuiApplication::topLevelWindows()) {
        const Qt::WindowType type = window->type();
        if (type != Qt::Window && type != Qt::Dialog)
            continue; // tool tips, menus and the like come and go with the window
        any = true;
        if (window->isVisible() && !(window->windowStates() & Qt::WindowMinimized))
            shown = true;
    }
    // Before the first window exists the application counts as resumed: it is starting.
    if (any)
        setState(shown ? LifecycleState::Resumed : LifecycleState::Hidden);
}

} // namespace korvath
