#include "editorial/open_editorial.h"

#include "admin_console/admin_navigation_page.h"
#include "core/kit/page_navigator.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "editorial/editorial_page.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvath {

const QString &EditorialEntryPage::noAccessText()
{
    static const QString text = u"دسترسی مدیریت در دسترس نیست."_s;
    return text;
}

EditorialEntryPage::EditorialEntryPage(PortalClient *client, QWidget *parent)
    : QWidget(parent), m_client(client), m_denied(new QWidget)
{
    setObjectName(u"editorial-entry"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *deniedLayout = new QVBoxLayout(m_denied);
    auto *text = new TextBlock(noAccessText());
    text->setTextStyle(currentTheme().bodyLarge);
    text->setAlignment(Qt::AlignCenter);
    deniedLayout->addStretch(1);
    deniedLayout->addWidget(text);
    deniedLayout->addStretch(1);
    layout->addWidget(m_denied);
    if (client)
        connect(client, &PortalClient::changed, this, &EditorialEntryPage::follow);
    follow();
}

void EditorialEntryPage::follow()
{
    const bool open = m_client && m_client->canAdmin();
    if (!open) {
        delete m_menu;
        m_denied->show();
        return;
    }
    m_denied->hide();
    if (m_menu)
        return;
    QPointer<EditorialEntryPage> self(this);
    PortalClient *client = m_client;
    auto openPosts = [self, client] {
        PageNavigator *navigator = self ? PageNavigator::of(self) : nullptr;
        if (navigator && client)
            navigator->push(new EditorialPage(client), u"/panel/content/post"_s);
    };
    m_menu = new AdminNavigationPage(client, openPosts);
    layout()->addWidget(m_menu);
}

void openEditorial(QWidget *place, PortalClient *client)
{
    if (!client || !client->canAdmin())
        return;
    PageNavigator *navigator = PageNavigator::of(place);
    if (!navigator)
        return;
    navigator->push(new EditorialEntryPage(client), u"/panel"_s);
}

} // namespace korvath
