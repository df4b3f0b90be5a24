#include "corporate/corporate_list_pager.h"

#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/text/persian_format.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

CorporatePager::CorporatePager(QWidget *parent)
    : QWidget(parent), m_previous(new TonalButton(u"قبلی"_s)), m_page(new TextBlock), m_next(new TonalButton(u"بعدی"_s))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_page->setAlignment(Qt::AlignCenter);
    row->addWidget(m_previous, 1);
    row->addWidget(m_page, 1);
    row->addWidget(m_next, 1);
    connect(m_previous, &QAbstractButton::clicked, this, &CorporatePager::previousRequested);
    connect(m_next, &QAbstractButton::clicked, this, &CorporatePager::nextRequested);
}

void CorporatePager::showPage(int page, qint64 total, int pageSize, bool enabled)
{
    m_previous->setEnabled(page > 1 && enabled);
    m_next->setEnabled(qint64(page) * pageSize < total && enabled);
    m_page->setText(persianDigits(page));
}

void clearCorporateColumn(QVBoxLayout *column)
{
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace korvath
