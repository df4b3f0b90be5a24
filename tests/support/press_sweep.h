#pragma once

#include "place_checks.h"
#include "press_hand.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QAbstractButton;

namespace korvath::test {

// A page or dialog to sweep.
struct SweepPlace
{
    QString name;
    // Brings the place up as it first stood (anew once it went or changed) and answers the
    // widgets whose Tab stops are its own; empty when it cannot.
    std::function<QList<QWidget *>()> open;
    int depth = 0;
    // The place as it was opened last (the sweep keeps it): a press deeper down may have opened
    // it anew.
    std::shared_ptr<QList<QPointer<QWidget>>> opened = std::make_shared<QList<QPointer<QWidget>>>();
    // A part a press brought up on its page (a form's next step, a pager's buttons once another
    // page shows, a list filtered to one row): the kinds of its stops. The page is its scope;
    // its other stops are the page's own and are not swept again.
    QSet<QString> only;
    // For a page or dialog a press opened: checks the keyboard's place on the page of that press
    // once this place closed under a press of its own (a dialog answered, a page that closes
    // itself once it saved or deleted); `how` says which press. Empty for a place the sweep
    // began with.
    std::function<void(const QString &how)> closedUnder;
};

// How the controls of one class answered over a sweep.
struct SweepTally
{
    int stops = 0;
    int enterFaults = 0;
    int spaceFaults = 0;
};

// Goes over a place as a keyboard user does and presses each Tab stop a click acts on with Enter
// and with Space, expecting what a click does: a button is clicked once by each key; any other
// control does what a click on it does (the page, dialog or menu it opens, what it asks of the
// host; else whether it changes at all, its state or what it emits), and one whose click does
// nothing is not pressed. Text inputs, spin boxes and sliders are left out: their keys are their
// own; one given an entry (a contact, a one-time code, a password) is typed into, which is its
// press. In a run of like controls (a list's cards, the same action on each of its rows) the
// first few are pressed and the last one; a control that stands alone where a run stood before
// (a list filtered to one row) is pressed as a list's only row; a pager's buttons are each their
// own. A press that opens a page or a dialog of a kind not seen yet sweeps that one too, as deep
// as allowed; one that brings up a part of its page with fields, a pager's buttons or a list's
// only row not met yet (a form's next step, the previous page once a later one shows) sweeps
// that part, reached again by the same press. A control that opens a menu has each entry of the
// menu taken by the keyboard, as a press of its own. A question a press asks that the sweep can
// answer (a confirmation; a code it has the entry for) is answered three ways for the first, the
// last and the only control of each kind, as a user does: dismissed by Escape, by its cancel
// button, and accepted, the window under it active again only once what the acceptance started
// has ended (a desktop slower than the reply); the place is opened anew after the acceptance,
// since it changed what the place shows. A date field's sheet, the first time a control of its
// kind opens it, has each of its lists opened and Enter pressed at once (date_lists.h): the
// value stays what it was. After every press the
// place is brought back as it stood, as a user does: menus and dialogs close by Escape or their
// close button, pushed pages leave by Escape or their way back (left without saving when they
// ask), and a place that changed is opened anew, where the next stop is found again by what it
// is; what no user's way closes is a fault.
// Riding on the same presses it checks the keyboard's place (see place_checks.h): after a press
// that leaves its page standing, once a dialog it opened closed, once a page it opened left or
// closed itself, the focus is where the one rule of focus_landing.h allows, on a visible, enabled
// control of the page (not on nothing, the window, the page or the app bar) that lies whole in
// view and clear of what floats over the pages; a page a press opens starts at its first field,
// or with none at its first control below the app bar; the pressed control, where it stands, and
// every answer the press brought up (a card that is announced, a field's error line, a length
// limit's note) lie so too; every page a press pushes has its app bar with a way back. On every
// multi-line input it meets it types, pastes a clipboard that holds nothing, and expects what
// was typed to be kept.
class PressSweep
{
public:
    // settle: waits until what a press started has ended; outside: how many calls the client
    // made outside the window so far (the host's); seen: the pages and dialogs swept already,
    // which a press that opens one of them does not sweep again (shared by sweeps that follow
    // one another).
    PressSweep(std::function<bool()> settle, std::function<qsizetype()> outside, int maxDepth,
               std::shared_ptr<QSet<QString>> seen = std::make_shared<QSet<QString>>());

    // Something a place lays over itself that is no window (the shell's drawer): whether it is
    // open, and how it closes.
    void setOverlay(std::function<bool()> open, std::function<void()> close)
    {
        m_hand.setOverlay(std::move(open), std::move(close));
    }

    // Pages at these routes are swept as places of their own: a press that opens one does not
    // sweep it.
    void skipRoutes(const QStringList &routes);

    // What floats over the pages of a window (the shell's bottom bar), and the window's own bar,
    // whose buttons are no place for the focus a press leaves.
    void setChrome(std::function<QList<QWidget *>()> floating, std::function<QList<QWidget *>()> appBars)
    {
        m_observer.setChrome(std::move(floating), std::move(appBars));
    }

    // What the sweep types, as a user fills a form, into a single-line input whose signature
    // (class, the object names down to it and its label) the pattern matches.
    void setEntries(QList<std::pair<QRegularExpression, QString>> entries) { m_entries = std::move(entries); }

    void sweep(const SweepPlace &place);

    // Each as "place: control: what went wrong".
    const QStringList &faults() const { return m_faults; }
    // By class of control.
    const QMap<QString, SweepTally> &tally() const { return m_tally; }
    const QStringList &places() const { return m_places; }
    int stops() const;
    // Stops that could not be found again once their place was opened anew.
    int lost() const { return m_lost; }
    // Stops left as repeats: in a list of like controls (a row's actions, a grid's cards) the
    // first few and the last are pressed, the rest are the same control again.
    int repeats() const { return m_repeats; }
    static constexpr int pressedOfAKind = 2;
    // Questions answered (a confirmation accepted, a code sent).
    int answered() const { return m_answered; }
    // The tally as lines of text.
    QString table() const;
    // By place.
    const QMap<QString, PlaceChecks> &checks() const { return m_observer.checks(); }
    // The checks of the keyboard's place and what was reached (last and only rows, questions
    // answered three ways, pages opened, date lists) as lines of text, a place a line.
    QString checkTable() const { return m_observer.table(); }
    // How many of the faults are of each kind of check (the press faults under "press").
    QMap<QString, int> faultKinds() const;

    // A control as the faults name it: class, object name, text or accessible name.
    static QString named(const QWidget *widget) { return controlName(widget); }

private:
    struct Stop
    {
        QPointer<QWidget> widget;
        QString signature;
        // Its class, name, caption and the widgets it stands in: what like controls share.
        QString kind;
        // An entry of the menu the control opens, taken from it (Way::Menu).
        QString entry;
        // The last of a run of like controls: found again as the last of them.
        bool last = false;
    };
    // Where a stop stands in its run of like controls.
    enum class InRun { Ordinary, Last, Only };
    using Scene = PressHand::Scene;
    using Scope = QList<QPointer<QWidget>>;
    using Way = PressHand::Way;
    using Effects = PressEffects;
    // One press of a stop, with what it was taken against.
    struct Pressed;

    QList<Stop> walk(const Scope &scope);
    // The stops of the place: the page's, or those of its part.
    QList<Stop> stopsOf(const SweepPlace &place, const Scope &scope);
    Scope open(const SweepPlace &place);
    void sweepStop(const SweepPlace &place, Scope &scope, QList<Stop> &stops, qsizetype at, InRun inRun);
    // Takes each entry of the menu the stop opens, as the keyboard does.
    void sweepMenu(const SweepPlace &place, Scope &scope, QList<Stop> &stops, qsizetype at, InRun inRun);
    // Presses with each key, as a click did (`click`: the click's effects for a control that
    // is no button); the way that asked a question the sweep can answer, if one did.
    std::optional<Way> pressKeys(const SweepPlace &place, Scope &scope, QList<Stop> &stops, qsizetype at,
                                 const QString &kind, const Effects *click, bool *menu);
    // The stop at `at`, from the place as it stands or opened anew; null once it cannot be found.
    QWidget *ready(const SweepPlace &place, Scope &scope, QList<Stop> &stops, qsizetype at);
    // Presses the stop at `at` one way, checks the keyboard's place and follows what it opened;
    // false when the stop could not be found.
    bool pressStop(const SweepPlace &place, Scope &scope, QList<Stop> &stops, qsizetype at, Way way, Pressed &pressed,
                   const QString &entry = {});
    // Presses the control one way (typing its entry into an input, taking `entry` from its menu).
    Effects press(QWidget *stop, Way way, QObject *context = nullptr, const QString &entry = {});
    // Sweeps what a press opened that is new, then brings the place back.
    void follow(const SweepPlace &place, const Stop &opener, Way way, const Pressed &pressed, const Scope &scope);
    void followWindows(const SweepPlace &place, const Stop &opener, Way way, const Pressed &pressed, const Scope &scope);
    // Sweeps the part of the page a press brought up with fields, a pager's buttons or a list's
    // only row not met yet.
    void followPart(const SweepPlace &place, const Stop &opener, Way way, const Pressed &pressed, const Scope &scope);
    // Brings the scene back as it stood before a press, and says what no user's way closed.
    void restore(const SweepPlace &place, const QString &control, const Scene &before);
    // The cancel and the accepting button of a dialog the sweep can answer: a kit dialog with a
    // cancel and one other action (or, with no actions, those two buttons in its body), each of
    // whose inputs has an entry; else nulls.
    std::pair<QAbstractButton *, QAbstractButton *> answersOf(QWidget *window) const;
    QAbstractButton *acceptOf(QWidget *window) const;
    bool asksQuestion(const Effects &effects) const;
    // Answers the question a press of the stop asks by Escape, by its cancel button and by
    // accepting it, and checks the place after each.
    void answer(const SweepPlace &place, Scope &scope, QList<Stop> &stops, qsizetype at, Way way,
                const QString &entry = {});
    void fault(const SweepPlace &place, const QString &control, const QString &what, const QString &kind = {});
    // The keyboard's place and what answered, after a press of `control`.
    void checkPlace(const SweepPlace &place, const Scope &scope, const QString &signature, const PressedPlace &before,
                    Way way, const Effects &effects);
    // The first focus of the page a press opened.
    void checkOpened(const SweepPlace &place, const QString &signature, Way way, const Pressed &pressed);
    // Whether the place's own page or dialog closed (left its navigator, or hid) under a press of
    // the control with the signature (`way`: how it was pressed), and if so the place of the
    // press that opened it is checked.
    bool checkClosedUnder(const SweepPlace &place, const Scope &scope, const QString &signature, const QString &way);
    // Opens each list of the date sheet a press opened and presses Enter in it at once.
    void checkDateLists(const SweepPlace &place, const Stop &opener, const Pressed &pressed);
    void tryPaste(const SweepPlace &place, QWidget *input, const QString &signature);
    // The entry for an input, when the sweep has one.
    QString entryFor(const QWidget *input) const;
    // Types their entries into the inputs of `stops` before the one with the signature, as a
    // user fills a form before pressing on.
    void fillBefore(const QList<Stop> &stops, const QString &signature);

    PressHand m_hand;
    int m_maxDepth;
    std::shared_ptr<QSet<QString>> m_seen;
    PlaceObserver m_observer;
    QList<std::pair<QRegularExpression, QString>> m_entries;
    QStringList m_faults;
    QStringList m_faultKinds;
    QMap<QString, SweepTally> m_tally;
    QStringList m_places;
    int m_lost = 0;
    int m_repeats = 0;
    int m_answered = 0;
    // The kinds of stop whose question was answered (for the first, the last and the only of a
    // run): like controls ask it again.
    QHash<QString, bool> m_answeredKinds;
    // The kinds of stop whose date sheet had its lists opened.
    QSet<QString> m_datedKinds;
    // An answer changed what the place shows: the next stop is found in the place opened anew.
    bool m_openAnew = false;
};

} // namespace korvath::test
