// The administration console's actions of the stand-in, one file per group.
#include "sample_admin.h"

namespace korvath::devserver {

// Reads both sample files, then installs the content, report and console actions in that order,
// with one store shared by the first two; the first failure returns false, skips the rest and
// leaves earlier registrations in place.
bool installAdminSamples(SampleApi &api, QString *error)
{
    const auto content = api.readSample(QStringLiteral("admin/content.json"), error);
    if (!content)
        return false;
    auto store = std::make_shared<AdminContentStore>(content->object());
    const auto console = api.readSample(QStringLiteral("admin/console.json"), error);
    if (!console)
        return false;
    return installAdminContentSamples(api, store, error) && installAdminReportSamples(api, store, content->object(), error)
        && installAdminConsoleSamples(api, console->object(), error);
}

} // namespace korvath::devserver
