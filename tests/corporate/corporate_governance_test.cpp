// The governance and finance registers against the stand-in: the list page (its query, the
// filter sheet, the pager, the actions a row offers, the payroll command, the history, the
// action grid's layout) and the two pages on one record: the draft editor (the body it saves,
// its checks, who may edit, the election import) and the action page (paths, tokens, bodies).
#include "admin_console/admin_fact.h"
#include "admin_console/content_fields.h"
#include "admin_console/content_input.h"
#include "admin_console/content_report_page.h"
#include "admin_console/section_heading.h"
#include "corporate/admin_governance.h"
#include "corporate/corporate_action_grid.h"
#include "corporate/corporate_command_page.h"
#include "corporate/corporate_mutation.h"
#include "corporate/governance_action_page.h"
#include "corporate/governance_editor.h"
#include "corporate/governance_rules.h"
#include "core/kit/chip.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/solar_date_field.h"
#include "core/kit/text_block.h"
#include "core/kit/text_scale.h"
#include "core/net/portal_client.h"
#include "core/text/persian_format.h"
#include "corporate_test_case.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::CorporateFault;
using korvath::test::CorporateFixture;
using korvath::test::registerOf;

namespace {


// Turns a row's offered actions into their button texts, keeping the order, so that the rule
// behind rowActions can be compared with what a card draws.
QStringList labelsOf(const QList<GovernanceRowAction> &actions)
{
    QStringList labels;
    for (GovernanceRowAction action : actions)
        labels.append(governanceRowActionLabel(action));
    return labels;
}

// The "action" of every token request, in order.
QStringList tokenActions(const QList<devserver::RecordedRequest> &requests)
{
    // Keeps order and repeats, so a comparison checks which tokens were asked for and how many: a
    // draft that is saved twice with a fresh token each time gives the same action twice.
    QStringList actions;
    for (const devserver::RecordedRequest &request : requests)
        actions.append(QString::fromStdString(CorporateFixture::orderedBody(request)["action"].get<std::string>()));
    return actions;
}

} // namespace

class CorporateGovernanceTest : public QObject, private test::CorporateTestCase
{
    Q_OBJECT

private:
    // On return the first load is over, which the tests rely on: they read the first request or
    // the rows at once, and count later loads from one.
    AdminGovernancePage *openList(const QString &segment)
    {
        auto *page = new AdminGovernancePage(client(), registerOf(segment));
        pushLoaded(page);
        return page;
    }

    // Without a record the page starts a new draft, with one it edits that record. An accepted
    // save closes and destroys the page, so callers that save hold a QPointer and wait for it to
    // turn null instead of touching the page again.
    GovernanceEditor *openEditor(const QString &segment, std::optional<QJsonObject> record)
    {
        return push(new GovernanceEditor(client(), registerOf(segment), std::move(record)));
    }

    // The action is the plain word the register's rules use: "confirm", "publish", "change" or
    // "disclosure" in these tests. As with the editor, an accepted submit destroys the page.
    GovernanceActionPage *openAction(const QString &segment, const QJsonObject &record, const QString &action)
    {
        return push(new GovernanceActionPage(client(), registerOf(segment), record, action));
    }

    // A stored record whose data has other values (the version stays, so a save is taken).
    QJsonObject storedWith(const QString &key, const QString &id, const QJsonObject &changes)
    {
        // The merge is shallow: members named in changes replace or join those in data, and the
        // rest stay. Only the returned copy is altered. A test that needs the server to hold the
        // same values has to write the record back to the store itself.
        QJsonObject record = stored(key, id);
        QJsonObject data = record.value(u"data"_s).toObject();
        for (auto it = changes.begin(); it != changes.end(); ++it)
            data.insert(it.key(), it.value());
        // toObject gave a copy, so the changed data has to be put back into the record or the
        // changes would be lost.
        record.insert(u"data"_s, data);
        return record;
    }

    // Drives the filter sheet: picks a state chip (none: leave it), types the dates, applies.
    void applyFilters(AdminGovernancePage *page, const QString &stateChip, const QString &from, const QString &to)
    {
        // Both the script and the answer are set before openFilters is awaited, since the await
        // leaves no point in between at which to set them. The values are captured by copy.
        dialogs().onShow = [stateChip, from, to](QDialog *dialog) {
            if (!stateChip.isEmpty()) {
                for (Chip *chip : dialog->findChildren<Chip *>()) {
                    if (chip->text() == stateChip)
                        chip->click();
                }
            }
            auto *form = dialog->findChild<ContentFields *>();
            // Both dates are written on every call, so an empty argument clears the field, unlike
            // an empty state chip, which leaves the chips as they are.
            form->input(u"from"_s)->dateField()->setText(from);
            form->input(u"to"_s)->dateField()->setText(to);
        };
        dialogs().answer(int(QDialog::Accepted));
        test::await(page->openFilters());
        // The script looks for the filter form's fields, so it must not run on a dialog that a
        // later step of the same test opens.
        dialogs().onShow = {};
    }

private Q_SLOTS:
    // Set once for all tests, as the pages are laid out from right to left. The action grid test
    // turns its own grid back to left to right, because it compares positions.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    void init() { m_corporate = std::make_unique<CorporateFixture>(); }
    void cleanup()
    {
        // The text scale is global and outlives the fixture. The action grid test raises it to as
        // much as 1.5, and cleanup also runs after a failed check, so later tests start at 1.0
        // again.
        setTextScaleFactor(1.0);
        m_corporate.reset();
    }

    // ---- the list ----

    void listQueryFollowsTheFilters_data()
    {
        QTest::addColumn<QString>("stateChip");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("query"); // after page and pageSize
        QTest::addColumn<QString>("button");
        QTest::newRow("none") << QString() << QString() << QString() << QString() << u"فیلترها"_s;
        QTest::newRow("a state only") << u"تأیید شده"_s << QString() << QString() << u"&state=2"_s << u"فیلترها • فعال"_s;
        QTest::newRow("from alone sends no to") << QString() << u"2021-01-01"_s << QString() << u"&from=2021-01-01"_s
                                                << u"فیلترها • فعال"_s;
        QTest::newRow("a time of day is cut before T") << QString() << u"2021-01-01T10:30:00"_s << u"2024-12-31T23:00:00"_s
                                                       << u"&from=2021-01-01&to=2024-12-31"_s << u"فیلترها • فعال"_s;
        // The range includes its end: one and the same day in both fields is sent.
        // anInvertedRangeIsRefusedWithoutALoad takes the end one day back, to 2023-03-20, and is
        // refused.
        QTest::newRow("to equal to from is taken") << u"پیش‌نویس"_s << u"2023-03-21"_s << u"2023-03-21"_s
                                                   << u"&state=1&from=2023-03-21&to=2023-03-21"_s << u"فیلترها • فعال"_s;
    }

    void listQueryFollowsTheFilters()
    {
        QFETCH(QString, stateChip);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, query);
        QFETCH(QString, button);
        signIn({1106});
        AdminGovernancePage *page = openList(u"board-terms"_s);
        // The baseline: with no filter in force the first load sends neither state nor dates, not
        // even as empty parameters.
        QCOMPARE(requestsTo(u"Corporate/GetTerms"_s).last().query.toString(QUrl::FullyDecoded), u"page=1&pageSize=20"_s);
        applyFilters(page, stateChip, from, to);
        // The request count is awaited first. Waiting only for isLoading to turn false could
        // succeed before the second load had begun.
        KORVATH_TRY_COMPARE(requestsTo(u"Corporate/GetTerms"_s).size(), 2);
        KORVATH_TRY_VERIFY(!page->isLoading());
        // The whole query is compared as text, so the order of the parameters counts, as does the
        // absence of a filter that was not set. For the state row it reads
        // "page=1&pageSize=20&state=2".
        QCOMPARE(requestsTo(u"Corporate/GetTerms"_s).last().query.toString(QUrl::FullyDecoded), u"page=1&pageSize=20"_s + query);
        QCOMPARE(page->filterButton()->text(), button);
        QVERIFY(!page->error());
    }

    void anInvertedRangeIsRefusedWithoutALoad()
    {
        signIn({1106});
        AdminGovernancePage *page = openList(u"board-terms"_s);
        // The chip is a valid choice and the dates are not: the end lies one day before the start.
        // This shows that the sheet's values are taken together or not at all.
        applyFilters(page, u"منتشر شده"_s, u"2023-03-21"_s, u"2023-03-20"_s);
        QCOMPARE(page->error(), std::optional<QString>(AdminGovernancePage::rangeErrorText()));
        QCoreApplication::processEvents();
        QCOMPARE(requestsTo(u"Corporate/GetTerms"_s).size(), 1);
        // The filters in force stay as they were, the state chip included.
        QVERIFY(!page->stateFilter());
        QVERIFY(page->fromText().isEmpty());
        QVERIFY(page->toText().isEmpty());
        // Closing the sheet without applying changes nothing either. The sheet is taller than
        // its filters: they stay at their heights, the space below them.
        int spare = -1;
        // Its chips and fields keep the sheets' side margins, clear of the edges.
        int sideRoom = -1;
        // Both results start at -1, and both helpers also answer -1 for a dialog that is not a
        // sheet with a body. The checks below therefore fail if this script never runs or meets
        // another dialog.
        dialogs().onShow = [&spare, &sideRoom](QDialog *dialog) {
            // The two helpers lay the sheet out differently: this one stretches the body's layout
            // to a fixed 428 by 1400, while the next shows the sheet and resizes it to 460 by 740
            // before it measures.
            spare = CorporateFixture::spareBelowSheetBody(dialog);
            sideRoom = CorporateFixture::sheetBodySideRoom(dialog);
        };
        dialogs().answer(int(QDialog::Rejected));
        test::await(page->openFilters());
        dialogs().onShow = {};
        QCOMPARE(requestsTo(u"Corporate/GetTerms"_s).size(), 1);
        QVERIFY2(spare > 0, qPrintable(QString::number(spare)));
        // The margin itself is enough, more is allowed. The room is the smallest over all visible
        // widgets and both sides, so a single chip or field that reaches into a margin fails the
        // check.
        QVERIFY2(sideRoom >= AdminSheet::formMargins().left(), qPrintable(QString::number(sideRoom)));
    }

    void pagerFollowsTheTotal_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("pages"); // how far "بعدی" is taken
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        // Twenty records fill exactly one page of 20, so nothing follows. One more record is the
        // smallest total that opens a second page.
        QTest::newRow("20 on page 1") << 20 << 0 << false << false;
        QTest::newRow("21 on page 1") << 21 << 0 << false << true;
        QTest::newRow("page 2 of 21") << 21 << 1 << true << false;
    }

    void pagerFollowsTheTotal()
    {
        QFETCH(int, records);
        QFETCH(int, pages);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        {
            QMutexLocker lock(&fixture().store().mutex());
            QList<QJsonObject> &rows = fixture().store().records(u"terms"_s);
            const QJsonObject sample = rows.first();
            // Rows are only added, so the register must start with at least one and no more than
            // the wanted number. The sample is a copy, because appending can move the list's
            // elements, and each new id takes the current size to stay distinct.
            while (rows.size() < records) {
                QJsonObject row = sample;
                row.insert(u"id"_s, u"terms-extra-%1"_s.arg(rows.size()));
                rows.append(row);
            }
        }
        signIn({1106});
        AdminGovernancePage *page = openList(u"board-terms"_s);
        for (int step = 0; step < pages; ++step) {
            page->nextButton()->click();
            KORVATH_TRY_VERIFY(!page->isLoading());
        }
        QCOMPARE(page->totalCount(), qint64(records));
        QCOMPARE(page->pageNumber(), 1 + pages);
        // Page 1 shows at most 20 rows and page 2 the remainder: 21 records give min(21, 20) = 20
        // and then 21 - 20 = 1. The formula covers these two pages, so a row with pages above 1
        // would need another.
        QCOMPARE(page->rows().size(), pages == 0 ? qMin(records, 20) : records - 20);
        QCOMPARE(page->previousButton()->isEnabled(), previous);
        QCOMPARE(page->nextButton()->isEnabled(), next);
        QCOMPARE(page->countLine()->text(), persianNumber(qint64(records)) + u" رکورد"_s);
    }

    void listFailuresShowTheirText_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("an object without totalCount") << int(CorporateFault::NoTotalCount);
        QTest::newRow("items that are not a list") << int(CorporateFault::ObjectForList);
        QTest::newRow("a server error") << int(CorporateFault::ServerErrorBeforeApply);
    }

    void listFailuresShowTheirText()
    {
        QFETCH(int, fault);
        // Set before the list opens, so that the first load meets it. It is not cleared before the
        // retry, which succeeds: a fault is used up by one request.
        fixture().store().setFault(u"Corporate/GetMeetings"_s, CorporateFault(fault));
        signIn({1106});
        AdminGovernancePage *page = openList(u"meetings"_s);
        // A reply of the wrong shape must give the same text as a server error. Taken for an empty
        // list, it would hide the failure.
        QCOMPARE(page->error(), std::optional<QString>(AdminGovernancePage::failureText()));
        QVERIFY(page->rows().isEmpty());
        // The frame's retry loads again.
        page->retryButton()->click();
        KORVATH_TRY_VERIFY(!page->isLoading());
        QVERIFY(!page->error());
        QCOMPARE(page->rows().size(), 4);
    }

    void rowFactsLeaveOutWhatIsNull_data()
    {
        QTest::addColumn<QString>("segment");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QStringList>("dates"); // the "تاریخ" and "شروع" facts, label=value
        // A default QJsonValue is JSON null, so the member is present in the record without a
        // value, not absent from it.
        QTest::newRow("a meeting without its day") << u"meetings"_s << u"heldOn"_s << QJsonValue() << QStringList{};
        // 2024-03-20 is the first day of 1403 in the Solar Hijri calendar, so the fact reads 1
        // Farvardin 1403 in Persian digits.
        QTest::newRow("a meeting on its day") << u"meetings"_s << u"heldOn"_s << QJsonValue(u"2024-03-20"_s)
                                              << QStringList{u"تاریخ=۱ فروردین ۱۴۰۳"_s};
        QTest::newRow("a term without its start") << u"board-terms"_s << u"startsOn"_s << QJsonValue() << QStringList{};
        QTest::newRow("a term with its start") << u"board-terms"_s << u"startsOn"_s << QJsonValue(u"2024-03-20"_s)
                                               << QStringList{u"شروع=۱ فروردین ۱۴۰۳"_s};
    }

    // A date the record leaves null has no row: never "null" on the card.
    void rowFactsLeaveOutWhatIsNull()
    {
        QFETCH(QString, segment);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QStringList, dates);
        const QString storeKey = registerOf(segment).key;
        {
            QMutexLocker lock(&fixture().store().mutex());
            QList<QJsonObject> &rows = fixture().store().records(storeKey);
            // One row is kept so that every fact found on the page belongs to the record under
            // test. Both dates are then removed, so a date fact can come only from the member this
            // data row sets.
            rows = {rows.first()};
            QJsonObject data = rows.first().value(u"data"_s).toObject();
            data.remove(u"heldOn"_s);
            data.remove(u"startsOn"_s);
            data.insert(key, value);
            rows.first().insert(u"data"_s, data);
        }
        signIn({1106});
        AdminGovernancePage *page = openList(segment);
        QCOMPARE(page->rows().size(), 1);
        QStringList shown;
        for (const AdminFact *fact : page->rowList()->findChildren<AdminFact *>()) {
            // Covers every fact on the card, not only the dates, while the comparison after the
            // loop takes just the two date labels.
            QVERIFY2(!fact->value().contains(u"null"_s), qPrintable(fact->value()));
            if (fact->label() == u"تاریخ"_s || fact->label() == u"شروع"_s)
                shown.append(fact->label() + u'=' + fact->value());
        }
        QCOMPARE(shown, dates);
    }

    void rowActionsFollowStateAndPermissions_data()
    {
        // A JSON value instead of a number, because the rows also try null and text as a state.
        QTest::addColumn<QJsonValue>("state");
        QTest::addColumn<QSet<qint64>>("permissions");
        QTest::addColumn<QStringList>("labels");
        const QSet<qint64> all{1106, 1107, 1108, 1124, 1129};
        // Archived is final: even with all five permissions the card keeps only the details and
        // the history.
        QTest::newRow("archived") << QJsonValue(4) << all << QStringList{u"جزئیات"_s, u"تاریخچه"_s};
        // On a confirmed record 1124 brings both publishing and the site display. The next row
        // adds 1129, which brings the history and nothing else.
        QTest::newRow("confirmed with 1124, no confirm") << QJsonValue(2) << QSet<qint64>{1106, 1124}
                                                         << QStringList{u"جزئیات"_s, u"انتشار"_s, u"نمایش در سایت"_s};
        QTest::newRow("the same with 1129") << QJsonValue(2) << QSet<qint64>{1106, 1124, 1129}
                                            << QStringList{u"جزئیات"_s, u"انتشار"_s, u"نمایش در سایت"_s, u"تاریخچه"_s};
        // Holding 1124 is not enough on a draft: it offers neither publishing nor the site
        // display. Confirming is offered here and is gone from the published row below.
        QTest::newRow("draft, everything") << QJsonValue(1) << all
                                           << QStringList{u"جزئیات"_s, u"تأیید"_s, u"اصلاح وضعیت"_s, u"تاریخچه"_s};
        QTest::newRow("published, everything") << QJsonValue(3) << all
                                               << QStringList{u"جزئیات"_s, u"اصلاح وضعیت"_s, u"نمایش در سایت"_s, u"تاریخچه"_s};
        QTest::newRow("no state") << QJsonValue() << all << QStringList{u"جزئیات"_s, u"اصلاح وضعیت"_s, u"تاریخچه"_s};
        // The text "2" is not read as state 2. It counts as no known state, like null above, so
        // confirming, publishing and the site display are missing while the status correction and
        // the history stay.
        QTest::newRow("a state as text") << QJsonValue(u"2"_s) << all << QStringList{u"جزئیات"_s, u"اصلاح وضعیت"_s, u"تاریخچه"_s};
        QTest::newRow("view only") << QJsonValue(1) << QSet<qint64>{1106} << QStringList{u"جزئیات"_s};
    }

    void rowActionsFollowStateAndPermissions()
    {
        QFETCH(QJsonValue, state);
        QFETCH(QSet<qint64>, permissions);
        QFETCH(QStringList, labels);
        {
            QMutexLocker lock(&fixture().store().mutex());
            QList<QJsonObject> &rows = fixture().store().records(u"resolutions"_s);
            rows = {rows.first()};
            rows.first().insert(u"state"_s, state);
        }
        signIn(permissions);
        AdminGovernancePage *page = openList(u"resolutions"_s);
        QCOMPARE(page->rows().size(), 1);
        // Checks the rule first and the drawing after it, so a failure tells whether rowActions or
        // the card is wrong.
        QCOMPARE(labelsOf(page->rowActions(page->rows().first())), labels);
        // The card draws exactly those buttons, in that order.
        QStringList drawn;
        // The buttons come in the order of the object tree, not by their place on the screen, so
        // the check relies on the card adding them in the order offered.
        for (QAbstractButton *button : page->rowList()->findChildren<QAbstractButton *>(u"rowAction"_s))
            drawn.append(button->text());
        QCOMPARE(drawn, labels);
    }

    void payrollIsOfferedOnEngagementsWith1110_data()
    {
        QTest::addColumn<QString>("segment");
        QTest::addColumn<QSet<qint64>>("permissions");
        QTest::addColumn<bool>("shown");
        QTest::newRow("engagements with 1110") << u"engagements"_s << QSet<qint64>{1114, 1110} << true;
        // Neither of the other permissions stands in for 1110. The row below has 1110 on another
        // register, so both the register and the permission must fit.
        QTest::newRow("engagements without 1110") << u"engagements"_s << QSet<qint64>{1114, 1115, 1111} << false;
        QTest::newRow("finance entries with 1110") << u"finance-entries"_s << QSet<qint64>{1109, 1110} << false;
    }

    void payrollIsOfferedOnEngagementsWith1110()
    {
        QFETCH(QString, segment);
        QFETCH(QSet<qint64>, permissions);
        QFETCH(bool, shown);
        signIn(permissions);
        AdminGovernancePage *page = openList(segment);
        // Asks whether the button would show within the page, so the answer does not depend on the
        // windows around it.
        QCOMPARE(page->payrollButton()->isVisibleTo(page), shown);
        if (!shown)
            return;
        page->payrollButton()->click();
        // Read straight after the click with no wait, so the command page has to be on top by the
        // time the click returns. Any other page makes the cast null.
        auto *command = qobject_cast<CorporateCommandPage *>(fixture().navigator->top());
        QVERIFY(command);
        QCOMPARE(command->shape().endpoint.actionText(), u"Corporate/GeneratePayroll"_s);
        QCOMPARE(command->shape().permission, qint64(1110));
        // Escape goes back to the list, which does not load again.
        fixture().navigator->goBack();
        KORVATH_TRY_COMPARE(fixture().navigator->top(), page);
        QCoreApplication::processEvents();
        QCOMPARE(requestsTo(registerOf(segment).list.actionText()).size(), 1);
    }

    void historyOpensTheRecordsChanges()
    {
        signIn({1106, 1108, 1129});
        AdminGovernancePage *page = openList(u"meetings"_s);
        // A confirmation leaves a change to read.
        const QJsonObject draft = stored(u"meetings"_s, u"meetings-4"_s);
        // The confirmation goes through the real action page, pushed above the list. The list must
        // be back on top before its history is opened, or the report would be pushed over the
        // wrong page.
        GovernanceActionPage *confirm = openAction(u"meetings"_s, draft, u"confirm"_s);
        test::await(confirm->submit());
        KORVATH_TRY_COMPARE(fixture().navigator->top(), page);
        QJsonObject row;
        // Only a matching id replaces row. When the list lacks meetings-4, row stays empty and the
        // check below fails instead of opening the history of another record.
        for (const QJsonObject &candidate : page->rows())
            row = candidate.value(u"id"_s) == QJsonValue(u"meetings-4"_s) ? candidate : row;
        QVERIFY(!row.isEmpty());
        page->history(row);
        auto *report = qobject_cast<ContentReportPage *>(fixture().navigator->top());
        QVERIFY(report);
        QCOMPARE(report->title(), u"تاریخچهٔ تغییرات"_s);
        QCOMPARE(report->path(), u"Corporate/History"_s);
        QCOMPARE(report->permission(), qint64(1129));
        KORVATH_TRY_VERIFY(!report->isLoading());
        // The report asks by the register's number, 4 for meetings, together with the record's id.
        // The total of 1 below is the confirmation made above, so the sample record must start
        // without changes.
        QCOMPARE(requestsTo(u"Corporate/History"_s).last().query.toString(QUrl::FullyDecoded),
                 u"kind=4&id=meetings-4&page=1&pageSize=20"_s);
        QCOMPARE(report->reply().toObject().value(u"totalCount"_s).toInt(), 1);
    }

    void actionGridLaysOutTwoColumnsOrOne_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<int>("rows");
        // Two columns share the width less the gap: (400 - 8) / 2 = 196. The fifth button has no
        // partner and takes the full 400, so five buttons make three rows.
        QTest::newRow("400 at scale 1") << 400 << 1.0 << QList<int>{196, 196, 196, 196, 400} << 3;
        QTest::newRow("400 at scale 1.5") << 400 << 1.5 << QList<int>{400, 400, 400, 400, 400} << 5;
        // One pixel below the smallest width used here for two columns, so each button takes the
        // whole width and a row of its own.
        QTest::newRow("279 at scale 1") << 279 << 1.0 << QList<int>{279, 279, 279, 279, 279} << 5;
        // Two columns still hold at width 280 and scale 1.3, with (280 - 8) / 2 = 136 each. Scale
        // 1.5 gives one column even at 400, so the text size alone can force it.
        QTest::newRow("280 at scale 1.3") << 280 << 1.3 << QList<int>{136, 136, 136, 136, 280} << 3;
    }

    void actionGridLaysOutTwoColumnsOrOne()
    {
        QFETCH(int, width);
        QFETCH(qreal, scale);
        QFETCH(QList<int>, widths);
        QFETCH(int, rows);
        setTextScaleFactor(scale);
        // The widths are first checked as plain arithmetic, then again on shown buttons, so the
        // layout cannot drift away from the calculation.
        QCOMPARE(CorporateActionGrid::boxWidths(5, width, scale), widths);
        QList<QAbstractButton *> buttons;
        for (int index = 0; index < 5; ++index)
            buttons.append(new TonalButton(u"اقدام %1"_s.arg(index)));
        CorporateActionGrid grid(buttons);
        // Without this the grid would take the application's right-to-left direction. The second
        // button would then lie left of the first, and the gap measured at the end would come out
        // negative.
        grid.setLayoutDirection(Qt::LeftToRight);
        grid.resize(width, grid.heightForWidth(width));
        grid.show();
        QCoreApplication::processEvents();
        QCOMPARE(grid.width(), width);
        QSet<int> tops;
        int previousBottom = -1;
        for (qsizetype index = 0; index < buttons.size(); ++index) {
            const QRect box = buttons.at(index)->geometry();
            QCOMPARE(box.width(), widths.at(index));
            QVERIFY(box.left() >= 0 && box.right() < width);
            // A top not seen before marks a new row. QRect::bottom is the last pixel inside the
            // box, hence the + 1: a row from 0 to 39 ends at 40, and with the gap of 8 the next
            // starts at 48.
            if (!tops.contains(box.top())) {
                // A new row starts 8 below the last one.
                if (previousBottom >= 0)
                    QCOMPARE(box.top(), previousBottom + 1 + CorporateActionGrid::gap);
                tops.insert(box.top());
            }
            previousBottom = box.bottom();
        }
        QCOMPARE(tops.size(), rows);
        // After the loop previousBottom belongs to the last button, so the asked height must end
        // with it and leave no gap below.
        QCOMPARE(grid.heightForWidth(width), previousBottom + 1);
        // Two buttons side by side leave the gap between them.
        if (rows == 3)
            QCOMPARE(buttons.at(1)->geometry().left() - buttons.at(0)->geometry().right() - 1, CorporateActionGrid::gap);
    }

    // ---- the draft editor ----

    void aNewDraftKeepsItsFirstRequestIdAsItsId()
    {
        // Follows one new draft through a refused and an accepted save. The draft's id stays what
        // it was from the start, while the request id changes after the refusal.
        signIn({1106, 1107});
        GovernanceEditor *page = openEditor(u"board-terms"_s, std::nullopt);
        // Kept before the first save, because the page replaces its request id later while the
        // record goes on using this one as its id.
        const QString first = page->requestId();
        QCOMPARE(page->id(), QJsonValue(first));
        QCOMPARE(page->row().value(u"state"_s), QJsonValue(1));
        type(page->form(), u"title"_s, u"دورهٔ پنجم"_s);
        type(page->form(), u"startsOn"_s, u"2025-03-21"_s);
        // Refused (a reply of false): the next attempt is a new request for the same draft.
        fixture().store().setFault(u"Corporate/SaveTerm"_s, CorporateFault::ReplyFalse);
        test::await(page->save());
        QCOMPARE(page->error(), std::optional<QString>(CorporateMutation::refusedText()));
        // A refusal is a known outcome, so the next attempt counts as a new request. Compare
        // unknownOutcomesFollowUpTheSameRequest, where the id and the whole body must be repeated.
        QVERIFY(page->requestId() != first);
        QCOMPARE(page->id(), QJsonValue(first));
        // The page's closing is the sign that the save was taken. The pointer turns null when the
        // page is destroyed, and page itself must not be used after that.
        QPointer<GovernanceEditor> guard(page);
        test::await(page->save());
        KORVATH_TRY_VERIFY(!guard);
        const QList<devserver::RecordedRequest> sent = requestsTo(u"Corporate/SaveTerm"_s);
        QCOMPARE(sent.size(), 2);
        const OrderedJson firstRecord = CorporateFixture::orderedBody(sent.at(0))["record"];
        const OrderedJson secondRecord = CorporateFixture::orderedBody(sent.at(1))["record"];
        // The order of the members is checked as well as their names, which is why the body is
        // read as ordered JSON.
        QCOMPARE(CorporateFixture::keysOf(secondRecord),
                 (QStringList{u"id"_s, u"version"_s, u"requestId"_s, u"altchaToken"_s, u"editConfirmed"_s, u"data"_s}));
        QCOMPARE(QString::fromStdString(firstRecord["id"].get<std::string>()), first);
        QCOMPARE(QString::fromStdString(firstRecord["requestId"].get<std::string>()), first);
        QCOMPARE(QString::fromStdString(secondRecord["id"].get<std::string>()), first);
        QVERIFY(secondRecord["requestId"] != firstRecord["requestId"]);
        // A new draft has no stored version to name, so the member is sent as an empty text and
        // not left out. The same goes for editConfirmed, sent as false.
        QCOMPARE(secondRecord["version"], OrderedJson(""));
        QCOMPARE(secondRecord["editConfirmed"], OrderedJson(false));
        QCOMPARE(secondRecord["data"]["startsOn"], OrderedJson("2025-03-21"));
        // Two entries, because the refused attempt's token is not used again: the second save asks
        // for its own.
        QCOMPARE(tokenActions(requestsTo(test::challengeAction)), (QStringList{u"terms.save"_s, u"terms.save"_s}));
        QCOMPARE(stored(u"terms"_s, first).value(u"state"_s), QJsonValue(1));
    }

    void editsPastDraftAreConfirmedFirst_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("sent");
        // Asked is false, so no answer is scripted for a draft, and the check on the number of
        // dialogs shows that none was opened.
        QTest::newRow("draft: false, no question") << u"terms-4"_s << false << true << true;
        QTest::newRow("confirmed: true after yes") << u"terms-3"_s << true << true << true;
        QTest::newRow("published: true after yes") << u"terms-2"_s << true << true << true;
        QTest::newRow("confirmed: nothing after no") << u"terms-3"_s << true << false << false;
    }

    void editsPastDraftAreConfirmedFirst()
    {
        QFETCH(QString, id);
        QFETCH(bool, asked);
        QFETCH(bool, answer);
        QFETCH(bool, sent);
        signIn({1106, 1107, 1108, 1124});
        const QJsonObject record = stored(u"terms"_s, id);
        GovernanceEditor *page = openEditor(u"board-terms"_s, record);
        QVERIFY(page->isEditable());
        if (asked)
            dialogs().answer(answer);
        test::await(page->save());
        QCOMPARE(dialogs().requests.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(dialogs().requests.first().title, u"اصلاح رکورد تأییدشده"_s);
        QCOMPARE(requestsTo(u"Corporate/SaveTerm"_s).size(), sent ? 1 : 0);
        if (!sent)
            return;
        const OrderedJson body = lastBody(u"Corporate/SaveTerm"_s)["record"];
        // The flag follows the state the record had when it was opened: state 1 gives false and no
        // question, states 2 and 3 give true after the user agreed.
        QCOMPARE(body["editConfirmed"], OrderedJson(record.value(u"state"_s).toInt() > 1));
        // The version sent is the one loaded with the record, unchanged by the edit.
        QCOMPARE(QString::fromStdString(body["version"].get<std::string>()), record.value(u"version"_s).toString());
        // The server turned it back into a draft.
        QCOMPARE(stored(u"terms"_s, id).value(u"state"_s), QJsonValue(1));
    }

    void editabilityFollowsStateAndPermissions_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSet<qint64>>("permissions");
        QTest::addColumn<bool>("editable");
        const QSet<qint64> all{1106, 1107, 1108, 1124};
        QTest::newRow("archived, everything") << u"resolutions-1"_s << all << false;
        // A published record needs 1107, 1108 and 1124 together. The two rows below each take one
        // of them away and lose the right to edit.
        QTest::newRow("published, everything") << u"resolutions-2"_s << all << true;
        QTest::newRow("published without 1124") << u"resolutions-2"_s << QSet<qint64>{1106, 1107, 1108} << false;
        QTest::newRow("published without confirm") << u"resolutions-2"_s << QSet<qint64>{1106, 1107, 1124} << false;
        // Confirmed records need 1107 and 1108 but not 1124, and drafts need 1107 alone. In the
        // last row the other two permissions do not make up for its absence.
        QTest::newRow("confirmed with confirm") << u"resolutions-3"_s << QSet<qint64>{1106, 1107, 1108} << true;
        QTest::newRow("confirmed without confirm") << u"resolutions-3"_s << QSet<qint64>{1106, 1107, 1124} << false;
        QTest::newRow("draft with save only") << u"resolutions-4"_s << QSet<qint64>{1106, 1107} << true;
        QTest::newRow("draft without save") << u"resolutions-4"_s << QSet<qint64>{1106, 1108, 1124} << false;
    }

    void editabilityFollowsStateAndPermissions()
    {
        QFETCH(QString, id);
        QFETCH(QSet<qint64>, permissions);
        QFETCH(bool, editable);
        signIn(permissions);
        GovernanceEditor *page = openEditor(u"resolutions"_s, stored(u"resolutions"_s, id));
        QCOMPARE(page->isEditable(), editable);
        QCOMPARE(page->form()->isFormEnabled(), editable);
        // Visibility and enabling follow different rules: 1107 alone shows the button, while
        // enabling it also takes the state into account. An archived record thus shows a disabled
        // button.
        QCOMPARE(page->saveButton()->isVisibleTo(page), permissions.contains(1107));
        QCOMPARE(page->saveButton()->isEnabled(), editable);
        // A save that may not happen sends nothing; past a draft it is confirmed first.
        if (page->row().value(u"state"_s).toInt() > 1)
            dialogs().answer(true);
        // Called directly, past the disabled button, to show that save itself refuses. The token
        // comes before the record is sent, so no token request means that nothing was sent.
        test::await(page->save());
        QCOMPARE(requestsTo(test::challengeAction).size(), editable ? 1 : 0);
    }

    void rowsWithoutObjectDataAreReadOnly()
    {
        signIn({1106, 1107, 1108, 1124});
        QJsonObject record = stored(u"resolutions"_s, u"resolutions-4"_s);
        // The record is a draft and the permissions would allow the edit, so the unreadable data
        // is the one thing that can make the page read-only.
        record.insert(u"data"_s, u"not an object"_s);
        GovernanceEditor *page = openEditor(u"resolutions"_s, record);
        QVERIFY(!page->isEditable());
        QVERIFY(!page->saveButton()->isEnabled());
        test::await(page->save());
        QVERIFY(requestsTo(test::challengeAction).isEmpty());
    }

    void draftChecksRefuseBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("segment");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<QString>("error"); // empty: saved
        const QString budget = u"سال مالی بین ۱۳۰۰ تا ۱۶۰۰ و ماه بین صفر تا ۱۲ باشد."_s;
        const QString order = u"تاریخ پایان باید پس از تاریخ آغاز باشد."_s;
        const QString same = u"حساب مبدأ و مقصد نباید یکسان باشند."_s;
        // The bounds are inclusive at both ends: 1299 and 1601 are refused, 1300 and 1600 saved.
        // For the month 12 passes and 13 does not, and 0 is a valid value too.
        QTest::newRow("year 1299") << u"budgets"_s << u"budgets"_s << u"budgets-3"_s << QJsonObject{{u"fiscalYear"_s, 1299}} << budget;
        QTest::newRow("year 1300") << u"budgets"_s << u"budgets"_s << u"budgets-3"_s << QJsonObject{{u"fiscalYear"_s, 1300}} << QString();
        QTest::newRow("year 1600, month 0") << u"budgets"_s << u"budgets"_s << u"budgets-3"_s
                                            << QJsonObject{{u"fiscalYear"_s, 1600}, {u"fiscalMonth"_s, 0}} << QString();
        QTest::newRow("year 1601") << u"budgets"_s << u"budgets"_s << u"budgets-3"_s << QJsonObject{{u"fiscalYear"_s, 1601}} << budget;
        QTest::newRow("month 12") << u"budgets"_s << u"budgets"_s << u"budgets-3"_s << QJsonObject{{u"fiscalMonth"_s, 12}} << QString();
        QTest::newRow("month 13") << u"budgets"_s << u"budgets"_s << u"budgets-3"_s << QJsonObject{{u"fiscalMonth"_s, 13}} << budget;
        // Works because the sample payments-3 is a transfer out of accounts-1. Making that account
        // the destination as well leaves both sides equal, while the unchanged record in the next
        // row is saved.
        QTest::newRow("transfer to itself") << u"payments"_s << u"payments"_s << u"payments-3"_s
                                            << QJsonObject{{u"toAccountId"_s, u"accounts-1"_s}} << same;
        QTest::newRow("transfer between two") << u"payments"_s << u"payments"_s << u"payments-3"_s << QJsonObject() << QString();
        // The sample was adopted on 2024-05-05, so a due date one day earlier is refused. The same
        // day, in the next row, is accepted.
        QTest::newRow("due before adoption") << u"resolutions"_s << u"resolutions"_s << u"resolutions-4"_s
                                             << QJsonObject{{u"dueOn"_s, u"2024-05-04"_s}} << order;
        QTest::newRow("due on adoption") << u"resolutions"_s << u"resolutions"_s << u"resolutions-4"_s
                                         << QJsonObject{{u"dueOn"_s, u"2024-05-05"_s}} << QString();
        QTest::newRow("ends before it starts") << u"board-terms"_s << u"terms"_s << u"terms-4"_s
                                               << QJsonObject{{u"startsOn"_s, u"2025-03-21"_s}, {u"endsOn"_s, u"2025-03-20"_s}} << order;
    }

    void draftChecksRefuseBeforeAnyRequest()
    {
        QFETCH(QString, segment);
        QFETCH(QString, key);
        QFETCH(QString, id);
        QFETCH(QJsonObject, changes);
        QFETCH(QString, error);
        // One set of permissions serves all registers in the table, so a refusal comes from the
        // draft's values and not from a missing right.
        signIn({1106, 1107, 1109, 1110, 1116, 1117});
        const GovernanceSection &section = registerOf(segment);
        GovernanceEditor *page = openEditor(segment, storedWith(key, id, changes));
        QPointer<GovernanceEditor> guard(page);
        test::await(page->save());
        if (error.isEmpty()) {
            KORVATH_TRY_VERIFY(!guard);
            QCOMPARE(requestsTo(section.save.actionText()).size(), 1);
            return;
        }
        QCOMPARE(page->error(), std::optional<QString>(error));
        // The check runs before the token is fetched, so a refused draft leaves no trace at the
        // server, neither a token request nor a save.
        QVERIFY(requestsTo(test::challengeAction).isEmpty());
        QVERIFY(requestsTo(section.save.actionText()).isEmpty());
    }

    void draftCheckRules_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("refused");
        // The first number picks the register and the kind inside the data picks the sort of
        // payment. Equal accounts are refused only for kind 3, the transfer. Receipts and payments
        // may carry them.
        QTest::newRow("receipt with equal accounts") << 10 << QByteArray(R"({"kind":1,"fromAccountId":"a","toAccountId":"a"})") << false;
        QTest::newRow("payment with equal accounts") << 10 << QByteArray(R"({"kind":2,"fromAccountId":"a","toAccountId":"a"})") << false;
        QTest::newRow("transfer with equal accounts") << 10 << QByteArray(R"({"kind":3,"fromAccountId":"a","toAccountId":"a"})") << true;
        // Digits in a text count as a year just like a number does. The rows below draw the line:
        // a final line break, a fraction or a missing year is refused.
        QTest::newRow("a year as digits") << 13 << QByteArray(R"({"fiscalYear":"1403","fiscalMonth":0})") << false;
        QTest::newRow("a year with a final line break") << 13 << QByteArray(R"({"fiscalYear":"1403\n","fiscalMonth":0})") << true;
        QTest::newRow("a year with a fraction") << 13 << QByteArray(R"({"fiscalYear":1403.5,"fiscalMonth":0})") << true;
        QTest::newRow("no year") << 13 << QByteArray(R"({"fiscalMonth":0})") << true;
        // The first date is not readable because of its line break, so there is nothing to compare
        // and the order check passes, although the due date is four days earlier.
        QTest::newRow("a date with a final line break is not read") << 5 << QByteArray(R"({"adoptedOn":"2024-05-05\n","dueOn":"2024-05-01"})") << false;
        // Where times are given they count: on one and the same day an end at 09:00 lies before a
        // start at 10:00 and is refused.
        QTest::newRow("a time on the same day") << 2 << QByteArray(R"({"startsOn":"2024-05-05T10:00:00Z","endsOn":"2024-05-05T09:00:00Z"})") << true;
    }

    void draftCheckRules()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, data);
        QFETCH(bool, refused);
        // Only whether there is an error is compared here. The texts are checked through the page
        // in draftChecksRefuseBeforeAnyRequest.
        QCOMPARE(governanceDraftError(kind, OrderedJson::parse(data.toStdString())).has_value(), refused);
    }

    void financeEntriesKeepTheirPayrollLinks()
    {
        signIn({1109, 1110});
        const QJsonObject record = storedWith(u"finance"_s, u"finance-7"_s,
                                              {{u"engagementId"_s, u"engagements-1"_s}, {u"payrollPeriod"_s, u"1403/7"_s}});
        {
            // Puts the changed record into the store as well, so that the page and the server
            // start from the same data when the save arrives.
            QMutexLocker lock(&fixture().store().mutex());
            *fixture().store().record(u"finance"_s, u"finance-7"_s) = record;
        }
        GovernanceEditor *page = openEditor(u"finance-entries"_s, record);
        // Not form fields: the form never shows them.
        QVERIFY(!page->form()->input(u"engagementId"_s));
        type(page->form(), u"title"_s, u"هزینهٔ ویرایش‌شده"_s);
        QPointer<GovernanceEditor> guard(page);
        test::await(page->save());
        KORVATH_TRY_VERIFY(!guard);
        const OrderedJson data = lastBody(u"Corporate/SaveFinanceEntry"_s)["record"]["data"];
        // The two links have no field, so their values can come only from the record the page was
        // opened with. A save built from the form alone would drop them.
        QCOMPARE(data["engagementId"], OrderedJson("engagements-1"));
        QCOMPARE(data["payrollPeriod"], OrderedJson("1403/7"));
        QCOMPARE(data["title"], OrderedJson("هزینهٔ ویرایش‌شده"));
        // An entry without them sends neither.
        GovernanceEditor *other = openEditor(u"finance-entries"_s, stored(u"finance"_s, u"finance-2"_s));
        QPointer<GovernanceEditor> otherGuard(other);
        test::await(other->save());
        KORVATH_TRY_VERIFY(!otherGuard);
        const OrderedJson plain = lastBody(u"Corporate/SaveFinanceEntry"_s)["record"]["data"];
        // Left out altogether, not sent as null, when the record never had them.
        QVERIFY(!plain.contains("engagementId"));
        QVERIFY(!plain.contains("payrollPeriod"));
    }

    void unknownOutcomesFollowUpTheSameRequest()
    {
        signIn({1106, 1107});
        GovernanceEditor *page = openEditor(u"meetings"_s, stored(u"meetings"_s, u"meetings-4"_s));
        fixture().store().setFault(u"Corporate/SaveMeeting"_s, CorporateFault::ServerErrorAfterApply);
        test::await(page->save());
        QVERIFY(page->isUncertain());
        QCOMPARE(page->saveButton()->text(), CorporateMutation::followUpLabel());
        // The button stays usable while the form is locked. Edits at this point would change the
        // body, and the follow-up has to repeat it exactly.
        QVERIFY(page->saveButton()->isEnabled());
        QVERIFY(!page->form()->isFormEnabled());
        QPointer<GovernanceEditor> guard(page);
        page->saveButton()->click();
        KORVATH_TRY_VERIFY(!guard);
        const QList<devserver::RecordedRequest> sent = requestsTo(u"Corporate/SaveMeeting"_s);
        QCOMPARE(sent.size(), 2);
        // Equal to the byte, so the request id and the token are repeated too. That is also why
        // the next line finds a single token request for two sends.
        QCOMPARE(sent.at(0).body, sent.at(1).body);
        QCOMPARE(requestsTo(test::challengeAction).size(), 1);
    }

    void electionImportMatchesPeople()
    {
        signIn({1106, 1107});
        GovernanceEditor *page = openEditor(u"elections"_s, stored(u"elections"_s, u"elections-4"_s));
        QVERIFY(page->importButton()->isEnabled());
        QCoreApplication::processEvents();
        QCOMPARE(CorporateFixture::spills(page), QStringList());
        // Kept so the check after the import can show that the form was given a new version and
        // not left with its old fields.
        const int version = page->formVersion();
        test::await(page->importSource());
        QCOMPARE(page->notice(), std::optional<QString>(GovernanceEditor::importedText()));
        QCOMPARE(requestsTo(u"Corporate/ElectionSource"_s).last().query.toString(QUrl::FullyDecoded), u"surveyId=101"_s);
        QVERIFY(page->formVersion() > version);
        const QJsonObject data = page->values().toJson();
        QCOMPARE(data.value(u"heldOn"_s), QJsonValue(u"2025-03-08"_s));
        QCOMPARE(data.value(u"surveyId"_s), QJsonValue(101));
        const QJsonArray candidates = data.value(u"candidates"_s).toArray();
        QCOMPARE(candidates.size(), 4);
        // One match sets the person; two or none leave it null.
        QCOMPARE(candidates.at(0).toObject().value(u"shareholderId"_s), QJsonValue(1));
        QCOMPARE(candidates.at(2).toObject().value(u"shareholderId"_s), QJsonValue(QJsonValue::Null));
        QCOMPARE(candidates.at(3).toObject().value(u"shareholderId"_s), QJsonValue(QJsonValue::Null));
        // Compares the whole candidate, so the null members count too. The survey's name goes into
        // _label, which still tells who is meant when no person was matched.
        QCOMPARE(candidates.at(2).toObject(),
                 (QJsonObject{{u"shareholderId"_s, QJsonValue()}, {u"surveyOptionId"_s, 1013}, {u"weightedVotes"_s, QJsonValue()},
                              {u"voteCount"_s, 60}, {u"selected"_s, false}, {u"role"_s, 4}, {u"_label"_s, u"کاوه"_s}}));
        // Imported values count as edits of the user, so leaving the page without a save has to
        // ask.
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        // Candidates in hand are not replaced.
        test::await(page->importSource());
        QCOMPARE(page->error(), std::optional<QString>(GovernanceEditor::candidatesHeldText()));
        // Still one request: the second import is refused by the page before it asks the server,
        // so the candidates in hand cannot be overwritten by a reply.
        QCOMPARE(requestsTo(u"Corporate/ElectionSource"_s).size(), 1);
    }

    void electionImportIsOfferedOnlyWhenItCanRun_data()
    {
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("error"); // after an import attempt; empty: none made
        QTest::newRow("no survey") << QJsonObject{{u"surveyId"_s, QJsonValue()}} << false << QString();
        QTest::newRow("result basis locked") << QJsonObject{{u"resultBasisLocked"_s, true}} << false << QString();
        // The page cannot know that survey 999 does not exist, so the button is enabled and the
        // failure shows only after the request.
        QTest::newRow("an unknown survey") << QJsonObject{{u"surveyId"_s, 999}} << true << GovernanceEditor::importFailureText();
    }

    void electionImportIsOfferedOnlyWhenItCanRun()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(bool, enabled);
        QFETCH(QString, error);
        signIn({1106, 1107});
        GovernanceEditor *page = openEditor(u"elections"_s, storedWith(u"elections"_s, u"elections-4"_s, changes));
        QCOMPARE(page->importButton()->isEnabled(), enabled);
        if (error.isEmpty())
            return;
        test::await(page->importSource());
        QCOMPARE(page->error(), std::optional<QString>(error));
        // A failed import must release the page again and leave the candidates empty, so that
        // another attempt is possible.
        QVERIFY(!page->isBusy());
        QCOMPARE(page->values().toJson().value(u"candidates"_s).toArray().size(), 0);
    }

    void leavingTypedEditsAsks()
    {
        signIn({1106, 1107});
        GovernanceEditor *page = openEditor(u"board-terms"_s, stored(u"terms"_s, u"terms-4"_s));
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        const QString title = page->values().value(u"title"_s).scalar().toString();
        QVERIFY(!title.isEmpty());
        type(page->form(), u"title"_s, u"دورهٔ دیگر"_s);
        QVERIFY(PageNavigator::hasUnsavedChanges(page));
        // Answers the question about unsaved edits with no, which must keep the page open.
        dialogs().answer(false);
        fixture().navigator->goBack();
        // The question is awaited because it need not be open when goBack returns. The events are
        // then processed, so a page that closes despite the answer is noticed.
        KORVATH_TRY_COMPARE(dialogs().requests.size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(fixture().navigator->top(), page);
        // Typing the loaded text again undoes the edit.
        type(page->form(), u"title"_s, title);
        // The check compares with the loaded values and is not a flag that stays set after the
        // first keystroke. That is why the second goBack leaves without a scripted answer.
        QVERIFY(!PageNavigator::hasUnsavedChanges(page));
        QPointer<GovernanceEditor> guard(page);
        fixture().navigator->goBack();
        KORVATH_TRY_VERIFY(!guard);
    }

    void financeFormsFollowKind()
    {
        signIn({1109, 1110});
        GovernanceEditor *page = openEditor(u"payments"_s, std::nullopt);
        QVERIFY(page->form()->input(u"entryId"_s));
        QVERIFY(!page->form()->input(u"fromAccountId"_s));
        // Kind 3 is a transfer. The form swaps its fields for the new kind, entryId giving way to
        // the two accounts, so inputs are looked up again after the change.
        page->form()->input(u"kind"_s)->change(ContentValue(QJsonValue(3)));
        KORVATH_TRY_VERIFY(page->form()->input(u"fromAccountId"_s));
        QVERIFY(page->form()->input(u"toAccountId"_s));
        QVERIFY(!page->form()->input(u"entryId"_s));
    }

    // ---- the action page ----

    void actionsPostTheirPathsAndTokens_data()
    {
        QTest::addColumn<QString>("segment");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QSet<qint64>>("permissions");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("state"); // stored afterwards
        // Confirming and publishing send the same members. The publish flag tells them apart, and
        // the register decides which of the two paths is used.
        const QStringList transition{u"kind"_s, u"publish"_s, u"record"_s};
        QTest::newRow("confirm a meeting") << u"meetings"_s << u"meetings"_s << u"meetings-4"_s << u"confirm"_s << QSet<qint64>{1106, 1108}
                                           << u"Corporate/Transition"_s << u"governance.confirm"_s << transition << 2;
        QTest::newRow("publish a budget") << u"budgets"_s << u"budgets"_s << u"budgets-2"_s << u"publish"_s << QSet<qint64>{1116, 1124}
                                          << u"Corporate/FinanceTransition"_s << u"reports.publish"_s << transition << 3;
        QTest::newRow("confirm an account") << u"accounts"_s << u"accounts"_s << u"accounts-3"_s << u"confirm"_s
                                            << QSet<qint64>{1112, 1111} << u"Corporate/FinanceTransition"_s << u"finance.confirm"_s
                                            << transition << 2;
        // This form is submitted without choosing an operation, so the row also shows that
        // archiving is the default. The project ends in state 4.
        QTest::newRow("archive a project") << u"projects"_s << u"projects"_s << u"projects-2"_s << u"change"_s
                                           << QSet<qint64>{1116, 1111} << u"Corporate/ChangeFinance"_s << u"finance.change"_s
                                           << QStringList{u"kind"_s, u"expectedState"_s, u"operation"_s, u"endsOn"_s, u"progress"_s, u"reason"_s, u"record"_s}
                                           << 4;
        // A disclosure changes what the site may show, not the record's state, so the confirmed
        // term stays at 2.
        QTest::newRow("disclose a term") << u"board-terms"_s << u"terms"_s << u"terms-3"_s << u"disclosure"_s << QSet<qint64>{1106, 1124}
                                         << u"Corporate/ChangeDisclosure"_s << u"disclosure.change"_s
                                         << QStringList{u"kind"_s, u"expectedState"_s, u"reason"_s, u"disclosure"_s, u"record"_s} << 2;
    }

    void actionsPostTheirPathsAndTokens()
    {
        QFETCH(QString, segment);
        QFETCH(QString, key);
        QFETCH(QString, id);
        QFETCH(QString, action);
        QFETCH(QSet<qint64>, permissions);
        QFETCH(QString, path);
        QFETCH(QString, token);
        QFETCH(QStringList, keys);
        QFETCH(int, state);
        signIn(permissions);
        const QJsonObject record = stored(key, id);
        GovernanceActionPage *page = openAction(segment, record, action);
        // Confirming and publishing have no fields, so the reason is typed only where the form has
        // one.
        if (page->form()->input(u"reason"_s))
            type(page->form(), u"reason"_s, u"بازبینی سالانه"_s);
        QPointer<GovernanceActionPage> guard(page);
        test::await(page->submit());
        KORVATH_TRY_VERIFY(!guard);
        QCOMPARE(tokenActions(requestsTo(test::challengeAction)), QStringList{token});
        const OrderedJson body = lastBody(path);
        QCOMPARE(CorporateFixture::keysOf(body), keys);
        QCOMPARE(body["kind"], OrderedJson(registerOf(segment).kind));
        // An action names the record by id and version and sends none of its data, unlike a save
        // from the editor.
        QCOMPARE(CorporateFixture::keysOf(body["record"]), (QStringList{u"id"_s, u"version"_s, u"requestId"_s, u"altchaToken"_s}));
        QCOMPARE(QString::fromStdString(body["record"]["id"].get<std::string>()), id);
        QCOMPARE(QString::fromStdString(body["record"]["version"].get<std::string>()), record.value(u"version"_s).toString());
        if (body.contains("publish"))
            QCOMPARE(body["publish"], OrderedJson(action == u"publish"_s));
        if (body.contains("expectedState"))
            QCOMPARE(body["expectedState"], OrderedJson(record.value(u"state"_s).toInt()));
        if (action == u"change"_s) {
            // The members that belong to other operations are present as null, not left out, which
            // matches the fixed list of keys in the data row.
            QCOMPARE(body["operation"], OrderedJson("archive"));
            QVERIFY(body["endsOn"].is_null());
            QVERIFY(body["progress"].is_null());
        }
        if (action == u"disclosure"_s)
            QCOMPARE(CorporateFixture::keysOf(body["disclosure"]),
                     (QStringList{u"published"_s, u"showName"_s, u"showAmount"_s, u"publicSummary"_s}));
        QCOMPARE(stored(key, id).value(u"state"_s), QJsonValue(state));
    }

    void changeBodiesFollowTheOperation_data()
    {
        QTest::addColumn<QString>("segment");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("endsOn"); // typed; empty: none
        QTest::addColumn<QByteArray>("expected"); // operation, endsOn, progress
        // The form holds the operation as a number and the body carries a word: 2 becomes "end"
        // and 3 becomes "progress". An end without a date is allowed and sends null.
        QTest::newRow("end without a date") << u"appointments"_s << u"appointments"_s << u"appointments-3"_s << 2 << QString()
                                            << QByteArray(R"(["end",null,null])");
        QTest::newRow("end on a date") << u"engagements"_s << u"engagements"_s << u"engagements-1"_s << 2 << u"2025-01-31"_s
                                       << QByteArray(R"(["end","2025-01-31",null])");
        QTest::newRow("progress") << u"resolutions"_s << u"resolutions"_s << u"resolutions-3"_s << 3 << QString()
                                  << QByteArray(R"(["progress",null,2])");
    }

    void changeBodiesFollowTheOperation()
    {
        QFETCH(QString, segment);
        QFETCH(QString, key);
        QFETCH(QString, id);
        QFETCH(int, operation);
        QFETCH(QString, endsOn);
        QFETCH(QByteArray, expected);
        signIn({1106, 1108, 1114, 1111});
        GovernanceActionPage *page = openAction(segment, stored(key, id), u"change"_s);
        type(page->form(), u"reason"_s, u"پایان همکاری"_s);
        // The operation is changed through the input itself, as a number, because the field is a
        // choice and not a text to type into.
        page->form()->input(u"operation"_s)->change(ContentValue(QJsonValue(operation)));
        if (!endsOn.isEmpty())
            type(page->form(), u"endsOn"_s, endsOn);
        // The follow-up starts from the record's own (1 here).
        if (operation == 3) {
            QCOMPARE(page->values().value(u"progress"_s).scalar(), QJsonValue(1));
            page->form()->input(u"progress"_s)->change(ContentValue(QJsonValue(2)));
        }
        QPointer<GovernanceActionPage> guard(page);
        test::await(page->submit());
        KORVATH_TRY_VERIFY(!guard);
        // The register decides the path: finance registers and governance registers each have
        // their own for the same kind of change.
        const QString path = registerOf(segment).isFinance() ? u"Corporate/ChangeFinance"_s : u"Corporate/ChangeGovernance"_s;
        const OrderedJson body = lastBody(path);
        QCOMPARE((OrderedJson::array({body["operation"], body["endsOn"], body["progress"]})), OrderedJson::parse(expected.toStdString()));
    }

    void actionFieldsFollowTheRegister_data()
    {
        QTest::addColumn<QString>("segment");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<qint64>>("operations");
        QTest::newRow("confirm") << u"meetings"_s << u"confirm"_s << QStringList() << QList<qint64>();
        QTest::newRow("disclosure") << u"payments"_s << u"disclosure"_s << QStringList{u"reason"_s, u"disclosure"_s} << QList<qint64>();
        // Archiving, operation 1, is offered on every register listed here. A term has nothing
        // else, appointments and engagements add 2 with an end date, and resolutions add 3 with a
        // progress field.
        QTest::newRow("change a term") << u"board-terms"_s << u"change"_s << QStringList{u"reason"_s, u"operation"_s} << QList<qint64>{1};
        QTest::newRow("change an appointment") << u"appointments"_s << u"change"_s
                                               << QStringList{u"reason"_s, u"operation"_s, u"endsOn"_s} << QList<qint64>{1, 2};
        QTest::newRow("change an engagement") << u"engagements"_s << u"change"_s
                                              << QStringList{u"reason"_s, u"operation"_s, u"endsOn"_s} << QList<qint64>{1, 2};
        QTest::newRow("change a resolution") << u"resolutions"_s << u"change"_s
                                             << QStringList{u"reason"_s, u"operation"_s, u"progress"_s} << QList<qint64>{1, 3};
    }

    void actionFieldsFollowTheRegister()
    {
        QFETCH(QString, segment);
        QFETCH(QString, action);
        QFETCH(QStringList, keys);
        QFETCH(QList<qint64>, operations);
        QStringList found;
        QList<qint64> offered;
        // Asks the rules directly without opening a page. Fields are collected in order, and the
        // operation's choices by their numbers and not their labels.
        for (const ContentField &field : governanceActionFields(registerOf(segment), action)) {
            found.append(field.key);
            if (field.key == u"operation"_s) {
                for (const auto &choice : field.choices)
                    offered.append(choice.first);
            }
        }
        QCOMPARE(found, keys);
        QCOMPARE(offered, operations);
    }

    void actionTokenFailuresSendNothing()
    {
        signIn({1106, 1108});
        // The token request fails: nothing is sent and the page stays.
        GovernanceActionPage *page = openAction(u"meetings"_s, stored(u"meetings"_s, u"meetings-4"_s), u"confirm"_s);
        // The fault hits the token request, not the action, so the page fails before it has
        // anything to send.
        fixture().store().setFault(test::challengeAction, CorporateFault::ServerErrorBeforeApply);
        test::await(page->submit());
        QCOMPARE(page->error(), std::optional<QString>(GovernanceActionPage::startFailureText()));
        QVERIFY(requestsTo(u"Corporate/Transition"_s).isEmpty());
        QCOMPARE(fixture().navigator->top(), page);
        // The same request id is kept for the next attempt.
        const QString requestId = page->requestId();
        QPointer<GovernanceActionPage> guard(page);
        test::await(page->submit());
        KORVATH_TRY_VERIFY(!guard);
        QCOMPARE(QString::fromStdString(lastBody(u"Corporate/Transition"_s)["record"]["requestId"].get<std::string>()), requestId);
    }

    void theListReloadsAfterAnAction()
    {
        signIn({1112, 1113, 1111, 1124});
        AdminGovernancePage *page = openList(u"accounts"_s);
        QAbstractButton *publish = nullptr;
        // Takes the last button with the publish label. The state checked at the end belongs to
        // accounts-2, so the test relies on that row being the one found.
        for (QAbstractButton *button : page->rowList()->findChildren<QAbstractButton *>(u"rowAction"_s))
            publish = button->text() == u"انتشار"_s ? button : publish;
        QVERIFY(publish);
        // Nothing of the list reaches past the window's width.
        QCoreApplication::processEvents();
        QCOMPARE(CorporateFixture::spills(page), QStringList());
        publish->click();
        auto *action = qobject_cast<GovernanceActionPage *>(fixture().navigator->top());
        QVERIFY(action);
        QCOMPARE(action->title(), u"انتشار در سایت"_s);
        // Publishing needs no input, so the page opens with no fields and can be submitted at
        // once.
        QVERIFY(action->form()->inputs().isEmpty());
        action->submitButton()->click();
        KORVATH_TRY_COMPARE(fixture().navigator->top(), page);
        // The second request is the reload after the accepted action. Coming back from the payroll
        // page without a submit, tested above, must not cause one.
        KORVATH_TRY_COMPARE(requestsTo(u"Corporate/GetAccounts"_s).size(), 2);
        KORVATH_TRY_VERIFY(!page->isLoading());
        QCOMPARE(stored(u"accounts"_s, u"accounts-2"_s).value(u"state"_s), QJsonValue(3));
    }
};

KORVATH_TEST_MAIN(CorporateGovernanceTest)
#include "corporate_governance_test.moc"
