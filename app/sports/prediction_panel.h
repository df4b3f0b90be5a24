#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

namespace korvath {

class PortalClient;

// The reader's result prediction of one fixture. The sports area arrives in a later version;
// until then the panel shows the plain notice of UnavailablePage and sends nothing.
class PredictionPanel : public QWidget
{
    Q_OBJECT

public:
    PredictionPanel(PortalClient *client, QJsonObject fixture, QWidget *parent = nullptr);

    QJsonObject fixture() const { return m_fixture; }

private:
    QPointer<PortalClient> m_client;
    QJsonObject m_fixture;
};

} // namespace korvath
