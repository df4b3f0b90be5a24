#pragma once

#include <QList>
#include <QString>

namespace korvath {

// The shell's tabs, in this order.
enum class PortalTab { Home, Categories, Sports, Shareholding, Sync, Account, Surveys, Videos, Statistics, About };

// The value's name ("home", "sync", …).
QString portalTabName(PortalTab tab);

} // namespace korvath
