#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>

class QAbstractButton;
class QWidget;

namespace korvath {

class ActionAnswer;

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
};

} // namespace korvath
