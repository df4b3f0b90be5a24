#include "corporate/corporate_scoped_action.h"

#include "admin_console/content_fields.h"
#include "admin_console/page_closing.h"
#include "admin_console/security_replies.h"
#include "admin_console/security_surface.h"
#include "corporate/corporate_payload.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// The record's line on the page: its data's "title", else its own "title", else the page's.
QString scopedRecordTitle(const std::optional<QJsonObject> &record, const QString &fallback)
{
    if (!record)
        return fallback;
    for (const QJsonValue &value : {record->value(u"data"_s).toObject().value(u"title"_s), record->value(u"title"_s)}) {
        if (!value.isNull() && !value.isUndefined())
            return value.isString() ? value.toString() : securityValueText(value);
    }
    return fallback;
}

} // namespace

QString CorporateScopedAction::confirmText()
{
    return u"این اقدام برای همین نسخه از رکورد ثبت شود؟"_s;
}

QString CorporateScopedAction::startFailureText()
{
    return u"اقدام آغاز نشد. دوباره تلاش کنید."_s;
}

CorporateScopedAction::CorporateScopedAction(PortalClient *client, CorporateScopedActionSpec spec, QWidget *parent)
    : CorporateMutation(client, spec.title, parent), m_spec(std::move(spec)), m_requestId(corporateRequestId())
{
    if (!m_spec.basePayload.is_object())
        m_spec.basePayload = OrderedJson::object();
    start();
}

QCoro::Task<bool> CorporateScopedAction::run(QWidget *place, PortalClient *client, CorporateScopedActionSpec spec)
{
    auto *page = new CorporateScopedAction(client, std::move(spec));
    auto done = std::make_shared<bool>(false);
    connect(page, &CorporateScopedAction::confirmed, page, [done] { *done = true; });
    co_await pushAndWait(place, page, u"/panel/corporate/action"_s);
    co_return *done;
}

QWidget *CorporateScopedAction::createBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_recordLine = new TextBlock(scopedRecordTitle(m_spec.record, m_spec.title));
    m_recordLine->setTextStyle(currentTheme().titleSmall);
    column->addWidget(new SecuritySurface(m_recordLine));
    QPointer<CorporateScopedAction> self(this);
    m_form = new ContentFields(api(), m_spec.fields, m_values, true, [self] {
        if (self)
            self->noteEdits();
    });
    watchEdits(m_form);
    column->addWidget(m_form);
    auto *submit = new FilledButton(u"تأیید اقدام"_s);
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

void CorporateScopedAction::refreshBody()
{
    m_form->setFormEnabled(!isBusy() && !isUncertain());
    m_submit->setText(hasPending() ? followUpLabel() : u"تأیید اقدام"_s);
    m_submit->setEnabled(!isBusy());
    m_cancel->setEnabled(!isBusy());
}

OrderedJson CorporateScopedAction::body(const std::optional<QString> &token) const
{
    OrderedJson body = m_spec.basePayload;
    const OrderedJson extra = governancePayload(m_spec.fields, m_values);
    for (const auto &[key, value] : extra.items())
        body[key] = value;
    OrderedJson part = OrderedJson::object();
    if (m_spec.record) {
        part["id"] = toOrderedJson(m_spec.record->value(u"id"_s));
        part["version"] = toOrderedJson(m_spec.record->value(u"version"_s));
    }
    part["requestId"] = m_requestId.toStdString();
    if (token)
        part["altchaToken"] = token->toStdString();
    if (m_spec.wrapInRecord && m_spec.record) {
        body["record"] = std::move(part);
    } else {
        for (const auto &[key, value] : part.items())
            body[key] = value;
    }
    return body;
}

void CorporateScopedAction::finish()
{
    forgetEdits();
    Q_EMIT confirmed();
    closeAfterWrite();
}

QCoro::Task<> CorporateScopedAction::submit()
{
    if (!allows(m_spec.permission) || isBusy() || !m_form)
        co_return;
    QPointer<CorporateScopedAction> self(this);
    if (hasPending()) {
        const bool done = co_await followUp(m_spec.permission);
        if (self && done)
            finish();
        co_return;
    }
    if (!m_form->validate())
        co_return;
    const bool confirmed = co_await confirm(m_spec.title, confirmText());
    if (!self || !confirmed || !allows(m_spec.permission))
        co_return;

    std::optional<QString> token;
    if (m_spec.action) {
        QString received;
        const TokenStep step = co_await obtainActionToken(m_spec.permission, *m_spec.action, m_requestId, &received);
        if (step == TokenStep::Closed || !self)
            co_return;
        if (step == TokenStep::Stopped)
            co_return;
        if (step == TokenStep::Failed) {
            setError(startFailureText());
            rebuild();
            co_return;
        }
        token = received;
    }
    OrderedJson payload;
    try {
        payload = body(token);
    } catch (...) {
        setError(startFailureText());
        rebuild();
        co_return;
    }
    const bool done = co_await sendCorporate(m_spec.permission, m_spec.path, std::move(payload));
    if (!self)
        co_return;
    if (done) {
        finish();
        co_return;
    }
    // After a definite refusal the next attempt goes out under a new id: the server may hold
    // this one as refused, and an edited reason must not travel under it.
    if (!hasPending())
        m_requestId = corporateRequestId();
}

} // namespace korvath
