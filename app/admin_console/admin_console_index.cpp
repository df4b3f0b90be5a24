#include "admin_console/admin_console_index.h"

#include "admin_console/admin_content_page.h"
#include "admin_console/content_resource.h"
#include "core/kit/choice_row.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_app_bar.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

AdminConsoleIndex::AdminConsoleIndex(PortalClient *client, QWidget *parent) : QWidget(parent), m_client(client)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new PortalPageAppBar(u"مدیریت سایت"_s));
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(8, 8, 8, 24);
    column->setSpacing(0);
    for (const ContentResource &resource : contentResources()) {
        auto *row = new ChoiceRow(resource.title, u"round/chevron_left"_s);
        const QString route = resource.route;
        connect(row, &QAbstractButton::clicked, this, [this, route] { open(route); });
        column->addWidget(row);
    }
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    page->addWidget(scroll, 1);
}

bool AdminConsoleIndex::open(const QString &route)
{
    const ContentResource *resource = contentResource(route);
    PageNavigator *navigator = PageNavigator::of(this);
    if (!resource || !navigator)
        return false;
    navigator->push(new AdminContentPage(m_client, *resource), route);
    return true;
}

} // namespace korvath
