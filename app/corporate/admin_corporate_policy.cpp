/*
 * Edits the company's single policy record: it reads the record, shows a copy of its values as a
 * form, and sends the edited copy back under the id and version that were read. reload() empties
 * the record and the values and marks the form stale, and refreshBody() later swaps the form to
 * match. A save passes the form's own checks, two checks across fields and a confirmation before
 * prepareWrite() hands over the request. A confirmed write leads to a new request id and a fresh
 * read. While a request is pending, the record is not read again.
 */
#include "corporate/admin_corporate_policy.h"

#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/editor_footer.h"
#include "admin_console/user_reload.h"
#include "core/kit/card_surface.h"
#include "core/kit/focus.h"
#include "core/kit/text_block.h"
#include "core/net/permissions.h"
#include "core/net/portal_client.h"
#include "core/text/ordered_json.h"
#include "core/text/persian_format.h"
#include "corporate/corporate_endpoints.h"
#include "corporate/corporate_page_parts.h"
#include "corporate/corporate_page_replies.h"
#include "corporate/corporate_payload.h"

#include <QAbstractButton>
#include <QPointer>
#include <QVBoxLayout>

namespace korvath {

using namespace Qt::StringLiterals;

// The form and the payload are both built from this one list, so a key changed here changes both.
// prepareWrite() also names fiscalStartDay and attachmentRules when it refuses, and those names
// have to keep matching.
const QList<ContentField> &corporatePolicyFields()
{
    static const QList<ContentField> fields = [] {
        ContentField month{.key = u"fiscalStartMonth"_s, .label = u"ماه آغاز سال مالی"_s, .kind = u"choice"_s, .required = true};
        // Months are stored counting from 1: the name at index 0 gets the value 1, the name at
        // index 3 the value 4.
        for (qsizetype index = 0; index < qsizetype(solarMonthNames().size()); ++index)
            month.choices.append({index + 1, solarMonthNames().at(index)});
        ContentField rules{.key = u"attachmentRules"_s, .label = u"قواعد پیوست"_s, .kind = u"collection"_s, .maxItems = 50};
        rules.fields = {
            ContentField{.key = u"ownerKind"_s, .label = u"حوزهٔ سند"_s, .kind = u"choice"_s, .required = true,
                         .choices = {{1, u"دورهٔ هیئت‌مدیره"_s}, {2, u"انتصاب"_s}, {3, u"انتخابات"_s}, {4, u"جلسه"_s},
                                     {5, u"مصوبه"_s}, {8, u"حساب"_s}, {9, u"ثبت مالی"_s}, {10, u"دریافت و پرداخت"_s},
                                     {11, u"پروژه"_s}, {12, u"همکاری و حقوق"_s}, {13, u"بودجه"_s}, {15, u"کارنامهٔ دوره"_s},
                                     {16, u"آمار رسانه"_s}}},
            ContentField{.key = u"stage"_s, .label = u"مرحله"_s, .kind = u"choice"_s,
                         .choices = {{2, u"تأیید"_s}, {3, u"انتشار"_s}}, .defaultValue = 2},
            ContentField{.key = u"documentKind"_s, .label = u"نوع سند"_s, .kind = u"choice"_s,
                         .choices = {{1, u"صورت‌حساب"_s}, {2, u"صورت‌جلسه"_s}, {3, u"مدرک پشتیبان"_s}}, .defaultValue = 3},
            ContentField{.key = u"minimumCount"_s, .label = u"حداقل سند؛ صفر یعنی اختیاری"_s, .kind = u"number"_s,
                         .required = true, .maxLength = 2, .defaultValue = 0},
        };
        return QList<ContentField>{
            ContentField{.key = u"fiscalCalendarConfirmed"_s, .label = u"تقویم سال مالی تأیید شده است"_s, .kind = u"bool"_s},
            month,
            ContentField{.key = u"fiscalStartDay"_s, .label = u"روز آغاز سال مالی"_s, .kind = u"number"_s, .required = true, .maxLength = 2},
            rules,
        };
    }();
    return fields;
}

QString AdminCorporatePolicyPage::introText()
{
    return u"مبنای سال مالی و سندهای لازم برای تأیید یا انتشار هر بخش را مشخص کنید. تغییر قواعد، اطلاعات ثبت‌شده را حذف نمی‌کند."_s;
}

QString AdminCorporatePolicyPage::confirmText()
{
    return u"این تغییر روی ثبت‌ها و تأییدهای بعدی اثر می‌گذارد. ذخیره شود؟"_s;
}

AdminCorporatePolicyPage::AdminCorporatePolicyPage(PortalClient *client, QWidget *parent)
    : CorporateMutation(client, u"قواعد و تقویم مالی"_s, parent)
{
    // The retry is set before start(), so it is already in place when the first load runs.
    holdRetry();
    start();
}

void AdminCorporatePolicyPage::load()
{
    reload();
}

QCoro::Task<> AdminCorporatePolicyPage::reload()
{
    // Not a coroutine itself: the load's steps are handed to runLoad as they are.
    if (!allows(permission()) || isBusy() || hasPending())
        return corporateNoLoad();
    // Both are emptied before the request goes out. If the read fails, maySubmit() finds no record
    // and refuses, so old values cannot be saved by mistake.
    m_record.reset();
    m_values.reset();
    m_formStale = true;
    PortalClient *client = api();
    QPointer<AdminCorporatePolicyPage> self(this);
    return runLoad(
        [client] { return client->read(corporate::endpoints::policy); },
        [self](const QJsonValue &data) {
            // The members are assigned only after the reply has been turned into a record; if that
            // step throws, both stay empty.
            const QJsonObject record = policyRecordReply(data);
            self->m_record = record;
            // The form edits a copy of its own.
            self->m_values = ValueMap::fromJson(record.value(u"data"_s).toObject());
            // Marked a second time because a redraw during the load clears the flag while there
            // are no values yet. Without this the values just read would get no form.
            self->m_formStale = true;
        },
        u"قواعد دریافت نشد. دوباره تلاش کنید."_s, false);
}

QCoro::Task<> AdminCorporatePolicyPage::save()
{
    QPointer<AdminCorporatePolicyPage> self(this);
    const bool done = co_await submitWrite();
    // The write may have left a request pending or not, so the retry is chosen anew before the
    // page is redrawn.
    if (self && !done) {
        holdRetry();
        rebuild();
    }
}

bool AdminCorporatePolicyPage::maySubmit()
{
    // Seeing the rules and saving them are separate permissions, and both are needed. The record,
    // values and form are tested here because prepareWrite() and refuse() dereference them without
    // asking again.
    return allows(permission()) && allows(Permission::rulesSave) && !isBusy() && m_record && m_values && m_form;
}

void AdminCorporatePolicyPage::refuse(const QString &key, const QString &text)
{
    setError(text);
    showRefusal();
    refuseAt(m_form->refuse(key, text));
}

QCoro::Task<std::optional<CorporateWrite>> AdminCorporatePolicyPage::prepareWrite()
{
    // The checks run from narrow to wide: single fields first, then the built payload, then the
    // rules across fields. The user is asked to confirm only when nothing is left to refuse.
    if (!formPasses(m_form))
        co_return std::nullopt;
    std::optional<OrderedJson> built =
        buildRequestData([this] { return governancePayload(corporatePolicyFields(), *m_values); }, u"ذخیره آغاز نشد. دوباره تلاش کنید."_s);
    if (!built)
        co_return std::nullopt;
    OrderedJson data = std::move(*built);
    // Day and month are judged together here, as neither field can tell alone whether the day
    // exists in the chosen month.
    if (!policyFiscalStartValid(data)) {
        refuse(u"fiscalStartDay"_s, u"روز آغاز برای ماه انتخاب‌شده معتبر نیست."_s);
        co_return std::nullopt;
    }
    // A rule is identified by its area, stage and document kind, not by its count. Two entries
    // with 4, 2 and 3 clash even if one asks for one document and the other for two.
    if (policyRulesDuplicated(data)) {
        refuse(u"attachmentRules"_s, u"برای یک حوزه، مرحله و نوع سند، قاعدهٔ تکراری ثبت نکنید."_s);
        co_return std::nullopt;
    }
    QPointer<AdminCorporatePolicyPage> self(this);
    const bool confirmed = co_await confirm(u"ذخیرهٔ قواعد شرکت"_s, confirmText());
    // The page may have been closed or a permission withdrawn while the question was open. self is
    // tested first because allows() is a call on the page.
    if (!self || !confirmed || !allows(permission()) || !allows(Permission::rulesSave))
        co_return std::nullopt;
    // A copy is taken so that the id and version in the request stay those of this record,
    // whatever happens to m_record later.
    const QJsonObject record = *m_record;
    co_return CorporateWrite{.permission = Permission::rulesSave,
                             .endpoint = corporate::endpoints::savePolicy,
                             .action = u"policies.save"_s,
                             .body = [this, record, data = std::move(data)](const std::optional<QString> &token) {
                                 OrderedJson saved = OrderedJson::object();
                                 saved["id"] = record.value(u"id"_s).toString().toStdString();
                                 saved["version"] = record.value(u"version"_s).toString().toStdString();
                                 // Copied, not moved, so the closure still holds the data if the
                                 // body is built again.
                                 saved["data"] = data;
                                 saved["requestId"] = requestId().toStdString();
                                 // With no token the field is still sent, as an empty string.
                                 saved["altchaToken"] = token.value_or(QString()).toStdString();
                                 OrderedJson body = OrderedJson::object();
                                 body["record"] = std::move(saved);
                                 return body;
                             },
                             .startFailure = u"ذخیره آغاز نشد. دوباره تلاش کنید."_s};
}

// The choice is made when this is called, not when the retry is pressed, so it has to be called
// again whenever a request may have become pending or been settled.
void AdminCorporatePolicyPage::holdRetry()
{
    // While a request is frozen the record cannot be read again: the retry is withheld.
    if (hasPending())
        setRetry({});
    else
        setRetry([this] { reload(); });
}

QCoro::Task<> AdminCorporatePolicyPage::writeConfirmed(bool)
{
    holdRetry();
    // The saved record is read again, under a new request id for the next change.
    renewRequestId();
    QPointer<AdminCorporatePolicyPage> self(this);
    co_await reload();
    // The notice does not depend on how the reload went: the write itself was confirmed, even if
    // reading the record again failed.
    if (self && allows(permission())) {
        setNotice(u"قواعد شرکت ذخیره شد."_s);
        rebuild();
    }
}

QWidget *AdminCorporatePolicyPage::createBody()
{
    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    auto *intro = new CardSurface;
    intro->column()->addWidget(new TextBlock(introText()));
    m_column->addWidget(intro);
    // The holder keeps the form's place between the introduction and the footer while fillForm()
    // replaces the form inside it.
    m_formHolder = new QWidget;
    auto *holderColumn = new QVBoxLayout(m_formHolder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_formHolder);
    EditorFooter *footer = makeFooter(u"ذخیرهٔ قواعد"_s, u"round/save"_s, QString());
    connect(footer, &EditorFooter::mainClicked, this, [this] { save(); });
    m_column->addWidget(footer);
    m_reload = UserReload::makeButton(this, u"دریافت دوبارهٔ قواعد"_s, [this] { reload(); });
    m_column->addWidget(m_reload);
    return body;
}

void AdminCorporatePolicyPage::fillForm()
{
    m_formStale = false;
    // deleteLater() removes the old form only once control is back in the event loop, so it is
    // hidden at once; otherwise both forms could be seen together.
    if (m_form) {
        m_form->hide();
        m_form->deleteLater();
        m_form = nullptr;
    }
    if (!m_values)
        return;
    m_form = makeTrackedForm(corporatePolicyFields(), *m_values, true);
    m_formHolder->layout()->addWidget(m_form);
}

void AdminCorporatePolicyPage::refreshBody()
{
    // The form is replaced first so that the enabled state below is applied to the new one.
    if (m_formStale)
        fillForm();
    const bool saves = allows(Permission::rulesSave);
    // The form is also locked while the outcome of a write is unknown: the frozen request is
    // resent unchanged, and edits made now would not be in it.
    if (m_form)
        m_form->setFormEnabled(saves && !isBusy() && !isUncertain());
    showMainButton(true, saves && m_values.has_value());
    m_reload->setEnabled(!isBusy() && !hasPending());
}

} // namespace korvath
