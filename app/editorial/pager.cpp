#include "editorial/pager.h"

#include "core/kit/kit_buttons.h"

#include <QHBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

Pager::Pager(int pageIndex, bool hasNext, std::function<void(int pageIndex)> onChange, QWidget *parent)
    : QWidget(parent), m_previous(new TextButton(u"قبلی"_s)), m_next(new TextButton(u"بعدی"_s))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->addWidget(m_previous);
    row->addStretch(1);
    row->addWidget(m_next);
    m_previous->setEnabled(pageIndex != 0);
    m_next->setEnabled(hasNext);
    connect(m_previous, &QAbstractButton::clicked, this, [onChange, pageIndex] {
        if (onChange)
            onChange(pageIndex - 1);
    });
    connect(m_next, &QAbstractButton::clicked, this, [onChange, pageIndex] {
        if (onChange)
            onChange(pageIndex + 1);
    });
}

} // namespace korvath
