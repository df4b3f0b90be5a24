#include "core/kit/leading_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

namespace korvath {

void paintLeadingText(QPainter &painter, Qt::LayoutDirection direction, const QRectF &box, const QString &text,
                      Qt::Alignment vertical)
{
    const Qt::Alignment leading = direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    const QString shown = QFontMetricsF(painter.font()).elidedText(text, Qt::ElideRight, box.width());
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
