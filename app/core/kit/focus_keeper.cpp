#include "core/kit/focus_keeper.h"

#include "core/kit/focus_hints.h"
#include "core/kit/focus_in_view.h"
#include "core/kit/focus_return.h"
#include "core/kit/inside_area.h"
#include "core/kit/page_navigator.h"
#include "core/kit/pending_layouts.h"
#include "core/kit/reading_order.h"
#include "core/state/work_under_way.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace korvath {

namespace {

// Where the keeper put the focus and why, for a developer who asks for it
// (QT_LOGGING_RULES="korvath.focus.debug=true"): controls by class, name and label only.
Q_LOGGING_CATEGORY(keeperLog, "korvath.focus", QtWarningMsg)

QString nameOf(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    return QString::fromLatin1(widget->metaObject()->className()) + u'/' + widget->objectName() + u'/'
           + (button ? button->text() : widget->accessibleName());
}


// Posted behind everything else that is under way: a layout shows the widgets it was given only
// once the event that gave them is done, and a card hidden now may be deleted later, the new one
// shown after it.
const QEvent::Type keeperCheck = QEvent::Type(QEvent::registerEventType());
const QEvent::Type keeperStart = QEvent::Type(QEvent::registerEventType());

class WindowEvent : public QEvent
{
public:
    WindowEvent(QEvent::Type type, QWidget *window) : QEvent(type), window(window) {}
    const QPointer<QWidget> window;
};

// How many more turns the focus waits for a successor that is still to be shown.
constexpr int turnsForShowing = 3;

QPointer<FocusKeeper> theKeeper;

bool offOrHidden(const QWidget *control)
{
    return !control->isVisible() || !control->isEnabled();
}

// Where something shown anew starts: the first field its part named, else its first field.
QWidget *firstTold(const FocusHints::Settled &told, QWidget *area)
{
    return told.first && told.first->isVisible() && told.first->isEnabled() ? told.first.data() : firstFieldOf(area);
}

} // namespace

FocusKeeper::FocusKeeper() : QObject(QCoreApplication::instance())
{
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    connect(application, &QApplication::focusChanged, this, &FocusKeeper::focusMoved);
    application->installEventFilter(this);
    // Once nothing is under way, what a page will show is shown, and a control waited for that
    // is still off will not come back.
    connect(&WorkUnderWay::instance(), &WorkUnderWay::idle, this, [this] {
        for (std::size_t at = 0; at < m_watches.size(); ++at) {
            if (m_watches[at]->lost)
                postCheck(*m_watches[at]);
            if (m_watches[at]->starting)
                postStart(*m_watches[at]);
        }
    });
}

void FocusKeeper::install()
{
    if (!theKeeper && qobject_cast<QApplication *>(QCoreApplication::instance()))
        theKeeper = new FocusKeeper;
}

FocusKeeper *FocusKeeper::instance()
{
    install();
    return theKeeper;
}

FocusKeeper::Watch &FocusKeeper::watchOf(QWidget *window)
{
    if (Watch *found = findWatch(window))
        return *found;
    // A window that went leaves its watch to the next one made; none is erased, so that a loop
    // over them never loses its place.
    for (const std::unique_ptr<Watch> &watch : m_watches) {
        if (!watch->window) {
            *watch = Watch();
            watch->window = window;
            return *watch;
        }
    }
    auto watch = std::make_unique<Watch>();
    watch->window = window;
    m_watches.push_back(std::move(watch));
    return *m_watches.back();
}

FocusKeeper::Watch *FocusKeeper::findWatch(const QObject *window)
{
    for (const std::unique_ptr<Watch> &watch : m_watches) {
        if (window && watch->window == window)
            return watch.get();
    }
    return nullptr;
}

QWidget *FocusKeeper::focusOf(const QWidget *window)
{
    QWidget *focused = QApplication::focusWidget();
    if (focused && focused->window() == window)
        return focused;
    return window ? window->focusWidget() : nullptr;
}

bool FocusKeeper::dialogStandsOver(const QWidget *window)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top != window && top->isVisible() && qobject_cast<QDialog *>(top) && top->windowModality() != Qt::NonModal
            && top->parentWidget() && top->parentWidget()->window() == window)
            return true;
    }
    return false;
}

bool FocusKeeper::handedBackByItsArea(const QWidget *control)
{
    for (const QWidget *up = control; up && !up->isWindow(); up = up->parentWidget()) {
        if (up->findChild<FocusReturn *>(QString(), Qt::FindDirectChildrenOnly))
            return true;
    }
    return false;
}

QList<FocusHints *> FocusKeeper::hintsAround(const FocusedControl &focused)
{
    QList<FocusHints *> hints;
    for (QWidget *part : focused.partsLeft()) {
        if (FocusHints *own = FocusHints::of(part))
            hints.append(own);
    }
    return hints;
}

void FocusKeeper::track(Watch &watch, QWidget *control)
{
    watch.leaving = nullptr;
    if (QWidget *before = watch.focused.control(); before && before != control)
        disconnect(before, &QObject::destroyed, this, &FocusKeeper::controlGone);
    watch.focused = FocusedControl(control, scopeOf(control));
    connect(control, &QObject::destroyed, this, &FocusKeeper::controlGone, Qt::UniqueConnection);
    watch.lost = false;
    watch.chainPick = nullptr;
    watch.waitedFor = nullptr;
    watch.turns = 0;
    // A control of the page opened, or one the reader went to elsewhere: its start is done.
    watch.starting = nullptr;
}

void FocusKeeper::focusMoved(QWidget *old, QWidget *now)
{
    if (old) {
        Watch *watch = findWatch(old->window());
        const bool toAnotherWindow = now && now->window() != old->window();
        // Taken from a control that hid, went off, is being deleted or was let go: its place is
        // found once what goes on now is done. One left for another window (a dialog) is still
        // watched (rule 6).
        if (watch && watch->focused.is(old) && !toAnotherWindow
            && (watch->lettingGo || offOrHidden(old) || (!now && old->window()->isActiveWindow()))) {
            // Taken to nowhere from a control that stays (cleared by the page, or being deleted:
            // which, the check tells).
            const bool cleared = !now && !watch->lettingGo && !offOrHidden(old);
            lose(*watch, now);
            watch->clearedOnly = cleared;
            return;
        }
    }
    if (!now || holdsFocusOnly(now))
        return;
    Watch &watch = watchOf(now->window());
    // Qt's own chain hands the focus on as a control hides: no choice of the reader's or the
    // page's (rule 3).
    if (watch.lost && now == watch.chainPick)
        return;
    if (watch.lost)
        qCDebug(keeperLog).noquote() << "moved while its place was found:" << nameOf(now);
    track(watch, now);
}

void FocusKeeper::lose(Watch &watch, QWidget *chainPick, bool going)
{
    // Re-noted while it still stands (off, not hidden or going): a list moved since it was
    // focused. One being deleted is no longer of its kind.
    if (QWidget *control = watch.focused.control();
        control && !going && !watch.lost && control->isVisible() && !control->isEnabled())
        watch.focused = FocusedControl(control, scopeOf(control));
    qCDebug(keeperLog).noquote() << "lost:" << nameOf(watch.focused.control()) << "Qt chose:" << nameOf(chainPick);
    watch.lost = true;
    watch.clearedOnly = false;
    watch.workWaited = false;
    watch.chainPick = chainPick;
    postCheck(watch);
}

void FocusKeeper::controlGone(QObject *gone)
{
    for (std::size_t at = 0; at < m_watches.size(); ++at) {
        Watch *watch = m_watches[at].get();
        // Deleted while its window is away (behind a dialog) or has no focus at all: no focus
        // change tells of it (rule 6).
        if (watch->focused.is(static_cast<QWidget *>(gone)) && !watch->lost)
            lose(*watch, nullptr, true);
    }
}

void FocusKeeper::postCheck(Watch &watch)
{
    if (std::exchange(watch.checkPosted, true))
        return;
    QCoreApplication::postEvent(this, new WindowEvent(keeperCheck, watch.window), Qt::LowEventPriority);
}

void FocusKeeper::postStart(Watch &watch)
{
    if (std::exchange(watch.startPosted, true))
        return;
    QCoreApplication::postEvent(this, new WindowEvent(keeperStart, watch.window), Qt::LowEventPriority);
}

void FocusKeeper::customEvent(QEvent *event)
{
    if (event->type() != keeperCheck && event->type() != keeperStart)
        return;
    Watch *watch = findWatch(static_cast<WindowEvent *>(event)->window.data());
    if (!watch)
        return;
    if (event->type() == keeperCheck) {
        watch->checkPosted = false;
        check(*watch);
    } else {
        watch->startPosted = false;
        start(*watch);
    }
}

void FocusKeeper::hold(Watch &watch)
{
    QWidget *scope = watch.focused.scope();
    QWidget *holder = scope && scope->isVisible() ? scope : watch.window.data();
    if (holder && focusOf(watch.window) != holder)
        holder->setFocus(Qt::OtherFocusReason);
}

void FocusKeeper::waitATurn(Watch &watch)
{
    ++watch.turns;
    hold(watch);
    postCheck(watch);
}

void FocusKeeper::clearQuietly(Watch &watch, QWidget *focused)
{
    watch.lettingGo = true;
    focused->clearFocus();
    watch.lettingGo = false;
}

bool FocusKeeper::workUnderWay(const Watch &watch, const QList<FocusHints *> &around)
{
    return WorkUnderWay::instance().count() > 0 || watch.leaving
        || std::any_of(around.cbegin(), around.cend(), [](const FocusHints *hints) { return hints->working(); });
}

QWidget *FocusKeeper::offInItsPlace(const FocusedControl &lost)
{
    QWidget *held = lost.successor(false, true);
    return held ? held : lost.nearest(true);
}

void FocusKeeper::place(Watch &watch, QWidget *target)
{
    if (!target) {
        QWidget *scope = watch.focused.scope();
        if (!workUnderWay(watch, hintsAround(watch.focused)) && watch.workWaited && scope && scope->isVisible()) {
            // Nothing of the page takes it and the work it waited for brought no control back (a
            // form sent, off for good): its app bar is all there is. A control off with no work
            // counted (a picture being made) is waited for.
            for (QWidget *candidate : widgetsInReadingOrder(scope)) {
                if (candidate != scope && candidate->isVisible() && candidate->isEnabled()
                    && (candidate->focusPolicy() & Qt::TabFocus) && !candidate->focusProxy()) {
                    target = candidate;
                    break;
                }
            }
        }
    }
    if (!target) {
        // Nothing on the page takes it: the page holds it, where Escape still reaches it, until
        // a control that is off now comes back.
        hold(watch);
        watch.waitedFor = offInItsPlace(watch.focused);
        watch.lost = watch.waitedFor != nullptr;
        return;
    }
    qCDebug(keeperLog).noquote() << "placed on:" << nameOf(target);
    // Given back to the control that had it, the view stays where the reader left it; moved on,
    // marked, it is the keyboard's: the reader sees where it went.
    if (watch.focused.control() == target)
        target->setFocus(Qt::OtherFocusReason);
    else
        giveFocusInView(target);
    // A window behind a dialog hears of no focus change.
    if (!watch.focused.is(target))
        track(watch, target);
}

void FocusKeeper::check(Watch &watch)
{
    if (!watch.lost || !watch.window)
        return;
    const FocusedControl &lost = watch.focused;
    QWidget *current = focusOf(watch.window);
    // The reader or the page put it somewhere since (rule 3).
    qCDebug(keeperLog).noquote() << "finding the place of:" << nameOf(lost.control()) << "focus now:" << nameOf(current)
                                << "work under way:" << WorkUnderWay::instance().count();
    if (current && current != watch.chainPick && !holdsFocusOnly(current) && current->isVisible()
        && !lost.is(current)) {
        qCDebug(keeperLog).noquote() << "moved meanwhile to:" << nameOf(current);
        track(watch, current);
        return;
    }
    // A focus the page cleared from a control that stays is left cleared.
    if (watch.clearedOnly && lost.control() && !offOrHidden(lost.control())) {
        watch.lost = false;
        return;
    }
    QWidget *scope = lost.scope();
    // Its page went with it without a navigator taking it away (a navigator inside a page
    // deleted): the first control of what stands around where it was. A navigator that stands
    // shows its next page itself.
    if (QWidget *around = scope ? nullptr : lost.standingAbove(); around && !qobject_cast<PageNavigator *>(around)) {
        QWidget *first = firstFieldOf(around);
        place(watch, first ? first : firstFieldOf(scopeOf(around)));
        return;
    }
    // Its page left the screen with it: the page has it back when it returns (rule 3); an area
    // that hands its focus back does so itself (rule 7).
    if (!scope || !scope->isVisible() || handedBackByItsArea(lost.control())) {
        watch.lost = false;
        return;
    }
    // A question stands over the window: what its answer brings (the rows made anew, on again or
    // gone) is where the place is found, once it is gone (rule 6).
    if (dialogStandsOver(watch.window)) {
        qCDebug(keeperLog).noquote() << "waits for the dialog over the window";
        hold(watch);
        return;
    }
    const QList<FocusHints *> around = hintsAround(lost);
    const bool awaiting = std::any_of(around.cbegin(), around.cend(), [](const FocusHints *hints) { return hints->awaiting(); });
    if (awaiting) {
        qCDebug(keeperLog).noquote() << "waits for a part that loads";
        hold(watch);
        return;
    }
    if (workUnderWay(watch, around)) {
        watch.workWaited = true;
        // Gone while a write runs: what the page shows once it is done (a list read again) is
        // where its place is found, not what stands there meanwhile (rule 2).
        if (!lost.control() || !lost.control()->isVisible()) {
            qCDebug(keeperLog).noquote() << "waits for the work under way";
            hold(watch);
            watch.waitedFor = nullptr;
            return;
        }
        // The control off while the write runs, or the one made in its place meanwhile.
        QWidget *held = offInItsPlace(lost);
        if (held && !held->isEnabled()) {
            qCDebug(keeperLog).noquote() << "waits for a control off while work runs:" << nameOf(held);
            hold(watch);
            watch.waitedFor = held;
            return;
        }
    }
    watch.waitedFor = nullptr;
    // What the parts that settled told: something new starts at its first field; a counterpart
    // stands for a control with nothing in its place.
    QWidget *counterpart = nullptr;
    for (FocusHints *hints : around) {
        const FocusHints::Settled told = hints->takeSettled();
        qCDebug(keeperLog).noquote() << "told by:" << nameOf(hints->area()) << "anew:" << told.anew << nameOf(told.first)
                                << "counterpart:" << nameOf(told.counterpart);
        if (told.anew) {
            // Its first field on its way: a turn later.
            if (told.first && !told.first->isVisible() && shownOrComing(hints->area(), told.first)
                && watch.turns < turnsForShowing) {
                hints->putBack(told);
                waitATurn(watch);
                return;
            }
            watch.turns = 0;
            place(watch, firstTold(told, hints->area()));
            return;
        }
        // Named by its part, it takes the focus even where it is no Tab stop (a confirmation that
        // holds no control).
        if (!counterpart && told.counterpart && told.counterpart->isVisible() && told.counterpart->isEnabled()
            && insideArea(hints->area(), told.counterpart))
            counterpart = told.counterpart;
    }
    // The counterpart the part named comes after the control itself or the one of its names
    // (rules 1 and 2 of FocusedControl), before what merely stands in its place.
    QWidget *next = lost.successor(watch.turns < turnsForShowing);
    if (counterpart && next && next != lost.control() && !lost.isNamedAs(next))
        next = counterpart;
    // Nothing in its place yet while the page still shows what it just made: a turn later.
    // Or it is on its way.
    if ((!next && !counterpart && watch.turns < turnsForShowing && lost.partsComing()) || (next && !next->isVisible())) {
        waitATurn(watch);
        return;
    }
    watch.turns = 0;
    if (!next)
        next = counterpart;
    // A part that loads what it shows keeps a focus lost inside it: what it shows now takes it.
    for (qsizetype at = 0; !next && at < around.size(); ++at) {
        if (QWidget *area = around.at(at)->area(); area && area->isVisible() && area != lost.scope())
            next = lost.nearest(false, area);
    }
    if (!next)
        next = lost.nearest();
    place(watch, next);
}

void FocusKeeper::holdOnPage(QWidget *focused, QWidget *page)
{
    Watch &watch = watchOf(page->window());
    if (!watch.focused.is(focused))
        track(watch, focused);
    // Cleared first, so that no scroll area in between still takes it for its focus child.
    clearQuietly(watch, focused);
    page->setFocus(Qt::OtherFocusReason);
    if (!watch.lost)
        lose(watch, page);
    watch.chainPick = page;
}

void FocusKeeper::letGo(QWidget *going)
{
    if (!going)
        return;
    QWidget *focused = focusOf(going->window());
    if (!insideArea(going, focused) || holdsFocusOnly(focused))
        return;
    Watch &watch = watchOf(going->window());
    // Where it stands now, while it still does.
    track(watch, focused);
    clearQuietly(watch, focused);
    // A window in the background hears of no focus change.
    if (!watch.lost)
        lose(watch, nullptr);
}

void FocusKeeper::settled(FocusHints *hints)
{
    QWidget *area = hints->area();
    if (!area)
        return;
    for (std::size_t at = 0; at < m_watches.size(); ++at) {
        Watch &watch = *m_watches[at];
        if (!watch.window || area->window() != watch.window)
            continue;
        // A focus lost inside waits for what it told (taken as the focus is placed).
        if (watch.lost && hintsAround(watch.focused).contains(hints)) {
            check(watch);
            return;
        }
        // Something new shown with the focus still inside it starts at its first field too.
        QWidget *current = focusOf(watch.window);
        const FocusHints::Settled told = hints->takeSettled();
        if (told.anew && area->isVisible() && insideArea(area, current) && current != area) {
            place(watch, firstTold(told, area));
            return;
        }
        if (told.anew && !area->isVisible())
            hints->noteShownAnewAway();
    }
}

void FocusKeeper::workChanged(FocusHints *hints)
{
    QWidget *area = hints->area();
    // A window with no navigator hands a control's focus down the window (and a list scrolls
    // along) as the control goes off: the window holds it from the start of the write.
    QWidget *focused = area ? focusOf(area->window()) : nullptr;
    if (hints->working() && insideArea(area, focused) && !holdsFocusOnly(focused) && scopeOf(focused) == area->window()) {
        Watch &watch = watchOf(area->window());
        track(watch, focused);
        clearQuietly(watch, focused);
        hold(watch);
        if (!watch.lost)
            lose(watch, nullptr);
        watch.chainPick = focusOf(area->window());
        return;
    }
    for (std::size_t at = 0; at < m_watches.size(); ++at) {
        Watch *watch = m_watches[at].get();
        if (watch->lost && area && hintsAround(watch->focused).contains(hints))
            postCheck(*watch);
    }
}

bool FocusKeeper::startsAPage(const QWidget *window) const
{
    return std::any_of(m_watches.cbegin(), m_watches.cend(),
                       [window](const std::unique_ptr<Watch> &watch) { return window && watch->window == window && watch->starting; });
}

bool FocusKeeper::waitingIn(const QWidget *area) const
{
    for (const std::unique_ptr<Watch> &watch : m_watches) {
        if (watch->lost && (insideArea(area, watch->focused.control()) || hintsAround(watch->focused).contains(FocusHints::of(area))))
            return true;
    }
    return false;
}

FocusedControl FocusKeeper::focusedIn(QWidget *widget) const
{
    QWidget *window = widget ? widget->window() : nullptr;
    if (QWidget *pressed = m_pressed.control(); pressed && window && pressed->window() == window && pressed->isVisible())
        return m_pressed;
    // A place being found (a control off while its press runs) is the control's.
    for (const std::unique_ptr<Watch> &watch : m_watches) {
        if (window && watch->window == window && watch->lost)
            return watch->focused;
    }
    QWidget *focused = focusOf(window);
    if (!focused || holdsFocusOnly(focused))
        return {};
    return FocusedControl(focused, scopeOf(focused));
}

void FocusKeeper::startPage(QWidget *page)
{
    if (!page)
        return;
    Watch &watch = watchOf(page->window());
    watch.lost = false;
    watch.starting = page;
    QWidget *current = focusOf(watch.window);
    if (!insideArea(page, current))
        page->setFocus(Qt::OtherFocusReason);
    postStart(watch);
}

void FocusKeeper::start(Watch &watch)
{
    QWidget *page = watch.starting;
    if (!page)
        return;
    if (!page->isVisible())
        return; // shown later: its Show starts it
    QWidget *current = focusOf(watch.window);
    // The page or the reader chose a control meanwhile (rule 3).
    if (current && current != page && !holdsFocusOnly(current)) {
        watch.starting = nullptr;
        return;
    }
    // Where the page's parts stand once what was just shown is laid out.
    layOutPending();
    // With nothing below its bar yet, the page holds the focus (its keys reach it) until
    // something shows.
    QWidget *first = firstFieldOf(page);
    qCDebug(keeperLog).noquote() << "a page starts:" << nameOf(page) << "at:" << nameOf(first);
    if (first) {
        watch.starting = nullptr;
        place(watch, first);
    }
}

void FocusKeeper::returnToPage(QWidget *page, const FocusedControl &opener, QWidget *leaving)
{
    if (!page)
        return;
    qCDebug(keeperLog).noquote() << "a page in front again:" << nameOf(page) << "opened by:" << nameOf(opener.control())
                                 << (opener.scope() == page);
    // Something new shown while it was covered starts at its first field.
    QList<FocusHints *> renewed = page->findChildren<FocusHints *>();
    if (FocusHints *own = FocusHints::of(page))
        renewed.append(own);
    bool anew = false;
    for (FocusHints *hints : std::as_const(renewed))
        anew = hints->takeShownAnewAway() || anew;
    if (anew || opener.isEmpty() || opener.scope() != page) {
        startPage(page);
        return;
    }
    // The opener's place is found as a lost control's is: itself, or what stands in its place,
    // once what is under way (the framed picture saved) is done.
    Watch &watch = watchOf(page->window());
    watch.starting = nullptr;
    watch.focused = opener;
    watch.lost = true;
    watch.clearedOnly = false;
    watch.workWaited = false;
    watch.turns = 0;
    watch.leaving = leaving;
    if (leaving)
        connect(leaving, &QObject::destroyed, this, [this, window = QPointer<QWidget>(watch.window)] {
            if (Watch *waiting = findWatch(window); waiting && waiting->lost)
                postCheck(*waiting);
        });
    hold(watch);
    watch.chainPick = focusOf(watch.window);
    check(watch);
}

bool FocusKeeper::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Hide && type != QEvent::EnabledChange && type != QEvent::Show && type != QEvent::WindowActivate
        && type != QEvent::FocusIn && type != QEvent::KeyPress && type != QEvent::MouseButtonPress)
        return false;
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // The control a press acted on, for as long as no other input comes: what it opens gives the
    // focus back to it, wherever Qt moved the focus meanwhile (a stack showing its pages).
    if (type == QEvent::KeyPress || type == QEvent::MouseButtonPress) {
        const auto *key = type == QEvent::KeyPress ? static_cast<QKeyEvent *>(event) : nullptr;
        const bool modifierOnly = key && (key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control
                                          || key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta);
        if (modifierOnly || (key && key->isAutoRepeat()))
            return false;
        QWidget *pressed = nullptr;
        if (!key) {
            // The control under the pointer, or the one it stands in.
            for (QWidget *up = widget; up && !up->isWindow(); up = up->parentWidget()) {
                if ((up->focusPolicy() & Qt::ClickFocus) && !holdsFocusOnly(up)) {
                    pressed = up;
                    break;
                }
            }
        } else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space) {
            pressed = QApplication::focusWidget();
        }
        m_pressed = pressed && !holdsFocusOnly(pressed) ? FocusedControl(pressed, scopeOf(pressed)) : FocusedControl();
        return false;
    }

    // A menu closed: the window under it takes the keyboard back, where Qt leaves it with none
    // when what the menu was opened from went while it stood (a row made anew by its entry).
    if (type == QEvent::Hide && widget->isWindow() && widget->windowType() == Qt::Popup) {
        QPointer<QWidget> under = widget->parentWidget() ? widget->parentWidget()->window() : nullptr;
        QTimer::singleShot(0, this, [this, under] {
            if (!under || QApplication::focusWidget() || !under->isActiveWindow() || QApplication::activePopupWidget())
                return;
            Watch &watch = watchOf(under);
            if (QWidget *kept = under->focusWidget(); kept && !holdsFocusOnly(kept) && !offOrHidden(kept)) {
                kept->setFocus(Qt::PopupFocusReason);
                return;
            }
            if (!watch.lost && !watch.focused.isEmpty())
                lose(watch, nullptr);
            else if (watch.lost)
                postCheck(watch);
        });
        return false;
    }
    // A window made active again with no control kept gives the focus to its first control: Qt's
    // choice, which the keeper's own place overrides (rule 3).
    if (type == QEvent::FocusIn) {
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason) {
            Watch *watch = findWatch(widget->window());
            if (watch && watch->lost && !watch->focused.is(widget))
                watch->chainPick = widget;
        }
        return false;
    }
    // A dialog shown with no control chosen for it starts as a page does (rule 4), before Qt gives
    // the focus to the first control of its chain (a title bar's close).
    if (type == QEvent::Show && widget->isWindow() && qobject_cast<QDialog *>(widget) && !widget->focusWidget())
        startPage(widget);
    for (std::size_t at = 0; at < m_watches.size(); ++at) {
        Watch &watch = *m_watches[at];
        if (!watch.window)
            continue;
        if (type == QEvent::Show) {
            if (watch.starting && insideArea(watch.starting, widget))
                postStart(watch);
            continue;
        }
        // A dialog over the window went: what its answer brought is there.
        if (type == QEvent::Hide && widget->isWindow() && qobject_cast<QDialog *>(widget) && watch.lost) {
            postCheck(watch);
            continue;
        }
        if (type == QEvent::WindowActivate) {
            if (widget == watch.window && (watch.lost || watch.starting))
                watch.lost ? postCheck(watch) : postStart(watch);
            continue;
        }
        if (watch.waitedFor == widget && (type == QEvent::Hide || widget->isEnabled())) {
            postCheck(watch);
            continue;
        }
        // The control hid or went off while its window was away (rule 6); in front, the focus
        // change tells of it.
        if (watch.focused.is(widget) && !watch.lost && offOrHidden(widget) && focusOf(watch.window) == widget
            && QApplication::focusWidget() != widget)
            lose(watch, nullptr);
    }
    return false;
}

} // namespace korvath
