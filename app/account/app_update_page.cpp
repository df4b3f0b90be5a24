#include "account/app_update_page.h"

namespace korvath {

AppUpdatePage::AppUpdatePage(QWidget *parent) : UnavailablePage(parent) {}

} // namespace korvath
