#include "admin_console/content_form_plugs.h"

#include "admin_console/admin_sheet.h"
#include "admin_console/lookup_sheet.h"
#include "core/kit/portal_notice.h"
#include "core/kit/unavailable_page.h"

#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

ContentFormPlugs &installedFormPlugs()
{
    static ContentFormPlugs plugs;
    return plugs;
}

} // namespace

const ContentFormPlugs &contentFormPlugs()
{
    return installedFormPlugs();
}

void setContentFormPlugs(ContentFormPlugs plugs)
{
    installedFormPlugs() = std::move(plugs);
}

QCoro::Task<std::optional<QJsonObject>> chooseCorporateRecord(QWidget *context, PortalClient *client, QString kind,
                                                              QString title)
{
    if (const auto &chooser = contentFormPlugs().chooseCorporateRecord)
        co_return co_await chooser(context, client, kind, title);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 8, 16, 8);
    column->addWidget(new PortalNotice(u"round/info"_s, UnavailablePage::text()));
    co_await showAdminSheet(context, new AdminSheet(title, body));
    co_return std::nullopt;
}

} // namespace korvath
