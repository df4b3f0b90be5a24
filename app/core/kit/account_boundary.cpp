/*
 * Shows either content built for the signed-in account or a centred notice in its place. refresh()
 * runs once at construction and again on the client's changed signal, works out the state from the
 * current session and profile, and swaps the widgets to match. Content belongs to the session
 * object it was built for: another session rebuilds it, unless keeping is enabled and the owner
 * key is the same. Losing access removes it.
 */
#include "core/kit/account_boundary.h"

#include "core/net/portal_client.h"
#include "core/net/portal_session.h"
#include "core/kit/text_block.h"

#include <QVBoxLayout>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

} // namespace

AccountBoundary::AccountBoundary(PortalClient *client, std::function<QWidget *()> builder, bool shareholderOnly,
                                 QWidget *parent)
    : QWidget(parent), m_client(client), m_builder(std::move(builder)), m_shareholderOnly(shareholderOnly)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_noticeBox = new QWidget(this);
    auto *noticeLayout = new QVBoxLayout(m_noticeBox);
    noticeLayout->setContentsMargins(24, 24, 24, 24);
    m_notice = new TextBlock(QString(), m_noticeBox);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setTextStyle(currentTheme().bodyMedium);
    noticeLayout->addStretch(1);
    noticeLayout->addWidget(m_notice);
    noticeLayout->addStretch(1);
    layout->addWidget(m_noticeBox, 1);
    if (client)
        connect(client, &PortalGateway::changed, this, &AccountBoundary::refresh);
    refresh();
}

AccountBoundary::~AccountBoundary() = default;

QString AccountBoundary::notice() const
{
    // The label keeps its last text while hidden, so the state decides whether there is a notice.
    return m_state == State::Content ? QString() : m_notice->text();
}

void AccountBoundary::refresh()
{
    std::shared_ptr<const PortalSession> session = m_client ? m_client->currentSession() : nullptr;
    const std::optional<QJsonObject> profile = m_client ? m_client->profile() : std::nullopt;

    State state = State::Content;
    // A session whose profile is absent counts as signed out, and so does a null client.
    if (!session || !profile) {
        state = State::SignInNeeded;
    } else if (m_shareholderOnly) {
        const QJsonValue shareholder = profile->value(u"isShareholder"_s);
        // A missing or non-boolean flag is treated as not being a shareholder.
        if (!shareholder.isBool() || !shareholder.toBool())
            state = State::ShareholdersOnly;
    }

    if (state != State::Content) {
        clearContent();
        m_notice->setText(state == State::SignInNeeded ? u"برای مشاهدهٔ این بخش وارد حساب شوید."_s
                                                       : u"این بخش ویژهٔ سهامداران است."_s);
        m_noticeBox->show();
    } else if (m_content && session != m_session && m_keepForOwner && session->ownerKey() == m_owner) {
        // The same owner's renewed session: the content stays as it is.
        m_session = session;
    } else if (!m_content || session != m_session) {
        // A new session object: the content starts over with fresh state and loads.
        clearContent();
        m_session = session;
        m_owner = session->ownerKey();
        m_noticeBox->hide();
        QWidget *content = m_builder ? m_builder() : nullptr;
        // An empty widget stands in when the builder gives nothing, so m_content is set and the
        // next refresh for this session does not build again.
        m_content = content ? content : new QWidget;
        static_cast<QVBoxLayout *>(layout())->addWidget(m_content, 1);
        m_content->show();
    }

    m_state = state;
}

void AccountBoundary::clearContent()
{
    m_session.reset();
    m_owner.clear();
    if (!m_content)
        return;
    // The content leaves the screen and the layout at once but is deleted from the event loop, so
    // code of its own that led to this refresh can still return.
    m_content->hide();
    layout()->removeWidget(m_content);
    m_content->deleteLater();
    m_content = nullptr;
}

} // namespace korvath
