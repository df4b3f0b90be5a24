#pragma once

#include <QDateTime>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace korvath {

class ClockTimer;

// Days, hours, minutes and seconds to kickoff, rounded up to the second, ticking every second
// on the application clock while the application is resumed. Four cells laid out left to
// right, wrapped and centred; nothing once kickoff has come.
class MatchCountdown : public QWidget
{
    Q_OBJECT

public:
    using LocalClock = std::function<QDateTime()>;

    MatchCountdown(QDateTime kickoff, LocalClock clock, QWidget *parent = nullptr);

    // A different instant starts the countdown again; the same one changes nothing.
    void setKickoff(const QDateTime &kickoff);
    QDateTime kickoff() const { return m_kickoff; }

    // Milliseconds left at the last reading.
    qint64 remainingMs() const { return m_remainingMs; }
    bool isTicking() const;
    // The four values shown (days, hours, minutes, seconds) in Persian digits; empty when
    // nothing is shown.
    QStringList cells() const;

    static constexpr int cellMinWidth = 48;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void start();
    void tick();
    void read();
    QList<QRect> cellRects(int width) const;
    QSize cellSize() const;

    QDateTime m_kickoff;
    LocalClock m_clock;
    ClockTimer *m_timer;
    qint64 m_remainingMs = 0;
};

} // namespace korvath
