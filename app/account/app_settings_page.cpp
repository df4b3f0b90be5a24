#include "account/app_settings_page.h"

namespace korvath {

AppSettingsPage::AppSettingsPage(AppSettings *, PortalClient *, QWidget *parent) : UnavailablePage(parent) {}

} // namespace korvath
