// Demo behaviour of the console's survey and form reports: questions, responses and their
// details, the survey report and its export as a real PDF (QPdfWriter) or spreadsheet
// (libxlsxwriter), form submissions and their deletion behind a proof of work.
#include "dev_altcha.h"
#include "dev_spreadsheet.h"
#include "sample_admin.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <xlsxwriter.h>

namespace korvath::devserver {

namespace {

qint64 reportQueryNumber(const RecordedRequest &request, const QString &key, qint64 fallback)
{
    bool ok = false;
    const qint64 value = request.query.queryItemValue(key).toLongLong(&ok);
    return ok ? value : fallback;
}

// One page of rows as the console's lists want it.
QJsonObject reportPage(const QList<QJsonObject> &rows, const RecordedRequest &request)
{
    const qint64 size = std::clamp<qint64>(reportQueryNumber(request, QStringLiteral("pageCount"), 20), 1, 100);
    const qint64 index = qMax<qint64>(0, reportQueryNumber(request, QStringLiteral("pageIndex"), 0));
    QJsonArray items;
    for (qint64 i = index * size; i < qMin<qint64>(rows.size(), (index + 1) * size); ++i)
        items.append(rows.at(i));
    return QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("totalCount"), rows.size()}};
}

QString isoMinutesAgo(qint64 minutes)
{
    return QDateTime(QDate(2030, 1, 20), QTime(9, 0), Qt::UTC).addSecs(-60 * minutes).toString(Qt::ISODate);
}

struct ReportState
{
    QHash<qint64, QJsonArray> questions;             // survey → questions
    QHash<qint64, QList<QJsonObject>> responses;     // survey → responses
    QHash<qint64, QList<QJsonObject>> submissions;   // form → submissions
};

void seedReports(ReportState &state, const QJsonObject &sample)
{
    const QJsonObject questions = sample.value(QStringLiteral("questions")).toObject();
    for (auto it = questions.constBegin(); it != questions.constEnd(); ++it)
        state.questions.insert(it.key().toLongLong(), it.value().toArray());
    const QStringList people{QStringLiteral("سارا محمدی"), QStringLiteral("رضا کریمی"), QStringLiteral("مهسا رحیمی"),
                             QStringLiteral("علی احمدی"), QStringLiteral("نگار صالحی"), QStringLiteral("پویا نوری")};
    const QStringList players{QStringLiteral("امیر رستمی"), QStringLiteral("کاوه بهرامی"), QStringLiteral("سینا مرادی")};
    QList<QJsonObject> responses;
    for (int i = 0; i < 27; ++i) {
        responses.append(QJsonObject{{QStringLiteral("id"), 7000 + i},
                                     {QStringLiteral("respondentName"), people.at(i % people.size())},
                                     {QStringLiteral("submittedAt"), isoMinutesAgo(37 * i)},
                                     {QStringLiteral("answerCount"), 2},
                                     {QStringLiteral("answers"),
                                      QJsonArray{QJsonObject{{QStringLiteral("questionText"), QStringLiteral("بهترین بازیکن نیم‌فصل کیست؟")},
                                                             {QStringLiteral("answerText"), players.at(i % players.size())}}}}});
    }
    state.responses.insert(41, responses);
    QList<QJsonObject> submissions;
    const QStringList topics{QStringLiteral("بلیت"), QStringLiteral("عضویت"), QStringLiteral("رسانه")};
    for (int i = 0; i < 23; ++i) {
        submissions.append(QJsonObject{
            {QStringLiteral("id"), 8000 + i},
            {QStringLiteral("formTitle"), QStringLiteral("فرم تماس")},
            {QStringLiteral("submittedAt"), isoMinutesAgo(53 * i)},
            {QStringLiteral("userName"), i % 3 == 0 ? QJsonValue(QStringLiteral("reader%1").arg(i)) : QJsonValue()},
            {QStringLiteral("data"), QJsonObject{{QStringLiteral("fullName"), people.at(i % people.size())},
                                                 {QStringLiteral("value"), topics.at(i % topics.size())}}}});
    }
    state.submissions.insert(81, submissions);
}

// The survey report: per question, its options with how often each was chosen.
QJsonObject surveyReport(const ReportState &state, const QJsonObject &survey, qint64 id)
{
    const QList<QJsonObject> responses = state.responses.value(id);
    QJsonArray questions;
    for (const QJsonValue &question : state.questions.value(id)) {
        const QJsonObject described = question.toObject();
        QJsonArray options;
        const QJsonArray offered = described.value(QStringLiteral("options")).toArray();
        for (qsizetype i = 0; i < offered.size(); ++i) {
            const qint64 chosen = responses.isEmpty() ? 0 : (responses.size() * (offered.size() - i)) / (offered.size() * 2 + 1);
            options.append(QJsonObject{{QStringLiteral("optionText"), offered.at(i).toObject().value(QStringLiteral("optionText"))},
                                       {QStringLiteral("selectedCount"), chosen},
                                       {QStringLiteral("percentage"), responses.isEmpty() ? 0 : qint64(100 * chosen / responses.size())}});
        }
        questions.append(QJsonObject{{QStringLiteral("questionText"), described.value(QStringLiteral("questionText"))},
                                     {QStringLiteral("answerCount"), responses.size()},
                                     {QStringLiteral("options"), options}});
    }
    return QJsonObject{{QStringLiteral("surveyTitle"), survey.value(QStringLiteral("title"))},
                       {QStringLiteral("totalResponses"), responses.size()},
                       {QStringLiteral("respondentCount"), responses.size()},
                       {QStringLiteral("isLocked"), survey.value(QStringLiteral("isLocked")).toBool()},
                       {QStringLiteral("questions"), questions}};
}

QByteArray reportPdf(const QJsonObject &report)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(report.value(QStringLiteral("surveyTitle")).toString());
    writer.setResolution(96);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(18);
    painter.setFont(font);
    int y = 40;
    painter.drawText(QRect(40, y, 600, 30), Qt::AlignRight, report.value(QStringLiteral("surveyTitle")).toString());
    y += 50;
    font.setPixelSize(13);
    painter.setFont(font);
    for (const QJsonValue &question : report.value(QStringLiteral("questions")).toArray()) {
        painter.drawText(QRect(40, y, 600, 24), Qt::AlignRight, question.toObject().value(QStringLiteral("questionText")).toString());
        y += 28;
        for (const QJsonValue &option : question.toObject().value(QStringLiteral("options")).toArray()) {
            const QJsonObject counted = option.toObject();
            const int share = int(counted.value(QStringLiteral("percentage")).toInteger());
            painter.fillRect(QRect(640 - 3 * share, y + 4, 3 * share, 14), QColor(0x07, 0x55, 0xAD));
            painter.drawText(QRect(40, y, 280, 22), Qt::AlignLeft,
                             counted.value(QStringLiteral("optionText")).toString() + QStringLiteral(" — %1%").arg(share));
            y += 26;
        }
        y += 12;
    }
    painter.end();
    return bytes;
}

QByteArray reportSpreadsheet(const QJsonObject &report)
{
    return spreadsheetBytes("report", [&report](lxw_worksheet *sheet) {
        worksheet_write_string(sheet, 0, 0, report.value(QStringLiteral("surveyTitle")).toString().toUtf8().constData(), nullptr);
        lxw_row_t row = 2;
        for (const QJsonValue &question : report.value(QStringLiteral("questions")).toArray()) {
            worksheet_write_string(sheet, row++, 0, question.toObject().value(QStringLiteral("questionText")).toString().toUtf8().constData(), nullptr);
            for (const QJsonValue &option : question.toObject().value(QStringLiteral("options")).toArray()) {
                const QJsonObject counted = option.toObject();
                worksheet_write_string(sheet, row, 1, counted.value(QStringLiteral("optionText")).toString().toUtf8().constData(), nullptr);
                worksheet_write_number(sheet, row, 2, double(counted.value(QStringLiteral("selectedCount")).toInteger()), nullptr);
                worksheet_write_number(sheet, row, 3, double(counted.value(QStringLiteral("percentage")).toInteger()), nullptr);
                ++row;
            }
            ++row;
        }
    });
}

} // namespace

bool installAdminReportSamples(SampleApi &api, const std::shared_ptr<AdminContentStore> &store, const QJsonObject &sample,
                               QString *)
{
    auto state = std::make_shared<ReportState>();
    seedReports(*state, sample);
    const SampleApi *constApi = &api;

    api.addStaffAction(QStringLiteral("Survey/GetQuestions"), {1054}, [state, constApi](const RecordedRequest &request) {
        QMutexLocker lock(&constApi->stateLock());
        return DevReply::json(state->questions.value(reportQueryNumber(request, QStringLiteral("surveyId"), -1)));
    });
    api.addStaffAction(QStringLiteral("Survey/SaveQuestions"), {1054}, [state, store, constApi](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        const QJsonValue id = body.value(QStringLiteral("surveyId"));
        if (!id.isDouble() || !body.value(QStringLiteral("questions")).isArray())
            return DevReply::failure(QStringLiteral("پرسش‌ها معتبر نیست."));
        QMutexLocker lock(&constApi->stateLock());
        if (!store->find(QStringLiteral("Survey"), id.toInteger()))
            return DevReply::failure(QStringLiteral("پرسش‌نامه پیدا نشد."));
        QJsonArray saved;
        for (const QJsonValue &question : body.value(QStringLiteral("questions")).toArray()) {
            QJsonObject kept = question.toObject();
            if (!kept.contains(QStringLiteral("id")) || kept.value(QStringLiteral("id")).isNull())
                kept.insert(QStringLiteral("id"), store->nextId++);
            saved.append(kept);
        }
        state->questions.insert(id.toInteger(), saved);
        return DevReply::json(true);
    });
    api.addStaffAction(QStringLiteral("Survey/GetResponses"), {1056}, [state, constApi](const RecordedRequest &request) {
        QMutexLocker lock(&constApi->stateLock());
        QList<QJsonObject> rows;
        for (QJsonObject row : state->responses.value(reportQueryNumber(request, QStringLiteral("surveyId"), -1))) {
            row.remove(QStringLiteral("answers"));
            rows.append(row);
        }
        return DevReply::json(reportPage(rows, request));
    });
    api.addStaffAction(QStringLiteral("Survey/GetResponseDetail"), {1056}, [state, constApi](const RecordedRequest &request) {
        QMutexLocker lock(&constApi->stateLock());
        const qint64 id = reportQueryNumber(request, QStringLiteral("id"), -1);
        for (const QList<QJsonObject> &rows : std::as_const(state->responses)) {
            for (const QJsonObject &row : rows) {
                if (row.value(QStringLiteral("id")).toInteger() == id)
                    return DevReply::json(row);
            }
        }
        return DevReply::failure(QStringLiteral("پاسخ پیدا نشد."));
    });
    api.addStaffAction(QStringLiteral("Survey/GetReport"), {1057}, [state, store, constApi](const RecordedRequest &request) {
        QMutexLocker lock(&constApi->stateLock());
        const qint64 id = reportQueryNumber(request, QStringLiteral("surveyId"), -1);
        const QJsonObject *survey = store->find(QStringLiteral("Survey"), id);
        if (!survey)
            return DevReply::failure(QStringLiteral("پرسش‌نامه پیدا نشد."));
        return DevReply::json(surveyReport(*state, *survey, id));
    });
    api.addStaffAction(QStringLiteral("Survey/ExportReport"), {1058}, [state, store, constApi](const RecordedRequest &request) {
        QJsonObject report;
        {
            QMutexLocker lock(&constApi->stateLock());
            const qint64 id = reportQueryNumber(request, QStringLiteral("surveyId"), -1);
            const QJsonObject *survey = store->find(QStringLiteral("Survey"), id);
            if (!survey)
                return DevReply::failure(QStringLiteral("پرسش‌نامه پیدا نشد."));
            report = surveyReport(*state, *survey, id);
        }
        const qint64 format = reportQueryNumber(request, QStringLiteral("format"), 0);
        if (format == 1)
            return DevReply::raw(200, reportPdf(report), "application/pdf");
        if (format == 2)
            return DevReply::raw(200, reportSpreadsheet(report), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
        return DevReply::failure(QStringLiteral("قالب خروجی معتبر نیست."));
    });

    api.addStaffAction(QStringLiteral("DynamicForm/GetSubmissions"), {1075}, [state, constApi](const RecordedRequest &request) {
        QMutexLocker lock(&constApi->stateLock());
        return DevReply::json(reportPage(state->submissions.value(reportQueryNumber(request, QStringLiteral("dynamicFormId"), -1)), request));
    });
    api.addStaffAction(QStringLiteral("DynamicForm/CreateSubmissionDeleteChallenge"), {1102}, [](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        const QString purpose = QStringLiteral("dynamic-form-delete:%1:%2")
                                    .arg(body.value(QStringLiteral("dynamicFormId")).toInteger())
                                    .arg(body.value(QStringLiteral("id")).toInteger());
        return DevReply::json(DevAltcha::challengeText(purpose, 2));
    });
    api.addStaffAction(QStringLiteral("DynamicForm/DeleteSubmission"), {1102}, [state, constApi](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        const qint64 form = body.value(QStringLiteral("dynamicFormId")).toInteger(-1);
        const qint64 id = body.value(QStringLiteral("id")).toInteger(-1);
        if (!DevAltcha::verify(body.value(QStringLiteral("altchaToken")).toString(),
                               QStringLiteral("dynamic-form-delete:%1:%2").arg(form).arg(id)))
            return DevReply::failure(QStringLiteral("تأیید امنیتی درست نبود؛ دوباره تلاش کنید."));
        QMutexLocker lock(&constApi->stateLock());
        QList<QJsonObject> &rows = state->submissions[form];
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).value(QStringLiteral("id")).toInteger() == id) {
                rows.removeAt(i);
                return DevReply::json(true);
            }
        }
        return DevReply::failure(QStringLiteral("پاسخ پیدا نشد."));
    });
    return true;
}

} // namespace korvath::devserver
