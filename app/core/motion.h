#pragma once

#include <QObject>

namespace korvath {

// The one application-wide "reduce motion" switch: every animation takes no time, or does
// not run, while it is on. Set from the settings, or from KORVATH_REDUCE_MOTION=1 (tests).
class Motion : public QObject
{
    Q_OBJECT

public:
    static Motion &instance();
    static bool reduced() { return instance().m_reduced; }
    // The duration to use for an animation of `ms` milliseconds.
    static int duration(int ms) { return reduced() ? 0 : ms; }

    void setReduced(bool reduced);

Q_SIGNALS:
    void reducedChanged(bool reduced);

private:
    Motion();
    bool m_reduced = false;
};

} // namespace korvath
