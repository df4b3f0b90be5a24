#include "core/kit/branded_loading.h"

#include "core/kit/accessibility.h"
#include "core/kit/heartbeat_logo.h"
#include "core/kit/loading_label.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/vesk_surface.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace korvath {

BrandedLoadingView::BrandedLoadingView(const QString &label, QWidget *parent) : QWidget(parent), m_label(label)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto *column = new QWidget;
    column->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    layout->addStretch(1);
    m_logo = new HeartbeatLogo(112, column);
    layout->addWidget(m_logo, 0, Qt::AlignHCenter);
    // 24 between the tile and the label; the logo widget already keeps room for its beat.
    layout->addSpacing(qMax(0, 24 - m_logo->beatMargin()));
    m_text = new TextBlock(QString(), column);
    TextStyle style = currentTheme().bodyMedium;
    style.weight = QFont::DemiBold;
    m_text->setTextStyle(style);
    m_text->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_text);
    layout->addStretch(1);

    auto *scroller = PortalPageChrome::pageScroll();
    scroller->setWidget(column);

    auto *page = new VeskSurface(scroller, true, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);

    makeLiveRegion(this, QString());
    applyLabel();
}

QString BrandedLoadingView::shownLabel() const
{
    return loadingLabel(m_label);
}

void BrandedLoadingView::setLabel(const QString &label)
{
    if (label == m_label)
        return;
    m_label = label;
    applyLabel();
    if (isVisible())
        announceLiveRegion(this);
}

void BrandedLoadingView::applyLabel()
{
    const QString shown = shownLabel();
    m_text->setText(shown);
    m_text->setTextDirection(loadingTextDirection(m_label));
    setAccessibleName(shown);
}

void BrandedLoadingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    announceLiveRegion(this);
}

} // namespace korvath
