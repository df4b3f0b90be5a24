#pragma once

#include "core/kit/unavailable_page.h"

namespace korvath {

class AppSettings;
class PortalClient;

// The application settings page arrives with the account area; until then it says so.
class AppSettingsPage : public UnavailablePage
{
    Q_OBJECT

public:
    AppSettingsPage(AppSettings *settings, PortalClient *client, QWidget *parent = nullptr);
};

} // namespace korvath
