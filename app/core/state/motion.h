#pragma once

#include <QObject>

namespace korvath {

// The one application-wide "reduce motion" switch: every animation takes no time, or does
// not run, while it is on. It follows the desktop's animation setting, unless
// KORVATH_REDUCE_MOTION is set (tests): then that value decides for the whole run.
class Motion : public QObject
{
    Q_OBJECT

public:
    static Motion &instance();
    static bool reduced() { return instance().m_reduced; }
    // The duration to use for an animation of `ms` milliseconds.
    static int duration(int ms) { return reduced() ? 0 : ms; }

    void setReduced(bool reduced);
    // Starts following the desktop's preference (once), unless the environment decides.
    static void followDesktop();

Q_SIGNALS:
    void reducedChanged(bool reduced);

private:
    Motion();
    bool m_reduced = false;
};

} // namespace korvath
