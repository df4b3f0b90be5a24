#pragma once

#include <QWidget>

namespace korvath {

class PortalClient;

// The console's entry until the administration menu arrives: the routes built so far, each
// opening its page through the content resource table.
class AdminConsoleIndex : public QWidget
{
    Q_OBJECT

public:
    explicit AdminConsoleIndex(PortalClient *client, QWidget *parent = nullptr);

    // Opens the page of a route; false when the route has none.
    bool open(const QString &route);

private:
    PortalClient *m_client;
};

} // namespace korvath
