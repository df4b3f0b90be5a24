// The financial summary as it is read and shown: totals, counts, the basis and the rows of the
// breakdown tables.
#include "admin_console/admin_fact.h"
#include "core/channel/method_channel.h"
#include "core/kit/chip.h"
#include "core/kit/error_feedback.h"
#include "core/kit/status_feedback.h"
#include "core/kit/text_block.h"
#include "corporate/admin_corporate_reports.h"
#include "corporate/corporate_financial_summary.h"
#include "corporate/corporate_scoped_action.h"

#include "corporate_test_case.h"
#include "cut_downloads.h"
#include "whole_files.h"
#include "shown_widgets.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrlQuery>
#include <QtTest>

using namespace korvath;
using namespace Qt::StringLiterals;
using korvath::devserver::DevReply;
using korvath::test::CorporateFixture;
using korvath::test::PortalFixture;

namespace {

// Text that does not parse, or whose root is no object, comes back as an empty object. A typo in a
// literal therefore reads like "{}" and fails only where a real value is expected.
QJsonObject reportsJson(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Takes the first fact with this label. The "(absent)" text keeps a label that is missing from the
// card apart from one that is there with an empty value.
QString reportsFact(const QList<CorporateFact> &facts, const QString &label)
{
    for (const CorporateFact &fact : facts) {
        if (fact.label == label)
            return fact.value;
    }
    return u"(absent)"_s;
}

} // namespace

class CorporateReportsTest : public QObject, private test::CorporateTestCase
{
    Q_OBJECT

private:
    // Returns null when the page did not load, so a caller must verify the pointer before using
    // it. Sign in before calling this, because the page sends its requests as it opens.
    AdminCorporateReportsPage *openReports()
    {
        auto *page = new AdminCorporateReportsPage(client());
        return pushLoaded(page) ? page : nullptr;
    }

    // Brings the stored reports to exactly this count: it appends while there are too few and
    // drops from the end while there are too many. From two records, a count of 10 adds extra-2 to
    // extra-9, each named after its position. Call it before the page is opened, or the page has
    // already read the old list.
    void addReports(int count)
    {
        // Held until the method returns, because the reference below points into the store itself
        // and both loops change it.
        QMutexLocker lock(&fixture().store().mutex());
        QList<QJsonObject> &records = fixture().store().records(u"reportSnapshots"_s);
        while (records.size() < count) {
            const QString id = u"extra-%1"_s.arg(records.size());
            records.append(QJsonObject{{u"id"_s, id}, {u"version"_s, u"v1"_s}, {u"state"_s, 1},
                                       {u"data"_s, QJsonObject{{u"title"_s, id}, {u"from"_s, u"2024-03-20"_s}, {u"to"_s, u"2024-04-20"_s}}}});
        }
        while (records.size() > count)
            records.removeLast();
    }

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    // Qt Test runs this before each data row too, not just each test. Store edits, queued replies
    // and recorded requests therefore never reach the next row.
    void init() { m_corporate = std::make_unique<CorporateFixture>(); }
    void cleanup() { m_corporate.reset(); }

    void reportsPageLoadsTheSummaryAndTheList();
    void reportsPager_data();
    void reportsPager();
    void rangeIsCutBeforeItsTime();
    void exportSavesTheLoadedRange();
    void exportRefusals_data();
    void exportRefusals();
    void cutExportKeepsNoFile_data();
    void cutExportKeepsNoFile();
    void exportAnswersByItsButton_data();
    void exportAnswersByItsButton();
    void detailForAnotherIdIsItsError();
    void calculationVersionReadsInItsOwnOrder_data();
    void calculationVersionReadsInItsOwnOrder();
    void publishOnlyWhenConfirmedWithdrawOnlyWhenPublished_data();
    void publishOnlyWhenConfirmedWithdrawOnlyWhenPublished();
    void publishingThroughTheScopedPage();
    void totals_data();
    void totals();
    void basis_data();
    void basis();
    void rowTitles_data();
    void rowTitles();
    void rowAmounts();
    void emptyTables_data();
    void emptyTables();
    void summaryViewShowsEveryCard();
};

// Amounts and counts differ in how they show a gap: a missing or null amount reads as a sentence,
// a missing count as a dash. Zero is a real value and keeps its unit.
void CorporateReportsTest::totals_data()
{
    QTest::addColumn<QByteArray>("summary");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");
    QTest::newRow("grouped Persian digits") << QByteArray(R"({"income":1234567})") << u"درآمد شناسایی‌شده"_s << u"۱,۲۳۴,۵۶۷ ریال"_s;
    QTest::newRow("zero") << QByteArray(R"({"cashIn":0})") << u"دریافت وجه"_s << u"۰ ریال"_s;
    QTest::newRow("negative") << QByteArray(R"({"netCash":-2500})") << u"خالص جریان نقد"_s << u"-۲,۵۰۰ ریال"_s;
    QTest::newRow("missing") << QByteArray("{}") << u"دریافت وجه"_s << u"داده‌ای ثبت نشده"_s;
    QTest::newRow("null") << QByteArray(R"({"outstandingExpense":null})") << u"بدهی هزینه‌ها"_s << u"داده‌ای ثبت نشده"_s;
    QTest::newRow("count") << QByteArray(R"({"entryCount":1200})") << u"تعداد اسناد"_s << u"۱,۲۰۰"_s;
    QTest::newRow("no count") << QByteArray("{}") << u"تعداد پرداخت‌ها"_s << u"—"_s;
    // A count must be a JSON number. The text "7" is not converted and shows the same dash as a
    // missing count.
    QTest::newRow("count as text") << QByteArray(R"({"paymentCount":"7"})") << u"تعداد پرداخت‌ها"_s << u"—"_s;
}

void CorporateReportsTest::totals()
{
    QFETCH(QByteArray, summary);
    QFETCH(QString, label);
    QFETCH(QString, shown);
    const QList<FinancialSummaryCard> cards = financialSummaryCards(reportsJson(summary.constData()));
    QCOMPARE(cards.first().heading, u"خلاصهٔ مالی"_s);
    QCOMPARE(reportsFact(cards.first().facts, label), shown);
}

void CorporateReportsTest::basis_data()
{
    QTest::addColumn<QByteArray>("summary");
    QTest::addColumn<QString>("shown");
    QTest::newRow("approved") << QByteArray(R"({"basis":"approved-records"})") << u"رکوردهای تأییدشده"_s;
    QTest::newRow("publishable") << QByteArray(R"({"basis":"publishable-records"})") << u"رکوردهای قابل انتشار"_s;
    // The publishable wording is also the fallback: no basis at all, or one that is not a text,
    // reads the same as the explicit value.
    QTest::newRow("none") << QByteArray("{}") << u"رکوردهای قابل انتشار"_s;
    QTest::newRow("not a text") << QByteArray(R"({"basis":1})") << u"رکوردهای قابل انتشار"_s;
}

void CorporateReportsTest::basis()
{
    QFETCH(QByteArray, summary);
    QFETCH(QString, shown);
    const QList<FinancialSummaryCard> cards = financialSummaryCards(reportsJson(summary.constData()));
    QCOMPARE(reportsFact(cards.first().facts, u"مبنای گزارش"_s), shown);
    // The totals card keeps its order: range, basis, the eleven totals, the two counts.
    QCOMPARE(cards.first().facts.size(), 16);
    // Positions 0 and 1 are the range, 2 the basis, 3 to 13 the eleven totals, and 14 and 15 the
    // counts, which makes 16. Checking the first and last total pins both ends of that block, so a
    // fact inserted or moved across them is noticed.
    QCOMPARE(cards.first().facts.at(0).label, u"از تاریخ"_s);
    QCOMPARE(cards.first().facts.at(3).label, u"درآمد شناسایی‌شده"_s);
    QCOMPARE(cards.first().facts.at(13).label, u"بدهی هزینه‌ها"_s);
    QCOMPARE(cards.first().facts.at(15).label, u"تعداد پرداخت‌ها"_s);
}

// A row's title comes from its name if it has one, otherwise from its kind and category, or from
// its month. The rows below fix which source wins and what unknown codes turn into.
void CorporateReportsTest::rowTitles_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("title");
    QTest::newRow("expense, marketing") << QByteArray(R"({"kind":2,"category":13})") << u"هزینه · بازاریابی"_s;
    QTest::newRow("expense, unlisted category") << QByteArray(R"({"kind":2,"category":99})") << u"هزینه · سایر"_s;
    // Category codes are read within their kind. Code 1 is no expense category, so under kind 2 it
    // falls back to the general "other" label.
    QTest::newRow("income category under expense") << QByteArray(R"({"kind":2,"category":1})") << u"هزینه · سایر"_s;
    // An unknown kind leaves the part before the dot empty. Category 13 is known under kind 2, yet
    // here it also becomes "other", because there is no kind to read it under.
    QTest::newRow("unlisted kind") << QByteArray(R"({"kind":9,"category":13})") << u" · سایر"_s;
    QTest::newRow("loan") << QByteArray(R"({"kind":5,"category":25})") << u"وام و بدهی · وام یا بدهی"_s;
    // Codes sent as texts are not converted to numbers, so both halves end up as for unknown
    // codes.
    QTest::newRow("codes as texts") << QByteArray(R"({"kind":"2","category":"13"})") << u" · سایر"_s;
    QTest::newRow("name wins over kind") << QByteArray(R"({"name":"پروژهٔ الف","kind":2,"category":13})") << u"پروژهٔ الف"_s;
    QTest::newRow("month") << QByteArray(R"({"month":"1403/02"})") << u"۱۴۰۳/۰۲"_s;
    // Only the digits change: the year, the month and the separator stay as sent, and no calendar
    // conversion takes place.
    QTest::newRow("month as a Gregorian text") << QByteArray(R"({"month":"2024-03"})") << u"۲۰۲۴-۰۳"_s;
    // Digits inside a name stay Latin, unlike those of a month, because a name may be an
    // identifier.
    QTest::newRow("a name that is code") << QByteArray(R"({"name":"Server R2"})") << u"Server R2"_s;
}

void CorporateReportsTest::rowTitles()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, title);
    QCOMPARE(financialRowTitle(reportsJson(row.constData())), title);
}

// Payroll is the fourth card and projects the fifth. The projects list mixes one object with a
// bare text to show that a bad entry is dropped without losing the good one.
void CorporateReportsTest::rowAmounts()
{
    const QList<FinancialSummaryCard> cards = financialSummaryCards(reportsJson(
        R"({"projects":[{"name":"p","planned":null,"recorded":5000,"variance":-5000},"not a row"],
            "payroll":[{"name":"n","amount":1000}]})"));
    QCOMPARE(cards.size(), 5);
    const FinancialSummaryCard &projects = cards.at(4);
    QCOMPARE(projects.heading, u"پروژه‌ها"_s);
    QVERIFY(!projects.empty);
    QCOMPARE(projects.rows.size(), 1); // the row that is no object is left out
    const QList<CorporateFact> facts = projects.rows.first().facts;
    // In the amount table's order, only for the keys the row holds.
    QCOMPARE(facts.size(), 3);
    // The input names planned before recorded, yet recorded comes first, so the order belongs to
    // the table and not to the JSON. The name is the row's title and is not counted among the
    // three facts.
    QCOMPARE(facts.at(0).label, u"ثبت‌شده"_s);
    QCOMPARE(facts.at(0).value, u"۵,۰۰۰ ریال"_s);
    QCOMPARE(facts.at(1).label, u"برنامه‌ریزی‌شده"_s);
    // A key that is present with null keeps its fact and shows a dash. In the totals card a null
    // amount shows the "no data" sentence instead.
    QCOMPARE(facts.at(1).value, u"—"_s);
    QCOMPARE(facts.at(2).value, u"-۵,۰۰۰ ریال"_s);
    QCOMPARE(reportsFact(cards.at(3).rows.first().facts, u"مبلغ"_s), u"۱,۰۰۰ ریال"_s);
}

void CorporateReportsTest::emptyTables_data()
{
    QTest::addColumn<QByteArray>("summary");
    QTest::newRow("absent") << QByteArray("{}");
    QTest::newRow("empty list") << QByteArray(R"({"projects":[]})");
    QTest::newRow("no list") << QByteArray(R"({"projects":{"name":"p"}})");
    // The list has three entries, but none is an object. Emptiness must be judged after the bad
    // entries are dropped, or the card would show neither rows nor its empty message.
    QTest::newRow("list without objects") << QByteArray(R"({"projects":[1,"x",null]})");
}

void CorporateReportsTest::emptyTables()
{
    QFETCH(QByteArray, summary);
    const QList<FinancialSummaryCard> cards = financialSummaryCards(reportsJson(summary.constData()));
    // The number of cards does not depend on the input. A table without rows keeps its card and
    // its position, which is why the index below can be fixed.
    QCOMPARE(cards.size(), 5);
    QCOMPARE(cards.at(4).heading, u"پروژه‌ها"_s);
    QVERIFY(cards.at(4).empty);
    QVERIFY(cards.at(4).rows.isEmpty());
}

void CorporateReportsTest::summaryViewShowsEveryCard()
{
    const CorporateFinancialSummary view(reportsJson(
        R"({"from":"2024-03-20","to":"2024-06-20","income":1234567,"months":[{"month":"1403/01","income":10}]})"));
    QStringList values;
    // Label and value are joined so that a match needs both in the same fact. Searching for the
    // amount alone could be satisfied by another card.
    for (const AdminFact *fact : view.findChildren<AdminFact *>())
        values.append(fact->label() + u'=' + fact->value());
    QVERIFY(values.contains(u"درآمد شناسایی‌شده=۱,۲۳۴,۵۶۷ ریال"_s));
    QVERIFY(values.contains(u"درآمد=۱۰ ریال"_s));
    QVERIFY(values.contains(u"دریافت وجه=داده‌ای ثبت نشده"_s));
    // The three empty tables say so.
    int emptyLines = 0;
    for (const TextBlock *block : view.findChildren<TextBlock *>()) {
        if (block->text() == u"اطلاعاتی در این بازه ثبت نشده است."_s)
            ++emptyLines;
    }
    // Of the five cards, the first holds the totals and the months table has a row here, which
    // leaves three tables without data.
    QCOMPARE(emptyLines, 3);
}

// Starts from the two reports already in the store, with only the reading permission, and ends
// with a failed reload of the same page.
void CorporateReportsTest::reportsPageLoadsTheSummaryAndTheList()
{
    signIn({1122});
    AdminCorporateReportsPage *page = openReports();
    QVERIFY(page);
    QVERIFY(!page->error());
    QVERIFY(page->summary());
    QCOMPARE(page->rows().size(), 2);
    // No range chosen: the server picks it, the summary request carries no query.
    QVERIFY(fixture().requestsTo(u"Corporate/FinancialReport"_s).last().query.isEmpty());
    const auto list = fixture().requestsTo(u"Corporate/GetReportSnapshots"_s).last();
    QCOMPARE(list.query.queryItemValue(u"page"_s), u"1"_s);
    QCOMPARE(list.query.queryItemValue(u"pageSize"_s), u"10"_s);
    // Without 1123 and 1111 neither export nor generate is offered.
    QVERIFY(!page->exportButton()->isVisibleTo(page));
    QVERIFY(!page->generateButton()->isVisibleTo(page));
    QCOMPARE(page->detailButtons().size(), 2);
    QVERIFY(CorporateFixture::spills(page).isEmpty());
    // Fixed reports write their states joined, as documents do, not as the registers do.
    QStringList states;
    for (const AdminFact *fact : page->findChildren<AdminFact *>()) {
        if (fact->label() == u"وضعیت"_s)
            states.append(fact->value());
    }
    // Sorted so that the comparison does not depend on the order in which findChildren meets the
    // facts.
    states.sort();
    QCOMPARE(states, (QStringList{u"تأییدشده"_s, u"منتشرشده"_s}));

    // A malformed summary is the page's error.
    fixture().server().replyOnce("GET", PortalFixture::api(u"Corporate/FinancialReport"_s), DevReply::json(QJsonArray{1}));
    test::await(page->reload());
    QCOMPARE(page->error(), std::optional<QString>(u"گزارش کامل دریافت نشد. بازه و دسترسی را بررسی کنید."_s));
    // The failed reload also drops the summary loaded before, so old figures do not stay beside
    // the error.
    QVERIFY(!page->summary());
}

void CorporateReportsTest::reportsPager_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("next");
    // The page size is 10, so ten reports fill one page exactly and must not offer a next one. The
    // eleventh opens page 2 and stands there alone.
    QTest::newRow("ten") << 10 << false;
    QTest::newRow("eleven") << 11 << true;
}

void CorporateReportsTest::reportsPager()
{
    QFETCH(int, count);
    QFETCH(bool, next);
    addReports(count);
    signIn({1122});
    AdminCorporateReportsPage *page = openReports();
    QVERIFY(page);
    QCOMPARE(page->total(), qint64(count));
    QVERIFY(!page->previousButton()->isEnabled());
    QCOMPARE(page->nextButton()->isEnabled(), next);
    if (!next)
        return;
    page->nextButton()->click();
    // The click only starts the request. The page number is awaited first and the end of loading
    // second, so that the rows checked below are those of page 2.
    KORVATH_TRY_COMPARE(page->page(), 2);
    KORVATH_TRY_VERIFY(!page->isLoading());
    QCOMPARE(page->rows().size(), 1);
    QCOMPARE(fixture().requestsTo(u"Corporate/GetReportSnapshots"_s).last().query.queryItemValue(u"page"_s), u"2"_s);
    QVERIFY(page->previousButton()->isEnabled());
}

void CorporateReportsTest::rangeIsCutBeforeItsTime()
{
    signIn({1122});
    AdminCorporateReportsPage *page = openReports();
    QVERIFY(page);
    // One end of the range carries a time and the other is a plain date. Only the date part may be
    // sent, so the first is cut at its time and the second passes unchanged.
    page->range().insert(u"from"_s, ContentValue(QJsonValue(u"2024-04-01T00:00:00.000Z"_s)));
    page->range().insert(u"to"_s, ContentValue(QJsonValue(u"2024-06-30"_s)));
    page->showButton()->click();
    KORVATH_TRY_VERIFY(!page->isLoading());
    const QUrlQuery sent = fixture().requestsTo(u"Corporate/FinancialReport"_s).last().query;
    QCOMPARE(sent.queryItemValue(u"from"_s), u"2024-04-01"_s);
    QCOMPARE(sent.queryItemValue(u"to"_s), u"2024-06-30"_s);
    QCOMPARE(page->summary()->value(u"from"_s).toString(), u"2024-04-01"_s);
}

void CorporateReportsTest::exportSavesTheLoadedRange()
{
    signIn({1122, 1123});
    // Makes the host accept the save. What it was asked to save is then read from m_saved.
    hostSaves(true);
    AdminCorporateReportsPage *page = openReports();
    QVERIFY(page);
    QVERIFY(page->exportButton()->isEnabled());
    test::await(page->exportSummary());
    QCOMPARE(page->notice(), std::optional<QString>(u"گزارش ذخیره شد."_s));
    QVERIFY(!page->error());
    QVERIFY(!page->isBusy());
    // The export covers the range the loaded summary reports, though none was chosen.
    const QUrlQuery sent = fixture().requestsTo(u"Corporate/FinancialExport"_s).last().query;
    QCOMPARE(sent.queryItemValue(u"from"_s), page->summary()->value(u"from"_s).toString());
    QCOMPARE(sent.queryItemValue(u"to"_s), page->summary()->value(u"to"_s).toString());
    // The literal date keeps the two comparisons above honest, since they would also hold if the
    // query and the summary were both empty.
    QCOMPARE(sent.queryItemValue(u"from"_s), u"2024-03-20"_s);
    QCOMPARE(m_saved.value(u"filename"_s).toString(), u"korvath-corporate-finance.xlsx"_s);
    QCOMPARE(m_saved.value(u"mime"_s).toString(), u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s);
    // An xlsx workbook is a zip archive, and these four bytes are the signature such an archive
    // begins with.
    QVERIFY(m_saved.value(u"bytes"_s).toByteArray().startsWith("PK\x03\x04"));
}

void CorporateReportsTest::exportRefusals_data()
{
    const QByteArray sheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QVariant>("hostAnswer");
    QTest::addColumn<bool>("offered"); // whether the host was asked to save
    QTest::addColumn<QString>("error");
    // One byte short of the four-byte zip signature, under the right content type.
    QTest::newRow("three bytes") << QByteArray("PK\x03") << sheet << QVariant(true) << false << u"خروجی گزارش دریافت نشد."_s;
    QTest::newRow("no zip") << QByteArray("%PDF-1.7 not a sheet") << sheet << QVariant(true) << false << u"خروجی گزارش دریافت نشد."_s;
    // The bytes are a real zip here, so the content type alone is enough to refuse the file.
    QTest::newRow("typed as a page") << test::zipFile().bytes << QByteArray("text/html") << QVariant(true) << false << u"خروجی گزارش دریافت نشد."_s;
    // The one row in which the host is asked. A cancelled dialog is neither a success nor a
    // failure, so it leaves no notice and no error.
    QTest::newRow("dialog cancelled") << test::zipFile().bytes << sheet << QVariant(false) << true << QString();
}

void CorporateReportsTest::exportRefusals()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, type);
    QFETCH(QVariant, hostAnswer);
    QFETCH(bool, offered);
    QFETCH(QString, error);
    signIn({1122, 1123});
    AdminCorporateReportsPage *page = openReports();
    QVERIFY(page);
    // An earlier export was saved: its notice is the answer to that one, not to the next.
    hostSaves(true);
    test::await(page->exportSummary());
    QVERIFY(page->notice());
    // The check of m_saved below tells whether the second export reached the host, so it relies on
    // nothing being left there from the first.
    hostSaves(hostAnswer);
    // Queued only after the first export, which would otherwise have used up this one-time reply.
    fixture().server().replyOnce("GET", PortalFixture::api(u"Corporate/FinancialExport"_s), DevReply::raw(200, body, type));
    test::await(page->exportSummary());
    QCOMPARE(!m_saved.isEmpty(), offered);
    // No error and an empty error read the same here, which lets the cancelled row expect an empty
    // text.
    QCOMPARE(page->error().value_or(QString()), error);
    QVERIFY(!page->notice());
    QVERIFY(!page->noticeFeedback());
    QVERIFY(!page->isBusy());
}

void CorporateReportsTest::cutExportKeepsNoFile_data()
{
    QTest::addColumn<test::CutDownload>("cut");
    // Each way of cutting in the shared list becomes a row named after it, so one added there is
    // tested here as well.
    for (const auto &[name, cut] : test::cutDownloads())
        QTest::newRow(name) << cut;
}

// A workbook that arrives short of itself, however it was cut, is the export's failure: the
// host is never asked to save it.
void CorporateReportsTest::cutExportKeepsNoFile()
{
    QFETCH(test::CutDownload, cut);
    signIn({1122, 1123});
    AdminCorporateReportsPage *page = openReports();
    QVERIFY(page);
    // The stand-in's own workbook, whole: it is saved.
    hostSaves(true);
    test::await(page->exportSummary());
    QCOMPARE(page->notice(), std::optional<QString>(u"گزارش ذخیره شد."_s));
    // The bytes are copied out before the next hostSaves call, because m_saved is checked for
    // emptiness after the second export.
    const QByteArray workbook = m_saved.value(u"bytes"_s).toByteArray();
    QVERIFY(workbook.size() > 1000);

    hostSaves(true);
    // The reply is cut from the very workbook that was just accepted. If it is refused now, the
    // cause is the cut and not the content.
    fixture().server().replyOnce("GET", PortalFixture::api(u"Corporate/FinancialExport"_s),
                                 test::cutDownload(cut, workbook, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
    test::await(page->exportSummary());
    QCOMPARE(page->error(), std::optional<QString>(u"خروجی گزارش دریافت نشد."_s));
    QVERIFY(!page->notice());
    QVERIFY2(m_saved.isEmpty(), qPrintable(u"offered %1 of %2 bytes"_s.arg(m_saved.value(u"bytes"_s).toByteArray().size()).arg(workbook.size())));
    QVERIFY(!page->isBusy());
}

void CorporateReportsTest::exportAnswersByItsButton_data()
{
    QTest::addColumn<QByteArray>("body"); // what the server sends
    QTest::addColumn<bool>("saved");
    QTest::newRow("saved") << test::zipFile().bytes << true;
    QTest::newRow("refused") << QByteArray("PK\x03") << false;
}

// The export button lies far down the page (1,500 px): the user scrolls to it and presses it,
// twice. Its answer stands by it, in view, and neither the button nor what follows it moves
// while the export runs, when its answer comes, or when the next export takes it away.
void CorporateReportsTest::exportAnswersByItsButton()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, saved);
    // The window the user has: 740 high.
    m_corporate.reset();
    m_corporate = std::make_unique<CorporateFixture>(740);
    // Must follow the rebuild, since it fills the new fixture's store. The ten rows also lengthen
    // the page above the export button.
    addReports(10);
    signIn({1122, 1123, 1111});
    hostSaves(true);
    AdminCorporateReportsPage *page = openReports();
    QVERIFY(page);
    QScrollArea *scroll = page->scrollArea();
    QAbstractButton *exportButton = page->exportButton();
    QAbstractButton *below = page->generateButton();
    // Measured from the top of the viewport, so a change in the scroll position shows up just as a
    // shift in the layout does.
    const auto viewTop = [scroll](const QWidget *widget) { return widget->mapTo(scroll->viewport(), QPoint(0, 0)).y(); };
    test::settleLayouts();
    // Half way down the view, with the room for an answer above it.
    scroll->verticalScrollBar()->setValue(exportButton->mapTo(scroll->widget(), QPoint(0, 0)).y() - 370);
    test::settleLayouts();
    QVERIFY2(scroll->verticalScrollBar()->value() > 1000, qPrintable(QString::number(scroll->verticalScrollBar()->value())));
    // Both positions are taken once, before the first press. The second press is held to the same
    // numbers, so small shifts cannot add up unnoticed.
    const int pressedAt = viewTop(exportButton);
    const int belowAt = viewTop(below);

    // The first press starts with no answer on the page, the second with one that has to go away.
    for (int press = 0; press < 2; ++press) {
        const QString sheet = u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s;
        fixture().server().replyOnce("GET", PortalFixture::api(u"Corporate/FinancialExport"_s),
                                     DevReply::raw(200, body, sheet.toLatin1()).withGate(u"export"_s));
        // Counted before the click, so that waiting for one more proves this press sent its own
        // request. The gate holds the reply back, which gives the checks of the running state time
        // to happen.
        const int sent = fixture().requestsTo(u"Corporate/FinancialExport"_s).size();
        QTest::mouseClick(exportButton, Qt::LeftButton);
        KORVATH_TRY_COMPARE(fixture().requestsTo(u"Corporate/FinancialExport"_s).size(), sent + 1);
        // Under way: the earlier answer went, nothing moved.
        QVERIFY(page->isBusy());
        QVERIFY(!page->noticeFeedback() && !page->errorFeedback());
        test::settleLayouts();
        QCOMPARE(viewTop(exportButton), pressedAt);
        QCOMPARE(viewTop(below), belowAt);

        fixture().server().releaseGate(u"export"_s);
        KORVATH_TRY_VERIFY(!page->isBusy());
        test::settleLayouts();
        // The two feedback widgets have different types, and a conditional expression needs one
        // common type, hence the casts.
        QWidget *answer = saved ? static_cast<QWidget *>(page->noticeFeedback()) : static_cast<QWidget *>(page->errorFeedback());
        QVERIFY(answer);
        QCOMPARE(page->notice().has_value(), saved);
        QCOMPARE(page->error().has_value(), !saved);
        // By the button: right above it, whole in view.
        const int answerTop = viewTop(answer);
        // The answer must start inside the view and end no lower than the button's top. With the
        // button at 370, its bottom edge may lie between 270 and 370 once the gap check below is
        // added.
        QVERIFY2(answerTop >= 0 && answerTop + answer->height() <= pressedAt, qPrintable(QString::number(answerTop)));
        QVERIFY(pressedAt - (answerTop + answer->height()) <= 100);
        QCOMPARE(viewTop(exportButton), pressedAt);
        QCOMPARE(viewTop(below), belowAt);
    }
}

void CorporateReportsTest::detailForAnotherIdIsItsError()
{
    signIn({1122});
    // The page asks for reports-1 and is answered with reports-2. Without comparing the ids it
    // would show another report's details under this one.
    fixture().server().replyOnce("GET", PortalFixture::api(u"Corporate/GetReportSnapshot"_s),
                                 DevReply::json(QJsonObject{{u"row"_s, QJsonObject{{u"id"_s, u"reports-2"_s}}}}));
    auto *page = new CorporateReportDetailPage(fixture().client(), u"reports-1"_s);
    m_corporate->navigator->push(page);
    KORVATH_TRY_VERIFY(!page->isLoading());
    QCOMPARE(page->error(), std::optional<QString>(u"جزئیات گزارش دریافت نشد."_s));
    QVERIFY(!page->detail());
    // The retry reads it again, now its own.
    test::await(page->reload());
    QVERIFY(!page->error());
    QCOMPARE(page->detail()->value(u"row"_s).toObject().value(u"id"_s).toString(), u"reports-1"_s);
}

void CorporateReportsTest::calculationVersionReadsInItsOwnOrder_data()
{
    QTest::addColumn<QJsonValue>("version");
    QTest::addColumn<QString>("shown"); // empty: no fact
    // The marks around the value are the Unicode left-to-right isolate and its end. They keep the
    // version in its own reading order inside right-to-left text. A number gets Persian digits,
    // while a text such as v12 stays as it was sent.
    QTest::newRow("a number") << QJsonValue(12) << u"\u2066۱۲\u2069"_s;
    QTest::newRow("code keeps its digits") << QJsonValue(u"v12"_s) << u"\u2066v12\u2069"_s;
    QTest::newRow("null is left out") << QJsonValue() << QString();
}

void CorporateReportsTest::calculationVersionReadsInItsOwnOrder()
{
    QFETCH(QJsonValue, version);
    QFETCH(QString, shown);
    signIn({1122});
    QJsonObject detail{{u"row"_s, QJsonObject{{u"id"_s, u"reports-1"_s}, {u"state"_s, 1},
                                              {u"data"_s, QJsonObject{{u"title"_s, u"گزارش فصل"_s}}}}},
                       {u"sourcesCurrent"_s, true}};
    // In the null row the key is sent with a null value, so the missing fact is due to the value
    // and not to an absent key.
    if (!version.isNull())
        detail.insert(u"reportVersion"_s, version);
    else
        detail.insert(u"reportVersion"_s, QJsonValue::Null);
    fixture().server().replyOnce("GET", PortalFixture::api(u"Corporate/GetReportSnapshot"_s), DevReply::json(detail));
    auto *page = new CorporateReportDetailPage(fixture().client(), u"reports-1"_s);
    m_corporate->navigator->push(page);
    KORVATH_TRY_VERIFY(page->detail());
    KORVATH_TRY_VERIFY(!page->isLoading());
    QStringList versions;
    for (const AdminFact *fact : page->findChildren<AdminFact *>()) {
        if (fact->label() == u"نسخهٔ محاسبه"_s)
            versions.append(fact->value());
    }
    QCOMPARE(versions, shown.isEmpty() ? QStringList() : QStringList{shown});
}

// Only two of the four states offer a change: 2 can be published and 3 withdrawn. In states 1 and
// 4 the button is hidden.
void CorporateReportsTest::publishOnlyWhenConfirmedWithdrawOnlyWhenPublished_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("button"); // empty: none
    QTest::newRow("draft") << 1 << QString();
    QTest::newRow("confirmed") << 2 << u"انتشار گزارش"_s;
    QTest::newRow("published") << 3 << u"توقف انتشار گزارش"_s;
    QTest::newRow("archived") << 4 << QString();
}

void CorporateReportsTest::publishOnlyWhenConfirmedWithdrawOnlyWhenPublished()
{
    QFETCH(int, state);
    QFETCH(QString, button);
    {
        // The block releases the lock before the page is opened, so the server can read the store
        // while it answers.
        QMutexLocker lock(&fixture().store().mutex());
        fixture().store().record(u"reportSnapshots"_s, u"reports-1"_s)->insert(u"state"_s, state);
    }
    signIn({1122, 1124});
    auto *page = new CorporateReportDetailPage(fixture().client(), u"reports-1"_s);
    m_corporate->navigator->push(page);
    KORVATH_TRY_VERIFY(page->detail());
    KORVATH_TRY_VERIFY(!page->isLoading());
    QCOMPARE(page->changeButton()->isVisibleTo(page), !button.isEmpty());
    if (!button.isEmpty())
        QCOMPARE(page->changeButton()->text(), button);
    // The chips switch only the summary shown; the facts above it stay as they are.
    QPointer<AdminFact> sources;
    for (AdminFact *fact : page->findChildren<AdminFact *>()) {
        if (fact->label() == u"تطابق منابع"_s)
            sources = fact;
    }
    // The pointer is a QPointer, which turns null when its widget is destroyed. That is what lets
    // the last check tell a fact that was kept from one that was rebuilt with the same text.
    QVERIFY(sources);
    QCOMPARE(sources->value(), u"منابع به‌روز هستند"_s);
    QVERIFY(page->internalChip()->isChecked());
    page->previewChip()->click();
    QVERIFY(page->preview());
    QVERIFY(page->previewChip()->isChecked());
    QVERIFY(!page->internalChip()->isChecked());
    // Widgets given to deleteLater live on until this event is handled. Flushing it here removes
    // whatever the chip replaced, so that the search and the pointer check below see only what is
    // left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bool publishable = false;
    for (const AdminFact *fact : page->findChildren<AdminFact *>())
        publishable = publishable || fact->value() == u"رکوردهای قابل انتشار"_s;
    QVERIFY(publishable);
    QVERIFY(sources);
}

// Follows a publication through both pages: the detail page opens the scoped action, that page
// submits the change, and the detail page then loads the report again.
void CorporateReportsTest::publishingThroughTheScopedPage()
{
    signIn({1122, 1124});
    auto *page = new CorporateReportDetailPage(fixture().client(), u"reports-2"_s);
    m_corporate->navigator->push(page);
    KORVATH_TRY_VERIFY(page->detail());
    QCOMPARE(page->changeButton()->text(), u"انتشار گزارش"_s);
    // The change does not finish at once: it waits for the scoped page. It is therefore held here
    // as a running task, and its end is awaited only after the submit.
    test::Started<void> run(page->change());
    KORVATH_TRY_VERIFY(qobject_cast<CorporateScopedAction *>(m_corporate->navigator->top()));
    auto *scoped = qobject_cast<CorporateScopedAction *>(m_corporate->navigator->top());
    // The answer is set before the submit, so it is ready when the confirmation is asked for.
    fixture().dialogs->answer(true);
    test::await(scoped->submit());
    KORVATH_TRY_VERIFY(run.done());
    // Read into ordered JSON because QJsonObject sorts its keys, which would hide the order in
    // which they were sent. Comparing the whole key list also fails on an extra key.
    const OrderedJson sent = CorporateFixture::orderedBody(fixture().requestsTo(u"Corporate/ChangeReport"_s).last());
    QCOMPARE(CorporateFixture::keysOf(sent), (QStringList{u"withdraw"_s, u"record"_s}));
    QCOMPARE(CorporateFixture::keysOf(sent["record"]), (QStringList{u"id"_s, u"version"_s, u"requestId"_s, u"altchaToken"_s}));
    QCOMPARE(sent["withdraw"], OrderedJson(false));
    // The detail reloaded: now published, so the button withdraws.
    KORVATH_TRY_VERIFY(!page->isLoading());
    QCOMPARE(page->detail()->value(u"row"_s).toObject().value(u"state"_s).toInt(), 3);
    QCOMPARE(page->changeButton()->text(), u"توقف انتشار گزارش"_s);
}

// The moc output is included below because the class and its Q_OBJECT are declared in this source
// file and not in a header.
KORVATH_TEST_MAIN(CorporateReportsTest)
#include "corporate_reports_test.moc"
