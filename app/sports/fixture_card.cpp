#include "sports/fixture_card.h"

#include "core/kit/portal_notice.h"
#include "core/kit/unavailable_page.h"

#include <QVBoxLayout>

namespace korvath {

FixtureCard::FixtureCard(QJsonObject fixture, std::function<QDateTime()> clock, bool stale, QWidget *parent)
    : QWidget(parent), m_fixture(std::move(fixture)), m_clock(std::move(clock)), m_stale(stale)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PortalNotice(QStringLiteral("round/info"), UnavailablePage::text()));
}

} // namespace korvath
