#pragma once

#include <QList>
#include <QPointer>

#include <functional>

class QWidget;

namespace korvath {

// Where a widget stood among the widgets of an area in reading order, kept so that the place is
// found again once the area has made its parts anew (a list read again, a card rebuilt, a row
// gone). It is the widget's way down from the area: at each step the part it went through and
// that part's position among its parent's parts then shown. The parts that stay (the list's
// column) are followed themselves; below the last of them the positions are followed, so that
// the place falls on what now stands where the widget stood (the same row's button made anew,
// or the next row's once its own row went), or past the end of what is left. Where a part of
// another kind stands at a position (a list in place of a failure), the place is that part.
class ReadingPlace
{
public:
    ReadingPlace() = default;
    // Notes where `widget` stands inside `area` now; an empty place when it is not inside.
    ReadingPlace(QWidget *area, QWidget *widget);

    bool isEmpty() const { return m_steps.isEmpty(); }

    // The widget that now stands just where the widget stood, found the whole way down through
    // parts of the same kinds (the same row's button made anew, the next row's once its own row
    // went); null when something else stands there.
    QWidget *standingThere() const;
    // Where the place falls now in `order` (the area's widgets in reading order): the index of
    // the first widget at or after it; order's size when it lies past them all.
    qsizetype indexIn(const QList<QWidget *> &order) const;
    // The widget of the area nearest the place that `takes` accepts: the first at or after the
    // place in reading order, else the last before it; null when there is none.
    QWidget *nearest(const std::function<bool(QWidget *)> &takes) const;

private:
    struct Step
    {
        QPointer<QWidget> part;
        qsizetype position = 0;
        const QMetaObject *kind = nullptr;
    };
    // The widget the place falls on now; whether it falls past the end of that widget's parts
    // rather than on the widget itself; whether it was found the whole way down.
    struct Standing
    {
        QWidget *widget = nullptr;
        bool past = false;
        bool whole = false;
    };
    Standing standing() const;

    QPointer<QWidget> m_area;
    // From the area down: each part and its position among its parent's parts; the last is the
    // widget itself.
    QList<Step> m_steps;
};

} // namespace korvath
