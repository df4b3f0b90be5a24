#pragma once

#include "core/kit/theme_color.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

namespace korvath {

class ClockAnimation;
class AttentionHold;

// A one-line title that scrolls when it does not fit: it rests 2 s at its start, moves at 28
// logical pixels per second until its end is in view, rests 3 s and jumps back. With reduced
// motion, or when it fits, it is cut with an ellipsis and stays still. While the pointer is over
// it or the focus in it, it holds where it is and goes on from there. Screen readers hear one
// heading with the whole text; hovering shows it as a tooltip; a click opens it in a dialog, and
// while it does not fit it is a stop of Tab that Enter or Space opens the same way.
class ScrollingTitle : public QWidget
{
    Q_OBJECT

public:
    explicit ScrollingTitle(const QString &text, QWidget *parent = nullptr);

    static constexpr qreal speed = 28; // logical pixels per second
    static constexpr int restAtStartMs = 2000;
    static constexpr int restAtEndMs = 3000;

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setColor(ThemeColor color);
    QColor color() const;

    // The overflow last configured (-1 before the first layout).
    qreal overflow() const { return m_overflow; }
    // Whether the marquee runs.
    bool isMoving() const;
    // Whether the text is shown cut with an ellipsis.
    bool isElided() const;
    // The current shift along the line, 0 to the overflow.
    qreal offset() const;
    // Length of one cycle for an overflow: 5 s plus the travel time.
    static int cycleMs(qreal overflow);
    // Where the text stands (0 to 1) at a point of the cycle (0 to 1).
    static qreal travel(qreal cycleProgress, qreal overflow);
    // The controller, created on first use.
    ClockAnimation *motion() const { return m_motion; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void configure();
    void holdChanged(bool held);
    qreal textWidth() const;
    QCoro::Task<> openDialog();

    QString m_text;
    ThemeColor m_color;
    ClockAnimation *m_motion = nullptr;
    AttentionHold *m_hold;
    qreal m_overflow = -1;
    bool m_reduced = false;
    qreal m_paintedOffset = -1;
};

} // namespace korvath
