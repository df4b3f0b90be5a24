#pragma once

#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace korvath {

// Paints one line of a row's text at the leading edge of its box: the right edge in a
// right-to-left row, beside the icon a row places on that side. The box is in the row's own
// coordinates, which the row's other parts are placed in as well; a text longer than the box
// is cut at its end. The painter's font and pen are used; the vertical alignment is the
// caller's.
//
// A plain Qt::AlignRight would not do: the painter mirrors left and right alignments once more
// in a right-to-left widget, which sent the text to the far side of the row.
void paintLeadingText(QPainter &painter, Qt::LayoutDirection direction, const QRectF &box, const QString &text,
                      Qt::Alignment vertical = Qt::AlignVCenter);
// The same in the row widget's own direction.
void paintLeadingText(QPainter &painter, const QWidget *row, const QRectF &box, const QString &text,
                      Qt::Alignment vertical = Qt::AlignVCenter);

} // namespace korvath
