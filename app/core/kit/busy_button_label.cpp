#include "core/kit/busy_button_label.h"

#include "core/kit/brand_busy_indicator.h"
#include "core/kit/loading_label.h"
#include "core/kit/text_block.h"

#include <QHBoxLayout>

namespace korvath {

BusyButtonLabel::BusyButtonLabel(const QString &label, QWidget *parent) : QWidget(parent), m_label(label)
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    m_indicator = new BrandBusyIndicator(3, label, this);
    m_indicator->setFixedSize(19, 19);
    row->addWidget(m_indicator, 0, Qt::AlignVCenter);

    m_text = new TextBlock(loadingLabel(label), this);
    m_text->setTextStyle(currentTheme().labelLarge);
    m_text->setMaxLines(1);
    m_text->setTextDirection(loadingTextDirection(label));
    m_text->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    // Takes what it needs, and gives way when the row is tight.
    m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_text->setMinimumWidth(1);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
}

QString BusyButtonLabel::shownLabel() const
{
    return m_text->text();
}

Qt::LayoutDirection BusyButtonLabel::textDirection() const
{
    return m_text->textDirection();
}

void BusyButtonLabel::setColor(ThemeColor color)
{
    m_text->setColor(std::move(color));
}

} // namespace korvath
