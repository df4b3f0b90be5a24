#include "corporate/corporate_action_grid.h"

#include "core/kit/text_scale.h"

#include <QAbstractButton>
#include <QResizeEvent>
#include <QStyle>

namespace korvath {

CorporateActionGrid::CorporateActionGrid(const QList<QAbstractButton *> &buttons, QWidget *parent)
    : QWidget(parent), m_buttons(buttons)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (QAbstractButton *button : m_buttons)
        button->setParent(this);
}

QList<int> CorporateActionGrid::boxWidths(qsizetype count, int width, qreal textScale)
{
    const bool single = textScale > 1.3 || width < 280;
    QList<int> widths;
    for (qsizetype index = 0; index < count; ++index) {
        const bool lastOfOdd = count % 2 == 1 && index == count - 1;
        widths.append(single || lastOfOdd ? width : (width - gap) / 2);
    }
    return widths;
}

int CorporateActionGrid::place(int width, bool apply) const
{
    const QList<int> widths = boxWidths(m_buttons.size(), width, textScaleFactor());
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (qsizetype index = 0; index < m_buttons.size(); ++index) {
        QAbstractButton *button = m_buttons.at(index);
        const int box = widths.at(index);
        if (x > 0 && x + box > width) {
            x = 0;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        const int height = button->sizeHint().height();
        rowHeight = qMax(rowHeight, height);
        if (apply) {
            const QRect logical(x, y, box, height);
            // Reading order follows the layout direction: the first button sits on the right
            // in Persian.
            button->setGeometry(QStyle::visualRect(layoutDirection(), QRect(0, 0, width, 0), logical));
            button->show();
        }
        x += box + gap;
    }
    return m_buttons.isEmpty() ? 0 : y + rowHeight;
}

int CorporateActionGrid::heightForWidth(int width) const
{
    return place(width, false);
}

QSize CorporateActionGrid::sizeHint() const
{
    return QSize(320, heightForWidth(320));
}

QSize CorporateActionGrid::minimumSizeHint() const
{
    return QSize(0, heightForWidth(width() > 0 ? width() : 320));
}

void CorporateActionGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place(width(), true);
}

} // namespace korvath
