#include "core/kit/attention_hold.h"

#include "core/kit/inside_area.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace korvath {

namespace {

// Posted to the hold, a child of its area: what the area's going sets off (its destructor
// clears the focus and tells the pointer left) is dropped with the hold, before heldChanged can
// reach an owner whose destructor has begun.
const QEvent::Type holdRecheck = QEvent::Type(QEvent::registerEventType());

} // namespace

AttentionHold::AttentionHold(QWidget *area) : QObject(area), m_area(area)
{
    area->installEventFilter(this);
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
        connect(application, &QApplication::focusChanged, this, &AttentionHold::postRecheck);
    m_held = held();
}

bool AttentionHold::held() const
{
    if (!m_area)
        return false;
    if (m_area->underMouse() && m_area->isVisible())
        return true;
    // The window's focus rather than the application's: a window in the background keeps the
    // control it gives the focus back to.
    return insideArea(m_area, m_area->window()->focusWidget());
}

bool AttentionHold::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::Hide:
        case QEvent::Show:
            postRecheck();
            break;
        default:
            break;
        }
    }
    return false;
}

void AttentionHold::postRecheck()
{
    if (m_recheckPosted)
        return;
    m_recheckPosted = true;
    QCoreApplication::postEvent(this, new QEvent(holdRecheck));
}

void AttentionHold::customEvent(QEvent *event)
{
    if (event->type() != holdRecheck)
        return;
    m_recheckPosted = false;
    recheck();
}

void AttentionHold::recheck()
{
    const bool now = held();
    if (now == m_held)
        return;
    m_held = now;
    Q_EMIT heldChanged(now);
}

} // namespace korvath
