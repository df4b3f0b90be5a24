// The media metrics register against the stand-in: the register page (its reads together, the
// range, the pager, the state buttons) and the metric record page (the body it saves, its checks,
// its kinds and the question before a kind change, read-only records, the follow-up of an
// unknown outcome).
#include "admin_console/collapsible_section.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "core/kit/card_surface.h"
#include "core/kit/chip.h"
#include "core/kit/form_text_field.h"
#include "core/kit/page_navigator.h"
#include "core/kit/solar_date_field.h"
#include "core/net/portal_client.h"
#include "corporate/admin_corporate_metrics.h"
#include "corporate/corporate_metric_editor.h"
#include "corporate/corporate_mutation.h"
#include "corporate/corporate_payload.h"
#include "corporate/corporate_scoped_action.h"
#include "corporate_test_case.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::CorporateFault;
using korvath::test::CorporateFixture;

namespace {

// One set of names serves both for setting faults and for looking up recorded requests, so the two
// cannot drift apart.
const QString getMetrics = u"Corporate/GetMetrics"_s;
const QString observation = u"Corporate/MetricObservation"_s;
const QString production = u"Corporate/MetricProduction"_s;
const QString saveMetric = u"Corporate/SaveMetric"_s;
const QString changeMetric = u"Corporate/ChangeMetric"_s;

} // namespace

class CorporateMetricsTest : public QObject, private test::CorporateTestCase
{
    Q_OBJECT

private:
    // No record opens the page for a new one; a given record is moved in, so the page works on its
    // own copy.
    CorporateMetricEditor *openEditor(std::optional<QJsonObject> record)
    {
        return push(new CorporateMetricEditor(client(), std::move(record)));
    }

    // Reads the store at the moment of the call, so call it again after a save to see the change.
    QJsonObject storedMetric(const QString &id) { return stored(u"metrics"_s, id); }

    // The "data" of the last save that reached the stand-in.
    OrderedJson lastSavedRecord()
    {
        // Returns the whole "record" object, with its id, version and request id around the nested
        // "data". A body without one gives a null value, on which the callers' key checks fail.
        const OrderedJson body = lastBody(saveMetric);
        return body.is_object() && body.contains("record") ? body["record"] : OrderedJson();
    }

    // Sets the value through the input itself instead of its widget, for fields picked from a list
    // such as month and channel. QVERIFY2 returns from this helper alone: with an unknown key the
    // test is marked failed, but the caller runs on.
    static void choose(ContentFields *form, const QString &key, const QJsonValue &value)
    {
        ContentInput *input = form->input(key);
        QVERIFY2(input, qPrintable(key));
        input->change(ContentValue(value));
    }

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    void init() { m_corporate = std::make_unique<CorporateFixture>(); }
    void cleanup() { m_corporate.reset(); }

    // ---- the metrics register ----


    void registerReadsTheRange_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("query"); // of the page request after page and pageSize
        // Production is read only when the range has both ends; one end alone still narrows the
        // list of records.
        QTest::addColumn<bool>("produces");
        QTest::newRow("no range") << QString() << QString() << QStringList() << false;
        // A full timestamp is sent as its date: "2024-10-01T00:00:00.000Z" becomes
        // from=2024-10-01.
        QTest::newRow("from alone") << u"2024-10-01T00:00:00.000Z"_s << QString() << QStringList{u"from=2024-10-01"_s} << false;
        QTest::newRow("to alone") << QString() << u"2024-10-31"_s << QStringList{u"to=2024-10-31"_s} << false;
        QTest::newRow("both, a time of day cut") << u"2024-10-01T10:30:00"_s << u"2024-10-06T00:00:00.000Z"_s
                                                 << QStringList{u"from=2024-10-01"_s, u"to=2024-10-06"_s} << true;
    }

    void registerReadsTheRange()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, query);
        QFETCH(bool, produces);
        signIn({1125});
        AdminCorporateMetricsPage *page = openLoaded<AdminCorporateMetricsPage>();
        QCOMPARE(page->records().size(), 4);
        QCOMPARE(page->observations().size(), 3);
        // Opening the page reads the observations once and leaves production alone, because the
        // range starts empty.
        QCOMPARE(fixture().requestsTo(observation).size(), 1);
        QCOMPARE(fixture().requestsTo(production).size(), 0);
        QVERIFY(!page->newButton()->isVisibleTo(page));
        QVERIFY(!page->observationSection()->isExpanded());

        // An empty text in the row leaves the input untouched, which is how an open end of the
        // range is made.
        if (!from.isEmpty())
            page->rangeForm()->input(u"from"_s)->change(ContentValue(QJsonValue(from)));
        if (!to.isEmpty())
            page->rangeForm()->input(u"to"_s)->change(ContentValue(QJsonValue(to)));
        page->showButton()->click();
        // Waits for the second request before asking isLoading(), which could otherwise be false
        // because the new load had not begun.
        KORVATH_TRY_COMPARE(fixture().requestsTo(getMetrics).size(), 2);
        KORVATH_TRY_VERIFY(!page->isLoading());
        const devserver::RecordedRequest sent = fixture().requestsTo(getMetrics).last();
        // The query is compared as one string, so the order counts as well: with both ends it
        // reads page=1&pageSize=20&from=2024-10-01&to=2024-10-06.
        QCOMPARE(sent.query.toString(QUrl::FullyDecoded), (QStringList{u"page=1"_s, u"pageSize=20"_s} + query).join(u'&'));
        // The range button reads the observations again along with the records, so their count
        // goes from 1 to 2 in every row.
        QCOMPARE(fixture().requestsTo(observation).size(), 2);
        QCOMPARE(fixture().requestsTo(production).size(), produces ? 1 : 0);
        QCOMPARE(page->productionSection()->isVisibleTo(page), produces);
        if (produces) {
            QCOMPARE(fixture().requestsTo(production).last().query.toString(QUrl::FullyDecoded), u"from=2024-10-01&to=2024-10-06"_s);
            // Site 10 items, Aparat 5, YouTube 1, summed over the range's days.
            QCOMPARE(page->production().size(), 3);
            QCOMPARE(page->production().at(0).value(u"contentCount"_s).toDouble(), 10.0);
        }
        QVERIFY(!page->error());
    }

    void registerPagesAtTwenty_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("nextEnabled");
        // 20 records fill the first page exactly; the 21st is what enables the next button.
        QTest::newRow("20") << 20 << false;
        QTest::newRow("21") << 21 << true;
    }

    void registerPagesAtTwenty()
    {
        QFETCH(int, records);
        QFETCH(bool, nextEnabled);
        {
            QMutexLocker lock(&fixture().store().mutex());
            QList<QJsonObject> &stored = fixture().store().records(u"metrics"_s);
            // Copied by value before the loop, since append() may move the list's storage and
            // leave a reference to its first element dangling. The copies share one id, which does
            // no harm here because the test looks at counts and pages alone.
            const QJsonObject copy = stored.first();
            while (stored.size() < records)
                stored.append(copy);
        }
        signIn({1125});
        AdminCorporateMetricsPage *page = openLoaded<AdminCorporateMetricsPage>();
        QCOMPARE(page->totalCount(), qint64(records));
        // Both rows show 20 records on the first page; the total is what tells them apart.
        QCOMPARE(page->records().size(), 20);
        QVERIFY(!page->previousButton()->isEnabled());
        QCOMPARE(page->nextButton()->isEnabled(), nextEnabled);
        if (!nextEnabled)
            return;
        page->nextButton()->click();
        KORVATH_TRY_VERIFY(!page->isLoading());
        QCOMPARE(page->pageNumber(), 2);
        QCOMPARE(fixture().requestsTo(getMetrics).last().query.queryItemValue(u"page"_s), u"2"_s);
        // 21 less the 20 already shown leaves one.
        QCOMPARE(page->records().size(), 1);
        QVERIFY(page->previousButton()->isEnabled());
        QVERIFY(!page->nextButton()->isEnabled());
        // The range button starts again at page 1.
        page->showButton()->click();
        KORVATH_TRY_VERIFY(!page->isLoading());
        QCOMPARE(page->pageNumber(), 1);
    }

    void registerRefusesMalformedReplies_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<CorporateFault>("fault");
        // Three replies have the wrong shape and one is a plain server error. Two of the four
        // strike the observations, while the records themselves arrive in good order.
        QTest::newRow("page without a total") << getMetrics << CorporateFault::NoTotalCount;
        QTest::newRow("items as an object") << getMetrics << CorporateFault::ObjectForList;
        QTest::newRow("observations as an object") << observation << CorporateFault::ObjectForList;
        QTest::newRow("observations fail") << observation << CorporateFault::ServerErrorBeforeApply;
    }

    void registerRefusesMalformedReplies()
    {
        QFETCH(QString, action);
        QFETCH(CorporateFault, fault);
        // Set before the page opens, so that it strikes the first load. Nothing clears it
        // afterwards: the retry below succeeds because the fault was used up by that one request.
        fixture().store().setFault(action, fault);
        signIn({1125});
        AdminCorporateMetricsPage *page = openLoaded<AdminCorporateMetricsPage>();
        QCOMPARE(page->error(), std::optional<QString>(AdminCorporateMetricsPage::failureText()));
        // One failed read empties both lists. The page shows all its reads or none, so good
        // records do not stand beside missing observations.
        QVERIFY(page->records().isEmpty());
        QVERIFY(page->observations().isEmpty());
        // The retry loads again, and now succeeds.
        page->retryButton()->click();
        KORVATH_TRY_VERIFY(!page->isLoading());
        QVERIFY(!page->error());
        QCOMPARE(page->records().size(), 4);
    }

    void recordCardsOfferTheirStateChanges_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSet<qint64>>("permissions");
        QTest::addColumn<QStringList>("buttons");
        // 1126 goes with confirming and returning to draft, 1124 with publishing and withdrawing;
        // 1125 alone lets the user look without changing a state.
        const QSet<qint64> all{1125, 1126, 1124};
        QTest::newRow("draft, save") << u"metrics-2"_s << QSet<qint64>{1125, 1126} << QStringList{u"تأیید آمار"_s};
        // A draft can only be confirmed, which takes 1126, so the right to publish offers nothing
        // yet.
        QTest::newRow("draft, publish only") << u"metrics-2"_s << QSet<qint64>{1125, 1124} << QStringList();
        QTest::newRow("confirmed, all") << u"metrics-4"_s << all << QStringList{u"انتشار آمار"_s, u"بازگشت به پیش‌نویس"_s};
        // An observation cannot go back to draft: with the same permissions, the confirmed record
        // above has that second button.
        QTest::newRow("confirmed observation") << u"metrics-3"_s << all << QStringList{u"انتشار آمار"_s};
        QTest::newRow("published, all") << u"metrics-1"_s << all << QStringList{u"توقف انتشار"_s, u"بازگشت به پیش‌نویس"_s};
        // Returning a published record to draft takes 1124 besides 1126. The row above holds both
        // and has the button, this one lacks it.
        QTest::newRow("published, save only") << u"metrics-1"_s << QSet<qint64>{1125, 1126} << QStringList();
        QTest::newRow("view only") << u"metrics-4"_s << QSet<qint64>{1125} << QStringList();
    }

    void recordCardsOfferTheirStateChanges()
    {
        QFETCH(QString, id);
        QFETCH(QSet<qint64>, permissions);
        QFETCH(QStringList, buttons);
        signIn(permissions);
        AdminCorporateMetricsPage *page = openLoaded<AdminCorporateMetricsPage>();
        QCOMPARE(page->newButton()->isVisibleTo(page), permissions.contains(1126));
        // Newest first: metrics-4 … metrics-1, one card each.
        const QList<CardSurface *> cards = page->recordList()->findChildren<CardSurface *>(Qt::FindDirectChildrenOnly);
        QCOMPARE(cards.size(), 4);
        // "metrics-" is 8 characters long, so mid(8) leaves the number: metrics-4 gives 4 - 4 = 0,
        // the first card, and metrics-1 gives 4 - 1 = 3, the last.
        const int index = 4 - QStringView(id).mid(8).toInt();
        QCOMPARE(buttonTexts(cards.at(index), u"metricOperation"_s), buttons);
        // The details button does not depend on state or permission; a user who may only view has
        // it too.
        QCOMPARE(buttonTexts(cards.at(index), u"metricDetails"_s), QStringList{u"جزئیات آمار"_s});
    }

    void stateChangesNameTheirTokensAndReasons_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("permission");
        QTest::addColumn<bool>("reasonRequired");
        QTest::newRow("confirm") << int(MetricOperation::Confirm) << u"تأیید آمار"_s << u"metrics.save"_s << qint64(1126) << false;
        QTest::newRow("publish") << int(MetricOperation::Publish) << u"انتشار آمار"_s << u"reports.publish"_s << qint64(1124) << false;
        // Withdrawing and returning to draft undo an earlier step and demand a reason; confirming
        // and publishing have the same field but may leave it empty. The title here is the action
        // page's own, longer than the text on the card's button.
        QTest::newRow("withdraw") << int(MetricOperation::Withdraw) << u"توقف انتشار آمار"_s << u"reports.publish"_s << qint64(1124) << true;
        QTest::newRow("revise") << int(MetricOperation::Revise) << u"بازگشت به پیش‌نویس"_s << u"metrics.save"_s << qint64(1126) << true;
    }

    void stateChangesNameTheirTokensAndReasons()
    {
        QFETCH(int, operation);
        QFETCH(QString, title);
        QFETCH(QString, action);
        QFETCH(qint64, permission);
        QFETCH(bool, reasonRequired);
        // The row is made by hand with state 2 for all four operations. The function copies that
        // state into "expectedState" and does not judge whether the operation suits it; which
        // buttons a state offers is settled on the cards.
        const QJsonObject row{{u"id"_s, u"metrics-4"_s}, {u"version"_s, u"v1"_s}, {u"state"_s, 2}};
        const CorporateScopedActionShape shape = metricOperationAction(row, MetricOperation(operation));
        QCOMPARE(shape.title, title);
        QCOMPARE(shape.endpoint.actionText(), changeMetric);
        QCOMPARE(shape.action, std::optional<QString>(action));
        QCOMPARE(shape.permission, permission);
        QVERIFY(shape.wrapInRecord);
        QCOMPARE(shape.basePayload["expectedState"].get<int>(), 2);
        QCOMPARE(shape.fields.size(), 1);
        QCOMPARE(shape.fields.first().key, u"reason"_s);
        QCOMPARE(shape.fields.first().maxLength, 2000);
        QCOMPARE(shape.fields.first().required, reasonRequired);
    }

    void withdrawingRunsAndReloads()
    {
        signIn({1125, 1126, 1124});
        AdminCorporateMetricsPage *page = openLoaded<AdminCorporateMetricsPage>();
        const int loads = fixture().requestsTo(getMetrics).size();
        // Started but not awaited: the change ends only after the action page it pushes has been
        // filled in and submitted, which happens below. run.result() then waits for that end.
        test::Started<void> run(page->changeState(storedMetric(u"metrics-1"_s), MetricOperation::Withdraw));
        auto *action = qobject_cast<CorporateScopedAction *>(fixture().navigator->top());
        QVERIFY(action);
        // The reason is required: nothing is asked or sent without it.
        action->submitButton()->click();
        QCOMPARE(dialogs().requests.size(), 0);
        action->form()->input(u"reason"_s)->textField()->setText(u"ارقام بازبینی می‌شود"_s);
        // The yes to the question is set before the second click, which is the first one to get as
        // far as asking.
        dialogs().answer(true);
        action->submitButton()->click();
        run.result();
        KORVATH_TRY_COMPARE(fixture().requestsTo(getMetrics).size(), loads + 1);
        const OrderedJson body = CorporateFixture::orderedBody(fixture().requestsTo(changeMetric).last());
        // Keys are compared in the order they were sent. That is why the body is read as
        // OrderedJson: a QJsonObject would sort them and hide a change of order.
        QCOMPARE(CorporateFixture::keysOf(body), (QStringList{u"expectedState"_s, u"operation"_s, u"reason"_s, u"record"_s}));
        QCOMPARE(CorporateFixture::keysOf(body["record"]), (QStringList{u"id"_s, u"version"_s, u"requestId"_s, u"altchaToken"_s}));
        QCOMPARE(body["operation"].get<std::string>(), "withdraw");
        // A withdrawn record goes back to state 2, confirmed, and not to 1, the state of a draft.
        QCOMPARE(storedMetric(u"metrics-1"_s).value(u"state"_s).toInt(), 2);
        // The challenge has to be requested for the same action name the operation carries, here
        // the one for publishing.
        QCOMPARE(fixture().requestsTo(test::challengeAction).last().jsonBody().value(u"action"_s).toString(), u"reports.publish"_s);
    }

    // ---- the record page ----

    void newRecordsSaveTheirBody_data()
    {
        QTest::addColumn<bool>("monthly");
        QTest::addColumn<qint64>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // A daily record covers a single day, so "to" repeats "from", and year and month are sent
        // as 0.
        QTest::newRow("daily") << false << qint64(0) << 0 << u"2024-10-05"_s << u"2024-10-05"_s;
        // The page works out the days from the solar month: Mehr has 30, and 22 September to 21
        // October is 9 + 21 = 30.
        QTest::newRow("monthly Mehr 1403") << true << qint64(1403) << 7 << u"2024-09-22"_s << u"2024-10-21"_s;
        // Esfand has 30 days in a leap year and 29 otherwise. 19 February to 20 March 2025 is 10 +
        // 20 = 30, so a page that ignored the leap day would end on the 19th.
        QTest::newRow("monthly Esfand of a leap year") << true << qint64(1403) << 12 << u"2025-02-19"_s << u"2025-03-20"_s;
        // 1300 and 1600 are the outermost years accepted; saveChecksRefuse() tries 1299 and 1601,
        // one step beyond. The first month has 31 days: 21 March to 20 April is 11 + 20.
        QTest::newRow("monthly, first year") << true << qint64(1300) << 1 << u"1921-03-21"_s << u"1921-04-20"_s;
        QTest::newRow("monthly, last year") << true << qint64(1600) << 1 << u"2221-03-21"_s << u"2221-04-20"_s;
    }

    void newRecordsSaveTheirBody()
    {
        QFETCH(bool, monthly);
        QFETCH(qint64, year);
        QFETCH(int, month);
        QFETCH(QString, from);
        QFETCH(QString, to);
        signIn({1125, 1126});
        CorporateMetricEditor *page = openEditor(std::nullopt);
        QVERIFY(page->isNew());
        QVERIFY(page->dailyChip()->isChecked());
        // The two ids serve different ends: one names the record for good, the other a single
        // attempt to save it, and a refused attempt gets a new one.
        QVERIFY(page->id() != page->requestId());
        if (monthly)
            page->monthlyChip()->click();
        QCOMPARE(page->isMonthly(), monthly);
        // Fetched after the kind is chosen, because a switch of kind replaces the form and a
        // pointer taken earlier would be to the old one.
        ContentFields *form = page->form();
        if (monthly) {
            type(form, u"year"_s, QString::number(year));
            choose(form, u"month"_s, month);
        } else {
            // The date is given as a full timestamp, while the saved "from" has to be the bare
            // day.
            form->input(u"from"_s)->dateField()->setText(u"2024-10-05T00:00:00.000Z"_s);
            type(form, u"followersAtEnd"_s, u"91000"_s);
        }
        type(form, u"source"_s, u"گزارش آزمون"_s);
        type(form, u"views"_s, u"1200"_s);
        // Typed, then emptied: sent as null.
        type(form, u"likes"_s, u"5"_s);
        type(form, u"likes"_s, QString());
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        // Both ids are read now, because a successful save closes the page and destroys it.
        const QString id = page->id();
        const QString requestId = page->requestId();
        // QPointer turns null when the page is destroyed, so waiting for that is waiting for the
        // save to succeed. After the wait "page" dangles and must not be used.
        QPointer<CorporateMetricEditor> guard(page);
        page->saveButton()->click();
        KORVATH_TRY_VERIFY(!guard);

        const OrderedJson record = lastSavedRecord();
        QCOMPARE(CorporateFixture::keysOf(record),
                 (QStringList{u"id"_s, u"version"_s, u"requestId"_s, u"altchaToken"_s, u"editConfirmed"_s, u"data"_s}));
        QCOMPARE(record["id"].get<std::string>(), id.toStdString());
        QCOMPARE(record["version"].get<std::string>(), "");
        QCOMPARE(record["requestId"].get<std::string>(), requestId.toStdString());
        QCOMPARE(record["editConfirmed"].get<bool>(), false);
        const OrderedJson data = record["data"];
        // Nobody picked a channel: 3 and 2 are the defaults of the monthly and the daily form, and
        // "basis" follows the kind as well.
        QCOMPARE(data["channel"].get<int>(), monthly ? 3 : 2);
        QCOMPARE(data["basis"].get<std::string>(), monthly ? "monthly-manual" : "daily-manual");
        QCOMPARE(data["from"].get<std::string>(), from.toStdString());
        QCOMPARE(data["to"].get<std::string>(), to.toStdString());
        QCOMPARE(data["year"].get<qint64>(), year);
        QCOMPARE(data["month"].get<int>(), month);
        // Numbers typed into the form travel as text. A metric that was emptied and one that was
        // never touched both go out as null, while untouched notes go out as an empty text.
        QCOMPARE(data["views"].get<std::string>(), "1200");
        QVERIFY(data["likes"].is_null());
        QVERIFY(data["contentCount"].is_null());
        QCOMPARE(data["notes"].get<std::string>(), "");
        QCOMPARE(data["disclosure"]["showName"].get<bool>(), true);
        QCOMPARE(fixture().requestsTo(test::challengeAction).last().jsonBody().value(u"action"_s).toString(), u"metrics.save"_s);
        QCOMPARE(storedMetric(id).value(u"state"_s).toInt(), 1);
    }

    void saveChecksRefuse_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<bool>("withMetric");
        QTest::addColumn<QString>("error");
        QTest::newRow("1299") << u"1299"_s << true << CorporateMetricEditor::yearError();
        QTest::newRow("1601") << u"1601"_s << true << CorporateMetricEditor::yearError();
        // Year, month and source are all valid in this row, so the absent metric is the one thing
        // left to refuse.
        QTest::newRow("no metric") << u"1403"_s << false << CorporateMetricEditor::noMetricError();
    }

    void saveChecksRefuse()
    {
        QFETCH(QString, year);
        QFETCH(bool, withMetric);
        QFETCH(QString, error);
        signIn({1125, 1126});
        CorporateMetricEditor *page = openEditor(std::nullopt);
        // Nothing has been typed yet, so the kind changes at once and the year field exists on the
        // next line.
        page->setMonthly(true);
        type(page->form(), u"year"_s, year);
        choose(page->form(), u"month"_s, 3);
        type(page->form(), u"source"_s, u"منبع"_s);
        if (withMetric)
            type(page->form(), u"views"_s, u"10"_s);
        test::await(page->save());
        QCOMPARE(page->error(), std::optional<QString>(error));
        // The checks come before any request: a refused form does not even ask for a challenge,
        // and the page stays open with what was typed.
        QCOMPARE(fixture().requestsTo(test::challengeAction).size(), 0);
        QCOMPARE(fixture().requestsTo(saveMetric).size(), 0);
        QCOMPARE(fixture().navigator->top(), page);
    }

    void switchingKindsStartsAfresh_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QVariant>("answer"); // to the question, when one is asked; invalid: dismissed
        QTest::addColumn<bool>("switches");
        // With nothing typed there is nothing to lose, so no question is asked and the switch goes
        // through. A dismissed question counts as a no.
        QTest::newRow("nothing typed") << false << QVariant() << true;
        QTest::newRow("typed, change") << true << QVariant(true) << true;
        QTest::newRow("typed, cancel") << true << QVariant(false) << false;
        QTest::newRow("typed, dismissed") << true << QVariant() << false;
    }

    void switchingKindsStartsAfresh()
    {
        QFETCH(bool, typed);
        QFETCH(QVariant, answer);
        QFETCH(bool, switches);
        signIn({1125, 1126});
        CorporateMetricEditor *page = openEditor(std::nullopt);
        QCOMPARE(page->values().value(u"channel"_s).scalar(), QJsonValue(2));
        if (typed) {
            type(page->form(), u"source"_s, u"منبع"_s);
            // 7 is the default of neither kind (daily 2, monthly 3), so the checks below can tell
            // a kept value from one that was reset.
            choose(page->form(), u"channel"_s, 7);
            // The chip of the kind in use changes nothing.
            page->dailyChip()->click();
            QVERIFY(page->dailyChip()->isChecked());
            QCOMPARE(page->values().value(u"source"_s).scalar(), QJsonValue(u"منبع"_s));
        }
        QVERIFY(dialogs().requests.isEmpty());
        // The question stays open until the user answers it.
        dialogs().holdUnanswered = true;
        page->monthlyChip()->click();
        if (typed) {
            // What was typed goes only with the user's say.
            KORVATH_TRY_COMPARE(dialogs().waiting(), 1);
            QCOMPARE(dialogs().requests.size(), 1);
            QCOMPARE(dialogs().requests.first().message, CorporateMetricEditor::kindQuestion());
            QCOMPARE(dialogs().requests.first().title, CorporateMetricEditor::kindTitle());
            QCOMPARE(dialogs().requests.first().options, QStringList{CorporateMetricEditor::kindTitle()});
            // Until then only the kind in use shows its tick.
            QVERIFY(page->dailyChip()->isChecked());
            QVERIFY(!page->monthlyChip()->isChecked());
            dialogs().answer(answer);
            KORVATH_TRY_COMPARE(dialogs().waiting(), 0);
            // Lets the code that waited for the answer run to its end; until then the page may
            // still show the old kind.
            QCoreApplication::processEvents();
        }
        QCOMPARE(page->isMonthly(), switches);
        QCOMPARE(page->monthlyChip()->isChecked(), switches);
        QCOMPARE(page->dailyChip()->isChecked(), !switches);
        // True in all four rows, for different reasons: after a switch the changed kind is itself
        // an edit, and after a refusal the typed source and channel are still there.
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        // A refused switch leaves everything as it was: the values, the text in the widgets and
        // the daily form with its date field.
        if (!switches) {
            QCOMPARE(page->values().value(u"source"_s).scalar(), QJsonValue(u"منبع"_s));
            QCOMPARE(page->values().value(u"channel"_s).scalar(), QJsonValue(7));
            QCOMPARE(page->form()->input(u"source"_s)->textField()->text(), u"منبع"_s);
            QVERIFY(page->form()->input(u"from"_s));
            return;
        }
        // A new form with the monthly defaults; the kind changed is an edit of its own.
        QCOMPARE(page->values().value(u"channel"_s).scalar(), QJsonValue(3));
        QVERIFY(page->values().value(u"source"_s).isNull());
        QVERIFY(page->form()->input(u"year"_s));
        // The two forms have different fields: "year" belongs to the monthly one and "from" to the
        // daily one, so this shows that the form itself was replaced.
        QVERIFY(!page->form()->input(u"from"_s));
        // Back with nothing typed in the monthly form: no question, and nothing left to lose.
        page->dailyChip()->click();
        QCoreApplication::processEvents();
        // The count has not grown since the first switch, 1 if something was typed and 0 if not,
        // so the way back asked nothing.
        QCOMPARE(dialogs().requests.size(), typed ? 1 : 0);
        QVERIFY(!page->isMonthly());
        QCOMPARE(page->values().value(u"channel"_s).scalar(), QJsonValue(2));
        QVERIFY(page->form()->input(u"from"_s));
        QVERIFY(!page->form()->input(u"year"_s));
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
    }

    void existingRecordsAreEditableOnlyWhenAllowed_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSet<qint64>>("permissions");
        QTest::addColumn<bool>("editable");
        QTest::newRow("draft daily") << u"metrics-2"_s << QSet<qint64>{1125, 1126} << true;
        QTest::newRow("draft, view only") << u"metrics-2"_s << QSet<qint64>{1125} << false;
        // Permissions do not help here: an observation stays read-only even for a user who holds
        // all three.
        QTest::newRow("observation") << u"metrics-3"_s << QSet<qint64>{1125, 1126, 1124} << false;
        QTest::newRow("published without 1124") << u"metrics-1"_s << QSet<qint64>{1125, 1126} << false;
        // Editing a published record takes 1124 as well as 1126; the row above lacks it and cannot
        // edit.
        QTest::newRow("published with 1124") << u"metrics-1"_s << QSet<qint64>{1125, 1126, 1124} << true;
    }

    void existingRecordsAreEditableOnlyWhenAllowed()
    {
        QFETCH(QString, id);
        QFETCH(QSet<qint64>, permissions);
        QFETCH(bool, editable);
        signIn(permissions);
        CorporateMetricEditor *page = openEditor(storedMetric(id));
        QVERIFY(!page->isNew());
        // A stored record keeps its kind, so the chips for choosing one are not made at all.
        QVERIFY(!page->dailyChip());
        QCOMPARE(page->id(), id);
        QCOMPARE(page->isEditable(), editable);
        QCOMPARE(page->form()->isFormEnabled(), editable);
        // Visibility and use are two rules. 1126 alone decides whether the button is seen, so a
        // published record without 1124 shows it disabled.
        QCOMPARE(page->saveButton()->isVisibleTo(page), permissions.contains(1126));
        QCOMPARE(page->saveButton()->isEnabled(), editable);
        // The line that marks a record as read-only appears for the observation alone, not where a
        // permission is what is lacking.
        QCOMPARE(page->readOnlyLine() != nullptr, id == u"metrics-3"_s);
        // The form edits a copy: the row the list holds is untouched.
        if (editable) {
            type(page->form(), u"source"_s, u"منبع ویرایش‌شده"_s);
            QVERIFY(storedMetric(id).value(u"data"_s).toObject().value(u"source"_s).toString() != u"منبع ویرایش‌شده"_s);
            QCOMPARE(page->values().value(u"source"_s).scalar().toString(), u"منبع ویرایش‌شده"_s);
        }
    }

    void confirmedRecordsSaveWithEditConfirmed_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("editConfirmed");
        QTest::newRow("draft") << u"metrics-2"_s << false;
        QTest::newRow("confirmed monthly") << u"metrics-4"_s << true;
    }

    void confirmedRecordsSaveWithEditConfirmed()
    {
        QFETCH(QString, id);
        QFETCH(bool, editConfirmed);
        signIn({1125, 1126});
        // Taken before the save, since the same record is read from the store again afterwards for
        // the comparison.
        const QJsonObject loaded = storedMetric(id).value(u"data"_s).toObject();
        CorporateMetricEditor *page = openEditor(storedMetric(id));
        QPointer<CorporateMetricEditor> guard(page);
        // Saves without editing anything: an unchanged record may be sent, and its data can then
        // be compared field by field.
        page->saveButton()->click();
        KORVATH_TRY_VERIFY(!guard);
        const OrderedJson record = lastSavedRecord();
        QCOMPARE(record["id"].get<std::string>(), id.toStdString());
        QCOMPARE(record["version"].get<std::string>(), "v1");
        QCOMPARE(record["editConfirmed"].get<bool>(), editConfirmed);
        const QJsonObject stored = storedMetric(id);
        // Saving puts the record back to draft, so a confirmed record has to be confirmed again.
        // "editConfirmed" is how the page tells the server that it is editing one.
        QCOMPARE(stored.value(u"state"_s).toInt(), 1);
        QVERIFY(stored.value(u"version"_s).toString() != u"v1"_s);
        // The data went back as it was loaded (a monthly record's days recomputed from its month).
        const QJsonObject saved = stored.value(u"data"_s).toObject();
        // For the monthly record, "from" and "to" pass only if the days worked out from its year
        // and month equal those it was loaded with.
        for (const QString &key : {u"channel"_s, u"from"_s, u"to"_s, u"year"_s, u"month"_s, u"source"_s, u"views"_s, u"likes"_s})
            QCOMPARE(saved.value(key), loaded.value(key));
    }

    void unknownOutcomesFollowUpTheSameRequest()
    {
        signIn({1125, 1126});
        CorporateMetricEditor *page = openEditor(storedMetric(u"metrics-2"_s));
        fixture().store().setFault(saveMetric, CorporateFault::ServerErrorAfterApply);
        test::await(page->save());
        QVERIFY(page->isUncertain());
        QVERIFY(page->hasPending());
        QCOMPARE(page->saveButton()->text(), CorporateMutation::followUpLabel());
        QVERIFY(page->saveButton()->isEnabled());
        // The form is locked so that the follow-up cannot differ from the request it asks about.
        QVERIFY(!page->form()->isFormEnabled());
        QPointer<CorporateMetricEditor> guard(page);
        page->saveButton()->click();
        KORVATH_TRY_VERIFY(!guard);
        const QList<devserver::RecordedRequest> sent = fixture().requestsTo(saveMetric);
        QCOMPARE(sent.size(), 2);
        // The follow-up repeats the first body exactly, request id and token included, so the
        // server can recognise it as the same request. That is also why only one challenge was
        // requested.
        QCOMPARE(sent.at(0).body, sent.at(1).body);
        QCOMPARE(fixture().requestsTo(test::challengeAction).size(), 1);
    }

    void refusalsTakeANewRequestId()
    {
        signIn({1125, 1126});
        QJsonObject stale = storedMetric(u"metrics-2"_s);
        // The store holds version v1, so v0 plays a record that someone else has changed since it
        // was loaded.
        stale.insert(u"version"_s, u"v0"_s);
        CorporateMetricEditor *page = openEditor(stale);
        const QString id = page->id();
        const QString first = page->requestId();
        test::await(page->save());
        QCOMPARE(page->error(), std::optional<QString>(CorporateMutation::refusedText()));
        // A refusal is a definite answer, unlike a server error, so there is nothing to follow up
        // and the form can be sent again.
        QVERIFY(!page->isUncertain());
        QCOMPARE(page->id(), id);
        // The refused attempt is over, so the next save must be a new request for the same record:
        // the request id changes and the record's id stays.
        QVERIFY(page->requestId() != first);
        QCOMPARE(fixture().navigator->top(), page);
    }

    void leavingTypedEditsAsks()
    {
        signIn({1125, 1126});
        CorporateMetricEditor *page = openEditor(storedMetric(u"metrics-2"_s));
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        type(page->form(), u"notes"_s, u"یادداشت"_s);
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        // Escape asks; staying keeps the page.
        dialogs().answer(false);
        fixture().navigator->goBack();
        KORVATH_TRY_COMPARE(dialogs().requests.size(), 1);
        // The wait above only shows that the question was asked. Running the pending events lets
        // the leaving code act on the answer before the top page is checked.
        QCoreApplication::processEvents();
        QCOMPARE(fixture().navigator->top(), page);
        // Undoing the edit leaves without a question.
        type(page->form(), u"notes"_s, QString());
        // Changes are found by comparing with the values as loaded, not by a flag raised at the
        // first edit: with the notes emptied again, the form equals the record it opened with.
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
    }
};

KORVATH_TEST_MAIN(CorporateMetricsTest)
#include "corporate_metrics_test.moc"
