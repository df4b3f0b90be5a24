/*
 * Builds the small widgets and the empty load that corporate pages reuse.
 */
#include "corporate/corporate_page_parts.h"

#include "core/kit/layout_emptying.h"
#include "core/kit/text_block.h"

#include <QVBoxLayout>

namespace korvath {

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
    // The unchecked cast relies on the holder coming from corporateHolder, which gives it a
    // QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(holder->layout());
    emptyLayout(column);
    for (QWidget *child : children)
        column->addWidget(child);
}

TextBlock *corporateTitle(const QString &text, TextStyle style)
{
    auto *title = new TextBlock(text);
    // The style is a copy, so forcing bold leaves the caller's own unchanged.
    style.weight = QFont::Bold;
    title->setTextStyle(style);
    return title;
}

QCoro::Task<> corporateNoLoad()
{
    co_return;
}

} // namespace korvath
