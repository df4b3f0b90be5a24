#include "news/contact_page.h"

#include "core/kit/request_state.h"
#include "core/state/app_config.h"
#include "core/kit/data_section.h"
#include "core/net/portal_client.h"
#include "core/net/portal_failure.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_chrome.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "news/native_contact_form.h"
#include "news/news_endpoints.h"
#include "news/reply_limit.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace korvath {

using namespace Qt::StringLiterals;

ContactPage::ContactPage(PortalClient *client, QWidget *parent) : QWidget(parent)
{
    auto *scroll = PortalPageChrome::pageScroll();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(18, 18, 18, PortalPageChrome::bottomPadding(this));
    column->setSpacing(0);

    auto *heading = new TextBlock(u"صدای شما را می‌شنویم"_s);
    heading->setTextStyle(TextStyle{22, QFont::ExtraBold, 1.5});
    column->addWidget(heading);
    column->addSpacing(10);
    auto *line = new TextBlock(u"نظر، پیشنهاد یا پیام خود را برای رسانه بفرستید."_s);
    line->setTextStyle(currentTheme().bodyLarge);
    line->setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    column->addWidget(line);
    column->addSpacing(20);

    const QPointer<PortalClient> guard(client);
    m_section = new DataSection(DataSection::Options<QJsonValue>{
        .loader = [guard] { return loadDefinition(guard); },
        .builder = [guard](const QJsonValue &definition) { return present(guard, definition); },
    });
    column->addWidget(m_section);
    column->addStretch(1);
    scroll->setWidget(body);
    PortalPageChrome::pageFrame(this, u"ارتباط با کوروات"_s, scroll);
}

NativeContactForm *ContactPage::form() const
{
    return m_section->current() ? qobject_cast<NativeContactForm *>(m_section->current()) : nullptr;
}

QCoro::Task<QJsonValue> ContactPage::loadDefinition(QPointer<PortalClient> client)
{
    if (!client)
        throw PortalFailure(RequestState::generalFailureText());
    const QJsonValue definition = co_await withinTime([&] { return client->read(news::endpoints::contactForm); }, loadLimit);
    co_return definition;
}

QWidget *ContactPage::present(PortalClient *client, const QJsonValue &definition)
{
    const QJsonValue id = definition.toObject().value(u"id"_s);
    const bool active = definition.isObject() && id.isDouble() && std::trunc(id.toDouble()) == id.toDouble()
        && std::isfinite(id.toDouble());
    if (active)
        return new NativeContactForm(client, definition.toObject());
    return new PortalNotice(u"round/mail"_s, u"فرم تماس فعلاً فعال نیست"_s,
                            u"می‌توانید به "_s + AppConfig::current().contactEmail + u" ایمیل بفرستید."_s);
}

} // namespace korvath
