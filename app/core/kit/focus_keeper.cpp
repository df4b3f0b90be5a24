#include "core/kit/focus_keeper.h"

#include "core/kit/focus_in_view.h"
#include "core/kit/inside_area.h"
#include "core/kit/portal_page_app_bar.h"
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
    SettleEvent(int generation, QWidget *counterpart, bool anew)
        : QEvent(keeperSettle), generation(generation), counterpart(counterpart), anew(anew)
    {
    }
    const int generation;
    const QPointer<QWidget> counterpart;
    const bool anew;
};

// The object names from a control up to the area, the control's first.
QStringList namesUpTo(const QWidget *control, const QWidget *area)
{
    QStringList names;
    for (const QWidget *up = control; up && up != area; up = up->parentWidget())
        names.append(up->objectName());
    return names;
}

// A control the keeper may hand the focus to: shown, enabled (unless `disabledToo`), a Tab stop of
// its own, and no part of a page's app bar, which is never where a change inside the page leaves
// the reader.
bool takesFocusHere(const QWidget *candidate, bool disabledToo = false)
{
    if (!candidate->isVisible() || !(disabledToo || candidate->isEnabled()) || !(candidate->focusPolicy() & Qt::TabFocus)
        || candidate->focusProxy())
        return false;
    for (const QWidget *up = candidate; up; up = up->parentWidget()) {
        if (qobject_cast<const PortalPageAppBar *>(up))
            return false;
    }
    return true;
}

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
    m_names = namesUpTo(control, m_area);
    m_label = controlLabel(control);
    m_kind = control->metaObject();
    m_place = ReadingPlace(m_area, control);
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
    // The window back (a dialog over it closed) with its page holding the focus for the control
    // that went, or was disabled, while the window was away (rule 8).
    if (now && now != m_area && now->isAncestorOf(m_area) && !insideArea(m_area, old) && m_focused
        && (!m_focusedAlive || !m_focusedAlive->isVisible() || !m_focusedAlive->isEnabled())) {
        m_forced = true;
        QCoreApplication::postEvent(this, new QEvent(keeperCheck), Qt::LowEventPriority);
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
    // The reader took the waiting focus on from where the page kept it (rule 5); a dialog over
    // the page takes it only for as long as it stands.
    if (m_waiting && now && now->isVisible() && !now->isAncestorOf(m_area) && now->window() == m_area->window())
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
    if (!heldWhileWorking())
        place();
}

bool FocusKeeper::heldWhileWorking()
{
    // Its page works, holding the focus for the area meanwhile: it waits for the control in its
    // place, itself or the one made anew while the page works, to be enabled (rule 8). Placed
    // elsewhere now, the focus would take the list with it.
    QWidget *current = m_area->window()->focusWidget();
    if (!current || !current->isAncestorOf(m_area))
        return false;
    QWidget *lost = m_focusedAlive;
    QWidget *held = lost && lost->isVisible() && m_area->isAncestorOf(lost) ? lost : successor(false, true);
    if (!held)
        held = m_place.nearest([](QWidget *candidate) { return takesFocusHere(candidate, true); });
    if (!held || held->isEnabled())
        return false;
    awaitEnabled(held);
    return true;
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
    // Where it stands now, while it still does.
    if (focused != m_area)
        m_place = ReadingPlace(m_area, focused);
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

FocusKeeper *FocusKeeper::of(const QWidget *area)
{
    return area ? area->findChild<FocusKeeper *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void FocusKeeper::showNextAnew(std::function<QWidget *()> first)
{
    m_nextFirst = std::move(first);
    m_nextAnew = true;
}

void FocusKeeper::settle(QWidget *counterpart)
{
    if (std::exchange(m_nextAnew, false)) {
        // The area calls settle() once it shows what it settles on: its first field is there.
        const std::function<QWidget *()> first = std::exchange(m_nextFirst, nullptr);
        settleAnew(first ? first() : nullptr);
        return;
    }
    QCoreApplication::postEvent(this, new SettleEvent(m_loads, counterpart, false), Qt::LowEventPriority);
}

void FocusKeeper::settleAnew(QWidget *first)
{
    QCoreApplication::postEvent(this, new SettleEvent(m_loads, first, true), Qt::LowEventPriority);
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
        m_anew = settled->anew;
        // Something new shown with the focus still inside it starts at its first field too (rule 9).
        if (m_anew && !m_waiting && m_area && m_area->isVisible()) {
            QWidget *focused = m_area->window()->focusWidget();
            m_waiting = insideArea(m_area, focused) && focused != m_area;
        }
        if (m_waiting && m_area && m_area->isVisible())
            place();
        else if (m_area && m_area->isVisible() && !m_area->window()->isActiveWindow() && !m_area->window()->focusWidget())
            holdForBackgroundWindow();
        m_anew = false;
    } else if (event->type() == keeperPlace) {
        // A load under way places it once it settles (rule 4); the control waited for went while
        // its page still works, and what stands in its place waits to be enabled too (rule 8).
        if (m_waiting && !m_awaiting && m_area && m_area->isVisible() && !heldWhileWorking())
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
    QWidget *counterpart = std::exchange(m_counterpart, nullptr);
    // Something new starts at its first field, whatever stood in the lost one's place (rule 9).
    QWidget *next = m_anew ? nullptr : successor(m_turns < turnsForShowing);
    if (next && !next->isVisible()) {
        // Its counterpart is on its way: a turn later.
        ++m_turns;
        m_counterpart = counterpart;
        QCoreApplication::postEvent(this, new QEvent(keeperPlace), Qt::LowEventPriority);
        return;
    }
    m_turns = 0;
    if (!next)
        next = fallback(counterpart);
    if (!next)
        return;
    m_waiting = false;
    // Marked, it is the keyboard's: the reader sees where it went (rule 6).
    giveFocusInView(next);
}

QWidget *FocusKeeper::fallback(QWidget *counterpart) const
{
    // The counterpart the area named (rule 2), or the first field of what it shows anew (rule 9).
    if (counterpart && counterpart->isVisible() && counterpart->isEnabled() && insideArea(m_area, counterpart))
        return counterpart;
    const auto stop = [](QWidget *candidate) { return takesFocusHere(candidate); };
    // What now stands nearest where the lost control stood (rule 2); the area's first for what
    // it shows anew, or where the place is unknown (the control took the focus before the keeper
    // came).
    const bool fromTheStart = m_anew || m_place.isEmpty();
    if (QWidget *nearest = fromTheStart ? nullptr : m_place.nearest(stop))
        return nearest;
    if (fromTheStart) {
        for (QWidget *candidate : widgetsInReadingOrder(m_area)) {
            if (stop(candidate))
                return candidate;
        }
    }
    // None in the area: the next Tab stop after it, without going round the window.
    const QList<QWidget *> order = widgetsInReadingOrder(m_area->window());
    for (qsizetype at = order.indexOf(m_area) + 1; at > 0 && at < order.size(); ++at) {
        if (!m_area->isAncestorOf(order.at(at)) && stop(order.at(at)))
            return order.at(at);
    }
    return nullptr;
}

QWidget *FocusKeeper::successor(bool coming, bool disabledToo) const
{
    // The control itself, shown again once the area has loaded (a list's pager kept across its
    // pages).
    if (QWidget *itself = m_focusedAlive; itself && itself->isVisible() && itself->isEnabled()
        && (itself->focusPolicy() & Qt::TabFocus) && m_area->isAncestorOf(itself))
        return itself;
    const QString name = m_names.value(0);
    QWidget *best = nullptr;
    int bestScore = -1;
    qsizetype bestAt = -1;
    const QList<QWidget *> order = widgetsInReadingOrder(m_area);
    const auto fits = [&](QWidget *candidate) {
        return candidate != m_focusedAlive && (candidate->isVisible() || (coming && shownOrComing(m_area, candidate)))
            && (disabledToo || candidate->isEnabled()) && (candidate->focusPolicy() & Qt::TabFocus) && !candidate->focusProxy();
    };
    // The one control made anew under the same names (a row known by its record's key), wherever
    // its row stands now.
    if (!name.isEmpty()) {
        QWidget *named = nullptr;
        int alike = 0;
        for (QWidget *candidate : order) {
            if (candidate->objectName() == name && fits(candidate) && namesUpTo(candidate, m_area) == m_names) {
                named = candidate;
                ++alike;
            }
        }
        if (alike == 1)
            return named;
    }
    // What now stands just where it stood, of its kind: the same row's control made anew, or the
    // next row's once its own went.
    QWidget *there = m_place.standingThere();
    if (there && (there->isVisible() || (coming && shownOrComing(m_area, there))) && (disabledToo || there->isEnabled())
        && (there->focusPolicy() & Qt::TabFocus) && !there->focusProxy())
        return there;
    // Of candidates that fit as well, the one nearest where the lost control stood: the first at
    // or after its place, else the last before it.
    const qsizetype place = m_place.indexIn(order);
    for (qsizetype at = 0; at < order.size(); ++at) {
        QWidget *candidate = order.at(at);
        if (!fits(candidate))
            continue;
        int score = 0;
        const QString label = controlLabel(candidate);
        const QStringList names = namesUpTo(candidate, m_area);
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
        // Any other control is no successor: what stands nearest is the fallback's (rule 2).
        if (score == 0)
            continue;
        if (score > bestScore || (score == bestScore && bestAt < place)) {
            best = candidate;
            bestScore = score;
            bestAt = at;
        }
    }
    return best;
}

} // namespace korvath
