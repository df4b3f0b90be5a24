#pragma once

#include "admin_console/admin_console_endpoints.h"
#include "core/net/endpoint.h"

#include <QStringView>

namespace korvath {

// A list a form's "lookup" field picks from, as the field holds it: what is asked and what a
// picked row gives the form.
struct ContentLookup
{
    Endpoint list;
    // Asked for its first hundred rows ("pageIndex" 0, "pageCount" 100); otherwise asked bare.
    bool paged = true;
    // The row's member that is the picked value; when empty, its "matchId", else its "id".
    QStringView valueKey;
    // A member of the picked row that goes into the form too, under its own key; none when empty.
    QStringView alsoTakes;
};

// The console's lookup lists.
namespace admin_console::lookups {
inline constexpr ContentLookup upcomingMatches{.list = endpoints::upcomingMatches, .paged = false};
inline constexpr ContentLookup dynamicForms{.list = endpoints::dynamicFormChoices};
inline constexpr ContentLookup surveys{.list = endpoints::surveyChoices};
// A bot handler is named by its implementation key, and its platform comes with it.
inline constexpr ContentLookup botHandlers{.list = endpoints::botHandlerChoices, .valueKey = u"implementKey", .alsoTakes = u"platform"};
} // namespace admin_console::lookups

} // namespace korvath
