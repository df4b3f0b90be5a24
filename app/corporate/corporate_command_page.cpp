/*
 * Runs a single server command from a page built out of a CorporateCommandShape, which names the
 * fields, endpoint, permission and result labels; the functions at the top supply three such
 * shapes. prepareWrite checks the form, asks for confirmation and hands the request to the base
 * class. A receipt then locks the form, hides the chance to send again and, if it is an object, is
 * drawn as labelled rows. A page therefore carries out its command once, and another run needs a
 * new page.
 */
#include "corporate/corporate_command_page.h"

#include "admin_console/admin_fact.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/editor_footer.h"
#include "admin_console/page_closing.h"
#include "admin_console/section_heading.h"
#include "core/kit/unsaved_edits.h"
#include "core/net/permissions.h"
#include "core/text/ordered_json.h"
#include "corporate/corporate_endpoints.h"
#include "corporate/corporate_payload.h"
#include "core/kit/card_surface.h"
#include "core/kit/kit_buttons.h"
#include "core/text/persian_format.h"

#include <QPointer>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

// This command has no fields, so the confirmation is the only step before sending, and the body
// holds just the request id and the token. When the result says that more remains, the next part
// needs a newly opened page.
CorporateCommandShape protectPeopleCommand()
{
    return {.title = u"حفاظت از پرونده‌های قدیمی"_s,
            .endpoint = corporate::endpoints::protectPeople,
            .action = u"people.protect"_s,
            .permission = Permission::rulesSave,
            .fields = {},
            .resultLabels = {{u"converted"_s, u"پرونده‌های حفاظت‌شده"_s}, {u"hasMore"_s, u"بخش دیگری باقی است"_s}}};
}

CorporateCommandShape generateReportCommand()
{
    return {.title = u"تولید گزارش ثابت"_s,
            .endpoint = corporate::endpoints::generateReport,
            .action = u"reports.generate"_s,
            .permission = Permission::financeConfirm,
            .fields = {ContentField{.key = u"title"_s, .label = u"عنوان گزارش"_s, .required = true, .maxLength = 200},
                       ContentField{.key = u"from"_s, .label = u"از تاریخ"_s, .kind = u"dateOnly"_s, .required = true},
                       ContentField{.key = u"to"_s, .label = u"تا تاریخ"_s, .kind = u"dateOnly"_s, .required = true},
                       ContentField{.key = u"forPublication"_s, .label = u"گزارش برای انتشار آماده شود"_s, .kind = u"bool"_s}},
            .resultLabels = {{u"id"_s, u"شناسهٔ گزارش"_s}, {u"version"_s, u"نسخهٔ ثبت‌شده"_s}}};
}

CorporateCommandShape payrollCommand()
{
    ContentField month{.key = u"month"_s, .label = u"ماه"_s, .kind = u"choice"_s, .required = true};
    // Choices count from 1 while the list of names counts from 0: the first month is stored as 1,
    // the second as 2.
    for (qsizetype index = 0; index < qsizetype(solarMonthNames().size()); ++index)
        month.choices.append({index + 1, solarMonthNames().at(index)});
    return {.title = u"تولید حقوق ماهانه"_s,
            .endpoint = corporate::endpoints::generatePayroll,
            .action = u"payroll.generate"_s,
            .permission = Permission::financeEntriesSave,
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

// The base class is initialised before m_shape, so it reads the title while shape is still whole;
// only then is shape moved from.
CorporateCommandPage::CorporateCommandPage(PortalClient *client, CorporateCommandShape shape, QWidget *parent)
    : CorporateMutation(client, shape.title, parent), m_shape(std::move(shape))
{
    // createBody reads m_shape.fields, so the shape has to be in place before this call.
    start();
}

QCoro::Task<> CorporateCommandPage::run(QWidget *place, PortalClient *client, CorporateCommandShape shape)
{
    co_await pushAndWait(place, new CorporateCommandPage(client, std::move(shape)), u"/panel/corporate/command"_s);
}

QWidget *CorporateCommandPage::createBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The form writes into m_values, and prepareWrite later reads them with the same
    // m_shape.fields.
    m_form = makeTrackedForm(m_shape.fields, m_values, true);
    column->addWidget(m_form);
    column->addWidget(makeWriteFooter(u"ثبت عملیات"_s, u"round/check"_s, EditorFooter::backText()));
    return body;
}

void CorporateCommandPage::refreshBody()
{
    // A held receipt means the command is done. From then on the form stays locked and the main
    // button is withdrawn, even when the page is no longer busy.
    const bool held = receipt().has_value();
    m_form->setFormEnabled(!isBusy() && !isUncertain() && !held);
    fillResult();
    showMainButton(!held);
}

void CorporateCommandPage::fillResult()
{
    // Runs on each refresh, but m_result lets the card be made only once. A receipt that is not an
    // object gives no card; writeConfirmed reports that case.
    if (m_result || !receipt() || !receipt()->isObject())
        return;
    m_result = new CardSurface;
    m_result->column()->addWidget(new SectionHeading(u"نتیجهٔ عملیات"_s));
    for (const auto &[label, value] : corporateCommandRows(m_shape.resultLabels, *receipt()))
        m_result->column()->addWidget(new AdminFact(label, value));
    // Under the notice that says the result is shown below.
    setNoticeDetail(m_result);
}

QList<AdminFact *> CorporateCommandPage::resultRows() const
{
    return m_result ? m_result->findChildren<AdminFact *>() : QList<AdminFact *>();
}

// Shows a given receipt as if the command had just been confirmed here. It must be held before
// rebuild, because the refresh reads receipt() to lock the form and fill the card.
void CorporateCommandPage::showResult(QJsonValue receipt)
{
    holdReceipt(std::move(receipt));
    setNotice(doneText());
    rebuild();
}

bool CorporateCommandPage::maySubmit()
{
    // The command runs once per page.
    return CorporateMutation::maySubmit() && !receipt() && m_form;
}

QCoro::Task<std::optional<CorporateWrite>> CorporateCommandPage::prepareWrite()
{
    if (!formPasses(m_form))
        co_return std::nullopt;
    // The payload is built before the question is asked, so what the user confirms is exactly what
    // goes out.
    const std::optional<OrderedJson> payload =
        buildRequestData([this] { return governancePayload(m_shape.fields, m_values); }, startFailureText());
    if (!payload)
        co_return std::nullopt;
    QPointer<CorporateCommandPage> self(this);
    const bool confirmed = co_await confirm(m_shape.title, confirmText());
    // The dialog may outlive the page or the permission. The page is tested first, since m_shape
    // belongs to it.
    if (!self || !confirmed || !allows(m_shape.permission))
        co_return std::nullopt;
    co_return CorporateWrite{.permission = m_shape.permission,
                             .endpoint = m_shape.endpoint,
                             .action = m_shape.action,
                             .body = [this, payload = *payload](const std::optional<QString> &token) {
                                 // The captured payload is constant, so each call completes a
                                 // fresh copy. With no token the key is still sent, as an empty
                                 // string.
                                 OrderedJson body = payload;
                                 body["requestId"] = requestId().toStdString();
                                 body["altchaToken"] = token.value_or(QString()).toStdString();
                                 return body;
                             },
                             .startFailure = startFailureText()};
}

// Called once the server has confirmed, directly or through a follow-up. The order matters: the
// notice is set first, and a receipt without an object then sets the error that asks the user to
// check the list.
QCoro::Task<> CorporateCommandPage::writeConfirmed(bool followedUp)
{
    // A confirmed follow-up shows the result but says nothing more.
    if (!followedUp && receipt() && receipt()->isObject())
        setNotice(doneText());
    // The entered values have been sent, so they no longer count as unsaved edits.
    edits()->reset();
    // A confirmation without a result object still counts as done: the command is not run
    // again from this page.
    if (!receipt() || !receipt()->isObject())
        setError(noDetailsText());
    rebuild();
    co_return;
}

} // namespace korvath
