#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace korvath::test {

// What the press sweep looks at after a press besides what the press did: where the keyboard's
// place and the answers lie, whether a pushed page has a way back, and what a paste of nothing
// does to a multi-line input.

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
