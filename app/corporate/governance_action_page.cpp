#include "corporate/governance_action_page.h"

#include "admin_console/admin_fact.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/editor_footer.h"
#include "core/net/permissions.h"
#include "corporate/corporate_payload.h"
#include "corporate/governance_rules.h"
#include "core/kit/card_surface.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QVBoxLayout>

#include <stdexcept>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

QString governanceActionTitle(const QString &action)
{
    if (action == u"publish"_s)
        return u"انتشار در سایت"_s;
    if (action == u"confirm"_s)
        return u"تأیید رکورد"_s;
    return u"اصلاح رکورد"_s;
}

} // namespace

QString GovernanceActionPage::startFailureText()
{
    return u"اقدام آغاز نشد؛ دوباره تلاش کنید."_s;
}

GovernanceActionPage::GovernanceActionPage(PortalClient *client, GovernanceSection section, QJsonObject record,
                                           QString action, QWidget *parent)
    : CorporateMutation(client, governanceActionTitle(action), parent),
      m_section(std::move(section)),
      m_record(std::move(record)),
      m_action(std::move(action))
{
    const QJsonObject data = m_record.value(u"data"_s).toObject();
    m_values.insert(u"reason"_s, ContentValue(QJsonValue(u""_s)));
    m_values.insert(u"operation"_s, ContentValue(QJsonValue(1)));
    m_values.insert(u"progress"_s, ContentValue(data.contains(u"progress"_s) ? data.value(u"progress"_s) : QJsonValue(1)));
    m_values.insert(u"endsOn"_s, ContentValue(data.value(u"endsOn"_s)));
    m_values.insert(u"disclosure"_s, ContentValue(data.value(u"disclosure"_s).toObject()));
    start();
}

qint64 GovernanceActionPage::permission() const
{
    return m_action == u"publish"_s || m_action == u"disclosure"_s ? Permission::recordsPublish : m_section.confirmPermission;
}

QWidget *GovernanceActionPage::createBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *card = new CardSurface;
    auto *caption = new TextBlock(corporateRecordCaption(m_record, m_section.title));
    caption->setTextStyle(currentTheme().titleSmall);
    card->column()->addWidget(caption);
    card->column()->addWidget(new AdminFact(u"وضعیت فعلی"_s, corporateRecordStateLabel(m_record.value(u"state"_s))));
    card->column()->addWidget(
        new TextBlock(u"عملیات برای همین نسخه از رکورد ثبت می‌شود. نتیجه فقط پس از تأیید سرور نمایش داده می‌شود."_s));
    column->addWidget(card);
    m_recordCard = card;
    m_form = makeTrackedForm(governanceActionFields(m_section, m_action), m_values, true);
    column->addWidget(m_form);
    column->addWidget(makeWriteFooter(u"ثبت اقدام"_s, u"round/check"_s, EditorFooter::cancelText()));
    return body;
}

void GovernanceActionPage::refreshBody()
{
    const bool enabled = !isBusy() && !isUncertain();
    if (m_form->isFormEnabled() != enabled)
        m_form->setFormEnabled(enabled);
    showMainButton(true);
}

QCoro::Task<std::optional<CorporateWrite>> GovernanceActionPage::prepareWrite()
{
    if (!formPasses(m_form))
        co_return std::nullopt;
    // The endpoint follows the action alone; the body is made once the token is in hand.
    const std::optional<Endpoint> endpoint = governanceActionEndpoint(m_section, m_action);
    if (!endpoint) {
        if (allows(permission()))
            setError(startFailureText());
        rebuild();
        co_return std::nullopt;
    }
    co_return CorporateWrite{
        .permission = permission(),
        .endpoint = *endpoint,
        .action = governanceActionToken(m_section, m_action),
        .body = [this](const std::optional<QString> &token) {
            std::optional<OrderedJson> body =
                governanceActionBody(m_section, m_action, m_record, m_values, requestId(), token.value_or(QString()));
            if (!body)
                throw std::invalid_argument("no body for this action");
            return std::move(*body);
        },
        .startFailure = startFailureText()};
}

} // namespace korvath
