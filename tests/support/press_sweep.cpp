#include "press_sweep.h"

#include "admin_console/list_pager.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/kit_dialog.h"
#include "core/kit/news_pagination.h"
#include "core/kit/page_navigator.h"
#include "core/kit/text_block.h"

#include "date_lists.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>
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

PressSweep::Effects PressSweep::press(QWidget *stop, Way way, QObject *context, const QString &entry)
{
    return m_hand.press(stop, way, context, way == Way::Type ? entryFor(stop) : way == Way::Menu ? entry : QString());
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

std::pair<QAbstractButton *, QAbstractButton *> PressSweep::answersOf(QWidget *window) const
{
    auto *dialog = qobject_cast<KitDialog *>(window);
    if (!dialog || !dialog->isVisible())
        return {};
    // Its two answers: its actions, else two buttons in its body, one of them the cancel.
    QList<QAbstractButton *> answers;
    for (KitButton *action : dialog->actions())
        answers << action;
    if (answers.isEmpty()) {
        for (QWidget *stop : tabStops({dialog})) {
            if (auto *button = qobject_cast<QAbstractButton *>(stop))
                answers << button;
        }
        if (answers.size() == 2 && labelOf(answers.first()) != KitDialog::cancelLabel())
            std::swap(answers[0], answers[1]);
        if (answers.size() == 2 && labelOf(answers.first()) != KitDialog::cancelLabel())
            return {};
    }
    if (answers.size() != 2)
        return {};
    for (QWidget *stop : tabStops({dialog})) {
        if (keysOfItsOwn(stop) && entryFor(stop).isEmpty())
            return {};
    }
    return {answers.first(), answers.last()};
}

QAbstractButton *PressSweep::acceptOf(QWidget *window) const
{
    return answersOf(window).second;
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
    QHash<QString, int> ofKind;
    for (const Stop &stop : std::as_const(stops)) {
        m_seen->insert(u"stop "_s + stop.kind);
        ++ofKind[stop.kind];
    }
    QHash<QString, int> met;
    for (Stop &stop : stops)
        stop.last = ofKind.value(stop.kind) > 1 && ++met[stop.kind] == ofKind.value(stop.kind);
    met.clear();
    for (qsizetype at = 0; at < stops.size(); ++at) {
        const QString &kind = stops.at(at).kind;
        const int count = ofKind.value(kind);
        const int ordinal = ++met[kind];
        InRun inRun = InRun::Ordinary;
        if (count > 1 && ordinal == count)
            inRun = InRun::Last;
        else if (count == 1 && m_seen->contains(u"only "_s + kind) && place.only.contains(kind))
            inRun = InRun::Only;
        if (ordinal > pressedOfAKind && inRun != InRun::Last) {
            ++m_repeats;
            continue;
        }
        PlaceChecks &checks = m_observer.checksOf(place.name);
        if (inRun == InRun::Last)
            ++checks.lastRows;
        else if (inRun == InRun::Only)
            ++checks.onlyRows;
        sweepStop(place, scope, stops, at, inRun);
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
    for (QWidget *taker : tabStops(scope)) {
        // Like controls share their class, name, caption and the widgets they stand in: the
        // cards of a list, the same action on each row of it. A pager's buttons are each their
        // own.
        QString kind = likeKind(taker, scope);
        if (inPager(taker))
            kind += u" in a pager: "_s + labelOf(taker);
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
    // The last of a run is the last of it still, however many went before it (a row deleted).
    for (qsizetype i = 0; i < stops.size() && !sameShape; ++i) {
        stops[i].widget = nullptr;
        for (qsizetype j = again.size() - 1; stops.at(i).last && j >= 0; --j) {
            if (!taken.contains(j) && again.at(j).kind == stops.at(i).kind) {
                taken.insert(j);
                stops[i].widget = again.at(j).widget;
                break;
            }
        }
    }
    for (qsizetype i = 0; i < stops.size(); ++i) {
        if (sameShape) {
            stops[i].widget = again.at(i).widget;
            continue;
        }
        if (stops.at(i).last)
            continue;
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
                           Pressed &pressed, const QString &entry)
{
    QWidget *control = ready(place, scope, stops, at);
    if (!control)
        return false;
    pressed.before = m_hand.scene();
    pressed.place = pressedPlace(scope, control);
    pressed.control = control;
    pressed.effects = press(control, way, nullptr, entry);
    if (pressed.effects.seen == QStringList{u"went"_s}) {
        if (!(control = ready(place, scope, stops, at)))
            return false;
        pressed.place = pressedPlace(scope, control);
        pressed.control = control;
        pressed.effects = press(control, way, nullptr, entry);
    }
    const QString signature = stops.at(at).signature + (entry.isEmpty() ? QString() : u" › "_s + entry);
    checkPlace(place, scope, signature, pressed.place, way, pressed.effects);
    checkOpened(place, signature, way, pressed);
    checkClosedUnder(place, scope, signature, wayName(way));
    return true;
}

void PressSweep::sweepStop(const SweepPlace &place, Scope &scope, QList<Stop> &stops, qsizetype at, InRun inRun)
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
    bool menu = false;
    if (const std::optional<Way> keyAsked = pressKeys(place, scope, stops, at, kind, click ? &*click : nullptr, &menu); !asked)
        asked = keyAsked;
    if (menu)
        sweepMenu(place, scope, stops, at, inRun);
    // The same action on another row asks the same question; the last row's answer, or the
    // only row's, leaves another place behind.
    static const QStringList positions{u"first"_s, u"last"_s, u"only"_s};
    if (asked && !std::exchange(m_answeredKinds[stops.at(at).kind + u' ' + positions.at(int(inRun))], true))
        answer(place, scope, stops, at, *asked);
}

void PressSweep::sweepMenu(const SweepPlace &place, Scope &scope, QList<Stop> &stops, qsizetype at, InRun inRun)
{
    QWidget *control = ready(place, scope, stops, at);
    if (!control)
        return;
    const Scene before = m_hand.scene();
    press(control, Way::Enter);
    const QStringList entries = menuEntries();
    restore(place, stops.at(at).signature, before);
    static const QStringList positions{u"first"_s, u"last"_s, u"only"_s};
    for (const QString &entry : entries) {
        Pressed pressed;
        if (!pressStop(place, scope, stops, at, Way::Menu, pressed, entry))
            return;
        ++m_tally[u"QMenu entry"_s].stops;
        const bool asked = asksQuestion(pressed.effects);
        Stop opener = stops.at(at);
        opener.entry = entry;
        follow(place, opener, Way::Menu, pressed, scope);
        if (asked && !std::exchange(m_answeredKinds[stops.at(at).kind + u" › "_s + entry + u' ' + positions.at(int(inRun))], true))
            answer(place, scope, stops, at, Way::Menu, entry);
    }
}

std::optional<PressSweep::Way> PressSweep::pressKeys(const SweepPlace &place, Scope &scope, QList<Stop> &stops,
                                                     qsizetype at, const QString &kind, const Effects *click, bool *menu)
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
        if (std::any_of(effects.seen.cbegin(), effects.seen.cend(), [](const QString &one) { return one.startsWith(u"menu QMenu"_s); }))
            *menu = true;
        follow(place, stops.at(at), way, pressed, scope);
    }
    return asked;
}

bool PressSweep::asksQuestion(const Effects &effects) const
{
    return std::any_of(effects.opened.cbegin(), effects.opened.cend(),
                       [this](const QPointer<QWidget> &opened) { return opened && acceptOf(opened); });
}

void PressSweep::answer(const SweepPlace &place, Scope &scope, QList<Stop> &stops, qsizetype at, Way way,
                        const QString &entry)
{
    enum class Answer { Escape, Cancel, Accept };
    for (const Answer how : {Answer::Escape, Answer::Cancel, Answer::Accept}) {
        QWidget *control = ready(place, scope, stops, at);
        if (!control)
            return;
        const QString signature = stops.at(at).signature + (entry.isEmpty() ? QString() : u" › "_s + entry);
        const Scene before = m_hand.scene();
        const PressedPlace taken = pressedPlace(scope, control);
        const Effects asking = press(control, way, nullptr, entry);
        KitDialog *dialog = nullptr;
        QAbstractButton *cancel = nullptr;
        QAbstractButton *accept = nullptr;
        for (const QPointer<QWidget> &opened : asking.opened) {
            if (!opened)
                continue;
            std::tie(cancel, accept) = answersOf(opened);
            if (accept) {
                dialog = qobject_cast<KitDialog *>(opened.data());
                break;
            }
        }
        if (!accept) {
            restore(place, signature, before);
            return;
        }
        QObject *context = scope.isEmpty() ? nullptr : scope.first().data();
        const QPointer<KitDialog> asked(dialog);
        Effects answered;
        QString said;
        if (how == Answer::Escape) {
            // Escape reaches the dialog through whatever holds its keyboard.
            QWidget *holder = dialog->focusWidget();
            answered = press(holder && holder->isVisible() ? holder : cancel, Way::Escape, context);
            said = wayName(way) + u", its question dismissed by Escape: "_s;
        } else if (how == Answer::Cancel) {
            said = wayName(way) + u", its question cancelled by \"%1\": "_s.arg(labelOf(cancel));
            answered = press(cancel, Way::Enter, context);
        } else {
            for (QWidget *input : tabStops({dialog})) {
                if (keysOfItsOwn(input) && m_hand.focus(input))
                    PressHand::type(input, entryFor(input));
            }
            // The window under it is active again once what the answer started has ended: a
            // reply quicker than the desktop leaves nothing focused meanwhile to give back.
            answered = m_hand.press(accept, Way::Enter, context, {}, PressHand::GiveBack::OnceEnded);
            ++m_answered;
            said = wayName(way) + u", its question answered: "_s;
        }
        if (asked && asked->isVisible())
            fault(place, signature, said + u"the question stayed open"_s, u"closing"_s);
        if (m_hand.stands(before) && !scope.isEmpty() && scope.first()) {
            answered.stood = true;
            activate(scope.first()->window());
            m_hand.settle();
            answered.shownMessages = shownFieldMessages();
            for (const PlaceFault &found : m_observer.observeClosed(place.name, scope, taken, said, answered))
                fault(place, signature, found.what, found.kind);
        } else {
            // The answer closed the page it was asked on (a delete confirmed on a page of its
            // own): the page under it is looked at.
            checkClosedUnder(place, scope, signature, said.chopped(2));
        }
        restore(place, signature, before);
        // What the answer changed (a row deleted, an entry checked) shows in the place opened anew.
        if (how == Answer::Accept)
            m_openAnew = true;
    }
    ++m_observer.checksOf(place.name).questions;
}

void PressSweep::follow(const SweepPlace &place, const Stop &opener, Way way, const Pressed &pressed, const Scope &scope)
{
    checkDateLists(place, opener, pressed);
    followWindows(place, opener, way, pressed, scope);
    if (pressed.effects.stood)
        followPart(place, opener, way, pressed, scope);
    restore(place, opener.signature, pressed.before);
    if (!m_hand.stands(pressed.before) || scope.isEmpty() || !scope.first())
        return;
    // What it opened closed: the keyboard is given back on the page, which stands as before.
    const bool window = openedAWindow(pressed.effects);
    const bool page = std::any_of(pressed.effects.opened.cbegin(), pressed.effects.opened.cend(),
                                  [](const QPointer<QWidget> &opened) { return opened && !opened->isWindow(); });
    if (!window && !page)
        return;
    Effects closed;
    closed.stood = true;
    // As the desktop does, the window under a dialog that closed is active again.
    activate(scope.first()->window());
    m_hand.settle();
    closed.shownMessages = shownFieldMessages();
    const QString how = wayName(way) + (window ? u", its dialog closed: "_s : u", its page left: "_s);
    const QList<PlaceFault> found = window ? m_observer.observeClosed(place.name, scope, pressed.place, how, closed)
                                           : m_observer.observeReturn(place.name, scope, pressed.place, how, closed);
    for (const PlaceFault &one : found)
        fault(place, opener.signature, one.what, one.kind);
}

void PressSweep::restore(const SweepPlace &place, const QString &control, const Scene &before)
{
    m_hand.restore(before);
    for (const QString &left : m_hand.unclosed())
        fault(place, control, u"closing what it opened: "_s + left, u"closing"_s);
}

void PressSweep::checkOpened(const SweepPlace &place, const QString &signature, Way way, const Pressed &pressed)
{
    // A dialog over the page holds the keyboard.
    if (openedAWindow(pressed.effects))
        return;
    QList<QWidget *> pages;
    for (const QPointer<QWidget> &shown : pressed.effects.shown) {
        if (shown && shown->isVisible())
            pages << shown;
    }
    // The innermost page shown is the one the keyboard starts on.
    for (QWidget *page : std::as_const(pages)) {
        if (std::any_of(pages.cbegin(), pages.cend(), [page](const QWidget *other) { return other != page && page->isAncestorOf(other); }))
            continue;
        for (const PlaceFault &found : m_observer.observeOpened(place.name, page, pressed.control, wayName(way) + u": "_s, pressed.effects))
            fault(place, signature, found.what, found.kind);
    }
}

bool PressSweep::checkClosedUnder(const SweepPlace &place, const Scope &scope, const QString &signature, const QString &way)
{
    if (!place.closedUnder || scope.isEmpty())
        return false;
    const QWidget *root = scope.first();
    bool closed = !root;
    if (root && root->isWindow()) {
        closed = !root->isVisible();
    } else if (root) {
        const PageNavigator *navigator = PageNavigator::of(root->parentWidget());
        closed = !navigator || !navigator->pages().contains(const_cast<QWidget *>(root));
    }
    if (closed)
        place.closedUnder(u"%1 on %2 in \"%3\" closed it: "_s.arg(way, signature, place.name));
    return closed;
}

void PressSweep::checkDateLists(const SweepPlace &place, const Stop &opener, const Pressed &pressed)
{
    const auto sheet = std::find_if(pressed.effects.opened.cbegin(), pressed.effects.opened.cend(),
                                    [](const QPointer<QWidget> &opened) { return dateSheet(opened); });
    if (sheet == pressed.effects.opened.cend() || m_datedKinds.contains(opener.kind))
        return;
    m_datedKinds.insert(opener.kind);
    const DateListsTaken taken = takeDateListsByEnter(*sheet, m_hand);
    m_observer.checksOf(place.name).dateLists += taken.reached;
    for (const QString &wrong : taken.faults)
        fault(place, opener.signature, wrong, u"date list"_s);
    for (const QString &left : m_hand.unclosed())
        fault(place, opener.signature, u"closing what it opened: "_s + left, u"closing"_s);
}

void PressSweep::followWindows(const SweepPlace &place, const Stop &opener, Way way, const Pressed &pressed,
                               const Scope &scope)
{
    const Scene &before = pressed.before;
    // A click presses the opener again, unless it is typed into or its menu is taken from.
    const Way again = way == Way::Type || way == Way::Menu ? way : Way::Click;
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
        inner.name = u"%1 › %2 (%3)"_s.arg(place.name, kind, opener.entry.isEmpty() ? wayName(way) : u"\"%1\" from its menu"_s.arg(opener.entry));
        inner.depth = place.depth + 1;
        // Closed under a press of its own, the page of the opener is looked at again.
        // Where the opener stood when the place was opened last: the place under it may have
        // changed since it was first opened.
        auto taken = std::make_shared<PressedPlace>(pressed.place);
        inner.closedUnder = [this, outer = place, opener, taken, shown = scope, window = opened->isWindow()](
                                const QString &how) {
            const Scope outerScope = outer.opened->isEmpty() ? shown : *outer.opened;
            if (outerScope.isEmpty() || !outerScope.first() || !outerScope.first()->isVisible())
                return;
            Effects closed;
            closed.stood = true;
            activate(outerScope.first()->window());
            m_hand.settle();
            closed.shownMessages = shownFieldMessages();
            const QList<PlaceFault> found = window ? m_observer.observeClosed(outer.name, outerScope, *taken, how, closed)
                                                   : m_observer.observeReturn(outer.name, outerScope, *taken, how, closed);
            for (const PlaceFault &one : found)
                fault(outer, opener.signature, one.what, one.kind);
        };
        inner.open = [this, first, outer = place, opener, kind, before, again, taken]() -> QList<QWidget *> {
            if (QWidget *shown = first->data(); shown && shown->isVisible()) {
                *first = nullptr;
                return {shown};
            }
            *first = nullptr;
            restore(outer, opener.signature, before);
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
            *taken = pressedPlace(*outer.opened, control);
            const Effects reopened = press(control, again, nullptr, opener.entry);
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
    const QList<Stop> now = walk(scope);
    // A list filtered (by what was typed into a field of the place, then this press) or turned
    // to another page that holds one row where it held several: that is the list's only row.
    const bool filtered = way == Way::Type || (opener.widget && inPager(opener.widget))
        || std::any_of(now.cbegin(), now.cend(), [this](const Stop &stop) {
               auto *input = qobject_cast<QLineEdit *>(stop.widget.data());
               return input && !entryFor(input).isEmpty() && input->text() == entryFor(input);
           });
    // Counted as the place counts like controls, by what they say too.
    QHash<QString, int> ofKindBefore;
    for (const QString &kind : pressed.place.kinds)
        ++ofKindBefore[kind];
    QHash<QString, int> ofKindNow;
    for (const Stop &stop : now) {
        if (stop.widget)
            ++ofKindNow[likeKind(stop.widget, scope, true)];
    }
    for (const Stop &stop : now) {
        if (!stop.widget)
            continue;
        const QString spoken = likeKind(stop.widget, scope, true);
        const bool onlyRow = filtered && !inPager(stop.widget) && ofKindNow.value(spoken) == 1
            && ofKindBefore.value(spoken) > 1 && !m_seen->contains(u"only "_s + stop.kind);
        if (onlyRow) {
            m_seen->insert(u"only "_s + stop.kind);
            fresh.insert(stop.kind);
            part = true;
            continue;
        }
        if (m_seen->contains(u"stop "_s + stop.kind))
            continue;
        fresh.insert(stop.kind);
        part = part || keysOfItsOwn(stop.widget) || inPager(stop.widget);
    }
    if (!part)
        return;
    SweepPlace inner;
    inner.name = u"%1 › after %2 on %3"_s.arg(place.name, opener.entry.isEmpty() ? wayName(way) : u"\"%1\" from the menu"_s.arg(opener.entry), opener.signature);
    inner.depth = place.depth;
    inner.only = fresh;
    inner.closedUnder = place.closedUnder;
    // The first time it stands as the press left it; after that the page is opened anew, filled
    // in up to the opener as before, and the opener pressed again.
    auto first = std::make_shared<bool>(true);
    inner.open = [this, first, outer = place, opener, way, before = pressed.before, shown = scope]() -> QList<QWidget *> {
        if (std::exchange(*first, false))
            return widgetsOf(shown);
        restore(outer, opener.signature, before);
        const Scope scope = open(outer);
        if (scope.isEmpty() || !scope.first())
            return {};
        const QList<Stop> stops = stopsOf(outer, scope);
        fillBefore(stops, opener.signature);
        for (const Stop &stop : stops) {
            if (stop.signature == opener.signature && stop.widget) {
                press(stop.widget, way, nullptr, opener.entry);
                restore(outer, opener.signature, before);
                return widgetsOf(scope);
            }
        }
        return {};
    };
    sweep(inner);
}

} // namespace korvath::test
