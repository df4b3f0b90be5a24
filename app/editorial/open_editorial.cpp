#include "editorial/open_editorial.h"

#include "admin_console/admin_navigation_page.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/portal_page_chrome.h"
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

EditorialEntryPage::EditorialEntryPage(PortalClient *client, QWidget *parent) : QWidget(parent), m_client(client)
{
    setObjectName(u"editorial-entry"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (client)
        connect(client, &PortalClient::changed, this, &EditorialEntryPage::follow);
    follow();
}

QWidget *EditorialEntryPage::makeDenied()
{
    auto *denied = new QWidget;
    auto *text = new TextBlock(noAccessText());
    text->setTextStyle(currentTheme().bodyLarge);
    text->setAlignment(Qt::AlignCenter);
    auto *body = new QWidget;
    auto *centre = new QVBoxLayout(body);
    centre->setContentsMargins(24, 24, 24, 24);
    centre->addStretch(1);
    centre->addWidget(text);
    centre->addStretch(1);
    // Pushed over another page, it keeps the way back the menu had.
    PortalPageChrome::pageFrame(denied, u"مدیریت سایت"_s, body, {.onGround = false});
    return denied;
}

PortalPageAppBar *EditorialEntryPage::deniedAppBar() const
{
    return m_denied ? m_denied->findChild<PortalPageAppBar *>() : nullptr;
}

void EditorialEntryPage::follow()
{
    const bool open = m_client && m_client->canAdmin();
    // One of the two at a time, each with its own app bar.
    if (!open) {
        delete m_menu;
        if (!m_denied) {
            m_denied = makeDenied();
            layout()->addWidget(m_denied);
            m_denied->show();
        }
        return;
    }
    delete m_denied;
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
