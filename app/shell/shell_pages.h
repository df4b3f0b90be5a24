#pragma once

#include "shell/portal_tab.h"

#include <QVariant>

class QWidget;

namespace korvath {

class AppSettings;
class PortalClient;

// The root page of a tab, and the key that decides when a client notification needs a new
// page: the same key keeps the page (and its state), a new one builds it afresh.
QWidget *buildTabPage(PortalTab tab, PortalClient *client, AppSettings *settings);
QVariant tabPageKey(PortalTab tab, const PortalClient *client);

} // namespace korvath
