#include "press_sweep.h"

#include "admin_console/list_pager.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/kit_dialog.h"
#include "core/kit/news_pagination.h"
#include "core/kit/page_navigator.h"
#include "core/kit/text_block.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace korvath::test {

using namespace Qt::StringLiterals;

namespace {

// A pager's buttons, each of which is pressed.
bool inPager(const QWidget *widget)
{
    for (const QWidget *up = widget; up && !up->isWindow(); up = up->parentWidget()) {
        if (qobject_cast<const NewsPagination *>(up) || qobject_cast<const ListPager *>(up))
            return true;
    }
    return false;
}

// Whether the press brought up a window of its own (a dialog).
bool openedAWindow(const PressEffects &effects)
{
    return std::any_of(effects.seen.cbegin(), effects.seen.cend(), [](const QString &one) { return one.startsWith(u"window "_s); });
}

QList<QWidget *> widgetsOf(const QList<QPointer<QWidget>> &scope)
{
    QList<QWidget *> widgets;
    for (const QPointer<QWidget> &own : scope)
        widgets << own.data();
    return widgets;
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

// The field messages shown now: a form refused again says so by the same ones.
QList<QPointer<QWidget>> shownFieldMessages()
{
    QList<QPointer<QWidget>> shown;
    const QHash<QWidget *, QString> texts = shownAnswerTexts();
    for (auto text = texts.cbegin(); text != texts.cend(); ++text) {
        if (qobject_cast<TextBlock *>(text.key()))
            shown << text.key();
    }
    return shown;
}

} // namespace

PressSweep::PressSweep(std::function<bool()> settle, std::function<qsizetype()> outside, int maxDepth,
                       std::shared_ptr<QSet<QString>> seen)
    : m_hand(std::move(settle), std::move(outside)), m_maxDepth(maxDepth), m_seen(std::move(seen))
{
}

PressSweep::Effects PressSweep::press(QWidget *stop, Way way, QObject *context)
{
    return m_hand.press(stop, way, context, way == Way::Type ? entryFor(stop) : QString());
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

void PressSweep::checkPlace(const SweepPlace &place, const Scope &scope, const QString &signature,
                            const PressedPlace &before, Way way, const Effects &effects)
{
    for (const PlaceFault &found : m_observer.observe(place.name, scope, before, wayName(way) + u": "_s, effects))
        fault(place, signature, found.what, found.kind);
}

void PressSweep::tryPaste(const SweepPlace &place, QWidget *input, const QString &signature)
{
    if (const std::optional<PlaceFault> found = m_observer.paste(place.name, input, [this] { return m_hand.settle(); }))
        fault(place, signature, found->what, found->kind);
}

QString PressSweep::entryFor(const QWidget *input) const
{
    if (!qobject_cast<const QLineEdit *>(input))
        return {};
    const QString signature = controlSignature(input);
    for (const auto &[pattern, text] : m_entries) {
        if (pattern.match(signature).hasMatch())
            return text;
    }
    return {};
}

void PressSweep::fillBefore(const QList<Stop> &stops, const QString &signature)
{
    for (const Stop &stop : stops) {
        if (stop.signature == signature)
            return;
        auto *input = qobject_cast<QLineEdit *>(stop.widget.data());
        const QString entry = input ? entryFor(input) : QString();
        if (entry.isEmpty() || input->text() == entry || !m_hand.focus(input))
            continue;
        PressHand::type(input, entry);
        m_hand.settle();
    }
}

QAbstractButton *PressSweep::acceptOf(QWidget *window) const
{
    auto *dialog = qobject_cast<KitDialog *>(window);
    if (!dialog || !dialog->isVisible() || dialog->actions().size() != 2)
        return nullptr;
    for (QWidget *stop : tabStops({dialog})) {
        if (keysOfItsOwn(stop) && entryFor(stop).isEmpty())
            return nullptr;
    }
    return dialog->actions().last();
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
    m_seen->insert(placeKind(scope.first()));
    QList<Stop> stops = stopsOf(place, scope);
    for (const Stop &stop : std::as_const(stops))
        m_seen->insert(u"stop "_s + stop.kind);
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

QList<PressSweep::Stop> PressSweep::walk(const Scope &scope)
{
    QList<Stop> stops;
    const auto inScope = [&scope](const QWidget *widget) {
        return std::any_of(scope.cbegin(), scope.cend(), [widget](const QPointer<QWidget> &own) { return holds(own, widget); });
    };
    const auto isRoot = [&scope](const QWidget *widget) {
        return std::any_of(scope.cbegin(), scope.cend(), [widget](const QPointer<QWidget> &own) { return own == widget; });
    };
    for (QWidget *taker : tabStops(scope)) {
        // Like controls share their class, name, caption and the widgets they stand in: the
        // cards of a list, the same action on each row of it. A pager's buttons are each their
        // own.
        const auto *button = qobject_cast<const QAbstractButton *>(taker);
        QString kind = u"%1 \"%2\" %3"_s.arg(classOf(taker), taker->objectName(), button ? button->text() : QString());
        if (inPager(taker))
            kind += u' ' + labelOf(taker);
        for (const QWidget *up = taker->parentWidget(); up && !isRoot(up) && inScope(up); up = up->parentWidget())
            kind += u" < "_s + classOf(up);
        stops.append({taker, named(taker), kind});
    }
    return stops;
}

QList<PressSweep::Stop> PressSweep::stopsOf(const SweepPlace &place, const Scope &scope)
{
    QList<Stop> stops = walk(scope);
    if (!place.only.isEmpty())
        stops.removeIf([&place](const Stop &stop) { return !place.only.contains(stop.kind); });
    return stops;
}

QWidget *PressSweep::ready(const SweepPlace &place, Scope &scope, QList<Stop> &stops, qsizetype at)
{
    const auto usable = [](const QWidget *widget) { return widget && widget->isVisible() && widget->isEnabled(); };
    const auto standing = [](const Scope &widgets) {
        return std::all_of(widgets.cbegin(), widgets.cend(), [](const QPointer<QWidget> &own) { return own && own->isVisible(); });
    };
    const bool anew = std::exchange(m_openAnew, false);
    const bool scopeStands = !anew && standing(scope);
    // A control the press left busy comes back once what it started has ended.
    if (scopeStands && stops.at(at).widget && !stops.at(at).widget->isEnabled())
        m_hand.settle();
    if (scopeStands && usable(stops.at(at).widget))
        return stops.at(at).widget;

    // The place changed: opened anew (unless a press deeper down did so), its stops are found
    // again, in the same order where they stand as they did, else by what they are. A part of a
    // page is reached again by its press.
    const Scope &last = *place.opened;
    const bool lastStands = !anew && place.only.isEmpty() && last != scope && !last.isEmpty() && standing(last);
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
    const QList<Stop> again = stopsOf(place, scope);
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

// One press of a stop, with what it was taken against.
struct PressSweep::Pressed
{
    Effects effects;
    QPointer<QWidget> control;
    Scene before;
    PressedPlace place;
};

bool PressSweep::pressStop(const SweepPlace &place, Scope &scope, QList<Stop> &stops, qsizetype at, Way way,
                           Pressed &pressed)
{
    QWidget *control = ready(place, scope, stops, at);
    if (!control)
        return false;
    pressed.before = m_hand.scene();
    pressed.place = pressedPlace(scope, control);
    pressed.control = control;
    pressed.effects = press(control, way);
    if (pressed.effects.seen == QStringList{u"went"_s}) {
        if (!(control = ready(place, scope, stops, at)))
            return false;
        pressed.place = pressedPlace(scope, control);
        pressed.control = control;
        pressed.effects = press(control, way);
    }
    checkPlace(place, scope, stops.at(at).signature, pressed.place, way, pressed.effects);
    return true;
}

void PressSweep::sweepStop(const SweepPlace &place, Scope &scope, QList<Stop> &stops, qsizetype at)
{
    const QWidget *met = stops.at(at).widget;
    if (met && keysOfItsOwn(met) && entryFor(met).isEmpty() && !qobject_cast<const QPlainTextEdit *>(met)
        && !qobject_cast<const QTextEdit *>(met))
        return;
    QWidget *control = ready(place, scope, stops, at);
    if (!control)
        return;
    // An input with an entry is typed into, which is its press.
    if (keysOfItsOwn(control)) {
        Pressed typed;
        if (entryFor(control).isEmpty())
            tryPaste(place, control, stops.at(at).signature);
        else if (pressStop(place, scope, stops, at, Way::Type, typed))
            follow(place, stops.at(at), Way::Type, typed, scope);
        return;
    }
    const QString kind = classOf(control);
    const bool button = qobject_cast<QAbstractButton *>(control);
    // A button's click is its clicked signal; any other control's is what a click on it does.
    std::optional<Effects> click;
    std::optional<Way> asked;
    if (!button) {
        Pressed clicked;
        if (!pressStop(place, scope, stops, at, Way::Click, clicked))
            return;
        if (asksQuestion(clicked.effects))
            asked = Way::Click;
        follow(place, stops.at(at), Way::Click, clicked, scope);
        if (meets(clicked.effects.seen).isEmpty())
            return;
        click = clicked.effects;
    }
    if (const std::optional<Way> keyAsked = pressKeys(place, scope, stops, at, kind, click ? &*click : nullptr); !asked)
        asked = keyAsked;
    // The same action on another row asks the same question.
    if (asked && !std::exchange(m_answeredKinds[stops.at(at).kind], true))
        answer(place, scope, stops, at, *asked);
}

std::optional<PressSweep::Way> PressSweep::pressKeys(const SweepPlace &place, Scope &scope, QList<Stop> &stops,
                                                     qsizetype at, const QString &kind, const Effects *click)
{
    SweepTally &tally = m_tally[kind];
    ++tally.stops;
    std::optional<Way> asked;
    for (const Way way : {Way::Enter, Way::Space}) {
        Pressed pressed;
        if (!pressStop(place, scope, stops, at, way, pressed))
            return asked;
        const Effects &effects = pressed.effects;
        const QPointer<QWidget> &now = pressed.control;
        QString wrong;
        if (effects.seen.contains(u"no focus"_s))
            wrong = u"it did not take the focus"_s;
        else if (!click && effects.clicked != 1)
            wrong = u"clicked %1 times"_s.arg(effects.clicked);
        else if (click && meets(effects.seen) != meets(click->seen))
            wrong = u"did [%1] where a click did [%2] (the focus on %3, the control %4)"_s.arg(effects.seen.join(u", "_s), click->seen.join(u", "_s), named(QApplication::focusWidget()), now ? (now->isVisible() ? u"shown"_s : u"hidden"_s) + (now->isEnabled() ? u", enabled"_s : u", disabled"_s) + u" in "_s + classOf(now->window()) : u"gone"_s);
        if (!wrong.isEmpty()) {
            fault(place, stops.at(at).signature, wayName(way) + u": "_s + wrong);
            ++(way == Way::Enter ? tally.enterFaults : tally.spaceFaults);
        }
        if (!asked && asksQuestion(effects))
            asked = way;
        follow(place, stops.at(at), way, pressed, scope);
    }
    return asked;
}

bool PressSweep::asksQuestion(const Effects &effects) const
{
    return std::any_of(effects.opened.cbegin(), effects.opened.cend(),
                       [this](const QPointer<QWidget> &opened) { return opened && acceptOf(opened); });
}

void PressSweep::answer(const SweepPlace &place, Scope &scope, QList<Stop> &stops, qsizetype at, Way way)
{
    QWidget *control = ready(place, scope, stops, at);
    if (!control)
        return;
    const Scene before = m_hand.scene();
    const PressedPlace taken = pressedPlace(scope, control);
    const Effects asking = press(control, way);
    QWidget *dialog = nullptr;
    QAbstractButton *accept = nullptr;
    for (const QPointer<QWidget> &opened : asking.opened) {
        if (opened && (accept = acceptOf(opened))) {
            dialog = opened;
            break;
        }
    }
    if (accept) {
        for (QWidget *input : tabStops({dialog})) {
            if (keysOfItsOwn(input) && m_hand.focus(input))
                PressHand::type(input, entryFor(input));
        }
        Effects answered = press(accept, Way::Enter, scope.isEmpty() ? nullptr : scope.first().data());
        ++m_answered;
        m_hand.restore(before);
        answered.stood = m_hand.stands(before) && !scope.isEmpty() && scope.first();
        if (answered.stood) {
            activate(scope.first()->window());
            m_hand.settle();
            answered.shownMessages = shownFieldMessages();
            const QString how = wayName(way) + u", its question answered: "_s;
            for (const PlaceFault &found : m_observer.observeClosed(place.name, scope, taken, how, answered))
                fault(place, stops.at(at).signature, found.what, found.kind);
        }
    }
    m_hand.restore(before);
    // What the answer changed (a row deleted, an entry checked) shows in the place opened anew.
    m_openAnew = true;
}

void PressSweep::follow(const SweepPlace &place, const Stop &opener, Way way, const Pressed &pressed, const Scope &scope)
{
    followWindows(place, opener, way, pressed);
    if (pressed.effects.stood)
        followPart(place, opener, way, pressed, scope);
    m_hand.restore(pressed.before);
    // The dialog it opened closed: the keyboard is given back on the page, which stands as before.
    if (!openedAWindow(pressed.effects) || !m_hand.stands(pressed.before) || scope.isEmpty() || !scope.first())
        return;
    Effects closed;
    closed.stood = true;
    // As the desktop does, the window under a dialog that closed is active again.
    activate(scope.first()->window());
    m_hand.settle();
    closed.shownMessages = shownFieldMessages();
    const QString how = wayName(way) + u", its dialog closed: "_s;
    for (const PlaceFault &found : m_observer.observeClosed(place.name, scope, pressed.place, how, closed))
        fault(place, opener.signature, found.what, found.kind);
}

void PressSweep::followWindows(const SweepPlace &place, const Stop &opener, Way way, const Pressed &pressed)
{
    const Scene &before = pressed.before;
    // A click presses the opener again, unless it is typed into.
    const Way again = way == Way::Type ? Way::Type : Way::Click;
    for (const QPointer<QWidget> &opened : pressed.effects.opened) {
        if (!opened || !opened->isVisible() || place.depth >= m_maxDepth)
            continue;
        const QString kind = placeKind(opened);
        const PageNavigator *navigator = PageNavigator::of(opened);
        const bool ownPlace = navigator && navigator->top() == opened && m_seen->contains(u"route "_s + navigator->topRoute());
        if (ownPlace || m_seen->contains(kind))
            continue;
        m_seen->insert(kind);
        // A question swept answers itself on the way: the page behind it changes.
        const bool question = acceptOf(opened);
        // The first time it is the one just opened; after that a press of the same control
        // opens it again, from where it stands or, once that went, from its place opened anew.
        auto first = std::make_shared<QPointer<QWidget>>(opened);
        SweepPlace inner;
        inner.name = u"%1 › %2 (%3)"_s.arg(place.name, kind, wayName(way));
        inner.depth = place.depth + 1;
        inner.open = [this, first, outer = place, opener, kind, before, again]() -> QList<QWidget *> {
            if (QWidget *shown = first->data(); shown && shown->isVisible()) {
                *first = nullptr;
                return {shown};
            }
            *first = nullptr;
            m_hand.restore(before);
            QPointer<QWidget> control = opener.widget;
            if (!control || !control->isVisible() || !control->isEnabled()) {
                const Scope scope = open(outer);
                const QList<Stop> stops = scope.isEmpty() || !scope.first() ? QList<Stop>() : stopsOf(outer, scope);
                fillBefore(stops, opener.signature);
                control = nullptr;
                for (const Stop &stop : stops) {
                    if (stop.signature == opener.signature) {
                        control = stop.widget;
                        break;
                    }
                }
            }
            if (!control)
                return {};
            const Effects reopened = press(control, again);
            for (const QPointer<QWidget> &shown : reopened.opened) {
                if (shown && placeKind(shown) == kind)
                    return {shown};
            }
            return {};
        };
        sweep(inner);
        if (question)
            m_openAnew = true;
    }
}

void PressSweep::followPart(const SweepPlace &place, const Stop &opener, Way way, const Pressed &pressed, const Scope &scope)
{
    QSet<QString> fresh;
    bool part = false;
    for (const Stop &stop : walk(scope)) {
        if (!stop.widget || m_seen->contains(u"stop "_s + stop.kind))
            continue;
        fresh.insert(stop.kind);
        part = part || keysOfItsOwn(stop.widget) || inPager(stop.widget);
    }
    if (!part)
        return;
    SweepPlace inner;
    inner.name = u"%1 › after %2 on %3"_s.arg(place.name, wayName(way), opener.signature);
    inner.depth = place.depth;
    inner.only = fresh;
    // The first time it stands as the press left it; after that the page is opened anew, filled
    // in up to the opener as before, and the opener pressed again.
    auto first = std::make_shared<bool>(true);
    inner.open = [this, first, outer = place, opener, way, before = pressed.before, shown = scope]() -> QList<QWidget *> {
        if (std::exchange(*first, false))
            return widgetsOf(shown);
        m_hand.restore(before);
        const Scope scope = open(outer);
        if (scope.isEmpty() || !scope.first())
            return {};
        const QList<Stop> stops = stopsOf(outer, scope);
        fillBefore(stops, opener.signature);
        for (const Stop &stop : stops) {
            if (stop.signature == opener.signature && stop.widget) {
                press(stop.widget, way);
                m_hand.restore(before);
                return widgetsOf(scope);
            }
        }
        return {};
    };
    sweep(inner);
}

} // namespace korvath::test
