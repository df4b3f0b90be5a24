#include "corporate/corporate_page_parts.h"

#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

QWidget *corporateHolder()
{
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return holder;
}

void corporateRefill(QWidget *holder, const QList<QWidget *> &children)
{
    auto *column = static_cast<QVBoxLayout *>(holder->layout());
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (QWidget *child : children)
        column->addWidget(child);
}

TextBlock *corporateTitle(const QString &text, TextStyle style)
{
    auto *title = new TextBlock(text);
    style.weight = QFont::Bold;
    title->setTextStyle(style);
    return title;
}

QCoro::Task<> corporateNoLoad()
{
    co_return;
}

CorporatePagerParts corporatePagerParts()
{
    CorporatePagerParts pager;
    pager.row = new QWidget;
    auto *row = new QHBoxLayout(pager.row);
    row->setContentsMargins(0, 0, 0, 0);
    pager.previous = new TonalButton(u"قبلی"_s);
    pager.next = new TonalButton(u"بعدی"_s);
    pager.number = new TextBlock;
    pager.number->setAlignment(Qt::AlignCenter);
    row->addWidget(pager.previous);
    row->addWidget(pager.number, 1);
    row->addWidget(pager.next);
    return pager;
}

} // namespace korvath
