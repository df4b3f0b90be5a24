// The report page's actions: the survey report's export and the deletion of a form submission.
#include "admin_console/content_report_page.h"
#include "core/net/permissions.h"

#include "admin_console/admin_console_endpoints.h"
#include "admin_console/admin_sheet.h"
#include "admin_console/lookup_sheet.h"
#include "admin_console/section_heading.h"
#include "core/kit/chip.h"
#include "core/kit/flow_layout.h"
#include "core/kit/host_services.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/selection_option.h"
#include "core/net/invisible_proof.h"
#include "core/net/portal_failure.h"
#include "core/net/whole_document.h"
#include "core/text/json_values.h"
#include "core/text/ordered_json.h"

#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <memory>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

const QString exportFailedText = u"فایل گزارش دریافت یا ذخیره نشد."_s;
const QString deleteFailedText = u"حذف پاسخ انجام نشد؛ وضعیت را تازه کنید."_s;
const QString pdfType = u"application/pdf"_s;
const QString spreadsheetType = u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s;

// A row of chips of which one is chosen.
QWidget *exportChoiceChips(const QList<QPair<int, QString>> &choices, std::shared_ptr<int> chosen)
{
    auto *holder = new QWidget;
    auto *flow = new FlowLayout(holder, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    QList<Chip *> chips;
    for (const auto &[value, label] : choices) {
        auto *chip = new Chip(label);
        chip->setCheckable(true);
        chip->setChecked(value == *chosen);
        flow->addWidget(chip);
        chips.append(chip);
    }
    for (qsizetype i = 0; i < chips.size(); ++i) {
        const int value = choices.at(i).first;
        QObject::connect(chips.at(i), &QAbstractButton::clicked, holder, [chips, chosen, value, i] {
            *chosen = value;
            for (qsizetype j = 0; j < chips.size(); ++j)
                chips.at(j)->setChecked(j == i);
        });
    }
    return holder;
}

} // namespace

QCoro::Task<std::optional<ReportExportOptions>> chooseReportExport(QWidget *context)
{
    auto reportType = std::make_shared<int>(3);
    auto chartType = std::make_shared<int>(1);
    auto charts = std::make_shared<bool>(true);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 0, 16, 8);
    column->setSpacing(12);
    column->addWidget(new SectionHeading(u"محتوای خروجی"_s));
    column->addWidget(exportChoiceChips({{1, u"شرکت‌کنندگان"_s}, {2, u"پاسخ‌ها"_s}, {3, u"گزارش کامل"_s}}, reportType));
    QWidget *chartChips = exportChoiceChips({{1, u"میله‌ای"_s}, {2, u"دایره‌ای"_s}, {3, u"حلقه‌ای"_s}}, chartType);
    auto *withCharts = new SelectionOption(u"همراه نمودار"_s, true, {});
    withCharts->setOnChanged([withCharts, chartChips, charts](bool on) {
        *charts = on;
        withCharts->setSelected(on);
        chartChips->setVisible(on);
    });
    column->addWidget(withCharts);
    column->addWidget(chartChips);
    auto *fetch = new FilledButton(u"دریافت گزارش"_s);
    column->addWidget(fetch);
    auto *sheet = new AdminSheet(QString(), body);
    QObject::connect(fetch, &QAbstractButton::clicked, sheet, [sheet] { sheet->done(1); });
    const int answer = co_await showAdminSheet(context, sheet);
    if (answer != 1)
        co_return std::nullopt;
    co_return ReportExportOptions{*reportType, *charts, *chartType};
}

bool ContentReportPage::exportBytesValid(const QByteArray &bytes, int format)
{
    return format == pdfFormat ? wholePdf(bytes) : wholeZip(bytes);
}

std::optional<QString> ContentReportPage::exportFileName(const QString &surveyId, int format)
{
    static const QRegularExpression digits(u"^[0-9]{1,18}\\z"_s);
    if (!digits.match(surveyId).hasMatch())
        return std::nullopt;
    return u"korvath-survey-"_s + surveyId + (format == pdfFormat ? u".pdf"_s : u".xlsx"_s);
}

QCoro::Task<> ContentReportPage::exportReport(int format)
{
    if (!m_report.exports || !allows(Permission::surveyReportExport) || isBusy())
        co_return;
    QPointer<ContentReportPage> self(this);
    const std::optional<ReportExportOptions> options = co_await chooseReportExport(this);
    if (!self || !options || !allows(Permission::surveyReportExport))
        co_return;
    setBusy(true);
    setError(std::nullopt);
    rebuild();
    try {
        QueryItems query = m_query;
        query.append({u"format"_s, QString::number(format)});
        query.append({u"reportType"_s, QString::number(options->reportType)});
        query.append({u"includeCharts"_s, options->includeCharts ? u"true"_s : u"false"_s});
        query.append({u"chartType"_s, QString::number(options->chartType)});
        const QByteArray bytes = co_await api()->downloadResource(admin_console::endpoints::surveyReportExport, query);
        if (!self || !allows(Permission::surveyReportExport)) {
            if (self) {
                setBusy(false);
                rebuild();
            }
            co_return;
        }
        if (!exportBytesValid(bytes, format))
            throw PortalFailure(u"ساختار فایل معتبر نیست."_s);
        const std::optional<QString> name = exportFileName(queryValue(u"surveyId"_s), format);
        if (!name)
            throw PortalFailure(exportFailedText);
        const bool saved = co_await saveFileThroughHost(bytes, *name, format == pdfFormat ? pdfType : spreadsheetType);
        if (self && saved && allows(m_permission))
            setNotice(u"فایل گزارش ذخیره شد."_s);
    } catch (...) {
        if (self) {
            setError(exportFailedText);
            offerReadAgain([this, format] { exportReport(format); });
        }
    }
    if (self) {
        setBusy(false);
        rebuild();
    }
}

QCoro::Task<> ContentReportPage::deleteSubmission(QJsonObject row)
{
    if (!m_report.deletesRows || !allows(Permission::formSubmissionsDelete) || isBusy() || isUncertain())
        co_return;
    QPointer<ContentReportPage> self(this);
    const bool confirmed = co_await confirm(u"حذف پاسخ"_s, u"این پاسخ از فرم حذف شود؟"_s);
    if (!self || !confirmed || !allows(Permission::formSubmissionsDelete))
        co_return;
    beginRowAction();
    QString proof;
    std::optional<qint64> formId;
    std::optional<qint64> submissionId;
    bool solved = false;
    try {
        bool ok = false;
        const qint64 form = queryValue(u"dynamicFormId"_s).toLongLong(&ok);
        submissionId = jsonWholeNumber(row.value(u"id"_s));
        if (!ok || !submissionId)
            throw PortalFailure(deleteFailedText);
        formId = form;
        OrderedJson ask = OrderedJson::object();
        ask["dynamicFormId"] = *formId;
        ask["id"] = *submissionId;
        const QJsonValue challenge
            = co_await api()->submitOrdered(admin_console::endpoints::submissionDeleteChallenge, orderedJsonText(ask));
        if (!challenge.isString())
            throw PortalFailure(u"تأیید امنیتی دریافت نشد."_s);
        proof = co_await solveSubmissionDeleteProof(challenge.toString(), *formId, *submissionId);
        solved = true;
    } catch (...) {
        if (self)
            setError(deleteFailedText);
    }
    if (!self)
        co_return;
    setBusy(false);
    rebuild();
    if (!solved || !allows(Permission::formSubmissionsDelete))
        co_return;
    OrderedJson body = OrderedJson::object();
    body["dynamicFormId"] = *formId;
    body["id"] = *submissionId;
    body["altchaToken"] = proof.toStdString();
    Success reload = then([self](const QJsonValue &) {
        if (!self)
            return;
        // Read again where the user left the list.
        self->keepPlaceOfLastWrite();
        self->load();
    });
    co_await mutateOrdered(Permission::formSubmissionsDelete, admin_console::endpoints::deleteSubmission, std::move(body), reload);
}

} // namespace korvath
