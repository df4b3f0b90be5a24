#pragma once

#include <QObject>

namespace korvath {

enum class LifecycleState { Resumed, Inactive, Hidden, Paused };

// The application's lifecycle as the screens and services see it. On the desktop "resumed"
// means a window of the application is shown and not minimised; gaining or losing the
// keyboard focus (Alt+Tab) changes nothing. One object for the whole run; tests drive it
// directly with setState().
class AppLifecycle : public QObject
{
    Q_OBJECT

public:
    static AppLifecycle &instance();

    LifecycleState state() const { return m_state; }
    bool resumed() const { return m_state == LifecycleState::Resumed; }
    void setState(LifecycleState state);

    // Starts following the application's windows: shown and not minimised, or not.
    void followApplication();

Q_SIGNALS:
    void stateChanged(korvath::LifecycleState state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppLifecycle() = default;
    void followWindows();

    LifecycleState m_state = LifecycleState::Resumed;
    bool m_following = false;
};

} // namespace korvath
