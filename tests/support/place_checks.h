#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace korvath::test {

// What the press sweep looks at after a press besides what the press did: where the keyboard's
// place and the answers lie, whether a pushed page has a way back, and what a paste of nothing
// does to a multi-line input.
//
// Where the keyboard is after a press that leaves its page standing (also once a dialog the
// press opened has closed, answered or not) is held to what the user sees:
// - the pressed control: the same widget, or the one made anew in its place: of the same kind,
//   name path and label, and the same in number among those (as the sweep finds a stop again);
// - its counterpart: what stands for it now: the control of its name path and label drawn anew
//   as another kind (a choice drawn filled once chosen), or of its kind and name path made anew
//   just where it stood, saying something else (a row's state turned); the first Tab stop, in reading order,
//   of what the press brought up on the page (the confirmation or answer that replaced a form's
//   button, a list's first item when the list jumps to its top on a page change), or the first
//   field the user types into among it (of a step the press opened inside the page, past the
//   choices above it); the first of those of the pressed
//   control's class and name path (a list opened anew from one of its items, a folder from its
//   card); after a dialog it opened closed, the control given back is one of these;
// - a nearest neighbour: the Tab stop right before or right after the place where the pressed
//   control stood, taken before the press; when it went (its row with it), the controls now on
//   either side of that place;
// - and where the press refused a form, its first field in error: the first Tab stop inside the
//   nearest widget that holds one around the first of the field messages shown after the press,
//   in reading order.
// A press that leaves its page standing with the focus on any other control is a fault naming
// the page and the control: "place: control: focus on X, not the pressed control, its
// counterpart or a neighbour".

// What a press did, as the sweep read it around the press.
struct PressEffects
{
    QStringList seen; // what changed, sorted
    int clicked = 0;
    QList<QPointer<QWidget>> opened; // pages and dialogs it brought up
    // Every window, page and overlay stands as before.
    bool stood = false;
    // What it brought up that answers it, and the pages it pushed with no way back.
    QList<QPointer<QWidget>> answers;
    // Field messages it brought up (one of them in view is enough), and every one shown after
    // it (a form refused again says so by the same messages).
    QList<QPointer<QWidget>> messages;
    QList<QPointer<QWidget>> shownMessages;
    QStringList bare;
    // Snack bars it brought up: they cover what lies under them.
    QList<QPointer<QWidget>> covers;
};

// What the presses on one place left, counted by press.
struct PlaceChecks
{
    int presses = 0;
    // The page stood and the focus was on nothing, the window, the app bar's back or menu, or a
    // control that is no longer there or not of the page.
    int focusLost = 0;
    int focusOutOfView = 0;
    int focusUnderBar = 0;
    // The focus on a control of the page, but not the pressed one, its counterpart or a
    // neighbour.
    int focusStray = 0;
    // Dialogs a press opened, closed again (cancelled or answered): each is looked at as a
    // press.
    int closed = 0;
    int pressedOutOfView = 0;
    int answersOutOfView = 0;
    // Pages a press pushed with no app bar holding a way back.
    QStringList bare;
    int pastes = 0;
    int pasteFaults = 0;
};

// What one check found wrong, and the kind of check that found it.
struct PlaceFault
{
    QString what;
    QString kind;
};

// The control's own class, also one that declares no meta-object of its own.
QString classOf(const QObject *object);
// What a control says it is: its text, else its spoken name.
QString labelOf(const QWidget *widget);
// A control as the faults name it: class, object name, text or accessible name.
QString controlName(const QWidget *widget);
// A control as it is found again once made anew: class, the object names from its window down
// to it, and its label; without its class, what stands for it drawn as another kind; without its
// label, what it has in common with the other items of its list.
enum class Signature { Whole, Classless, Labelless };
QString controlSignature(const QWidget *widget, Signature parts = Signature::Whole);

// The Tab stops of the widgets in `scope` in the order the keyboard meets them (the order Tab
// takes round the window), each once: a widget that hands its focus on stands for the one that
// takes it.
QList<QWidget *> tabStops(const QList<QPointer<QWidget>> &scope);

// Where a control stood among the Tab stops of its page, taken before it is pressed.
struct PressedPlace
{
    QPointer<QWidget> control;
    QString signature;
    QList<QPointer<QWidget>> stops;
    QStringList signatures;
    QStringList classless;
    // The control's class and name path, without its label.
    QString kind;
    // The control's index among the stops, -1 when it is none of them.
    qsizetype at = -1;
};
PressedPlace pressedPlace(const QList<QPointer<QWidget>> &scope, QWidget *control);
// Whether `focus` is on the pressed control, its counterpart or a neighbour of it, among the
// Tab stops of `scope` as they stand now, or on the first field in error of the field `messages`
// shown after the press.
bool keptPlace(const PressedPlace &before, const QList<QPointer<QWidget>> &scope, const QWidget *focus,
               const QList<QPointer<QWidget>> &messages = {});

// Looks after each press at what the keyboard's place and the answers became, and counts it by
// place.
class PlaceObserver
{
public:
    // What floats over the pages of a window (the shell's bottom bar), and the window's own bar,
    // whose buttons are no place for the focus a press leaves.
    void setChrome(std::function<QList<QWidget *>()> floating, std::function<QList<QWidget *>()> appBars);

    // After a press of the control `before` took (`how`: the way, for the faults) on the place
    // named `place`, whose own widgets are `scope`.
    QList<PlaceFault> observe(const QString &place, const QList<QPointer<QWidget>> &scope, const PressedPlace &before,
                              const QString &how, const PressEffects &effects);
    // Once a dialog the press opened closed again and its page stands as before the press.
    QList<PlaceFault> observeClosed(const QString &place, const QList<QPointer<QWidget>> &scope,
                                    const PressedPlace &before, const QString &how, const PressEffects &effects);
    // Types into a multi-line input and pastes nothing into it.
    std::optional<PlaceFault> paste(const QString &place, QWidget *input, const std::function<bool()> &settle);

    // By place.
    const QMap<QString, PlaceChecks> &checks() const { return m_checks; }
    // The checks as lines of text, a place a line.
    QString table() const;

private:
    QList<QWidget *> covers(const QWidget *widget, const PressEffects &effects) const;
    // Where the widget lies out of view or under what floats; empty when whole in view.
    QString placeOf(const QWidget *widget, const PressEffects &effects, bool *under) const;
    bool inAppBar(const QWidget *focus) const;
    // Why the focus is no place for the keyboard to be after a press, or nothing.
    QString lostFocus(const QList<QPointer<QWidget>> &scope, QWidget *focus, QWidget *control) const;
    void checkFocus(PlaceChecks &checks, const QList<QPointer<QWidget>> &scope, const PressedPlace &before,
                    const QString &how, const PressEffects &effects, QList<PlaceFault> &faults) const;
    void checkAnswers(PlaceChecks &checks, const QString &how, const PressEffects &effects, QList<PlaceFault> &faults) const;

    std::function<QList<QWidget *>()> m_floating;
    std::function<QList<QWidget *>()> m_appBars;
    QMap<QString, PlaceChecks> m_checks;
};

// Whether `widget` is `holder` or lies inside it.
bool holds(const QWidget *holder, const QWidget *widget);

// Whether a pushed page offers a way back: its app bar with the back button.
bool offersWayBack(const QWidget *page);

// What the shown windows say by their text that a press may bring up: a field's message (a line
// in the error colour that is no part of a control) and a length limit's note.
QHash<QWidget *, QString> shownAnswerTexts();

// The lines an answer says (its text blocks, else its spoken name), the joiner left out.
QStringList saidLines(const QWidget *answer);
// Whether one of `inView` says the longest line of `answer`: said again where the reader is.
bool saidElsewhere(const QWidget *answer, const QList<QWidget *> &inView);

// Where the widget lies out of what shows it (its scroll areas' views, a page that ends above
// the floating bar, the window) or under one of `covers` (set *under); empty when it lies whole
// in view and clear of them. A widget longer than its view is in view with its start shown, or
// filling the view.
QString whereHidden(const QWidget *widget, const QList<QWidget *> &covers, bool *under);

// A visible, enabled, editable QPlainTextEdit or QTextEdit.
bool multiLineInput(const QWidget *widget);
// Types a few letters at the end of the input, then pastes a clipboard that holds nothing with
// the paste keys and with Shift+Insert: what went wrong, or nothing when the typed text was kept.
// The letters go again afterwards, as the hand takes them away.
QString pasteNothing(QWidget *input, const std::function<bool()> &settle);

} // namespace korvath::test
