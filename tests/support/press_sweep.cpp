#include "press_sweep.h"

#include "place_checks.h"

#include "core/kit/accessibility.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/reading_order.h"
#include "core/kit/text_block.h"

#include "wait_until.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace korvath::test {

using namespace Qt::StringLiterals;

namespace {

// Controls whose keys are their own (typing, stepping a value): a click on them picks a place
// or a value, it does not press them.
bool keysOfItsOwn(const QWidget *widget)
{
    if (const auto *box = qobject_cast<const QComboBox *>(widget))
        return box->isEditable();
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QAbstractSlider *>(widget);
}

// Signals every widget has that say nothing about a press.
bool tellsOfAPress(const QMetaMethod &signal)
{
    static const QSet<QByteArray> quiet{"destroyed",          "objectNameChanged",  "windowTitleChanged",
                                        "windowIconChanged",  "windowIconTextChanged", "customContextMenuRequested",
                                        "iconSizeChanged",    "toolButtonStyleChanged"};
    return !quiet.contains(signal.name());
}

// Where a click on the control lands: the middle of its current row for a list, else its own
// middle.
std::pair<QWidget *, QPoint> clickPoint(QWidget *control)
{
    if (auto *view = qobject_cast<QAbstractItemView *>(control); view && view->model()) {
        QModelIndex row = view->currentIndex();
        if (!row.isValid())
            row = view->model()->index(0, 0, view->rootIndex());
        if (row.isValid())
            return {view->viewport(), view->visualRect(row).center()};
    }
    return {control, control->rect().center()};
}

// What a page or dialog is, for sweeping each once: its class and, for a page, the route it
// was opened at (numbers left out, so that one article stands for all).
QString kindOf(const QWidget *opened)
{
    QString kind = classOf(opened);
    const PageNavigator *navigator = PageNavigator::of(opened);
    if (navigator && navigator->top() == opened && !navigator->topRoute().isEmpty()) {
        static const QRegularExpression number(u"[0-9]+"_s);
        kind += u' ' + QString(navigator->topRoute()).replace(number, u"#"_s);
    }
    return kind;
}

QString wayName(int way)
{
    return way == 0 ? u"a click"_s : way == 1 ? u"Enter"_s : u"Space"_s;
}

// What a press did that a reader meets: the windows, menus and pages it opened and what it asked
// of the host, when it did any of that; else whether it changed anything at all (its state,
// what it emits). What goes with the pointer alone (an item highlighted under it) is left out.
QStringList meets(const QStringList &seen)
{
    QStringList structural;
    bool changed = false;
    for (const QString &effect : seen) {
        if (effect.startsWith(u"state"_s) || effect.startsWith(u"signal "_s))
            changed = true;
        else
            structural << effect;
    }
    if (!structural.isEmpty())
        return structural;
    return changed ? QStringList{u"changed"_s} : QStringList();
}

// What the screen reader says of a control's state that a press may change.
QStringList readState(QWidget *control)
{
    QStringList state;
    if (QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(control)) {
        const QAccessible::State now = spoken->state();
        if (now.checked)
            state << u"checked"_s;
        if (now.expanded)
            state << u"expanded"_s;
        if (now.collapsed)
            state << u"collapsed"_s;
    }
    return state;
}

// Announced while a page loads or the session ends: the page's state, not an answer.
bool answersAPress(const QWidget *announced)
{
    static const QSet<QString> states{u"BrandedLoading"_s, u"ContentSkeleton"_s, u"TransientSessionBanner"_s};
    return !states.contains(classOf(announced));
}

void waitActive(QWidget *window)
{
    if (QApplication::activeWindow() == window)
        return;
    window->activateWindow();
    // A window over an active one counts as active for QTest before it takes the keyboard.
    waitUntil([window] { return QApplication::activeWindow() == window; });
}

} // namespace

// The windows shown, the page on top of every navigator and the overlay, taken before a press.
struct PressSweep::Scene
{
    struct Top
    {
        QPointer<PageNavigator> navigator;
        QPointer<QWidget> page;
        int depth = 0;
    };
    QList<QPointer<QWidget>> windows;
    QList<Top> tops;
    bool overlay = false;

    static QList<QWidget *> shownWindows()
    {
        QList<QWidget *> shown;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = window->windowType();
            if (window->isVisible() && type != Qt::ToolTip && type != Qt::Popup)
                shown.append(window);
        }
        return shown;
    }

    bool shows(const QWidget *window) const
    {
        return std::any_of(windows.cbegin(), windows.cend(), [window](const QPointer<QWidget> &shown) { return shown == window; });
    }
};

PressSweep::Scene PressSweep::scene() const
{
    Scene now;
    for (QWidget *window : Scene::shownWindows()) {
        now.windows.append(window);
        for (PageNavigator *navigator : window->findChildren<PageNavigator *>())
            now.tops.append({navigator, navigator->top(), navigator->depth()});
    }
    now.overlay = m_overlayOpen && m_overlayOpen();
    return now;
}

// Whether every window and page of the scene stands as it did, and nothing more is shown.
bool PressSweep::stands(const Scene &before) const
{
    for (const QPointer<QWidget> &window : before.windows) {
        if (!window || !window->isVisible())
            return false;
    }
    const QList<QWidget *> shown = Scene::shownWindows();
    if (std::any_of(shown.cbegin(), shown.cend(), [&before](QWidget *window) { return !before.shows(window); }))
        return false;
    if ((m_overlayOpen && m_overlayOpen()) != before.overlay)
        return false;
    return std::all_of(before.tops.cbegin(), before.tops.cend(), [](const Scene::Top &top) {
        return top.navigator && top.navigator->top() == top.page && top.navigator->depth() == top.depth;
    });
}

PressSweep::PressSweep(std::function<bool()> settle, std::function<qsizetype()> outside, int maxDepth,
                       std::shared_ptr<QSet<QString>> seen)
    : m_settle(std::move(settle)), m_outside(std::move(outside)), m_maxDepth(maxDepth), m_seen(std::move(seen))
{
}

void PressSweep::setOverlay(std::function<bool()> open, std::function<void()> close)
{
    m_overlayOpen = std::move(open);
    m_closeOverlay = std::move(close);
}

int PressSweep::stops() const
{
    int count = 0;
    for (const SweepTally &tally : m_tally)
        count += tally.stops;
    return count;
}

QString PressSweep::table() const
{
    QStringList lines;
    for (auto row = m_tally.cbegin(); row != m_tally.cend(); ++row) {
        lines << u"%1: %2 pressed, Enter failed %3, Space failed %4"_s.arg(row.key())
                     .arg(row->stops)
                     .arg(row->enterFaults)
                     .arg(row->spaceFaults);
    }
    lines << u"%1 controls on %2 pages and dialogs; %3 not found again, %4 repeats"_s.arg(stops()).arg(m_places.size()).arg(m_lost).arg(m_repeats);
    return lines.join(u'\n');
}

void PressSweep::fault(const SweepPlace &place, const QString &control, const QString &what, const QString &kind)
{
    m_faults << u"%1: %2: %3"_s.arg(place.name, control, what);
    m_faultKinds << (kind.isEmpty() ? u"press"_s : kind);
}

QMap<QString, int> PressSweep::faultKinds() const
{
    QMap<QString, int> kinds;
    for (const QString &kind : m_faultKinds)
        ++kinds[kind];
    return kinds;
}

void PressSweep::checkPlace(const SweepPlace &place, const Scope &scope, const QString &signature, QWidget *control,
                            Way way, const Effects &effects)
{
    for (const PlaceFault &found : m_observer.observe(place.name, scope, control, wayName(int(way)) + u": "_s, effects))
        fault(place, signature, found.what, found.kind);
}

void PressSweep::tryPaste(const SweepPlace &place, QWidget *input, const QString &signature)
{
    if (const std::optional<PlaceFault> found = m_observer.paste(place.name, input, m_settle))
        fault(place, signature, found->what, found->kind);
}

PressSweep::Scope PressSweep::open(const SweepPlace &place)
{
    Scope scope;
    for (QWidget *own : place.open())
        scope.append(own);
    *place.opened = scope;
    return scope;
}

void PressSweep::sweep(const SweepPlace &place)
{
    Scope scope = open(place);
    if (scope.isEmpty() || !scope.first()) {
        fault(place, u"the place"_s, u"did not open"_s);
        return;
    }
    m_places << place.name;
    m_seen->insert(kindOf(scope.first()));
    QList<Stop> stops = walk(scope);
    QHash<QString, int> ofKind;
    for (qsizetype at = 0; at < stops.size(); ++at) {
        if (++ofKind[stops.at(at).kind] > pressedOfAKind) {
            ++m_repeats;
            continue;
        }
        sweepStop(place, scope, stops, at);
    }
}

void PressSweep::skipRoutes(const QStringList &routes)
{
    for (const QString &route : routes)
        m_seen->insert(u"route "_s + route);
}

bool PressSweep::focus(QWidget *stop)
{
    waitActive(stop->window());
    if (!stop->hasFocus())
        stop->setFocus(Qt::TabFocusReason);
    return stop->hasFocus();
}

QList<PressSweep::Stop> PressSweep::walk(const Scope &scope)
{
    QList<Stop> stops;
    QWidget *start = scope.first();
    if (!start)
        return stops;
    const auto inScope = [&scope](const QWidget *widget) {
        return std::any_of(scope.cbegin(), scope.cend(),
                           [widget](const QPointer<QWidget> &own) { return own && (own == widget || own->isAncestorOf(widget)); });
    };
    const auto isRoot = [&scope](const QWidget *widget) {
        return std::any_of(scope.cbegin(), scope.cend(), [widget](const QPointer<QWidget> &own) { return own == widget; });
    };
    // The stops of Tab as the keyboard meets them (the order Tab takes round the window), each
    // once: a widget that hands its focus on stands for the one that takes it.
    QSet<QWidget *> taken;
    for (QWidget *widget : widgetsInReadingOrder(start->window())) {
        if (!inScope(widget) || !widget->isVisible())
            continue;
        QWidget *taker = widget;
        for (int depth = 0; taker->focusProxy() && depth < 32; ++depth)
            taker = taker->focusProxy();
        if (taken.contains(taker) || !(taker->focusPolicy() & Qt::TabFocus) || !taker->isEnabled())
            continue;
        taken.insert(taker);
        // Like controls share their class, name, caption and the widgets they stand in: the
        // cards of a list, the same action on each row of it.
        const auto *button = qobject_cast<const QAbstractButton *>(taker);
        QString kind = u"%1 \"%2\" %3"_s.arg(classOf(taker), taker->objectName(), button ? button->text() : QString());
        for (const QWidget *up = taker->parentWidget(); up && !isRoot(up) && inScope(up); up = up->parentWidget())
            kind += u" < "_s + classOf(up);
        stops.append({taker, controlName(taker), kind});
    }
    return stops;
}

QWidget *PressSweep::ready(const SweepPlace &place, Scope &scope, QList<Stop> &stops, qsizetype at)
{
    const auto usable = [](const QWidget *widget) { return widget && widget->isVisible() && widget->isEnabled(); };
    const bool scopeStands = std::all_of(scope.cbegin(), scope.cend(), [](const QPointer<QWidget> &own) { return own && own->isVisible(); });
    // A control the press left busy comes back once what it started has ended.
    if (scopeStands && stops.at(at).widget && !stops.at(at).widget->isEnabled())
        m_settle();
    if (scopeStands && usable(stops.at(at).widget))
        return stops.at(at).widget;

    // The place changed: opened anew (unless a press deeper down did so), its stops are found
    // again, in the same order where they stand as they did, else by what they are.
    const Scope &last = *place.opened;
    const bool lastStands = last != scope && !last.isEmpty()
        && std::all_of(last.cbegin(), last.cend(), [](const QPointer<QWidget> &own) { return own && own->isVisible(); });
    scope = lastStands ? last : open(place);
    if (scope.isEmpty() || !scope.first()) {
        // A dialog that asked once may not ask again (the edits it asked about are gone): what
        // it holds is not reached again. A place the sweep began with always opens.
        if (place.depth == 0)
            fault(place, stops.at(at).signature, u"its place did not open again"_s);
        m_lost += int(stops.size() - at);
        stops.erase(stops.begin() + at + 1, stops.end());
        return nullptr;
    }
    const QList<Stop> again = walk(scope);
    const bool sameShape = again.size() == stops.size()
        && std::equal(again.cbegin(), again.cend(), stops.cbegin(), [](const Stop &one, const Stop &other) {
               return one.widget && other.signature.startsWith(classOf(one.widget) + u' ');
           });
    QSet<qsizetype> taken;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        if (sameShape) {
            stops[i].widget = again.at(i).widget;
            continue;
        }
        stops[i].widget = nullptr;
        for (qsizetype j = 0; j < again.size(); ++j) {
            if (!taken.contains(j) && again.at(j).signature == stops.at(i).signature) {
                taken.insert(j);
                stops[i].widget = again.at(j).widget;
                break;
            }
        }
    }
    if (!usable(stops.at(at).widget))
        ++m_lost;
    return usable(stops.at(at).widget) ? stops.at(at).widget.data() : nullptr;
}

void PressSweep::sweepStop(const SweepPlace &place, Scope &scope, QList<Stop> &stops, qsizetype at)
{
    if (stops.at(at).widget && keysOfItsOwn(stops.at(at).widget) && !qobject_cast<QPlainTextEdit *>(stops.at(at).widget)
        && !qobject_cast<QTextEdit *>(stops.at(at).widget))
        return;
    QWidget *control = ready(place, scope, stops, at);
    if (control && keysOfItsOwn(control)) {
        tryPaste(place, control, stops.at(at).signature);
        return;
    }
    if (!control)
        return;
    const QString signature = stops.at(at).signature;
    const QString kind = classOf(control);
    const bool button = qobject_cast<QAbstractButton *>(control);

    // A button's click is its clicked signal; any other control's is what a click on it does.
    std::optional<Effects> click;
    if (!button) {
        const Scene before = scene();
        QPointer<QWidget> clicked(control);
        click = press(control, Way::Click);
        if (click->seen == QStringList{u"went"_s}) {
            if (!(control = ready(place, scope, stops, at)))
                return;
            clicked = control;
            click = press(control, Way::Click);
        }
        checkPlace(place, scope, signature, clicked, Way::Click, *click);
        follow(place, stops.at(at), Way::Click, *click, before);
        if (meets(click->seen).isEmpty())
            return;
    }
    SweepTally &tally = m_tally[kind];
    ++tally.stops;
    for (const Way way : {Way::Enter, Way::Space}) {
        QWidget *now = ready(place, scope, stops, at);
        if (!now)
            return;
        const Scene before = scene();
        QPointer<QWidget> pressed(now);
        Effects effects = press(now, way);
        if (effects.seen == QStringList{u"went"_s}) {
            if (!(now = ready(place, scope, stops, at)))
                return;
            pressed = now;
            effects = press(now, way);
        }
        checkPlace(place, scope, signature, pressed, way, effects);
        QString wrong;
        if (effects.seen.contains(u"no focus"_s))
            wrong = u"it did not take the focus"_s;
        else if (button && effects.clicked != 1)
            wrong = u"clicked %1 times"_s.arg(effects.clicked);
        else if (!button && meets(effects.seen) != meets(click->seen))
            wrong = u"did [%1] where a click did [%2] (the focus on %3, the control %4)"_s.arg(effects.seen.join(u", "_s), click->seen.join(u", "_s), controlName(QApplication::focusWidget()), pressed ? (pressed->isVisible() ? u"shown"_s : u"hidden"_s) + (pressed->isEnabled() ? u", enabled"_s : u", disabled"_s) + u" in "_s + classOf(pressed->window()) : u"gone"_s);
        if (!wrong.isEmpty()) {
            fault(place, signature, wayName(int(way)) + u": "_s + wrong);
            ++(way == Way::Enter ? tally.enterFaults : tally.spaceFaults);
        }
        follow(place, stops.at(at), way, effects, before);
    }
}

// What the sweep listens to around one press: the press's own signals, what it announces, and
// what was there before it.
struct PressSweep::Listening
{
    QPointer<QWidget> guard;
    bool button = false;
    // A click that takes the button away (a list built anew) ends its clicked signal before a
    // spy connected late hears it; released comes just before it.
    std::optional<QSignalSpy> clicked;
    std::optional<QSignalSpy> released;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    QStringList stateBefore;
    bool wasShown = false;
    qsizetype outsideBefore = 0;
    QHash<QWidget *, QString> answersBefore;
    QList<QPointer<QWidget>> announced;
    QMetaObject::Connection heard;

    Listening(QWidget *stop, qsizetype outside) : guard(stop)
    {
        auto *pressed = qobject_cast<QAbstractButton *>(stop);
        button = pressed;
        if (pressed) {
            clicked.emplace(pressed, &QAbstractButton::clicked);
            released.emplace(pressed, &QAbstractButton::released);
        }
        const QMetaObject *meta = stop->metaObject();
        // A button's press is its click; what any other control does is read around it.
        for (int i = 0; !button && i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal && tellsOfAPress(method))
                spies.push_back(std::make_unique<QSignalSpy>(stop, method));
        }
        stateBefore = button ? QStringList() : readState(stop);
        wasShown = stop->isVisible();
        outsideBefore = outside;
        // What the press brings up to answer it: what it announces, and the lines it shows anew.
        answersBefore = shownAnswerTexts();
        heard = QObject::connect(&Announcements::instance(), &Announcements::announced, stop,
                                 [this](QWidget *widget, const QString &) { announced << widget; });
    }
    ~Listening() { QObject::disconnect(heard); }
    Listening(const Listening &) = delete;
    Listening &operator=(const Listening &) = delete;
};

PressSweep::Effects PressSweep::press(QWidget *stop, Way way)
{
    Effects effects;
    const Scene before = scene();
    Listening listening(stop, m_outside());
    const bool focused = focus(stop);
    // The focus leaving where it was may change the place (a search field searches).
    if (!listening.guard) {
        effects.seen << u"went"_s;
        return effects;
    }
    if (!focused) {
        effects.seen << u"no focus"_s;
        return effects;
    }
    act(stop, way, listening.guard);
    effects.clicked = listening.clicked ? int(listening.clicked->size()) : 0;
    if (listening.button && !listening.guard && effects.clicked == 0)
        effects.clicked = int(listening.released->size());
    m_settle();
    QObject::disconnect(listening.heard);
    readEffects(effects, listening, before);
    return effects;
}

void PressSweep::act(QWidget *stop, Way way, const QPointer<QWidget> &guard)
{
    // Down and up as the hand does; what the press took away gets no release, and a key let go
    // reaches whatever holds the focus by then.
    if (way == Way::Click) {
        const auto [target, point] = clickPoint(stop);
        const QPointer<QWidget> pressed(target);
        QTest::mousePress(target, Qt::LeftButton, {}, point);
        if (pressed)
            QTest::mouseRelease(pressed, Qt::LeftButton, {}, point);
    } else {
        const Qt::Key key = way == Way::Enter ? Qt::Key_Return : Qt::Key_Space;
        QTest::keyPress(stop, key);
        if (QWidget *holder = guard ? guard.data() : QApplication::focusWidget())
            QTest::keyRelease(holder, key);
    }
}

void PressSweep::readEffects(Effects &effects, const Listening &listening, const Scene &before) const
{
    // A menu or a list that drops down holds the keyboard until it closes.
    effects.stood = stands(before) && !QApplication::activePopupWidget();
    QSet<QWidget *> answering;
    for (const QPointer<QWidget> &widget : listening.announced) {
        if (!widget || !widget->isVisible() || !answersAPress(widget) || answering.contains(widget))
            continue;
        answering.insert(widget);
        effects.answers << widget;
        if (classOf(widget) == u"SnackBarHost"_s)
            effects.covers << widget;
    }
    const QHash<QWidget *, QString> answersAfter = shownAnswerTexts();
    for (auto shown = answersAfter.cbegin(); shown != answersAfter.cend(); ++shown) {
        if (listening.answersBefore.value(shown.key()) == shown.value() || answering.contains(shown.key()))
            continue;
        if (qobject_cast<TextBlock *>(shown.key()))
            effects.messages << shown.key();
        else
            effects.answers << shown.key();
    }
    for (QWidget *window : Scene::shownWindows()) {
        if (before.shows(window))
            continue;
        effects.seen << u"window "_s + classOf(window);
        effects.opened << window;
    }
    if (QWidget *menu = QApplication::activePopupWidget())
        effects.seen << u"menu "_s + classOf(menu);
    if (m_overlayOpen && m_overlayOpen() != before.overlay)
        effects.seen << u"overlay"_s;
    for (const Scene::Top &top : before.tops) {
        if (!top.navigator || (top.navigator->top() == top.page && top.navigator->depth() == top.depth))
            continue;
        QWidget *page = top.navigator->top();
        effects.seen << u"page "_s + (page ? classOf(page) : u"none"_s);
        if (page && top.navigator->depth() > top.depth) {
            effects.opened << page;
            if (!offersWayBack(page))
                effects.bare << kindOf(page);
        }
    }
    for (const auto &spy : listening.spies) {
        if (!spy->isEmpty())
            effects.seen << u"signal %1 ×%2"_s.arg(QString::fromLatin1(spy->signal())).arg(spy->size());
    }
    // Hidden by the press and left for deletion (a list drawn anew) is gone as well, however
    // late the loop gets to deleting it.
    const QPointer<QWidget> &guard = listening.guard;
    if (!guard || (!guard->isVisible() && listening.wasShown))
        effects.seen << u"gone"_s;
    else if (!listening.button && readState(guard) != listening.stateBefore)
        effects.seen << u"state"_s;
    if (const qsizetype asked = m_outside() - listening.outsideBefore; asked > 0)
        effects.seen << u"host ×%1"_s.arg(asked);
    effects.seen.removeDuplicates();
    effects.seen.sort();
}

void PressSweep::follow(const SweepPlace &place, const Stop &opener, Way way, const Effects &effects, const Scene &before)
{
    for (const QPointer<QWidget> &opened : effects.opened) {
        if (!opened || !opened->isVisible() || place.depth >= m_maxDepth)
            continue;
        const QString kind = kindOf(opened);
        const PageNavigator *navigator = PageNavigator::of(opened);
        const bool ownPlace = navigator && navigator->top() == opened && m_seen->contains(u"route "_s + navigator->topRoute());
        if (ownPlace || m_seen->contains(kind))
            continue;
        m_seen->insert(kind);
        // The first time it is the one just opened; after that a click on the same control
        // opens it again, from where it stands or, once that went, from its place opened anew.
        auto first = std::make_shared<QPointer<QWidget>>(opened);
        SweepPlace inner;
        inner.name = u"%1 › %2 (%3)"_s.arg(place.name, kind, wayName(int(way)));
        inner.depth = place.depth + 1;
        inner.open = [this, first, outer = place, opener, kind, before]() -> QList<QWidget *> {
            if (QWidget *shown = first->data(); shown && shown->isVisible()) {
                *first = nullptr;
                return {shown};
            }
            *first = nullptr;
            restore(before);
            QPointer<QWidget> control = opener.widget;
            if (!control || !control->isVisible() || !control->isEnabled()) {
                const Scope scope = open(outer);
                control = nullptr;
                for (const Stop &stop : scope.isEmpty() || !scope.first() ? QList<Stop>() : walk(scope)) {
                    if (stop.signature == opener.signature) {
                        control = stop.widget;
                        break;
                    }
                }
            }
            if (!control)
                return {};
            const Effects again = press(control, Way::Click);
            for (const QPointer<QWidget> &shown : again.opened) {
                if (shown && kindOf(shown) == kind)
                    return {shown};
            }
            return {};
        };
        sweep(inner);
    }
    restore(before);
}

void PressSweep::restore(const Scene &before)
{
    // Until nothing more closes (what closes may open something of its own), a few rounds at
    // most.
    bool closed = true;
    for (int round = 0; round < 5 && closed && !stands(before); ++round) {
        closed = false;
        while (QWidget *menu = QApplication::activePopupWidget()) {
            menu->close();
            closed = true;
        }
        if (!before.overlay && m_overlayOpen && m_overlayOpen()) {
            m_closeOverlay();
            closed = true;
        }
        // Dialogs close; a window the place opened anew stays.
        for (QWidget *window : Scene::shownWindows()) {
            if (auto *dialog = qobject_cast<QDialog *>(window); dialog && !before.shows(window)) {
                dialog->reject();
                closed = true;
            }
        }
        for (const Scene::Top &top : before.tops) {
            while (top.navigator && top.navigator->depth() > top.depth && top.navigator->pop()) {
            }
            // A busy page stays until what it runs has ended.
            if (top.navigator && top.navigator->depth() > top.depth)
                closed = true;
        }
        m_settle();
    }
}

} // namespace korvath::test
