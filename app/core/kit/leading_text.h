#pragma once

#include <QRectF>
#include <QString>

class QFont;
class QPainter;
class QWidget;

namespace korvath {

// The width one line of text needs in a font: its advance rounded up, with a pixel to spare
// for a device that draws it a fraction wider. A widget that sizes itself to a text measures it
// with this and cuts it only with fittedLine (or paints it with paintLeadingText), so a text
// given the width it asked for is always shown whole.
int lineWidth(const QFont &font, const QString &text);

// The text as drawn on one line of a box `width` wide: whole when it fits, else cut at its end
// with an ellipsis (at its start for Qt::ElideLeft).
QString fittedLine(const QFont &font, const QString &text, qreal width, Qt::TextElideMode mode = Qt::ElideRight);

// Paints one line of a row's text at the leading edge of its box: the right edge in a
// right-to-left row, beside the icon a row places on that side. The box is in the row's own
// coordinates, which the row's other parts are placed in as well; a text longer than the box
// is cut at its end (fittedLine). The painter's font and pen are used; the vertical alignment
// is the caller's.
//
// A plain Qt::AlignRight would not do: the painter mirrors left and right alignments once more
// in a right-to-left widget, which sent the text to the far side of the row.
void paintLeadingText(QPainter &painter, Qt::LayoutDirection direction, const QRectF &box, const QString &text,
                      Qt::Alignment vertical = Qt::AlignVCenter);
// The same in the row widget's own direction.
void paintLeadingText(QPainter &painter, const QWidget *row, const QRectF &box, const QString &text,
                      Qt::Alignment vertical = Qt::AlignVCenter);

} // namespace korvath
