/*
 * Frames a page body and switches a stack between it and a refusal text as the client's account
 * changes. The owner is fixed when the page is built; the client's `changed` signal runs follow(),
 * which asks allowed() and picks the side to show. A refusal only hides the body, so its state
 * lasts until setBody() replaces it or the page goes.
 */
#include "editorial/staff_screen.h"

#include "core/kit/portal_page_chrome.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/net/portal_client.h"
#include "core/net/portal_session.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

QString ownerOf(const PortalClient *client)
{
    if (!client)
        return {};
    const std::shared_ptr<const PortalSession> session = client->currentSession();
    return session ? session->ownerKey() : QString();
}

} // namespace

const QString &StaffScreen::noAccessText()
{
    static const QString text = u"دسترسی این بخش در دسترس نیست."_s;
    return text;
}

StaffScreen::StaffScreen(PortalClient *client, const QString &title, QWidget *body, std::optional<qint64> permission,
                         QWidget *parent)
    : QWidget(parent), m_client(client), m_permission(permission), m_owner(ownerOf(client)),
      m_stack(new QStackedWidget), m_scroll(PortalPageChrome::pageScroll()), m_column(new QWidget)
{
    auto *holder = new QWidget;
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(18, 18, 18, PortalPageChrome::bottomPadding(this));
    centre->addStretch(1);
    m_column->setMaximumWidth(maxBodyWidth);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    // Stretch 100 against 1 on either side gives the column nearly the whole width until
    // maxBodyWidth stops it; the spare width then goes to both sides equally.
    centre->addWidget(m_column, 100);
    centre->addStretch(1);
    m_scroll->setWidget(holder);

    m_denied = new QWidget;
    auto *deniedLayout = new QVBoxLayout(m_denied);
    auto *text = new TextBlock(noAccessText());
    text->setTextStyle(currentTheme().bodyLarge);
    text->setAlignment(Qt::AlignCenter);
    deniedLayout->addStretch(1);
    deniedLayout->addWidget(text);
    deniedLayout->addStretch(1);

    m_stack->addWidget(m_scroll);
    m_stack->addWidget(m_denied);
    PortalPageChrome::pageFrame(this, title, m_stack);

    setBody(body);
    if (client)
        connect(client, &PortalClient::changed, this, &StaffScreen::follow);
    // The signal reports only later changes, so the first choice is made here.
    follow();
}

PortalClient *StaffScreen::client() const
{
    return m_client;
}

void StaffScreen::setBody(QWidget *body)
{
    if (m_body == body)
        return;
    // m_body is a QPointer, so a body already destroyed elsewhere reads as null and is not deleted
    // twice.
    delete m_body;
    m_body = body;
    if (body)
        static_cast<QVBoxLayout *>(m_column->layout())->insertWidget(0, body, 0, Qt::AlignTop);
}

bool StaffScreen::allowed() const
{
    // The empty check is needed because two signed-out states have equal, empty owners. A page
    // opened signed out therefore stays refused even after a sign-in.
    if (!m_client || m_owner.isEmpty() || ownerOf(m_client) != m_owner || !m_client->canAdmin())
        return false;
    return !m_permission || m_client->adminAllows(*m_permission);
}

void StaffScreen::follow()
{
    m_stack->setCurrentWidget(allowed() ? static_cast<QWidget *>(m_scroll) : m_denied);
}

} // namespace korvath
