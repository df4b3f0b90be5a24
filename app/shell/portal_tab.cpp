/*
 * Maps each tab to a fixed lowercase name through a switch that lists the whole enumeration.
 */
#include "shell/portal_tab.h"

using namespace Qt::StringLiterals;

namespace korvath {

QString portalTabName(PortalTab tab)
{
    switch (tab) {
    case PortalTab::Home: return u"home"_s;
    case PortalTab::Categories: return u"categories"_s;
    case PortalTab::Sports: return u"sports"_s;
    case PortalTab::Shareholding: return u"shareholding"_s;
    case PortalTab::Sync: return u"sync"_s;
    case PortalTab::Account: return u"account"_s;
    case PortalTab::Surveys: return u"surveys"_s;
    case PortalTab::Videos: return u"videos"_s;
    case PortalTab::Statistics: return u"statistics"_s;
    case PortalTab::About: return u"about"_s;
    }
    // Reached only by a value outside the enumeration, such as a cast integer, which yields a null
    // string.
    return {};
}

} // namespace korvath
