#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>

class QWidget;

namespace korvath {

class ClockTimer;
class AttentionHold;

// The time after which something closes by itself (a message, a notice), on the application
// Clock, that never runs out while the reader is at it: while the area is held (AttentionHold:
// the keyboard's focus inside it or the pointer over it) it stands still, and once let go it
// counts its whole interval again, so the reader is never left a moment to finish.
class HeldTimer : public QObject
{
    Q_OBJECT

public:
    // Held by the area; owned by the parent, the area itself when there is none.
    explicit HeldTimer(QWidget *area, QObject *parent = nullptr);

    // Counts the interval from now (from the release while held); a start replaces the last.
    void start(std::chrono::milliseconds interval);
    void stop();
    // Started and not yet out, held or counting.
    bool isActive() const { return m_active; }
    bool isHeld() const;

Q_SIGNALS:
    void timeout();

private:
    void run();

    QPointer<AttentionHold> m_hold;
    ClockTimer *m_timer = nullptr;
    std::chrono::milliseconds m_interval{0};
    bool m_active = false;
};

} // namespace korvath
