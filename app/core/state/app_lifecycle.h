#pragma once

#include <QObject>

namespace korvath {

enum class LifecycleState { Resumed, Inactive, Hidden, Paused };

// The application's lifecycle as the screens and services see it, fed from Qt's application
// state. One object for the whole run; tests drive it directly with setState().
class AppLifecycle : public QObject
{
    Q_OBJECT

public:
    static AppLifecycle &instance();

    LifecycleState state() const { return m_state; }
    bool resumed() const { return m_state == LifecycleState::Resumed; }
    void setState(LifecycleState state);

    // Starts following QGuiApplication's application state.
    void followApplication();

Q_SIGNALS:
    void stateChanged(korvath::LifecycleState state);

private:
    AppLifecycle() = default;

    LifecycleState m_state = LifecycleState::Resumed;
    bool m_following = false;
};

} // namespace korvath
