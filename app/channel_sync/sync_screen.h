#pragma once

#include "core/kit/unavailable_page.h"

namespace korvath {

class SyncClient;

// The messengers tab arrives with channel sync; until then the page says so.
class SyncScreen : public UnavailablePage
{
    Q_OBJECT

public:
    SyncScreen(SyncClient *client, const QString &userLabel, bool embedded, QWidget *parent = nullptr);
};

} // namespace korvath
