#pragma once

#include "control_names.h"
#include "focus_landing.h"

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
// place lies (held to the rule of focus_landing.h) and the answers, whether a pushed page has a
// way back, and what a paste of nothing does to a multi-line input.

// What a press did, as the sweep read it around the press.
struct PressEffects
{
    QStringList seen; // what changed, sorted
    int clicked = 0;
    QList<QPointer<QWidget>> opened; // pages and dialogs it brought up
    // Pages it brought to the top of a navigator that were not on it before (pushed, or shown
    // in place of another, as a tab).
    QList<QPointer<QWidget>> shown;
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
    // The focus on nothing, the window, the page itself, the app bar (unless pressed there), or
    // a control that is no longer there or not of the page.
    int focusLost = 0;
    // The focus on a control of the page, but not where the rule allows (focusStray), or there
    // but out of view or under what floats over the page: together, the focus away.
    int focusStray = 0;
    int focusOutOfView = 0;
    int focusUnderBar = 0;
    int focusAway() const { return focusStray + focusOutOfView + focusUnderBar; }
    // Dialogs a press opened, closed again (cancelled or answered), and pages it opened that
    // closed (left or closing themselves): each is looked at as a press.
    int closed = 0;
    int pagesClosed = 0;
    // Pages a press opened, their first focus checked.
    int pagesOpened = 0;
    // The last of a run of like controls pressed, and the only one of a run (a list of one row).
    int lastRows = 0;
    int onlyRows = 0;
    // Questions answered by Escape, by their cancel button and by accepting them.
    int questions = 0;
    // A date field's lists opened and chosen from by Enter.
    int dateLists = 0;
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
    // Once a page the press opened closed again (left, or closing itself), its opener's page
    // standing.
    QList<PlaceFault> observeReturn(const QString &place, const QList<QPointer<QWidget>> &scope,
                                    const PressedPlace &before, const QString &how, const PressEffects &effects);
    // Once a press of `control` opened `page`: the focus is on its first control (firstControl),
    // in view; or still on the pressed control where it stands outside the page (a tab of a bar
    // that shows another page).
    QList<PlaceFault> observeOpened(const QString &place, const QWidget *page, const QWidget *control, const QString &how,
                                    const PressEffects &effects);
    // The figures of a place, for what the sweep counts itself.
    PlaceChecks &checksOf(const QString &place) { return m_checks[place]; }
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
    QString lostFocus(const QList<QPointer<QWidget>> &scope, QWidget *focus, const QWidget *control) const;
    void checkFocus(PlaceChecks &checks, const QList<QPointer<QWidget>> &scope, const PressedPlace &before,
                    const QString &how, const PressEffects &effects, QList<PlaceFault> &faults) const;
    void checkAnswers(PlaceChecks &checks, const QString &how, const PressEffects &effects, QList<PlaceFault> &faults) const;

    std::function<QList<QWidget *>()> m_floating;
    std::function<QList<QWidget *>()> m_appBars;
    QMap<QString, PlaceChecks> m_checks;
};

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
