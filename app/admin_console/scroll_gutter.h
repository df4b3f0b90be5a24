#pragma once

#include "core/kit/whole_widget.h"

#include <QMargins>
#include <QObject>
#include <QPointer>

class QLayout;
class QScrollArea;

namespace korvath {

// Keeps the room of a scroll area's bar at the bar's side whether or not the bar shows: while
// the list fits its view, the column's margin on that side holds the bar's width as well; once
// the list grows past the view, the bar takes that room. The column keeps its place and width,
// so nothing moves sideways under the pointer when the bar comes or goes (as a refused save's
// messages bring it). Made once the scroll area holds its list.
class ScrollGutter : public QObject
{
    Q_OBJECT

public:
    // `column`: the layout of the scroll area's list, whose margins as they are now are the ones
    // it keeps beside the bar's room.
    ScrollGutter(QScrollArea *scroll, QLayout *column);

    // The column's margins beside the bar's room.
    QMargins margins() const { return m_margins; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fit();

    // Its viewport goes after its destructor has begun, through this filter.
    WholeWidget<QScrollArea> m_scroll;
    QPointer<QLayout> m_column;
    QMargins m_margins;
};

} // namespace korvath
