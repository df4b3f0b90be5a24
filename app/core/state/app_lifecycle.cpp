#include "core/state/app_lifecycle.h"

#include <QGuiApplication>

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
    auto follow = [this](Qt::ApplicationState state) {
        switch (state) {
        case Qt::ApplicationActive: setState(LifecycleState::Resumed); break;
        case Qt::ApplicationInactive: setState(LifecycleState::Inactive); break;
        case Qt::ApplicationHidden: setState(LifecycleState::Hidden); break;
        case Qt::ApplicationSuspended: setState(LifecycleState::Paused); break;
        }
    };
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, follow);
    follow(QGuiApplication::applicationState());
}

} // namespace korvath
