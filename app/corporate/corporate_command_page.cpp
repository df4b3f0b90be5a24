#include "corporate/corporate_command_page.h"

#include "admin_console/admin_fact.h"
#include "admin_console/content_fields.h"
#include "admin_console/page_closing.h"
#include "admin_console/security_surface.h"
#include "corporate/corporate_payload.h"
#include "core/kit/card_surface.h"
#include "core/kit/kit_buttons.h"
#include "core/text/persian_format.h"

#include <QPointer>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

CorporateCommandSpec protectPeopleCommand()
{
    return {.title = u"حفاظت از پرونده‌های قدیمی"_s,
            .path = u"Corporate/ProtectPeople"_s,
            .action = u"people.protect"_s,
            .permission = 1127,
            .fields = {},
            .resultLabels = {{u"converted"_s, u"پرونده‌های حفاظت‌شده"_s}, {u"hasMore"_s, u"بخش دیگری باقی است"_s}}};
}

CorporateCommandSpec generateReportCommand()
{
    return {.title = u"تولید گزارش ثابت"_s,
            .path = u"Corporate/GenerateReport"_s,
            .action = u"reports.generate"_s,
            .permission = 1111,
            .fields = {ContentField{.key = u"title"_s, .label = u"عنوان گزارش"_s, .required = true, .maxLength = 200},
                       ContentField{.key = u"from"_s, .label = u"از تاریخ"_s, .kind = u"dateOnly"_s, .required = true},
                       ContentField{.key = u"to"_s, .label = u"تا تاریخ"_s, .kind = u"dateOnly"_s, .required = true},
                       ContentField{.key = u"forPublication"_s, .label = u"گزارش برای انتشار آماده شود"_s, .kind = u"bool"_s}},
            .resultLabels = {{u"id"_s, u"شناسهٔ گزارش"_s}, {u"version"_s, u"نسخهٔ ثبت‌شده"_s}}};
}

CorporateCommandSpec payrollCommand()
{
    ContentField month{.key = u"month"_s, .label = u"ماه"_s, .kind = u"choice"_s, .required = true};
    for (qsizetype index = 0; index < qsizetype(solarMonthNames().size()); ++index)
        month.choices.append({index + 1, solarMonthNames().at(index)});
    return {.title = u"تولید حقوق ماهانه"_s,
            .path = u"Corporate/GeneratePayroll"_s,
            .action = u"payroll.generate"_s,
            .permission = 1110,
            .fields = {ContentField{.key = u"year"_s, .label = u"سال شمسی"_s, .kind = u"number"_s, .required = true, .maxLength = 4},
                       month},
            .resultLabels = {{u"created"_s, u"ایجاد شده"_s}, {u"alreadyExists"_s, u"قبلاً ایجاد شده"_s}, {u"zeroAmount"_s, u"مبلغ صفر"_s}}};
}

QString CorporateCommandPage::confirmText()
{
    return u"این عملیات با اطلاعات انتخاب‌شده ثبت شود؟"_s;
}

QString CorporateCommandPage::startFailureText()
{
    return u"عملیات آغاز نشد. دوباره تلاش کنید."_s;
}

QString CorporateCommandPage::doneText()
{
    return u"عملیات ثبت شد. نتیجهٔ تأییدشدهٔ سرور در زیر نمایش داده می‌شود."_s;
}

QString CorporateCommandPage::noDetailsText()
{
    return u"عملیات تأیید شد، اما جزئیات نتیجه دریافت نشد. پیش از اجرای مجدد، فهرست را بررسی کنید."_s;
}

CorporateCommandPage::CorporateCommandPage(PortalClient *client, CorporateCommandSpec spec, QWidget *parent)
    : CorporateMutation(client, spec.title, parent), m_spec(std::move(spec)), m_requestId(corporateRequestId())
{
    start();
}

QCoro::Task<> CorporateCommandPage::run(QWidget *place, PortalClient *client, CorporateCommandSpec spec)
{
    co_await pushAndWait(place, new CorporateCommandPage(client, std::move(spec)), u"/panel/corporate/command"_s);
}

QWidget *CorporateCommandPage::createBody()
{
    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    QPointer<CorporateCommandPage> self(this);
    m_form = new ContentFields(api(), m_spec.fields, m_values, true, [self] {
        if (self)
            self->noteEdits();
    });
    watchEdits(m_form);
    m_column->addWidget(m_form);
    auto *submit = new FilledButton(u"ثبت عملیات"_s);
    submit->setIconName(u"round/check"_s);
    auto *back = new TonalButton(u"بازگشت"_s);
    m_submit = submit;
    m_back = back;
    connect(submit, &QAbstractButton::clicked, this, [this] { this->submit(); });
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (!isBusy())
            closePage(this);
    });
    m_column->addWidget(submit);
    m_column->addWidget(back);
    return body;
}

void CorporateCommandPage::refreshBody()
{
    const bool held = receipt().has_value();
    m_form->setFormEnabled(!isBusy() && !isUncertain() && !held);
    fillResult();
    m_submit->setText(hasPending() ? followUpLabel() : u"ثبت عملیات"_s);
    m_submit->setEnabled(!isBusy() && !held);
    m_back->setEnabled(!isBusy());
}

void CorporateCommandPage::fillResult()
{
    if (m_result || !receipt() || !receipt()->isObject())
        return;
    m_result = new CardSurface;
    m_result->column()->addWidget(new SecurityHeading(u"نتیجهٔ عملیات"_s));
    for (const auto &[label, value] : corporateCommandRows(m_spec.resultLabels, *receipt()))
        m_result->column()->addWidget(new AdminFact(label, value));
    m_column->insertWidget(m_column->indexOf(m_form) + 1, m_result);
}

QList<AdminFact *> CorporateCommandPage::resultRows() const
{
    return m_result ? m_result->findChildren<AdminFact *>() : QList<AdminFact *>();
}

void CorporateCommandPage::showResult(QJsonValue receipt)
{
    holdReceipt(std::move(receipt));
    setNotice(doneText());
    rebuild();
}

QCoro::Task<> CorporateCommandPage::submit()
{
    if (!allows(m_spec.permission) || isBusy() || receipt() || !m_form)
        co_return;
    QPointer<CorporateCommandPage> self(this);
    bool done = false;
    if (hasPending()) {
        done = co_await followUp(m_spec.permission);
        if (!self || !done)
            co_return;
    } else {
        if (!m_form->validate())
            co_return;
        OrderedJson body;
        try {
            body = governancePayload(m_spec.fields, m_values);
        } catch (...) {
            setError(startFailureText());
            rebuild();
            co_return;
        }
        const bool confirmed = co_await confirm(m_spec.title, confirmText());
        if (!self || !confirmed || !allows(m_spec.permission))
            co_return;
        QString token;
        const TokenStep step = co_await obtainActionToken(m_spec.permission, m_spec.action, m_requestId, &token);
        if (step == TokenStep::Closed || !self || step == TokenStep::Stopped)
            co_return;
        if (step == TokenStep::Failed) {
            // Nothing went out: the next attempt keeps the request id.
            setError(startFailureText());
            rebuild();
            co_return;
        }
        body["requestId"] = m_requestId.toStdString();
        body["altchaToken"] = token.toStdString();
        done = co_await sendCorporate(m_spec.permission, m_spec.path, std::move(body));
        if (!self)
            co_return;
        if (!done) {
            if (!hasPending() && !isUncertain())
                m_requestId = corporateRequestId();
            co_return;
        }
        if (receipt() && receipt()->isObject())
            setNotice(doneText());
    }
    forgetEdits();
    // A confirmation without a result object still counts as done: the command is not run
    // again from this page.
    if (!receipt() || !receipt()->isObject())
        setError(noDetailsText());
    rebuild();
}

} // namespace korvath
