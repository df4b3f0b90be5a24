#include "core/kit/leading_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace korvath {

int lineWidth(const QFont &font, const QString &text)
{
    if (text.isEmpty())
        return 0;
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 1;
}

QString fittedLine(const QFont &font, const QString &text, qreal width, Qt::TextElideMode mode)
{
    // Cut only where the text's own advance is wider than the box, so a box that holds
    // lineWidth always holds the text. One measuring pass: a server's text may be very long.
    return QFontMetricsF(font).elidedText(text, mode, qMax<qreal>(0, width));
}

void paintLeadingText(QPainter &painter, Qt::LayoutDirection direction, const QRectF &box, const QString &text,
                      Qt::Alignment vertical)
{
    const Qt::Alignment leading = direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    const QString shown = fittedLine(painter.font(), text, box.width());
    painter.save();
    // The row's direction orders the words of a mixed text as the row reads.
    painter.setLayoutDirection(direction);
    painter.drawText(box, int(leading | Qt::AlignAbsolute | (vertical & Qt::AlignVertical_Mask)) | Qt::TextSingleLine, shown);
    painter.restore();
}

void paintLeadingText(QPainter &painter, const QWidget *row, const QRectF &box, const QString &text,
                      Qt::Alignment vertical)
{
    paintLeadingText(painter, row->layoutDirection(), box, text, vertical);
}

} // namespace korvath
