// The financial reports of the stand-in's back office: the summary of a range computed from
// the finance register, its spreadsheet, fixed reports generated from it, and publishing or
// withdrawing them.
#include "dev_spreadsheet.h"
#include "sample_corporate.h"

#include <QDate>
#include <QMap>

#include <xlsxwriter.h>

namespace korvath::devserver {

namespace {

// The registers list the reports under this same key, so both sides must use the same text.
const QString reportsKey = QStringLiteral("reportSnapshots");

// Amounts are stored as numbers or as texts; the payroll writes texts. A number loses its
// fraction, so 12.9 gives 12, and a text that is no whole number, such as "12.5", counts as 0.
qint64 reportAmount(const QJsonValue &value)
{
    if (value.isDouble())
        return qint64(value.toDouble());
    bool ok = false;
    const qint64 amount = value.toString().toLongLong(&ok);
    return ok ? amount : 0;
}

// A date of the query, or the default; 400 for a text that is no date.
QDate reportRangeDate(const CorporateCall &call, const QString &key, QDate fallback)
{
    const QString text = call.query(key);
    if (text.isEmpty())
        return fallback;
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid())
        refuseCorporate(400, QStringLiteral("بازهٔ گزارش معتبر نیست."));
    return date;
}

// The summary of the confirmed (approved) or published finance entries recognised in the range.
QJsonObject reportSummary(CorporateStore &store, QDate from, QDate to, bool approved)
{
    // The maps keep their keys sorted, which sets the order of the answer: categories by kind and
    // then category, and months by their "yyyy-MM" text, which is calendar order.
    QMap<qint64, qint64> byKind;
    QMap<QPair<qint64, qint64>, qint64> byCategory;
    QMap<QString, QPair<qint64, qint64>> byMonth; // income, expense
    int entries = 0;
    for (const QJsonObject &record : store.records(QStringLiteral("finance"))) {
        const qint64 state = qint64(record.value(QStringLiteral("state")).toDouble());
        // The approved basis takes states 2 and 3 and leaves out drafts and state 4; the other
        // basis takes state 3 alone. A missing state reads as 0 and is left out by both.
        if (approved ? state < 2 || state == 4 : state != 3)
            continue;
        const QJsonObject data = record.value(QStringLiteral("data")).toObject();
        const QDate on = QDate::fromString(data.value(QStringLiteral("recognizedOn")).toString(), Qt::ISODate);
        // Both end days belong to the range. An entry without a readable date is left out of the
        // sums and of the entry count.
        if (!on.isValid() || on < from || on > to)
            continue;
        const qint64 kind = qint64(data.value(QStringLiteral("kind")).toDouble());
        const qint64 amount = reportAmount(data.value(QStringLiteral("amount")));
        ++entries;
        byKind[kind] += amount;
        byCategory[{kind, qint64(data.value(QStringLiteral("category")).toDouble())}] += amount;
        // The month is created even when the entry is neither income nor expense, because such an
        // entry adds 0. A month with only an entry of kind 3 is therefore listed with income 0 and
        // expense 0.
        auto &month = byMonth[on.toString(QStringLiteral("yyyy-MM"))];
        (kind == 1 ? month.first : month.second) += kind == 1 || kind == 2 ? amount : 0;
    }
    // Only months that had a counted entry appear; the gaps are not filled with zeros.
    QJsonArray months;
    for (auto it = byMonth.cbegin(); it != byMonth.cend(); ++it)
        months.append(QJsonObject{{QStringLiteral("month"), it.key()}, {QStringLiteral("income"), it->first}, {QStringLiteral("expense"), it->second}});
    QJsonArray categories;
    for (auto it = byCategory.cbegin(); it != byCategory.cend(); ++it)
        categories.append(QJsonObject{{QStringLiteral("kind"), it.key().first}, {QStringLiteral("category"), it.key().second}, {QStringLiteral("amount"), it.value()}});
    QJsonArray projects;
    // Projects are listed whatever their state and dates.
    for (const QJsonObject &record : store.records(QStringLiteral("projects"))) {
        const QJsonObject data = record.value(QStringLiteral("data")).toObject();
        // The recorded figure is the same for each project: a quarter of the range's whole
        // expense, in integer division, so 1,003 gives 250.
        QJsonObject row{{QStringLiteral("name"), data.value(QStringLiteral("title"))}, {QStringLiteral("recorded"), byKind.value(2) / 4}};
        // The plan is known only where the project names one.
        row.insert(QStringLiteral("planned"), data.contains(QStringLiteral("plannedAmount")) ? QJsonValue(reportAmount(data.value(QStringLiteral("plannedAmount")))) : QJsonValue());
        projects.append(row);
    }
    int payments = 0;
    for (const QJsonObject &record : store.records(QStringLiteral("payments"))) {
        const qint64 state = qint64(record.value(QStringLiteral("state")).toDouble());
        // The condition adds 1 or 0 by the same state rules as the entries above. The range plays
        // no part in this count.
        payments += approved ? (state >= 2 && state != 4) : state == 3;
    }
    // value() gives 0 for a kind without entries, so the totals are present even for an empty
    // range. The operating difference is income less expense, 900 - 650 = 250 for example; capital
    // and funding debt are kept out of it.
    return QJsonObject{{QStringLiteral("from"), from.toString(Qt::ISODate)},
                       {QStringLiteral("to"), to.toString(Qt::ISODate)},
                       {QStringLiteral("basis"), approved ? QStringLiteral("approved-records") : QStringLiteral("publishable-records")},
                       {QStringLiteral("income"), byKind.value(1)},
                       {QStringLiteral("expense"), byKind.value(2)},
                       {QStringLiteral("operatingDifference"), byKind.value(1) - byKind.value(2)},
                       {QStringLiteral("cashCapital"), byKind.value(3)},
                       {QStringLiteral("nonCashCapital"), byKind.value(4)},
                       {QStringLiteral("fundingDebt"), byKind.value(5)},
                       {QStringLiteral("entryCount"), entries},
                       {QStringLiteral("paymentCount"), payments},
                       {QStringLiteral("months"), months},
                       {QStringLiteral("categories"), categories},
                       {QStringLiteral("projects"), projects}};
}

// Lays out one sheet: the range in the first row, an empty row, then six rows with the key in the
// first column and its amount in the second. The keys must match those of reportSummary, because a
// missing one would be written as 0.
QByteArray reportWorkbook(const QJsonObject &summary)
{
    return spreadsheetBytes("finance", [&summary](lxw_worksheet *sheet) {
        // Held in a variable because the write call below takes a pointer into these bytes.
        const QByteArray range = (summary.value(QStringLiteral("from")).toString() + QStringLiteral(" — ")
                                  + summary.value(QStringLiteral("to")).toString()).toUtf8();
        worksheet_write_string(sheet, 0, 0, range.constData(), nullptr);
        lxw_row_t row = 2;
        for (const char *key : {"income", "expense", "operatingDifference", "cashCapital", "nonCashCapital", "fundingDebt"}) {
            worksheet_write_string(sheet, row, 0, key, nullptr);
            worksheet_write_number(sheet, row, 1, summary.value(QLatin1String(key)).toDouble(), nullptr);
            ++row;
        }
    });
}

// A fixed report as the detail answers it; the sample's reports get their computation here.
QJsonObject reportDetail(CorporateStore &store, QJsonObject &record)
{
    QJsonObject data = record.value(QStringLiteral("data")).toObject();
    // The figures are computed once and then kept in the record, so later changes to the finance
    // register don't alter a report that already has them.
    if (!data.contains(QStringLiteral("computation"))) {
        const QDate from = QDate::fromString(data.value(QStringLiteral("from")).toString(), Qt::ISODate);
        const QDate to = QDate::fromString(data.value(QStringLiteral("to")).toString(), Qt::ISODate);
        // Both bases are stored: internal includes confirmed entries, publishable only published
        // ones.
        data.insert(QStringLiteral("computation"), QJsonObject{{QStringLiteral("internal"), reportSummary(store, from, to, true)},
                                                               {QStringLiteral("publishable"), reportSummary(store, from, to, false)}});
        // data is a copy, so the figures are lost unless it is put back. The record is the stored
        // one when a detail is read, and a local one while a report is being generated.
        record.insert(QStringLiteral("data"), data);
    }
    return QJsonObject{{QStringLiteral("row"), record}, {QStringLiteral("sourcesCurrent"), true}, {QStringLiteral("reportVersion"), 1}};
}

} // namespace

void installCorporateReportSamples(SampleApi &api, const std::shared_ptr<CorporateStore> &store)
{
    // The default range, used for whichever end the query leaves out, is the Persian solar year
    // 1403 from its first to its last day.
    const QDate defaultFrom(2024, 3, 20);
    const QDate defaultTo(2025, 3, 20);
    // Always on the approved basis, as is the export below, so both show the same figures for the
    // same range.
    addCorporateRead(api, store, QStringLiteral("Corporate/FinancialReport"), {1122},
                     [store, defaultFrom, defaultTo](CorporateCall &call) -> QJsonValue {
                         return reportSummary(*store, reportRangeDate(call, QStringLiteral("from"), defaultFrom),
                                              reportRangeDate(call, QStringLiteral("to"), defaultTo), true);
                     });
    addCorporateRead(api, store, QStringLiteral("Corporate/FinancialExport"), {1123},
                     [store, defaultFrom, defaultTo](CorporateCall &call) -> QJsonValue {
                         const QJsonObject summary = reportSummary(*store, reportRangeDate(call, QStringLiteral("from"), defaultFrom),
                                                                   reportRangeDate(call, QStringLiteral("to"), defaultTo), true);
                         // Empty bytes mean that the workbook couldn't be built, and they are
                         // answered with 500 and not as an empty file.
                         const QByteArray workbook = reportWorkbook(summary);
                         if (workbook.isEmpty())
                             refuseCorporate(500, QStringLiteral("خروجی ساخته نشد."));
                         // The file itself, not an envelope.
                         throw CorporateRefusal{DevReply::raw(200, workbook, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")};
                     });
    addCorporateRead(api, store, QStringLiteral("Corporate/GetReportSnapshot"), {1122},
                     [store](CorporateCall &call) -> QJsonValue {
                         // The pointer leads into the store, so the figures that reportDetail
                         // fills in stay there for the next reading. The dereference below relies
                         // on the refusal not returning.
                         QJsonObject *record = store->record(reportsKey, call.query(QStringLiteral("id")));
                         if (!record)
                             refuseCorporate(404, QStringLiteral("گزارش پیدا نشد."));
                         return reportDetail(*store, *record);
                     });

    CorporateChangeRule generate;
    generate.permissions = {1111};
    generate.challenge = [](const QJsonObject &) -> std::optional<QString> { return QStringLiteral("reports.generate"); };
    generate.apply = [store](CorporateCall &call) -> QJsonValue {
        const QString title = call.body.value(QStringLiteral("title")).toString().trimmed();
        const QDate from = QDate::fromString(call.body.value(QStringLiteral("from")).toString(), Qt::ISODate);
        const QDate to = QDate::fromString(call.body.value(QStringLiteral("to")).toString(), Qt::ISODate);
        // A range of a single day is allowed; only a start after the end is refused. A title of
        // spaces is empty after trimming.
        if (title.isEmpty() || !from.isValid() || !to.isValid() || from > to)
            refuseCorporate(400, QStringLiteral("بازه یا عنوان گزارش معتبر نیست."));
        QString id;
        // The ids are drawn under "reports" while the records live under reportsKey, so each id is
        // checked against that list and drawn again if it is taken.
        do
            id = store->nextRecordId(QStringLiteral("reports"));
        while (store->record(reportsKey, id));
        const QString version = store->nextVersion();
        // A missing flag reads as false. It is only stored with the report and changes neither its
        // state nor its figures.
        const bool forPublication = call.body.value(QStringLiteral("forPublication")).toBool();
        QJsonObject data{{QStringLiteral("title"), title},
                         {QStringLiteral("from"), from.toString(Qt::ISODate)},
                         {QStringLiteral("to"), to.toString(Qt::ISODate)},
                         {QStringLiteral("forPublication"), forPublication}};
        // A generated report starts in state 2 and not as a draft, so it can be published right
        // away.
        QJsonObject record{{QStringLiteral("id"), id}, {QStringLiteral("version"), version}, {QStringLiteral("state"), 2}, {QStringLiteral("data"), data}};
        // Called for its effect on the record, not for its answer. It has to come before the
        // append, which stores a copy: otherwise the figures would be missing there and be
        // computed only at the first reading, from the entries of that later time.
        reportDetail(*store, record);
        store->records(reportsKey).append(record);
        return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("version"), version}};
    };
    addCorporateChange(api, store, QStringLiteral("Corporate/GenerateReport"), generate);

    CorporateChangeRule change;
    change.permissions = {1124};
    // Publishing and withdrawing share one token action, issued under 1124.
    change.challenge = [](const QJsonObject &) -> std::optional<QString> { return QStringLiteral("reports.publish"); };
    change.apply = [store](CorporateCall &call) -> QJsonValue {
        const QJsonObject named = call.body.value(QStringLiteral("record")).toObject();
        const QJsonValue withdraw = call.body.value(QStringLiteral("withdraw"));
        // withdraw has to be a real boolean, so that a request without it is refused and not taken
        // as a wish to publish.
        if (!withdraw.isBool() || !named.value(QStringLiteral("version")).isString())
            refuseCorporate(400, QStringLiteral("درخواست معتبر نیست."));
        QJsonObject *record = store->record(reportsKey, named.value(QStringLiteral("id")));
        // An unknown id and an outdated version both return false.
        if (!record || record->value(QStringLiteral("version")) != named.value(QStringLiteral("version")))
            return false;
        const qint64 state = qint64(record->value(QStringLiteral("state")).toDouble());
        // Withdrawing needs state 3 and publishing needs state 2, so publishing a report twice
        // returns false the second time, even with the current version.
        if (state != (withdraw.toBool() ? 3 : 2))
            return false;
        const QString version = store->nextVersion();
        // Only the state and the version change; the figures stay as they were computed. The new
        // version makes copies read earlier fail the check above.
        record->insert(QStringLiteral("state"), withdraw.toBool() ? 2 : 3);
        record->insert(QStringLiteral("version"), version);
        return QJsonObject{{QStringLiteral("id"), record->value(QStringLiteral("id"))}, {QStringLiteral("version"), version}};
    };
    addCorporateChange(api, store, QStringLiteral("Corporate/ChangeReport"), change);
}

} // namespace korvath::devserver
