#include "sports/prediction_panel.h"

#include "core/net/portal_client.h"
#include "core/kit/portal_notice.h"
#include "core/kit/unavailable_page.h"

#include <QVBoxLayout>

namespace korvath {

PredictionPanel::PredictionPanel(PortalClient *client, QJsonObject fixture, QWidget *parent)
    : QWidget(parent), m_client(client), m_fixture(std::move(fixture))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PortalNotice(QStringLiteral("round/info"), UnavailablePage::text()));
}

} // namespace korvath
