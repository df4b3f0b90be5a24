#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

class QWidget;

namespace korvath {

// What only a part of a page knows about the keyboard's place, told to the window's one keeper
// (FocusKeeper), which keeps the place whether or not a part tells it anything. A part that
// loads what it shows (a list, a section, a step's form) says when it loads and when it shows
// what it loaded; a part that shows something new in place of what it showed says so; a part
// about to hide what has the focus lets it go first; a part whose controls go off while a write
// runs says it works. It lives as long as the area.
class FocusHints : public QObject
{
    Q_OBJECT

public:
    explicit FocusHints(QWidget *area);

    // The hints of `area` itself, or null.
    static FocusHints *of(const QWidget *area);
    // The hints of `area`, made when it has none yet.
    static FocusHints *on(QWidget *area);

    // The area starts a load: a focus lost inside it waits for what it shows.
    void awaitContent();
    // The area shows what it will show for now: a focus still waiting gets its place. Runs once
    // what is under way is done (the widgets a rebuild shows later included), so it may be
    // called right after a rebuild. `counterpart` (inside the area) stands for a lost control
    // that has nothing in its place in what is shown now.
    void settle(QWidget *counterpart = nullptr);
    // The same when the area shows something new in place of what it showed: a focus it lost,
    // or one still inside it, goes to `first` (inside the area), else to its first field.
    void settleAnew(QWidget *first = nullptr);
    // The area's next settle() is for something shown in place of what it showed (another page
    // of a list asked for): it acts as settleAnew() with what `first` finds then.
    void showNextAnew(std::function<QWidget *()> first);
    // The area is about to hide or delete `going`: a focus on it or inside it leaves it now, so
    // that Qt does not hand it down the window (and a list scroll along) on the way.
    void letGo(QWidget *going);
    // A write of the area runs: a control of the area that goes off meanwhile keeps its place,
    // the focus waiting on its page until it is on again. Once the write ends with the control
    // still off, the focus goes on to the control nearest it.
    void setWorking(bool working);
    // The same for one piece of work among others (a page waiting for the page it opened): the
    // area works while any is held.
    void holdWork() { changeWork(1); }
    void releaseWork() { changeWork(-1); }

    QWidget *area() const { return m_area; }
    bool awaiting() const { return m_awaiting; }
    bool working() const { return m_works > 0; }
    // Whether a focus lost inside the area waits for its place.
    bool waiting() const;

    // What the last settle told, taken by the keeper as it places the focus.
    struct Settled
    {
        QPointer<QWidget> counterpart;
        bool anew = false;
        QPointer<QWidget> first;
    };
    Settled takeSettled();
    // What was taken is kept for the keeper's next look (what it names is still to show).
    void putBack(const Settled &settled) { m_settled = settled; }
    // Something new was shown while the area was off the screen (its page covered): the page
    // starts at its first field when it is in front again.
    void noteShownAnewAway() { m_shownAnewAway = true; }
    bool takeShownAnewAway() { return std::exchange(m_shownAnewAway, false); }

protected:
    void customEvent(QEvent *event) override;

private:
    void post(QWidget *counterpart, bool anew);
    void changeWork(int by);

    QPointer<QWidget> m_area;
    bool m_awaiting = false;
    // Work held, setWorking's own among it.
    int m_works = 0;
    bool m_workingSet = false;
    // Tells a settle queued for an earlier load from the current one's.
    int m_loads = 0;
    Settled m_settled;
    std::function<QWidget *()> m_nextFirst;
    bool m_nextAnew = false;
    bool m_shownAnewAway = false;
};

} // namespace korvath
