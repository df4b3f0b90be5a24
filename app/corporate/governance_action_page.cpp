#include "corporate/governance_action_page.h"

#include "admin_console/admin_fact.h"
#include "admin_console/content_fields.h"
#include "admin_console/page_closing.h"
#include "corporate/corporate_payload.h"
#include "corporate/governance_rules.h"
#include "core/kit/card_surface.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QJsonDocument>
#include <QPointer>
#include <QVBoxLayout>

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
      m_action(std::move(action)),
      m_requestId(corporateRequestId())
{
    const QJsonObject data = m_record.value(u"data"_s).toObject();
    m_values.insert(u"reason"_s, ContentValue(QJsonValue(u""_s)));
    m_values.insert(u"operation"_s, ContentValue(QJsonValue(1)));
    m_values.insert(u"progress"_s, ContentValue(data.contains(u"progress"_s) ? data.value(u"progress"_s) : QJsonValue(1)));
    m_values.insert(u"endsOn"_s, ContentValue(data.value(u"endsOn"_s)));
    // A copy of its own: the form never writes into the row the list holds.
    const QJsonValue disclosure = data.value(u"disclosure"_s);
    m_values.insert(u"disclosure"_s,
                    ContentValue(disclosure.isObject() ? QJsonDocument::fromJson(QJsonDocument(disclosure.toObject()).toJson()).object()
                                                       : QJsonObject()));
    start();
}

qint64 GovernanceActionPage::permission() const
{
    return m_action == u"publish"_s || m_action == u"disclosure"_s ? 1124 : m_section.confirmPermission;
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
    QPointer<GovernanceActionPage> self(this);
    m_form = new ContentFields(api(), governanceActionFields(m_section, m_action), m_values, true, [self] {
        if (self)
            self->noteEdits();
    });
    column->addWidget(m_form);
    watchEdits(m_form);
    auto *submit = new FilledButton(u"ثبت اقدام"_s);
    submit->setIconName(u"round/check"_s);
    auto *cancel = new TonalButton(u"انصراف"_s);
    m_submit = submit;
    m_cancel = cancel;
    connect(submit, &QAbstractButton::clicked, this, [this] { this->submit(); });
    connect(cancel, &QAbstractButton::clicked, this, [this] {
        if (!isBusy())
            closePage(this);
    });
    column->addWidget(submit);
    column->addWidget(cancel);
    return body;
}

void GovernanceActionPage::refreshBody()
{
    const bool enabled = !isBusy() && !isUncertain();
    if (m_form->isFormEnabled() != enabled)
        m_form->setFormEnabled(enabled);
    m_submit->setText(hasPending() ? followUpLabel() : u"ثبت اقدام"_s);
    m_submit->setEnabled(!isBusy());
    m_cancel->setEnabled(!isBusy());
}

QCoro::Task<> GovernanceActionPage::submit()
{
    if (!allows(permission()) || isBusy())
        co_return;
    QPointer<GovernanceActionPage> self(this);
    if (hasPending()) {
        const bool done = co_await followUp(permission());
        if (self && done) {
            forgetEdits();
            closePage(this);
        }
        co_return;
    }
    if (!m_form->validate())
        co_return;
    setError(std::nullopt);
    QString token;
    const TokenStep step = co_await obtainActionToken(permission(), governanceActionToken(m_section, m_action), m_requestId, &token);
    if (step == TokenStep::Closed || !self)
        co_return;
    if (step == TokenStep::Stopped) {
        rebuild();
        co_return;
    }
    std::optional<GovernanceActionRequest> request;
    if (step == TokenStep::Ready) {
        try {
            request = governanceActionRequest(m_section, m_action, m_record, m_values, m_requestId, token);
        } catch (...) {
        }
    }
    if (!request) {
        setError(startFailureText());
        rebuild();
        co_return;
    }
    const bool done = co_await sendCorporate(permission(), request->path, std::move(request->body));
    if (!self)
        co_return;
    if (done) {
        forgetEdits();
        closePage(this);
        co_return;
    }
    rebuild();
}

} // namespace korvath
