#pragma once

#include <QWidget>

namespace korvath {

class PortalClient;

// the home page's sports section. Its area arrives in a later version; until then it takes no space
// and sends nothing, as it does whenever it has nothing to show.
class HomeSports : public QWidget
{
    Q_OBJECT

public:
    explicit HomeSports(PortalClient *client, QWidget *parent = nullptr);
};

} // namespace korvath
