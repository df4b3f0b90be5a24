#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QAbstractButton;
class QWidget;

namespace korvath {

class ActionAnswer;
class AnswerSpot;

// The way to try again that a place shows under a failure: its label and what it runs.
struct AnswerRetry
{
    QString label;
    std::function<void()> action;
};

// Where the answer to the user's last action stands: at the top of the page's list, or by the
// button the action was taken at (an editing page's footer, an answer spot, a row of a list).
// One place shows the answer and the others say nothing; what a notice announces (a result)
// stands right under the place that shows it.
class AnswerPlaces : public QObject
{
    Q_OBJECT

public:
    // A page that tells the top's answer in a look of its own (a line, a notice above its form)
    // gives no top: current() and show() are then null while the answer belongs at the top,
    // for the page to show it there.
    AnswerPlaces(ActionAnswer *top, QObject *parent);

    ActionAnswer *top() const { return m_top; }
    // A place by a button, answered once the action is taken there.
    void add(ActionAnswer *place);
    // The last action was taken at the place (null: anywhere else, answered at the top).
    void takenAt(ActionAnswer *place);
    // A place in a row of a list, known by the row's key: a row's card is made anew whenever
    // the list is (a rebuild, a reload), and the newest place made for a key is the row's.
    void addRow(ActionAnswer *place, const QString &rowKey);
    // The last action was taken at the row: answered in its place for as long as the list
    // shows the row, at the top once it does not. The button pressed, if given, stays where it
    // was pressed while answers elsewhere go (ScrollHold), until the user scrolls; so do the
    // buttons of the row's card made anew, right above its place.
    void takenAtRow(const QString &rowKey, QAbstractButton *pressed = nullptr);
    // The row the last action was taken at, if it was.
    const std::optional<QString> &row() const { return m_row; }

    // A row's place made anew with its card (addRow), for the page to put at the end of the
    // card, below its buttons: neither the pressed button nor the list moves for it.
    ActionAnswer *makeRow(const QString &rowKey, const std::optional<AnswerRetry> &retry = std::nullopt);
    // A button of a row, answered in the row's place: pressing it runs the action.
    void actAtRow(QAbstractButton *button, const QString &rowKey, std::function<void()> action);
    // A spot of the body (AnswerSpot) whose answer is one of the places (add); a button given
    // is its first, answered there once pressed, which runs the action.
    AnswerSpot *makeSpot(QAbstractButton *button, std::function<void()> action,
                         const std::optional<AnswerRetry> &retry = std::nullopt);
    // Another button answered at the spot, put after the ones it holds unless it is inside
    // the spot already: they share its place.
    void addToSpot(AnswerSpot *spot, QAbstractButton *button, std::function<void()> action);
    // While the action of a spot's button starts (it is answered there, not at the top).
    bool isSpotActing() const { return m_spotActing; }
    // The place that shows the answer now: the one acted at last, unless the page hid it (a
    // footer with nothing to save), then the top.
    ActionAnswer *current() const;

    // The widget stays under the shown place's notice, and in the notice's place while there is
    // none.
    void setDetail(QWidget *detail);

    // Shows the answer in the current place and clears the others; the shown place (null: the
    // top of a page that shows it itself).
    ActionAnswer *show(bool busy, const std::optional<QString> &error, bool retryShown,
                       const std::optional<QString> &notice);

private:
    void placeDetail(ActionAnswer *shown);
    // The place's way to try again, when the caller gives one.
    void offerRetry(ActionAnswer *place, const std::optional<AnswerRetry> &retry);
    // The row's card was made anew since its button was pressed: the new card's buttons are
    // held where the pressed card's were.
    void followRow(ActionAnswer *place);
    // A row's buttons: the item right above its place, a button or what holds them; for a line
    // of them laid out in place, its first.
    static QWidget *rowButtons(ActionAnswer *place);

    ActionAnswer *m_top;
    QList<QPointer<ActionAnswer>> m_places;
    // The places in rows, with their rows' keys, the newest last.
    QList<std::pair<QPointer<ActionAnswer>, QString>> m_rowPlaces;
    QPointer<ActionAnswer> m_at;
    std::optional<QString> m_row;
    // The row's place its pressed button was held with, while it was pressed at a row.
    bool m_rowHeld = false;
    QPointer<ActionAnswer> m_heldPlace;
    QPointer<QWidget> m_detail;
    bool m_spotActing = false;
};

} // namespace korvath
