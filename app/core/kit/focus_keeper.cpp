#include "core/kit/focus_keeper.h"

#include "core/kit/focus_in_view.h"
#include "core/kit/inside_area.h"
#include "core/kit/reading_order.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

#include <utility>

namespace korvath {

namespace {

QString controlLabel(const QWidget *control)
{
    const auto *button = qobject_cast<const QAbstractButton *>(control);
    return button && !button->text().isEmpty() ? button->text() : control->accessibleName();
}

// Posted behind everything else that is under way: a layout shows the widgets it was given
// only once the event that gave them is done.
const QEvent::Type keeperCheck = QEvent::Type(QEvent::registerEventType());
const QEvent::Type keeperSettle = QEvent::Type(QEvent::registerEventType());
const QEvent::Type keeperPlace = QEvent::Type(QEvent::registerEventType());
// How many more turns the focus waits for a control that is still to be shown.
constexpr int turnsForShowing = 3;

// Shown, or about to be: nothing between it and the area was hidden on purpose (a layout shows
// a widget it was given once the event that gave it is done).
bool shownOrComing(const QWidget *area, const QWidget *widget)
{
    for (const QWidget *up = widget; up && up != area; up = up->parentWidget()) {
        if (up->isVisible())
            return true;
        if (up->isHidden() && up->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
    }
    return area->isVisible();
}

// A settle for the load of its generation: one still queued from an earlier load ends no
// later one.
class SettleEvent : public QEvent
{
public:
    SettleEvent(int generation, QWidget *counterpart)
        : QEvent(keeperSettle), generation(generation), counterpart(counterpart)
    {
    }
    const int generation;
    const QPointer<QWidget> counterpart;
};

} // namespace

FocusKeeper::FocusKeeper(QWidget *area) : QObject(area), m_area(area)
{
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
        connect(application, &QApplication::focusChanged, this, &FocusKeeper::focusMoved);
    if (QWidget *focused = area->window()->focusWidget(); focused && area->isAncestorOf(focused))
        track(focused);
}

void FocusKeeper::track(QWidget *control)
{
    m_focused = control;
    m_focusedAlive = control;
    m_names.clear();
    for (const QWidget *up = control; up && up != m_area; up = up->parentWidget())
        m_names.append(up->objectName());
    m_label = controlLabel(control);
    m_kind = control->metaObject();
}

void FocusKeeper::focusMoved(QWidget *old, QWidget *now)
{
    if (!m_area)
        return;
    if (now && now != m_area && m_area->isAncestorOf(now)) {
        track(now);
        m_waiting = false;
        return;
    }
    if (old && old == m_focused) {
        // Taken from a control that is hiding now (Qt hands it to the next in its own chain,
        // a page navigator to the page), going or let go, rather than moved on from a shown one
        // (rules 1 and 7).
        m_forced = std::exchange(m_lettingGo, false) || !m_focusedAlive || !m_focusedAlive->isVisible()
            || !m_focusedAlive->isEnabled();
        // Which it was is known once the event is done: a card hidden now may be deleted
        // later, the new one shown after it.
        QCoreApplication::postEvent(this, new QEvent(keeperCheck), Qt::LowEventPriority);
        return;
    }
    // The reader took the waiting focus on from where the page kept it (rule 5).
    if (m_waiting && now && now->isVisible() && !now->isAncestorOf(m_area))
        m_waiting = false;
}

void FocusKeeper::check()
{
    if (!m_area)
        return;
    QWidget *current = m_area->window()->focusWidget();
    // Back in the area already (and tracked anew).
    if (insideArea(m_area, current) && current != m_area)
        return;
    QWidget *lost = m_focusedAlive;
    // A control disabled while what it asked for loads is gone for now too (a search pressed).
    const bool gone = !lost || !lost->isVisible() || !lost->isEnabled() || !m_area->isAncestorOf(lost);
    // Where it stands now when the reader or the page put it there: a shown control outside.
    const bool placed = !m_forced && current && current->isVisible() && !current->isAncestorOf(m_area);
    if (!gone || placed || !m_area->isVisible()) {
        // Tab, a click or another page took it; the window went to the background; the area
        // itself left the screen (rule 5).
        if (!m_waiting)
            m_focused = nullptr;
        return;
    }
    // A part inside that loads anew holds the focus for what it will show (rule 3).
    if (!m_awaiting && heldInside(m_focused)) {
        m_focused = nullptr;
        return;
    }
    m_focused = nullptr;
    m_waiting = true;
    // While a load is under way it waits for settle() (rule 4).
    if (m_awaiting)
        return;
    // Only disabled while its page works, the page holding the focus for it meanwhile: it waits
    // for the control (rule 8). Placed elsewhere now, the focus would take the list with it.
    if (lost && lost->isVisible() && m_area->isAncestorOf(lost) && current && current->isAncestorOf(m_area)) {
        awaitEnabled(lost);
        return;
    }
    place();
}

void FocusKeeper::awaitEnabled(QWidget *control)
{
    if (m_disabled == control)
        return;
    if (m_disabled)
        m_disabled->removeEventFilter(this);
    m_disabled = control;
    control->installEventFilter(this);
}

bool FocusKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_disabled && (event->type() == QEvent::EnabledChange || event->type() == QEvent::Hide)) {
        QWidget *control = m_disabled;
        if (event->type() == QEvent::Hide || control->isEnabled()) {
            control->removeEventFilter(this);
            m_disabled = nullptr;
            // Once the change is done: a rebuild may enable it before it shows what it ends with.
            QCoreApplication::postEvent(this, new QEvent(keeperPlace), Qt::LowEventPriority);
        }
    }
    return QObject::eventFilter(watched, event);
}

void FocusKeeper::letGo(QWidget *going)
{
    QWidget *focused = m_area ? m_area->window()->focusWidget() : nullptr;
    if (!insideArea(going, focused) || !insideArea(m_area, going))
        return;
    m_lettingGo = true;
    focused->clearFocus();
    m_lettingGo = false;
}

void FocusKeeper::holdForBackgroundWindow()
{
    // A window in the background lost its focus with the part that went: the area keeps one
    // for when the window comes back, where its keys still reach the page.
    if (QWidget *first = nextInReadingOrder(m_area, true))
        first->setFocus(Qt::OtherFocusReason);
}

void FocusKeeper::settle(QWidget *counterpart)
{
    QCoreApplication::postEvent(this, new SettleEvent(m_loads, counterpart), Qt::LowEventPriority);
}

void FocusKeeper::customEvent(QEvent *event)
{
    if (event->type() == keeperCheck) {
        check();
    } else if (event->type() == keeperSettle) {
        const auto *settled = static_cast<SettleEvent *>(event);
        if (settled->generation != m_loads)
            return;
        m_awaiting = false;
        m_counterpart = settled->counterpart;
        if (m_waiting && m_area && m_area->isVisible())
            place();
        else if (m_area && m_area->isVisible() && !m_area->window()->isActiveWindow() && !m_area->window()->focusWidget())
            holdForBackgroundWindow();
    } else if (event->type() == keeperPlace) {
        if (m_waiting && m_area && m_area->isVisible())
            place();
    }
}

bool FocusKeeper::heldInside(const QWidget *lost) const
{
    for (const FocusKeeper *keeper : m_area->findChildren<FocusKeeper *>()) {
        if (keeper != this && keeper->m_awaiting && (keeper->m_waiting || (lost && keeper->m_focused == lost)))
            return true;
    }
    return false;
}

bool FocusKeeper::enclosedInWaiting() const
{
    for (QWidget *up = m_area->parentWidget(); up; up = up->parentWidget()) {
        for (const FocusKeeper *keeper : up->findChildren<FocusKeeper *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (keeper->m_waiting)
                return true;
        }
        if (up->isWindow())
            break;
    }
    return false;
}

void FocusKeeper::place()
{
    // An enclosing area that waits for the same focus places it by its own rules (a section's
    // heading before what its load shows; rule 3).
    if (enclosedInWaiting()) {
        m_waiting = false;
        m_turns = 0;
        return;
    }
    QWidget *next = successor(m_turns < turnsForShowing);
    if (next && !next->isVisible()) {
        // Its counterpart is on its way: a turn later.
        ++m_turns;
        QCoreApplication::postEvent(this, new QEvent(keeperPlace), Qt::LowEventPriority);
        return;
    }
    m_turns = 0;
    // None in its place: the counterpart the area named, else the area's first Tab stop, else
    // the next after it (rule 2).
    QWidget *counterpart = std::exchange(m_counterpart, nullptr);
    if (!next && counterpart && counterpart->isVisible() && counterpart->isEnabled() && insideArea(m_area, counterpart))
        next = counterpart;
    if (!next)
        next = nextInReadingOrder(m_area, true);
    if (!next)
        return;
    m_waiting = false;
    // Marked, it is the keyboard's: the reader sees where it went (rule 6).
    giveFocusInView(next);
}

QWidget *FocusKeeper::successor(bool coming) const
{
    // The control itself, shown again once the area has loaded (a list's pager kept across its
    // pages).
    if (QWidget *itself = m_focusedAlive; itself && itself->isVisible() && itself->isEnabled()
        && (itself->focusPolicy() & Qt::TabFocus) && m_area->isAncestorOf(itself))
        return itself;
    const QString name = m_names.value(0);
    QWidget *best = nullptr;
    int bestScore = -1;
    for (QWidget *candidate : widgetsInReadingOrder(m_area)) {
        if (candidate == m_focusedAlive || !(candidate->isVisible() || (coming && shownOrComing(m_area, candidate)))
            || !candidate->isEnabled()
            || !(candidate->focusPolicy() & Qt::TabFocus) || candidate->focusProxy())
            continue;
        int score = 0;
        const QString label = controlLabel(candidate);
        QStringList names;
        for (const QWidget *up = candidate; up && up != m_area; up = up->parentWidget())
            names.append(up->objectName());
        if (!name.isEmpty() && candidate->objectName() == name) {
            // Of like controls made anew (a row of cards), the one that says the same.
            score = names == m_names ? (label == m_label ? 5 : 4) : label == m_label ? 3 : 2;
        } else if (name.isEmpty() && !m_label.isEmpty() && label == m_label) {
            // A control without a name (a retry) by what it says, of its kind before one drawn
            // otherwise now (a choice filled once chosen).
            score = candidate->metaObject() == m_kind ? 3 : 2;
        } else if (!m_names.value(1).isEmpty() && names.mid(1) == m_names.mid(1)) {
            // A neighbour in the same named group (a pager's other button, its own disabled).
            score = 1;
        }
        if (score > bestScore) {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

} // namespace korvath
