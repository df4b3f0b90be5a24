#include "core/kit/focus_hints.h"

#include "core/kit/focus_keeper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace korvath {

namespace {

// Posted behind everything else that is under way: a rebuild shows its widgets once the event
// that made them is done.
const QEvent::Type hintsSettle = QEvent::Type(QEvent::registerEventType());

// A settle for the load of its generation: one still queued from an earlier load ends no later
// one.
class SettleEvent : public QEvent
{
public:
    SettleEvent(int generation, QWidget *counterpart, bool anew)
        : QEvent(hintsSettle), generation(generation), counterpart(counterpart), anew(anew)
    {
    }
    const int generation;
    const QPointer<QWidget> counterpart;
    const bool anew;
};

} // namespace

FocusHints::FocusHints(QWidget *area) : QObject(area), m_area(area)
{
    FocusKeeper::install();
}

FocusHints *FocusHints::of(const QWidget *area)
{
    return area ? area->findChild<FocusHints *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

FocusHints *FocusHints::on(QWidget *area)
{
    FocusHints *hints = of(area);
    return hints ? hints : new FocusHints(area);
}

void FocusHints::awaitContent()
{
    m_awaiting = true;
    ++m_loads;
    // What an earlier settle told is for what that load showed.
    m_settled = Settled();
}

void FocusHints::settle(QWidget *counterpart)
{
    if (std::exchange(m_nextAnew, false)) {
        // Called once the area shows what it settles on: its first field is there.
        const std::function<QWidget *()> first = std::exchange(m_nextFirst, nullptr);
        settleAnew(first ? first() : nullptr);
        return;
    }
    post(counterpart, false);
}

void FocusHints::settleAnew(QWidget *first)
{
    post(first, true);
}

void FocusHints::post(QWidget *counterpart, bool anew)
{
    QCoreApplication::postEvent(this, new SettleEvent(m_loads, counterpart, anew), Qt::LowEventPriority);
}

void FocusHints::showNextAnew(std::function<QWidget *()> first)
{
    m_nextFirst = std::move(first);
    m_nextAnew = true;
}

void FocusHints::letGo(QWidget *going)
{
    if (m_area && going && (going == m_area || m_area->isAncestorOf(going)))
        FocusKeeper::instance()->letGo(going);
}

void FocusHints::setWorking(bool working)
{
    if (std::exchange(m_workingSet, working) != working)
        changeWork(working ? 1 : -1);
}

void FocusHints::changeWork(int by)
{
    const bool was = this->working();
    m_works = qMax(0, m_works + by);
    if (this->working() != was)
        FocusKeeper::instance()->workChanged(this);
}

bool FocusHints::waiting() const
{
    return m_area && FocusKeeper::instance()->waitingIn(m_area);
}

FocusHints::Settled FocusHints::takeSettled()
{
    return std::exchange(m_settled, Settled());
}

void FocusHints::customEvent(QEvent *event)
{
    if (event->type() != hintsSettle)
        return;
    const auto *settled = static_cast<SettleEvent *>(event);
    if (settled->generation != m_loads)
        return;
    m_awaiting = false;
    // Until the keeper takes it, a later settle of the same load adds to what was told.
    if (settled->anew) {
        m_settled.anew = true;
        m_settled.first = settled->counterpart;
    } else if (settled->counterpart) {
        m_settled.counterpart = settled->counterpart;
    }
    FocusKeeper::instance()->settled(this);
}

} // namespace korvath
