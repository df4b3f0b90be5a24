#pragma once

#include <QWidget>

namespace korvath {

class PortalClient;

// the home page's short-news strip. Its area arrives in a later version; until then it takes no space
// and sends nothing, as it does whenever it has nothing to show.
class VantraHomeSection : public QWidget
{
    Q_OBJECT

public:
    explicit VantraHomeSection(PortalClient *client, QWidget *parent = nullptr);
};

} // namespace korvath
