#pragma once

#include "admin_console/admin_console_endpoints.h"
#include "core/net/endpoint.h"

namespace korvath {

// One report the report page reads, and what the page does with it beside showing its reply as
// labelled facts.
struct ContentReport
{
    Endpoint endpoint;
    // Its reply is a list of rows, each an object the page shows as a card of its own.
    bool listsRows = false;
    // It can be exported as PDF or a spreadsheet (with the survey report export's permission).
    bool exports = false;
    // Each row opens its details (with the survey responses' permission).
    bool rowDetails = false;
    // Each row can be deleted after a proof of work (with the form submission deletion's
    // permission).
    bool deletesRows = false;
};

// The console's reports; any other report (the corporate change history) is read as facts only.
namespace admin_console::reports {
inline constexpr ContentReport surveyResponses{.endpoint = endpoints::surveyResponses, .listsRows = true, .rowDetails = true};
inline constexpr ContentReport surveyResponseDetail{.endpoint = endpoints::surveyResponseDetail};
inline constexpr ContentReport surveyReport{.endpoint = endpoints::surveyReport, .exports = true};
inline constexpr ContentReport formSubmissions{.endpoint = endpoints::formSubmissions, .listsRows = true, .deletesRows = true};
} // namespace admin_console::reports

} // namespace korvath
