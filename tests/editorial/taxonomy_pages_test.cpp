// Category and hashtag administration against the stand-in's desk: the lists' totals and
// pagers, deleting, the category editor with its type, parent, order and save outcomes, the
// parent picker, and the hashtag editor; both editors save from their footer.
#include "admin_console/action_answer.h"
#include "admin_console/console_frame.h"
#include "admin_console/editor_footer.h"
#include "editorial/admin_category_editor.h"
#include "editorial/category_parent_picker.h"
#include "editorial/hashtag_editor.h"
#include "editorial/search_row.h"
#include "editorial/taxonomy_list_page.h"
#include "editorial/taxonomy_pages.h"
#include "test_main.h"
#include "test_paths.h"

#include "core/kit/error_feedback.h"
#include "core/kit/focus_mark.h"
#include "core/kit/form_text_field.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/load_state_view.h"
#include "core/kit/loading_feedback.h"
#include "core/kit/page_navigator.h"
#include "core/kit/text_block.h"
#include "core/net/portal_client.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "sample_fixture.h"
#include "sample_api.h"
#include "scripted_dialogs.h"
#include "shown_widgets.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::PortalFixture;
using korvath::test::ScriptedDialogs;

namespace {

const QSet<qint64> taxonomyPermissions{1078, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023};

// Builds a category reply, which is a bare array: the total travels as totalCount on the first
// row, since there is no object around the list to hold it. An undefined total leaves the key out,
// and with a count of 0 there is no row to carry one. Ids run upwards from firstId, so 20 rows
// from 3 are 3 to 22.
QJsonArray categoryRowsOf(int count, QJsonValue total = QJsonValue::Undefined, qint64 firstId = 500)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        QJsonObject row{{u"id"_s, firstId + i}, {u"title"_s, QString(u"دسته "_s + QString::number(i))}};
        if (i == 0 && !total.isUndefined())
            row.insert(u"totalCount"_s, total);
        rows.append(row);
    }
    return rows;
}

} // namespace

class TaxonomyPagesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::SampleFixture> m_site;
    // Points into m_site and owns nothing. init() sets it again for each test, so it is usable
    // only between init() and cleanup().
    PortalFixture *m_fixture = nullptr;

    devserver::DevServer &server() { return m_fixture->server; }
    static QString api(const QString &action) { return PortalFixture::api(action); }
    // Read at the moment of the call, so a page made after a new sign-in is given the key of that
    // sign-in.
    std::optional<QString> owner() const { return m_fixture->client->currentOwnerKey(); }

    // Returns the page with its own type, so a test can create, show and keep it in one statement.
    // The tests never delete a pushed page themselves.
    template<typename Page>
    Page *push(Page *page, const QString &route)
    {
        m_site->navigator->push(page, route);
        return page;
    }

    // Compares the whole text of the blocks under the page's content, so a reworded message is
    // followed through noAccessText() but a longer text around it would not match.
    static bool saysNoAccess(TaxonomyListPage *page)
    {
        for (TextBlock *block : page->content()->findChildren<TextBlock *>()) {
            if (block->text() == TaxonomyListPage::noAccessText())
                return true;
        }
        return false;
    }

    // Passes at once when no read is under way. Call it after the step that starts the read, or it
    // proves nothing about that read.
    static void waitList(TaxonomyListPage *page)
    {
        KORVATH_TRY_VERIFY(!page->loading());
    }

    // Without an id the form opens for a new category. The wait ends when loading ends, whether
    // the read worked or not, so callers that need the form must check ready() themselves. A
    // timeout aborts the run through qFatal, because the caller uses the returned pointer straight
    // away.
    AdminCategoryEditor *openCategory(std::optional<qint64> id)
    {
        auto *editor = push(new AdminCategoryEditor(m_fixture->client.get(), id, owner()), u"/panel/base-info/category/edit"_s);
        if (!test::waitUntil([editor] { return !editor->loading(); }))
            qFatal("the category did not load");
        return editor;
    }

private Q_SLOTS:
    // Set for the whole run. The margin checks in editorsHoldStillWhenTheBarComes rely on it,
    // since the scroll bar stands on the left only in this direction.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }

    // Signing in comes before any page is made, because pages are built with the client and look
    // at its permissions. Tests that measure positions resize the window from this size
    // themselves.
    void init()
    {
        m_site = std::make_unique<test::SampleFixture>(test::SampleSetup{.window = {520, 900}});
        m_fixture = m_site->portal.get();
        m_fixture->signIn(taxonomyPermissions);
    }

    void cleanup()
    {
        m_site.reset();
    }

    void categoryTotals_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<int>("pageIndex");
        QTest::addColumn<int>("rows");
        QTest::addColumn<qint64>("total"); // -1: the reply is refused

        QTest::newRow("empty first page") << QJsonValue(QJsonArray{}) << 0 << 0 << qint64(0);
        // An empty page gives no total, so it is taken from the rows that must come before it at
        // 20 a page: index 1 gives 20, index 2 gives 40 and index 4 gives 80.
        QTest::newRow("empty second page") << QJsonValue(QJsonArray{}) << 1 << 0 << qint64(20);
        QTest::newRow("empty third page") << QJsonValue(QJsonArray{}) << 2 << 0 << qint64(40);
        QTest::newRow("empty fifth page") << QJsonValue(QJsonArray{}) << 4 << 0 << qint64(80);
        // Without a usable total the number of rows read stands in for it, here 7. The next row
        // shows that a total sent as text is not converted: "90" is passed over and the 3 rows
        // count.
        QTest::newRow("no total") << QJsonValue(categoryRowsOf(7)) << 0 << 7 << qint64(7);
        QTest::newRow("total as text") << QJsonValue(categoryRowsOf(3, u"90"_s)) << 0 << 3 << qint64(3);
        QTest::newRow("total 20") << QJsonValue(categoryRowsOf(20, 20)) << 0 << 20 << qint64(20);
        QTest::newRow("total 21") << QJsonValue(categoryRowsOf(20, 21)) << 0 << 20 << qint64(21);
        // The fraction is cut off and not rounded, so 33.9 gives 33.
        QTest::newRow("fractional total") << QJsonValue(categoryRowsOf(1, 33.9)) << 1 << 1 << qint64(33);
        // One bad element refuses the whole reply; the good row before it is not kept.
        QTest::newRow("a row not an object") << QJsonValue(QJsonArray{QJsonObject{{u"id"_s, 1}}, 5}) << 0 << 0 << qint64(-1);
        QTest::newRow("not a list") << QJsonValue(QJsonObject{{u"items"_s, QJsonArray{}}}) << 0 << 0 << qint64(-1);
    }

    // Calls the reader directly with no page and no server, so a failing row points at the reading
    // of the reply. Refusal means an exception, and such rows stop before the counts are compared.
    void categoryTotals()
    {
        QFETCH(QJsonValue, reply);
        QFETCH(int, pageIndex);
        QFETCH(int, rows);
        QFETCH(qint64, total);
        if (total < 0) {
            QVERIFY_THROWS_EXCEPTION(std::exception, AdminCategoriesPage::readReply(reply, pageIndex));
            return;
        }
        const auto [read, count] = AdminCategoriesPage::readReply(reply, pageIndex);
        QCOMPARE(read.size(), rows);
        QCOMPARE(count, total);
    }

    // Hashtag replies have the other shape: an object with items and totalCount. A missing total
    // gives 0 here and not the number of rows, and the bare list that categories use is refused.
    void hashtagTotals_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<int>("rows");
        QTest::addColumn<qint64>("total");

        const QJsonArray two{QJsonObject{{u"id"_s, 1}, {u"title"_s, u"الف"_s}}, QJsonObject{{u"id"_s, 2}, {u"title"_s, u"ب"_s}}};
        QTest::newRow("with total") << QJsonValue(QJsonObject{{u"items"_s, two}, {u"totalCount"_s, 45}}) << 2 << qint64(45);
        QTest::newRow("no total") << QJsonValue(QJsonObject{{u"items"_s, two}}) << 2 << qint64(0);
        QTest::newRow("bare list") << QJsonValue(two) << 0 << qint64(-1);
        QTest::newRow("items not a list") << QJsonValue(QJsonObject{{u"items"_s, u"x"_s}}) << 0 << qint64(-1);
    }

    void hashtagTotals()
    {
        QFETCH(QJsonValue, reply);
        QFETCH(int, rows);
        QFETCH(qint64, total);
        if (total < 0) {
            QVERIFY_THROWS_EXCEPTION(std::exception, AdminHashtagsPage::readReply(reply, 0));
            return;
        }
        const auto [read, count] = AdminHashtagsPage::readReply(reply, 0);
        QCOMPARE(read.size(), rows);
        QCOMPARE(count, total);
    }

    // The pager appears when the total needs more than one page of 20, so 20 shows none and 21
    // does. An empty page at index 1 counts as 20 in all and shows none; at index 2 it counts as
    // 40, which leaves a way back and nothing ahead.
    void categoryPager_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<int>("pageIndex");
        QTest::addColumn<bool>("pager");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");

        QTest::newRow("empty first page") << QJsonValue(QJsonArray{}) << 0 << false << false << false;
        QTest::newRow("empty second page") << QJsonValue(QJsonArray{}) << 1 << false << false << false;
        QTest::newRow("empty third page") << QJsonValue(QJsonArray{}) << 2 << true << true << false;
        QTest::newRow("20 in all") << QJsonValue(categoryRowsOf(20, 20)) << 0 << false << false << false;
        QTest::newRow("21 in all") << QJsonValue(categoryRowsOf(20, 21)) << 0 << true << false << true;
        QTest::newRow("no total") << QJsonValue(categoryRowsOf(20)) << 0 << false << false << false;
    }

    void categoryPager()
    {
        QFETCH(QJsonValue, reply);
        QFETCH(int, pageIndex);
        QFETCH(bool, pager);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        auto *page = push(new AdminCategoriesPage(m_fixture->client.get()), u"/panel/base-info/category"_s);
        waitList(page);
        // Queued after the page's first read has ended, since that read would otherwise use up the
        // reply. setPageIndex reads again even for index 0, where the page already stands.
        server().replyOnce("GET", api(u"Category/GetAll"_s), DevReply::json(reply));
        page->setPageIndex(pageIndex);
        waitList(page);
        QCOMPARE(page->showsPager(), pager);
        // Without a pager there is no button at all, so the pointers may be used only in the rows
        // that expect one.
        QCOMPARE(page->previousButton() != nullptr, pager);
        if (pager) {
            QCOMPARE(page->previousButton()->isEnabled(), previous);
            QCOMPARE(page->nextButton()->isEnabled(), next);
        }
        if (page->rows().isEmpty()) {
            bool empty = false;
            for (TextBlock *block : page->findChildren<TextBlock *>())
                empty = empty || block->text() == u"دسته‌بندیی پیدا نشد."_s;
            QVERIFY(empty);
        }
    }

    void listsAndSearches()
    {
        auto *page = push(new AdminCategoriesPage(m_fixture->client.get()), u"/panel/base-info/category"_s);
        waitList(page);
        QCOMPARE(page->rows().size(), 14);
        QCOMPARE(page->totalCount(), 14);
        QVERIFY(!page->showsPager());
        // Moves off the first page so that the search can be seen to go back to index 0.
        page->setPageIndex(3);
        waitList(page);
        page->searchRow()->setText(u"تیم"_s);
        page->searchNow();
        waitList(page);
        // The title travels percent-encoded in the query; the decoded form is needed to compare it
        // with the typed text.
        const devserver::RecordedRequest last = server().requestsTo(api(u"Category/GetAll"_s)).last();
        QCOMPARE(last.query.queryItemValue(u"pageIndex"_s), u"0"_s);
        QCOMPARE(last.query.queryItemValue(u"title"_s, QUrl::FullyDecoded), u"تیم"_s);
        QCOMPARE(page->rows().size(), 3);

        // A reply of the wrong shape: the list's own failure text.
        server().replyOnce("GET", api(u"Category/GetAll"_s), DevReply::json(QJsonArray{1, 2}));
        test::await(page->load());
        QCOMPARE(page->error().value_or(QString()), u"فهرست دسته‌بندی‌ها دریافت نشد. دوباره تلاش کنید."_s);

        // Signing out takes the list away for good.
        test::await(m_fixture->client->logout());
        QVERIFY(saysNoAccess(page));
        QVERIFY(!page->content()->findChild<SearchRow *>());
        m_fixture->signIn(taxonomyPermissions);
        // The new sign-in holds 1016 again, yet the page that lived through the sign-out still
        // refuses it. Access comes back with a new page, not with this one.
        QVERIFY(!page->allows(1016));
        QVERIFY(saysNoAccess(page));
    }

    // Each search replaces the read before it: the stand-in sees the replaced reads' connections
    // closed while it still holds their replies, and only the last search's rows show.
    void aSearchEndsTheReadItReplaces()
    {
        const QString listPath = api(u"Category/GetAll"_s);
        // Neither gate is ever released, so these two reads can end only by being given up. Their
        // 2 and 5 rows differ from the 3 the last search finds, which shows at once if a replaced
        // reply got through.
        server().replyOnce("GET", listPath, DevReply::json(categoryRowsOf(2, 2)).withGate(u"first"_s));
        server().replyOnce("GET", listPath, DevReply::json(categoryRowsOf(5, 5)).withGate(u"second"_s));
        auto *page = push(new AdminCategoriesPage(m_fixture->client.get()), u"/panel/base-info/category"_s);
        QSignalSpy settled(page, &TaxonomyListPage::settled);
        // Waiting for the request to arrive makes sure the first read took the first gated reply
        // and has a connection that can be seen to close. The wait after the first search does the
        // same for the second reply.
        KORVATH_TRY_COMPARE(server().requestCount(listPath), 1);
        const int closed = server().closedConnectionCount();
        page->searchRow()->setText(u"تیم"_s);
        page->searchNow();
        KORVATH_TRY_COMPARE(server().requestCount(listPath), 2);
        // The text is unchanged, and the search still replaces the read under way with a new one.
        page->searchNow();
        KORVATH_TRY_COMPARE(server().closedConnectionCount(), closed + 2);
        waitList(page);
        QCOMPARE(server().requestCount(listPath), 3);
        QCOMPARE(page->rows().size(), 3);
        QVERIFY(!page->error());
        // Replaced reads must not report that they settled; one signal stands for the three
        // requests.
        QCOMPARE(settled.count(), 1);
    }

    void deletes_data()
    {
        QTest::addColumn<int>("pageIndex");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<int>("reloadedIndex"); // -1: no reload

        // Deleting the only row of index 2 empties that page, so the list is read again at index
        // 1. At index 0 there is nothing to step back to and it stays.
        QTest::newRow("only row of the third page") << 2 << qint64(42) << true << 1;
        QTest::newRow("only row of the first page") << 0 << qint64(42) << true << 0;
        QTest::newRow("kept by the server") << 2 << qint64(1) << false << -1;
    }

    void deletes()
    {
        QFETCH(int, pageIndex);
        QFETCH(qint64, id);
        QFETCH(bool, deleted);
        QFETCH(int, reloadedIndex);
        auto *page = push(new AdminCategoriesPage(m_fixture->client.get()), u"/panel/base-info/category"_s);
        waitList(page);
        // A total of 41 is two full pages and one row, which fits the case of a single row on the
        // third page.
        const QJsonObject row{{u"id"_s, id}, {u"title"_s, u"خبرهای ویدئویی"_s}, {u"totalCount"_s, 41}};
        server().replyOnce("GET", api(u"Category/GetAll"_s), DevReply::json(QJsonArray{row}));
        page->setPageIndex(pageIndex);
        waitList(page);
        QCOMPARE(page->rows().size(), 1);
        const int lists = server().requestCount(api(u"Category/GetAll"_s));
        // The answer has to be waiting before remove() asks, because the dialog is answered from
        // this script.
        m_site->dialogs->answer(true);
        test::await(page->remove(row));
        QCOMPARE(m_site->dialogs->requests.size(), 1);
        QVERIFY(m_site->dialogs->requests.first().destructive);
        // The request carries the id and nothing else of the row.
        QCOMPARE(server().requestsTo(api(u"Category/Delete"_s)).last().jsonBody(), (QJsonObject{{u"id"_s, id}}));
        QVERIFY(!page->deleting());
        // When the server does not confirm, the list is not read again and the page index stays,
        // so the message remains beside the rows it is about.
        if (!deleted) {
            QCOMPARE(page->error().value_or(QString()), u"حذف دسته‌بندی تأیید نشد؛ فهرست را دوباره بررسی کنید."_s);
            QCOMPARE(server().requestCount(api(u"Category/GetAll"_s)), lists);
            QCOMPARE(page->pageIndex(), pageIndex);
            return;
        }
        QCOMPARE(server().requestCount(api(u"Category/GetAll"_s)), lists + 1);
        QCOMPARE(page->pageIndex(), reloadedIndex);
        QCOMPARE(server().requestsTo(api(u"Category/GetAll"_s)).last().query.queryItemValue(u"pageIndex"_s),
                 QString::number(reloadedIndex));
        QVERIFY(!page->error());
    }

    void categoryEditorTypesAndParents()
    {
        AdminCategoryEditor *editor = openCategory(221);
        QVERIFY(editor->ready());
        QCOMPARE(editor->titleField()->text(), u"استعدادیابی"_s);
        QCOMPARE(editor->parentId(), std::optional<qint64>(22));
        QCOMPARE(editor->parentTitle(), u"آکادمی تاروان"_s);
        // The same type keeps the parent, another clears it.
        editor->takeType(1);
        QCOMPARE(editor->parentId(), std::optional<qint64>(22));
        editor->takeType(2);
        QVERIFY(!editor->parentId());
        QCOMPARE(editor->parentTitle(), AdminCategoryEditor::noParentTitle());
        // A type the form never loaded is refused before anything is sent.
        editor->takeType(99);
        // Awaited although nothing should be sent: the save returns with the error, and the
        // request count shows that no update went out.
        test::await(editor->save());
        QCOMPARE(editor->error().value_or(QString()), u"نوع دسته‌بندی را انتخاب کنید."_s);
        QCOMPARE(server().requestCount(api(u"Category/Update"_s)), 0);

        // A parent id without its record: a stand-in title.
        server().replyOnce("GET", api(u"Category/Get"_s),
                           DevReply::json(QJsonObject{{u"id"_s, 221}, {u"title"_s, u"استعدادیابی"_s}, {u"categoryTypeId"_s, 1},
                                                      {u"parentId"_s, 22}}));
        // The reply carries the parent's id but no parent record, so the editor has no real title
        // to show. It has no order either, which the form shows as 0.
        test::await(editor->load());
        QCOMPARE(editor->parentTitle(), u"دستهٔ والد فعلی"_s);
        QCOMPARE(editor->orderField()->text(), u"0"_s);

        // Wrong shapes: the form's load failure.
        server().replyOnce("GET", api(u"Category/Get"_s), DevReply::json(QJsonObject{{u"id"_s, 7}, {u"title"_s, u"دیگری"_s}}));
        // This reply has another id than the 221 that was asked for, and no type.
        test::await(editor->load());
        QVERIFY(!editor->ready());
        QVERIFY(editor->error());
    }

    void orderDigits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");

        // Persian and Arabic-Indic digits are kept as ASCII digits, so the field's text can be
        // compared and sent as it stands.
        QTest::newRow("persian digits") << u"۱۲"_s << u"12"_s;
        QTest::newRow("arabic-indic digits") << u"٣٤"_s << u"34"_s;
        QTest::newRow("letters and signs dropped") << u"-5a.6"_s << u"56"_s;
        QTest::newRow("nine digits") << u"123456789"_s << u"123456789"_s;
        // The tenth digit is refused and the nine before it stay. Nine digits reach 999999999,
        // which is still below the largest 32-bit signed value, 2147483647.
        QTest::newRow("a tenth digit refused") << u"1234567890"_s << u"123456789"_s;
    }

    void orderDigits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        AdminCategoryEditor *editor = openCategory(std::nullopt);
        QLineEdit *line = editor->orderField()->lineEdit();
        // Emptied first, so the text compared at the end comes from the typed characters alone.
        line->clear();
        // Typed one character at a time, as the keyboard would.
        for (QChar c : typed)
            line->insert(QString(c));
        QCOMPARE(editor->orderField()->text(), kept);
    }

    void categoryEditorAnswersWhereItFailed()
    {
        // A read that fails stands in place of the form, with its retry; the footer says nothing.
        server().replyOnce("GET", api(u"Category/Get"_s), DevReply::empty(500));
        AdminCategoryEditor *editor = openCategory(2);
        // One view serves the read's progress and its failure. It is looked up once and must stay
        // valid through the retry and the refused save below.
        auto *load = editor->findChild<LoadStateView *>();
        QVERIFY(load);
        QCOMPARE(load->phase(), LoadStateView::Phase::Failed);
        QVERIFY(load->isVisibleTo(editor));
        KORVATH_TRY_VERIFY(load->retryButton() && load->retryButton()->isVisibleTo(editor));
        QVERIFY(!editor->footer()->answer()->errorFeedback());

        // Read again, a refused save answers at the footer and the read's view stays away.
        load->retryButton()->click();
        KORVATH_TRY_VERIFY(!editor->loading() && editor->titleField()->isVisibleTo(editor));
        QVERIFY(!load->isVisibleTo(editor));
        editor->takeParent(QJsonObject{{u"id"_s, 221}, {u"title"_s, u"استعدادیابی"_s}});
        test::await(editor->save());
        QVERIFY(editor->error());
        QVERIFY(editor->footer()->answer()->errorFeedback());
        QVERIFY(!load->isVisibleTo(editor));
    }

    void categorySaves()
    {
        // A new category with a parent of its type, in the server's key order.
        AdminCategoryEditor *editor = openCategory(std::nullopt);
        // The spaces around the title are left in to show that the body is sent without them.
        editor->titleField()->setText(u"  بازی‌های دوستانه "_s);
        editor->takeType(1);
        editor->takeParent(QJsonObject{{u"id"_s, 1}, {u"title"_s, u"تیم اول"_s}});
        editor->orderField()->setText(u"4"_s);
        // Compared as bytes because the order of the keys matters: QJsonObject keeps its keys
        // sorted, so a comparison of objects would pass for any order. A new category sends no id.
        QCOMPARE(editor->saveBody(),
                 u"{\"title\":\"بازی‌های دوستانه\",\"parentId\":1,\"categoryTypeId\":1,\"showInNav\":false,\"order\":4,\"image\":\"\"}"_s.toUtf8());
        QSignalSpy closed(editor, &TaxonomyEditorPage::closedWith);
        test::await(editor->save());
        QCOMPARE(closed.size(), 1);
        // true tells the opener that something was saved; leaving after an unknown outcome further
        // down gives false.
        QCOMPARE(closed.first().first().toBool(), true);

        // A parent under the category itself would make a cycle: the stand-in refuses.
        editor = openCategory(2);
        editor->takeParent(QJsonObject{{u"id"_s, 221}, {u"title"_s, u"استعدادیابی"_s}});
        test::await(editor->save());
        QCOMPARE(editor->error().value_or(QString()), u"ذخیره انجام نشد؛ داده‌ها و اتصال را بررسی کنید."_s);
        // A clear refusal is not an unknown outcome: the form stays open and usable, and the same
        // button can send a corrected save.
        QVERIFY(!editor->uncertain());
        QVERIFY(editor->saveButton()->isEnabled());
        QCOMPARE(m_site->navigator->top(), editor);

        // An answer lost on the way: the form is final until it is left.
        server().replyOnce("POST", api(u"Category/Update"_s), DevReply::dropped());
        // Takes away the refused parent first, so the lost answer is the one thing that goes wrong
        // with this save.
        editor->takeParent(QJsonObject{{u"id"_s, QJsonValue::Null}, {u"title"_s, AdminCategoryEditor::noParentTitle()}});
        const int sent = server().requestCount(api(u"Category/Update"_s));
        test::await(editor->save());
        QVERIFY(editor->uncertain());
        QCOMPARE(editor->error().value_or(QString()), u"نتیجهٔ ذخیره مشخص نیست؛ پیش از ثبت دوباره، فهرست را بررسی کنید."_s);
        QVERIFY(!editor->saveButton()->isEnabled());
        QVERIFY(!editor->titleField()->isEnabled());
        KORVATH_TRY_VERIFY(editor->backButton()->isVisibleTo(editor));
        // A direct call, past the disabled button. The count afterwards shows that the save itself
        // refuses to send again.
        test::await(editor->save());
        QCOMPARE(server().requestCount(api(u"Category/Update"_s)), sent + 1);
        closed.clear();
        // A new spy is needed: the one above watches the first editor, not the one now open.
        QSignalSpy leaving(editor, &TaxonomyEditorPage::closedWith);
        editor->backButton()->click();
        QCOMPARE(leaving.size(), 1);
        QCOMPARE(leaving.first().first().toBool(), false);
    }

    void parentPicker_data()
    {
        QTest::addColumn<QJsonValue>("reply"); // undefined: the stand-in's own
        QTest::addColumn<int>("offered");
        QTest::addColumn<bool>("next");

        QTest::newRow("the stand-in's, without itself") << QJsonValue(QJsonValue::Undefined) << 10 << false;
        // This list has no total, so a full page of 20 is taken as a sign that more may follow,
        // even when it is the last one.
        QTest::newRow("exactly twenty") << QJsonValue(categoryRowsOf(20)) << 20 << true;
        QTest::newRow("nineteen") << QJsonValue(categoryRowsOf(19)) << 19 << false;
        // The ids are 3 to 22 and include the category itself, 12, so 19 are offered. Next stays
        // enabled because the reply was full before that row was taken out; counting the offered
        // rows would end the list too early.
        QTest::newRow("twenty with itself") << QJsonValue(categoryRowsOf(20, QJsonValue::Undefined, 3)) << 19 << true;
        // A refused reply still counts as answered, with nothing offered, so the wait below ends
        // for this row too.
        QTest::newRow("wrong shape") << QJsonValue(QJsonObject{{u"items"_s, QJsonArray{}}}) << 0 << false;
    }

    void parentPicker()
    {
        QFETCH(QJsonValue, reply);
        QFETCH(int, offered);
        QFETCH(bool, next);
        // Queued before the picker is pushed, because showing it starts the first read.
        if (!reply.isUndefined())
            server().replyOnce("GET", api(u"Category/GetAllLookup"_s), DevReply::json(reply));
        // Parents are sought for type 1, and 12 is the category being edited, which may not become
        // its own parent.
        auto *picker = push(new CategoryParentPicker(m_fixture->client.get(), 1, 12, owner()), u"/panel/base-info/category/parent"_s);
        KORVATH_TRY_VERIFY(picker->answered());
        const devserver::RecordedRequest asked = server().requestsTo(api(u"Category/GetAllLookup"_s)).last();
        QCOMPARE(asked.query.queryItemValue(u"categoryTypeId"_s), u"1"_s);
        QCOMPARE(asked.query.queryItemValue(u"pageCount"_s), u"20"_s);
        const QList<QJsonObject> rows = picker->offered();
        QCOMPARE(rows.size(), offered);
        for (const QJsonObject &row : rows)
            QVERIFY(row.value(u"id"_s).toInteger() != 12);
        QCOMPARE(picker->nextButton() && picker->nextButton()->isEnabled(), next);

        QSignalSpy picked(picker, &CategoryParentPicker::picked);
        if (!rows.isEmpty()) {
            // Two picks in a row, as from a double click, must give one signal.
            picker->pick(rows.first());
            picker->pick(rows.first());
            QCOMPARE(picked.size(), 1);
        }
    }

    void pagingByKeyboardKeepsItsPlace_data()
    {
        QTest::addColumn<bool>("picker"); // the parent picker, else the category list
        QTest::addColumn<int>("key");
        QTest::newRow("list, Space") << false << int(Qt::Key_Space);
        QTest::newRow("list, Enter") << false << int(Qt::Key_Return);
        QTest::newRow("parent picker, Space") << true << int(Qt::Key_Space);
    }

    // A pager's button pressed by the keyboard goes with the column it rebuilds: the focus lands
    // on the same button of the page read next, marked and in view, and on the other button
    // when its own is disabled at the list's end.
    void pagingByKeyboardKeepsItsPlace()
    {
        QFETCH(bool, picker);
        QFETCH(int, key);
        const QString path = api(picker ? u"Category/GetAllLookup"_s : u"Category/GetAll"_s);
        // Three pages: two full ones and five rows.
        const auto answer = [&](int page) {
            const int rows = page < 2 ? 20 : 5;
            server().replyOnce("GET", path, DevReply::json(categoryRowsOf(rows, picker ? QJsonValue::Undefined : QJsonValue(45), 500 + page * 20)));
        };
        answer(0);
        // The buttons are fetched anew at each use, since the pager is rebuilt after a read and a
        // kept pointer would go stale.
        std::function<QAbstractButton *()> next;
        std::function<QAbstractButton *()> previous;
        if (picker) {
            auto *list = push(new CategoryParentPicker(m_fixture->client.get(), 1, 12, owner()), u"/panel/base-info/category/parent"_s);
            KORVATH_TRY_VERIFY(list->answered());
            next = [list] { return list->nextButton(); };
            previous = [list] { return list->previousButton(); };
        } else {
            auto *list = push(new AdminCategoriesPage(m_fixture->client.get()), u"/panel/base-info/category"_s);
            waitList(list);
            next = [list] { return list->nextButton(); };
            previous = [list] { return list->previousButton(); };
        }
        // Keyboard focus is given only in an active window, so without this the focus checks below
        // would fail whatever the pager does.
        m_site->navigator->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_site->navigator.get(), test::waitCapMs));
        QVERIFY(next() && next()->isEnabled());
        // Focus is given as the Tab key would give it, which makes this a keyboard user's focus.
        next()->setFocus(Qt::TabFocusReason);
        // Queues the reply for the target page before the key press that asks for it, then waits
        // until exactly one more request has arrived.
        const auto press = [&](const std::function<QAbstractButton *()> &button, int pageIndex) {
            const int asked = server().requestsTo(path).size();
            answer(pageIndex);
            QTest::keyClick(button(), Qt::Key(key));
            KORVATH_TRY_COMPARE(server().requestsTo(path).size(), asked + 1);
            QCOMPARE(server().requestsTo(path).last().query.queryItemValue(u"pageIndex"_s), QString::number(pageIndex));
        };
        // The rebuilt button appears some time after the reply, so the focus is waited for. It
        // must also carry the focus mark and lie inside the visible part of its scroll area.
        const auto landsOn = [&](const std::function<QAbstractButton *()> &button) {
            KORVATH_TRY_VERIFY2(button() && button()->isEnabled() && QApplication::focusWidget() == button(),
                         QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName() + u' '
                                                                  + QString::fromLatin1(QApplication::focusWidget()->metaObject()->className()))
                                                     : "no focus");
            QCOMPARE(FocusMarks::markedControl(), button());
            KORVATH_TRY_VERIFY(test::inView(test::scrollAround(button()), button()));
        };
        // The members are references to the functions above, which live longer than this array.
        // Each step is the button to press, the page it must ask for, and the button that must
        // hold the focus afterwards.
        const struct
        {
            const std::function<QAbstractButton *()> &pressed;
            int pageIndex;
            const std::function<QAbstractButton *()> &focused;
        } steps[] = {{next, 1, next},
                     // The last page: its next is disabled, the focus goes to its neighbour.
                     {next, 2, previous},
                     {previous, 1, previous}};
        for (const auto &step : steps) {
            press(step.pressed, step.pageIndex);
            // A failed check inside the two lambdas leaves only that lambda, so the loop has to
            // ask whether the test has failed before it goes on.
            if (!QTest::currentTestFailed())
                landsOn(step.focused);
            if (QTest::currentTestFailed())
                return;
        }
        // Back on the middle page there is again something ahead, so the button that was disabled
        // at the end works once more.
        QVERIFY(next()->isEnabled());
    }

    void hashtagList()
    {
        auto *page = push(new AdminHashtagsPage(m_fixture->client.get()), u"/panel/base-info/hashtag"_s);
        waitList(page);
        QCOMPARE(page->rows().size(), 20);
        QCOMPARE(page->totalCount(), 25);
        QVERIFY(page->showsPager());
        // One row and no total: the count becomes 0, and the pager that was there a moment ago
        // must go.
        server().replyOnce("GET", api(u"Hashtag/GetAll"_s),
                           DevReply::json(QJsonObject{{u"items"_s, QJsonArray{QJsonObject{{u"id"_s, 9}, {u"title"_s, u"دربی"_s}}}}}));
        page->setPageIndex(0);
        waitList(page);
        QCOMPARE(page->rows().size(), 1);
        QVERIFY(!page->showsPager());
        QVERIFY(!page->previousButton());
    }

    void hashtagEditor()
    {
        // A reply without a title: the load error and no save.
        server().replyOnce("GET", api(u"Hashtag/Get"_s), DevReply::json(QJsonObject{{u"id"_s, 101}}));
        auto *editor = push(new HashtagEditor(m_fixture->client.get(), 101, owner()), u"/panel/base-info/hashtag/edit"_s);
        KORVATH_TRY_VERIFY(!editor->loading());
        QVERIFY(!editor->ready());
        QCOMPARE(editor->error().value_or(QString()), u"دریافت برچسب انجام نشد؛ دوباره تلاش کنید."_s);
        QVERIFY(!editor->saveButton()->isEnabled());
        QVERIFY(editor->titleField()->text().isEmpty());
        test::await(editor->load());
        QVERIFY(editor->ready());
        const QString stored = editor->titleField()->text();
        QVERIFY(!stored.isEmpty());

        // A refused save shows its text and can be sent again as it is.
        server().replyOnce("POST", api(u"Hashtag/Update"_s), DevReply::failure(u"خطا"_s));
        editor->titleField()->setText(u"دربی_پایتخت"_s);
        test::await(editor->save());
        QCOMPARE(editor->error().value_or(QString()), u"ذخیره تأیید نشد؛ عنوان تکراری و اتصال را بررسی کنید."_s);
        QVERIFY(editor->saveButton()->isEnabled());
        KORVATH_TRY_VERIFY(editor->reloadButton()->isVisibleTo(editor));
        QSignalSpy closed(editor, &TaxonomyEditorPage::closedWith);
        test::await(editor->save());
        QCOMPARE(closed.size(), 1);
        QCOMPARE(server().requestsTo(api(u"Hashtag/Update"_s)).last().jsonBody(),
                 (QJsonObject{{u"id"_s, 101}, {u"title"_s, u"دربی_پایتخت"_s}}));

        // A new one: a taken title is refused by the stand-in; no reload is offered.
        auto *fresh = push(new HashtagEditor(m_fixture->client.get(), std::nullopt, owner()), u"/panel/base-info/hashtag/edit"_s);
        // A new hashtag has nothing to read, so the form is ready without a wait.
        QVERIFY(fresh->ready());
        fresh->titleField()->setText(u"دربی"_s);
        test::await(fresh->save());
        QVERIFY(fresh->error());
        // A check that something stays hidden would pass too early; the pause gives a late button
        // time to appear.
        QTest::qWait(20);
        QVERIFY(!fresh->reloadButton()->isVisibleTo(fresh));
        fresh->titleField()->setText(u"قهرمانی"_s);
        test::await(fresh->save());
        // Creating sends the title alone, while the update above also carries the id.
        QCOMPARE(server().requestsTo(api(u"Hashtag/Create"_s)).last().jsonBody(), (QJsonObject{{u"title"_s, u"قهرمانی"_s}}));
    }

    // The editors save from the one footer: pressed, it sends the same request as ever; a field
    // that does not pass takes the keyboard and nothing is sent; a failure stands below the
    // pressed button.
    void editorsSaveFromTheirFooter_data()
    {
        QTest::addColumn<bool>("category"); // else a hashtag
        QTest::addColumn<QString>("wrong");  // what the row leaves wrong; empty: nothing
        QTest::addColumn<QString>("error");  // the answer at the footer
        QTest::newRow("a category") << true << QString() << QString();
        // A row with something wrong and no error text expects the field itself to speak. A
        // missing type is answered at the footer instead, and its button takes the focus.
        QTest::newRow("a category without its title") << true << u"title"_s << QString();
        QTest::newRow("a category with no order") << true << u"order"_s << QString();
        QTest::newRow("a category without its type") << true << u"type"_s << u"نوع دسته‌بندی را انتخاب کنید."_s;
        QTest::newRow("a hashtag") << false << QString() << QString();
        QTest::newRow("a hashtag without its title") << false << u"title"_s << QString();
        QTest::newRow("a hashtag the server refuses") << false << u"taken"_s
                                                      << u"ذخیره تأیید نشد؛ عنوان تکراری و اتصال را بررسی کنید."_s;
    }

    void editorsSaveFromTheirFooter()
    {
        QFETCH(bool, category);
        QFETCH(QString, wrong);
        QFETCH(QString, error);
        m_site->navigator->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_site->navigator.get(), test::waitCapMs));
        const QString path = api(category ? u"Category/Create"_s : u"Hashtag/Create"_s);
        TaxonomyEditorPage *page = nullptr;
        EditorFooter *footer = nullptr;
        QWidget *field = nullptr;
        if (category) {
            AdminCategoryEditor *editor = openCategory(std::nullopt);
            editor->titleField()->setText(wrong == u"title"_s ? QString() : u"  بازی‌های دوستانه "_s);
            // Leaves both the type and the parent unset in the row without a type, so nothing
            // fills the type in by another way.
            if (wrong != u"type"_s) {
                editor->takeType(1);
                editor->takeParent(QJsonObject{{u"id"_s, 1}, {u"title"_s, u"تیم اول"_s}});
            }
            editor->orderField()->setText(wrong == u"order"_s ? QString() : u"4"_s);
            page = editor;
            footer = editor->footer();
            // The widget that must hold the focus and stay in view. In the row with nothing wrong
            // it falls to the type button, which is then not looked at.
            field = wrong == u"title"_s ? static_cast<QWidget *>(editor->titleField())
                    : wrong == u"order"_s ? static_cast<QWidget *>(editor->orderField())
                                          : static_cast<QWidget *>(editor->typeButton());
        } else {
            auto *editor = push(new HashtagEditor(m_fixture->client.get(), std::nullopt, owner()), u"/panel/base-info/hashtag/edit"_s);
            editor->titleField()->setText(wrong == u"title"_s ? QString() : wrong == u"taken"_s ? u"دربی"_s : u"قهرمانی"_s);
            page = editor;
            footer = editor->footer();
            field = editor->titleField();
        }
        QSignalSpy closed(page, &TaxonomyEditorPage::closedWith);
        QCoreApplication::processEvents();
        QScrollArea *scroll = test::scrollAround(footer);
        QVERIFY(scroll);
        QTest::mouseClick(footer->mainButton(), Qt::LeftButton);

        if (wrong.isEmpty()) {
            KORVATH_TRY_COMPARE(closed.size(), 1);
            QCOMPARE(closed.first().first().toBool(), true);
            const QByteArray expected = category
                ? u"{\"title\":\"بازی‌های دوستانه\",\"parentId\":1,\"categoryTypeId\":1,\"showInNav\":false,\"order\":4,\"image\":\"\"}"_s.toUtf8()
                : u"{\"title\":\"قهرمانی\"}"_s.toUtf8();
            // The raw body is compared, as in categorySaves, so the order of the keys is covered
            // here too.
            QCOMPARE(server().requestsTo(path).last().body, expected);
            return;
        }
        // This is the one wrong value that reaches the server, so its answer has to be waited for.
        // The others are stopped in the form and need only the pending events below.
        if (wrong == u"taken"_s)
            KORVATH_TRY_VERIFY(!static_cast<HashtagEditor *>(page)->saving() && static_cast<HashtagEditor *>(page)->error());
        QCoreApplication::processEvents();
        QCOMPARE(closed.size(), 0);
        if (wrong != u"taken"_s) {
            // Counted on the path of this kind of record; the fixture is new for the row, so any
            // request there came from this press.
            QCOMPARE(server().requestCount(path), 0);
            QVERIFY2(test::holdsFocus(field), QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        }
        ErrorFeedback *answer = footer->answer()->errorFeedback();
        // No feedback at the footer counts as an empty message, which is what the rows answered by
        // a field expect.
        QCOMPARE(answer ? answer->message() : QString(), error);
        if (answer) {
            // Below the pressed button, which stays where it was; the editor fits its window,
            // and none of it scrolls away for the answer.
            KORVATH_TRY_VERIFY(test::inView(scroll, answer));
            QVERIFY(test::inView(scroll, footer->mainButton()));
            QVERIFY(test::viewTop(scroll, footer->mainButton()) + footer->mainButton()->height() < test::viewTop(scroll, answer));
            QCOMPARE(scroll->verticalScrollBar()->value(), 0);
            QVERIFY(test::inView(scroll, field));
        } else {
            // The field says why, on screen.
            KORVATH_TRY_VERIFY(test::inView(scroll, field));
        }
    }

    // A refused save whose messages bring the scroll bar moves nothing sideways: the form keeps
    // the console editors' side margins, and the bar comes into room kept for it at its side.
    void editorsHoldStillWhenTheBarComes_data()
    {
        QTest::addColumn<bool>("category"); // else a hashtag
        QTest::newRow("the category editor") << true;
        QTest::newRow("the hashtag editor") << false;
    }

    void editorsHoldStillWhenTheBarComes()
    {
        QFETCH(bool, category);
        m_site->navigator->resize(460, 740);
        EditorFooter *footer = nullptr;
        FormTextField *title = nullptr;
        if (category) {
            AdminCategoryEditor *editor = openCategory(std::nullopt);
            footer = editor->footer();
            title = editor->titleField();
        } else {
            auto *editor = push(new HashtagEditor(m_fixture->client.get(), std::nullopt, owner()), u"/panel/base-info/hashtag/edit"_s);
            footer = editor->footer();
            title = editor->titleField();
        }
        QScrollArea *scroll = test::scrollAround(footer);
        QVERIFY(scroll);
        QScrollBar *bar = scroll->verticalScrollBar();
        // The window as short as the form allows without the bar: the title's message brings it.
        const auto barAt = [&](int height) {
            m_site->navigator->resize(460, height);
            test::settleLayouts();
            return bar->isVisibleTo(scroll);
        };
        // A search by halves. The bar is absent at fits and shown at overflows all the way
        // through, and the gap shrinks until the two are one pixel apart. It starts from 740 and
        // 120, so the first height tried is 430.
        int fits = 740;
        int overflows = 120;
        QVERIFY(!barAt(fits));
        QVERIFY(barAt(overflows));
        while (fits - overflows > 1) {
            const int middle = (fits + overflows) / 2;
            (barAt(middle) ? overflows : fits) = middle;
        }
        // The last height tried may have been one with the bar, so the window is set back to the
        // height that just fits before anything is measured.
        QVERIFY(!barAt(fits));
        // The point is used as a pair and not as a place: x is the widget's left edge in the
        // window and y its right edge, both inclusive.
        const auto across = [this](const QWidget *widget) {
            const int left = widget->mapTo(m_site->navigator.get(), QPoint(0, 0)).x();
            return QPoint(left, left + widget->width() - 1);
        };
        const QPoint titleBefore = across(title);
        const QPoint saveBefore = across(footer->mainButton());
        // The right edges are inclusive, so the last pixel column of the window is width - 1, and
        // the difference is the number of free columns beside the field.
        QCOMPARE(m_site->navigator->width() - 1 - titleBefore.y(), ConsoleFrame::sideMargin);

        // The title is empty, so the press brings its error text. At this height the added line no
        // longer fits, which is what calls up the bar.
        QTest::mouseClick(footer->mainButton(), Qt::LeftButton);
        KORVATH_TRY_VERIFY(!title->errorText().isEmpty());
        KORVATH_TRY_VERIFY(bar->isVisibleTo(scroll));
        test::settleLayouts();
        QCOMPARE(across(title), titleBefore);
        QCOMPARE(across(footer->mainButton()), saveBefore);
        // In the right-to-left window the bar stands at the left, as far from the form as the
        // window's other edge.
        QCOMPARE(titleBefore.x() - across(bar).y() - 1, ConsoleFrame::sideMargin);
    }

    // After a save whose outcome is unknown the form says so and is final: the same save is not
    // sent again, and leaving it (by its way back to the list or by Escape) asks nothing, since
    // what was typed may be saved. The list is read again, once, and shows what the server holds:
    // a new record once. A save refused for sure leaves the form usable; leaving it asks about
    // what was typed, and the list stays unread.
    void listReadAgainAfterAnUnknownSave_data()
    {
        QTest::addColumn<bool>("category"); // else a hashtag
        QTest::addColumn<bool>("existing"); // else a new one
        QTest::addColumn<bool>("applied");  // applied and answered 500; else refused
        QTest::addColumn<bool>("escape");   // leave by Escape; else the form's own way back
        QTest::newRow("a category renamed") << true << true << true << false;
        QTest::newRow("a new category") << true << false << true << false;
        QTest::newRow("a category renamed, left by Escape") << true << true << true << true;
        QTest::newRow("a hashtag renamed") << false << true << true << false;
        QTest::newRow("a new hashtag") << false << false << true << false;
        QTest::newRow("a new hashtag, left by Escape") << false << false << true << true;
        QTest::newRow("a category refused") << true << true << false << true;
        QTest::newRow("a hashtag refused") << false << true << false << true;
    }

    void listReadAgainAfterAnUnknownSave()
    {
        QFETCH(bool, category);
        QFETCH(bool, existing);
        QFETCH(bool, applied);
        QFETCH(bool, escape);
        TaxonomyListPage *list = category ? static_cast<TaxonomyListPage *>(new AdminCategoriesPage(m_fixture->client.get()))
                                          : new AdminHashtagsPage(m_fixture->client.get());
        push(list, category ? u"/panel/base-info/category"_s : u"/panel/base-info/hashtag"_s);
        waitList(list);
        const QString read = api(category ? u"Category/GetAll"_s : u"Hashtag/GetAll"_s);
        // The number of reads and the total are taken after the first read has ended, so any later
        // increase belongs to the edit.
        const int reads = server().requestCount(read);
        const qint64 total = list->totalCount();
        std::optional<QJsonObject> row;
        if (existing)
            row = list->rows().first();

        // Started but not awaited yet: the task runs on until the editor is closed, and awaiting
        // it here would block the steps that close it. It is kept in a variable and awaited after
        // the return to the list.
        QCoro::Task<> editing = list->edit(row);
        KORVATH_TRY_VERIFY(m_site->navigator->top() != list);
        auto *editor = qobject_cast<TaxonomyEditorPage *>(m_site->navigator->top());
        QVERIFY(editor);
        KORVATH_TRY_VERIFY(!editor->loading() && editor->ready());
        const QString title = category ? u"دسته بازبینی"_s : u"برچسب بازبینی"_s;
        FormTextField *titleField = category ? static_cast<AdminCategoryEditor *>(editor)->titleField()
                                             : static_cast<HashtagEditor *>(editor)->titleField();
        titleField->setText(title);
        // An existing category brings its type with it; a new one would be stopped in the form
        // without this.
        if (category && !existing)
            static_cast<AdminCategoryEditor *>(editor)->takeType(1);
        const QString kind = category ? u"Category/"_s : u"Hashtag/"_s;
        const QString write = api(kind + (existing ? u"Update"_s : u"Create"_s));
        if (applied)
            server().replyOnceAfterHandling("POST", write, DevReply::empty(500));
        else
            server().replyOnce("POST", write, DevReply::failure(u"خطا"_s));
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        KORVATH_TRY_VERIFY(!editor->saving() && editor->error());
        QCOMPARE(server().requestCount(write), 1);

        if (applied) {
            // Said at the pressed button, the form final, the way back offered.
            QCOMPARE(*editor->error(), TaxonomyEditorPage::uncertainSaveText());
            QCOMPARE(editor->footer()->answer()->errorFeedback()->message(), TaxonomyEditorPage::uncertainSaveText());
            QVERIFY(editor->uncertain());
            QVERIFY(!editor->saveButton()->isEnabled());
            QVERIFY(!titleField->isEnabled());
            KORVATH_TRY_VERIFY(editor->backButton() && editor->backButton()->isVisibleTo(editor));
            QCOMPARE(editor->backButton()->text(), TaxonomyEditorPage::checkListLabel());
            // Called past the disabled button, to show that a second request cannot go out either
            // way.
            test::await(editor->save());
            QCOMPARE(server().requestCount(write), 1);
        } else {
            QVERIFY(!editor->uncertain());
            QVERIFY(editor->saveButton()->isEnabled());
        }

        // Back to the list.
        m_site->dialogs->answer(true);
        if (escape)
            QTest::keyClick(editor, Qt::Key_Escape);
        else
            QTest::mouseClick(editor->backButton(), Qt::LeftButton);
        KORVATH_TRY_COMPARE(m_site->navigator->top(), list);
        // The edit ends once the editor has closed; any reading again that it starts has begun by
        // then, so the wait for the list below covers it.
        test::await(std::move(editing));
        // Only edits left unsaved for sure are asked about.
        QCOMPARE(m_site->dialogs->requests.size(), applied ? 0 : 1);
        waitList(list);
        QCOMPARE(server().requestCount(read), reads + (applied ? 1 : 0));
        if (!applied)
            return;
        QVERIFY(!list->error());
        if (existing)
            QCOMPARE(list->rows().first().value(u"title"_s).toString(), title);
        else
            QCOMPARE(list->totalCount(), total + 1);
        // Counting the title catches a record stored or shown twice, which the total alone would
        // miss for a renamed one.
        int shown = 0;
        for (const QJsonObject &each : list->rows())
            shown += each.value(u"title"_s).toString() == title ? 1 : 0;
        QCOMPARE(shown, 1);
        // New hashtags come first.
        if (!category && !existing)
            QCOMPARE(list->rows().first().value(u"title"_s).toString(), title);
    }

    // A hashtag read that failed leaves no form, only its failure and the way to read it again;
    // once read, the way to read it again after a failed save asks before it replaces what was
    // typed.
    void hashtagFormOnlyOnceRead()
    {
        server().replyOnce("GET", api(u"Hashtag/Get"_s), DevReply::empty(500));
        auto *editor = push(new HashtagEditor(m_fixture->client.get(), 101, owner()), u"/panel/base-info/hashtag/edit"_s);
        KORVATH_TRY_VERIFY(!editor->loading());
        QVERIFY(!editor->ready());
        QVERIFY(!editor->titleField()->isVisibleTo(editor));
        // With no form there is nothing to save, so the footer is hidden together with the field.
        QVERIFY(!editor->footer()->isVisibleTo(editor));
        auto *load = editor->findChild<LoadStateView *>();
        QVERIFY(load && load->isVisibleTo(editor));
        QCOMPARE(load->phase(), LoadStateView::Phase::Failed);
        KORVATH_TRY_VERIFY(editor->reloadButton() && editor->reloadButton()->isVisibleTo(editor));
        // Nothing typed: read again at once.
        QTest::mouseClick(editor->reloadButton(), Qt::LeftButton);
        KORVATH_TRY_VERIFY(editor->ready() && !editor->loading());
        // With nothing typed there is nothing to lose, so reading again must not ask.
        QVERIFY(m_site->dialogs->requests.isEmpty());
        QVERIFY(editor->titleField()->isVisibleTo(editor));
        QVERIFY(!load->isVisibleTo(editor));
        const QString stored = editor->titleField()->text();
        QVERIFY(!stored.isEmpty());

        server().replyOnce("POST", api(u"Hashtag/Update"_s), DevReply::failure(u"خطا"_s));
        editor->titleField()->setText(u"دربی_شهر"_s);
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        KORVATH_TRY_VERIFY(!editor->saving() && editor->error());
        KORVATH_TRY_VERIFY(editor->reloadButton() && editor->reloadButton()->isVisibleTo(editor));
        // Taken after the two reads so far and before the button is pressed, so the declined press
        // can be shown to add none.
        const int reads = server().requestCount(api(u"Hashtag/Get"_s));
        // Declined: what was typed stays, nothing is read.
        m_site->dialogs->answer(false);
        QTest::mouseClick(editor->reloadButton(), Qt::LeftButton);
        KORVATH_TRY_COMPARE(m_site->dialogs->requests.size(), 1);
        QCOMPARE(m_site->dialogs->requests.last().kind, u"confirm"_s);
        // Waits until the scripted answer has been taken; only then does the unchanged text say
        // anything about a declined question. The pending events are run as well, to give an
        // unwanted read its chance to start.
        KORVATH_TRY_COMPARE(m_site->dialogs->pendingAnswers(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(editor->titleField()->text(), u"دربی_شهر"_s);
        QCOMPARE(server().requestCount(api(u"Hashtag/Get"_s)), reads);
        // Confirmed: the stored title again.
        m_site->dialogs->answer(true);
        QTest::mouseClick(editor->reloadButton(), Qt::LeftButton);
        KORVATH_TRY_COMPARE(server().requestCount(api(u"Hashtag/Get"_s)), reads + 1);
        KORVATH_TRY_VERIFY(editor->ready() && !editor->loading());
        // The stored title replaces the typed one, since the refused save never changed the
        // record.
        QCOMPARE(editor->titleField()->text(), stored);
    }

    // The save button stays where it was pressed while its answer comes and changes (busy, an
    // error card, the way back of an unknown outcome): the answer stands below it.
    void saveButtonStaysWhereItWasPressed_data()
    {
        QTest::addColumn<bool>("category"); // else a hashtag
        QTest::addColumn<DevReply>("reply");
        QTest::addColumn<bool>("uncertain");
        // A failure reply is a clear no, while an empty 500 leaves open whether the save took
        // effect. The form must keep these two apart.
        QTest::newRow("a category refused") << true << DevReply::failure(u"خطا"_s) << false;
        QTest::newRow("a category, its outcome unknown") << true << DevReply::empty(500) << true;
        QTest::newRow("a hashtag refused") << false << DevReply::failure(u"خطا"_s) << false;
        QTest::newRow("a hashtag, its outcome unknown") << false << DevReply::empty(500) << true;
    }

    void saveButtonStaysWhereItWasPressed()
    {
        QFETCH(bool, category);
        QFETCH(DevReply, reply);
        QFETCH(bool, uncertain);
        m_site->navigator->resize(460, 740);
        TaxonomyEditorPage *editor = nullptr;
        if (category) {
            AdminCategoryEditor *form = openCategory(2);
            form->titleField()->setText(u"دسته بازبینی"_s);
            editor = form;
        } else {
            auto *form = push(new HashtagEditor(m_fixture->client.get(), 101, owner()), u"/panel/base-info/hashtag/edit"_s);
            KORVATH_TRY_VERIFY(form->ready() && !form->loading());
            form->titleField()->setText(u"برچسب بازبینی"_s);
            editor = form;
        }
        test::settleLayouts();
        QAbstractButton *save = editor->saveButton();
        // Measured in the window and not in the scrolled form, so it notices both a shifted layout
        // and a scrolled one.
        const auto where = [this, save] { return save->mapTo(m_site->navigator.get(), QPoint(0, 0)); };
        const QPoint pressedAt = where();
        const QString write = api(category ? u"Category/Update"_s : u"Hashtag/Update"_s);
        // The gate holds the answer back, so the busy state lasts long enough to be measured.
        server().replyOnce("POST", write, reply.withGate(u"save"_s));
        QTest::mouseClick(save, Qt::LeftButton);

        ActionAnswer *answer = editor->footer()->answer();
        KORVATH_TRY_VERIFY(editor->saving() && answer->isBusy());
        test::settleLayouts();
        QCOMPARE(where(), pressedAt);
        QScrollArea *scroll = test::scrollAround(save);
        QVERIFY(test::inView(scroll, answer->busyFeedback()));

        // Released once held: a gate opened before the request reaches it holds nothing.
        KORVATH_TRY_COMPARE(server().requestCount(write), 1);
        server().releaseGate(u"save"_s);
        KORVATH_TRY_VERIFY(!editor->saving() && answer->errorFeedback());
        // The position is checked again below with the final answer in place, after it was checked
        // while busy; either change could push the button.
        QCOMPARE(editor->uncertain(), uncertain);
        test::settleLayouts();
        QCOMPARE(where(), pressedAt);
        QVERIFY(test::inView(scroll, answer->errorFeedback()));
        // Below the button, and above the way back when there is one.
        QVERIFY(test::viewTop(scroll, answer) > test::viewTop(scroll, save));
        if (uncertain) {
            QAbstractButton *back = editor->backButton();
            KORVATH_TRY_VERIFY(back->isVisibleTo(editor));
            QVERIFY(test::viewTop(scroll, back) > test::viewTop(scroll, answer));
        }
    }

    void noPermission()
    {
        // Replaces the sign-in made by init(). This set lacks 1016 to 1023, which
        // taxonomyPermissions holds.
        m_fixture->signIn({1078, 1024});
        auto *page = push(new AdminCategoriesPage(m_fixture->client.get()), u"/panel/base-info/category"_s);
        QVERIFY(saysNoAccess(page));
        // The page must not even ask for a list it may not show; hiding the rows after a read
        // would fail here.
        QCOMPARE(server().requestCount(api(u"Category/GetAll"_s)), 0);
    }
};

KORVATH_TEST_MAIN(TaxonomyPagesTest)
#include "taxonomy_pages_test.moc"
