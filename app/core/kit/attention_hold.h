#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace korvath {

// The reader's attention on an area: held while the keyboard's focus is inside it (the window's
// focus, so that a window gone to the background does not let go of it) or the pointer is over
// it. What moves or closes by itself (a slider's advance, a marquee, a message's time) stands
// still meanwhile. It only tells: the owner
// asks held() before a step of its own and hears heldChanged, a turn of the event loop after
// the change, to stop and to go on. It lives as long as the area.
class AttentionHold : public QObject
{
    Q_OBJECT

public:
    explicit AttentionHold(QWidget *area);

    bool held() const;

Q_SIGNALS:
    void heldChanged(bool held);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void postRecheck();
    void recheck();

    QPointer<QWidget> m_area;
    bool m_held = false;
    bool m_recheckPosted = false;
};

} // namespace korvath
