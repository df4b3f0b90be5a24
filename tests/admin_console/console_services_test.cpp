// Entry-announcement administration, its editor, the web-push centre and the recipient
// lookup against the stand-in; the editor and the centre send from their footer.
#include "admin_console/action_answer.h"
#include "admin_console/admin_entry_announcements_page.h"
#include "admin_console/admin_notifications_page.h"
#include "admin_console/content_form_plugs.h"
#include "admin_console/editor_footer.h"
#include "admin_console/entry_announcement_editor.h"
#include "admin_console/list_pager.h"
#include "admin_console/recipient_lookup.h"
#include "core/kit/chip.h"
#include "core/kit/digit_spin_box.h"
#include "core/kit/error_feedback.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/kit/solar_date_field.h"
#include "core/kit/status_feedback.h"
#include "core/kit/switch_button.h"
#include "core/kit/text_block.h"
#include "shell/area_hooks.h"
#include "news/entry_message_dialog.h"
#include "core/kit/form_text_field.h"

#include "admin_fixture.h"
#include "await_task.h"
#include "shown_widgets.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrlQuery>
#include <QWheelEvent>
#include <QtTest>

#include <ctime>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace korvath;
using korvath::devserver::DevReply;
using korvath::test::PortalFixture;

namespace {

// Types characters one key event each, whatever their script (QTest's keys are Latin only).
void typeKeys(QWidget *target, const QString &text)
{
    // The key code is Qt::Key_unknown, so the widget can learn the character from the event's text
    // alone. sendEvent delivers at once, so each character lands before the next is sent and the
    // caller may compare the widget's text right after the call.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &release);
    }
}

// Routing a reply and counting or reading its requests must name the same path, so the tests build
// both from the action's name here.
QString consoleApi(const QString &action)
{
    return PortalFixture::api(action);
}

// Names are collected in the order findChildren walks the card, and permissionsPerRow compares the
// whole list, so a card that creates its buttons in another order fails there. Hidden buttons are
// listed too. A button without text is named by its tool tip.
QStringList buttonTexts(QWidget *card)
{
    QStringList texts;
    for (QAbstractButton *button : card->findChildren<QAbstractButton *>())
        texts.append(button->text().isEmpty() ? button->toolTip() : button->text());
    return texts;
}

// Ids run from 1 to count and match the number in the title, so announcementRows(21) ends with id
// 21. A count of 0 gives an empty list.
QJsonArray announcementRows(int count)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i)
        rows.append(QJsonObject{{u"id"_s, i + 1}, {u"title"_s, u"پیام %1"_s.arg(i + 1)}, {u"rowVersion"_s, u"1"_s}});
    return rows;
}

} // namespace

// Each test, and each data row of a test, runs between init and cleanup with its own server,
// client and navigator, so recorded requests and canned replies start afresh. A test signs in
// first, since pages begin to load as they are made, then queues dialog answers before the step
// that asks for them.
class ConsoleServicesTest : public QObject
{
    Q_OBJECT

private:
    // Owns the server, the client, the navigator and the recorded dialogs. The two pointers below
    // are borrowed from it and are good only from init until cleanup resets it.
    std::unique_ptr<test::AdminFixture> m_admin;
    PortalFixture *m_fixture = nullptr;
    PageNavigator *m_navigator = nullptr;

    // Returning the concrete type lets a test create, show and keep a page in one expression. The
    // tests never delete a pushed page themselves.
    template<typename Page>
    Page *push(Page *page)
    {
        m_navigator->push(page, u"/test"_s);
        return page;
    }

    // The first load is started by the page, not by this helper, so it already counts as one
    // GetAll request in tests that count them. On a timeout it only warns: QVERIFY returns without
    // a value and cannot stand in a function that returns a page, so the test's own comparisons
    // have to fail.
    AdminEntryAnnouncementsPage *announcements()
    {
        auto *page = push(new AdminEntryAnnouncementsPage(m_fixture->client.get()));
        if (!test::waitUntil([page] { return !page->isLoading(); }))
            qWarning("the page did not load in time");
        return page;
    }

    // As with announcements(), the page reads by itself. Its first load asks GetAudience, so
    // replies to that action must be set before this is called.
    AdminNotificationsPage *centre()
    {
        auto *page = push(new AdminNotificationsPage(m_fixture->client.get()));
        if (!test::waitUntil([page] { return !page->isLoading(); }))
            qWarning("the page did not load in time");
        return page;
    }

    // Bodies come in the order the requests arrived, counted from the start of the test and not
    // from the last step. Calling last() on the result needs at least one request to have been
    // sent, as QList does not allow it on an empty list.
    QList<QJsonObject> bodies(const QString &action) const
    {
        QList<QJsonObject> sent;
        for (const devserver::RecordedRequest &request : m_fixture->server.requestsTo(consoleApi(action)))
            sent.append(request.jsonBody());
        return sent;
    }

private Q_SLOTS:
    // Set once for the whole run and before any widget exists, so all pages are laid out from
    // right to left.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }

    // Nobody is signed in yet; each test picks its own rights. The navigator is shown because
    // isVisible() is true only while all ancestors are shown, and several tests check buttons that
    // way.
    void init()
    {
        m_admin = std::make_unique<test::AdminFixture>(1800);
        m_fixture = m_admin->portal.get();
        m_navigator = m_admin->navigator.get();
        m_navigator->setRoot(new QWidget);
        m_navigator->show();
    }

    // QtTest calls this after a failed test as well. The pages go first, with the fixture that
    // holds them; the content form plugs are set outside the fixture and would otherwise carry
    // over into the next test.
    void cleanup()
    {
        m_admin.reset();
        setContentFormPlugs({});
    }

    // A page holds 20 rows, so these are the two sides of its edge: 20 rows fill one page exactly,
    // and the 21st needs a second.
    void announcementPaging_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("next");
        QTest::newRow("20") << 20 << false;
        QTest::newRow("21") << 21 << true;
    }

    void announcementPaging()
    {
        QFETCH(int, total);
        QFETCH(bool, next);
        m_fixture->signIn({1000});
        const QJsonArray rows = announcementRows(total);
        // The route slices the rows as the server would, 20 to a page. For 21 rows, index 1 runs
        // from 20 up to min(21, 40) = 21 and gives one row. The rows are captured by value, so the
        // handler does not depend on the test's locals. The search text is ignored here; the test
        // looks at the query instead.
        m_fixture->server.route("GET", consoleApi(u"EntryAnnouncement/GetAll"_s), [rows](const devserver::RecordedRequest &request) {
            const int index = request.query.queryItemValue(u"pageIndex"_s).toInt();
            QJsonArray page;
            for (int i = index * 20; i < qMin(int(rows.size()), index * 20 + 20); ++i)
                page.append(rows.at(i));
            return DevReply::json(QJsonObject{{u"items"_s, page}, {u"totalCount"_s, rows.size()}});
        });
        AdminEntryAnnouncementsPage *page = announcements();
        // The button follows the total count: 20 leaves nothing after the first page, 21 does.
        QCOMPARE(page->pager()->nextButton()->isEnabled(), next);
        QCOMPARE(page->pager()->pageNumber()->text(), u"صفحه ۱"_s);
        if (!next)
            return;
        // The click returns before the reply is in, so the rows are compared only once the page
        // has stopped loading. One row is left on the second page, 21 - 20.
        page->pager()->nextButton()->click();
        KORVATH_TRY_VERIFY(!page->isLoading());
        QCOMPARE(page->rows().size(), 1);
        QCOMPARE(page->pager()->pageNumber()->text(), u"صفحه ۲"_s);
        // A search goes back to the first page.
        page->searchField()->setText(u"پیام"_s);
        // The search starts from the second page, so a page index of 0 in the request shows that
        // the index was reset and not merely never moved.
        page->search();
        KORVATH_TRY_VERIFY(!page->isLoading());
        const QUrlQuery sent = m_fixture->server.requestsTo(consoleApi(u"EntryAnnouncement/GetAll"_s)).last().query;
        QCOMPARE(sent.queryItemValue(u"pageIndex"_s), u"0"_s);
        QCOMPARE(sent.queryItemValue(u"pageCount"_s), u"20"_s);
        // FullyDecoded takes the percent-encoding off the query, so the value can be compared with
        // the text as it was typed.
        QCOMPARE(sent.queryItemValue(u"search"_s, QUrl::FullyDecoded), u"پیام"_s);
    }

    // The list's count: a whole number from 0 to 2^53 − 1, or the load fails with the generic
    // text and keeps the rows it had; elements that are not objects are passed over.
    void announcementCounts_data()
    {
        // The data is kept as raw bytes so that each number reaches the parser exactly as written,
        // 20.0 included. A "shown" of -1 marks a row whose load must be refused.
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("next");
        // The element 2 is dropped and two rows remain, yet the next page is offered: the button
        // goes by the total of 21, which is past 20, and not by the number of rows shown.
        QTest::newRow("whole") << QByteArray(R"({"items":[{"id":1},2,{"id":3}],"totalCount":21})") << 2 << true;
        QTest::newRow("whole written as fraction") << QByteArray(R"({"items":[{"id":1}],"totalCount":20.0})") << 1 << false;
        // 2^53 - 1 is the last whole number before a double starts to merge neighbours: 2^53 + 1
        // would be read as 2^53. So this one passes and the 2^53 row further down is refused.
        QTest::newRow("largest") << QByteArray(R"({"items":[{"id":1}],"totalCount":9007199254740991})") << 1 << true;
        QTest::newRow("fraction") << QByteArray(R"({"items":[{"id":1}],"totalCount":20.5})") << -1 << false;
        QTest::newRow("negative") << QByteArray(R"({"items":[{"id":1}],"totalCount":-1})") << -1 << false;
        QTest::newRow("2^53") << QByteArray(R"({"items":[{"id":1}],"totalCount":9007199254740992})") << -1 << false;
        QTest::newRow("text") << QByteArray(R"({"items":[{"id":1}],"totalCount":"21"})") << -1 << false;
        QTest::newRow("missing") << QByteArray(R"({"items":[{"id":1}]})") << -1 << false;
        // A single object under "items" is not taken as a list of one, even though its count is
        // valid.
        QTest::newRow("items not a list") << QByteArray(R"({"items":{"id":1},"totalCount":1})") << -1 << false;
    }

    void announcementCounts()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, shown);
        QFETCH(bool, next);
        m_fixture->signIn({1000});
        // A good load of three rows comes first, so that a refused load has something to keep.
        // This reply stands until the next reply() for the same path replaces it.
        m_fixture->server.reply("GET", consoleApi(u"EntryAnnouncement/GetAll"_s),
                                DevReply::json(QJsonObject{{u"items"_s, announcementRows(3)}, {u"totalCount"_s, 3}}));
        AdminEntryAnnouncementsPage *page = announcements();
        QCOMPARE(page->rows().size(), 3);
        // The envelope is put together as text around the row's data, since building it from a
        // QJsonObject would write the numbers anew.
        m_fixture->server.reply("GET", consoleApi(u"EntryAnnouncement/GetAll"_s),
                                DevReply::raw(200, R"({"success":true,"data":)" + data + "}", "application/json"));
        test::await(page->load());
        // On a refusal the old rows and the old total stay together. With the total still 3,
        // within one page, the next button stays off, as these rows expect.
        if (shown < 0) {
            QCOMPARE(page->error().value_or(QString()), u"اطلاعات دریافت نشد؛ اتصال را بررسی کنید."_s);
            QCOMPARE(page->rows().size(), 3);
            QCOMPARE(page->total(), qint64(3));
        } else {
            QVERIFY(!page->error());
            QCOMPARE(page->rows().size(), shown);
        }
        QCOMPARE(page->pager()->nextButton()->isEnabled(), next);
        QCOMPARE(page->pager()->previousButton()->isEnabled(), false);
    }

    // No reply is set here, so the list comes from the test server's own three sample rows, and a
    // publication changes what the server lists next.
    void draftsAndPublishing()
    {
        m_fixture->signIn({1000});
        AdminEntryAnnouncementsPage *page = announcements();
        QCOMPARE(page->rows().size(), 3);
        // The third sample row has "published" null: a draft offering "انتشار".
        QWidget *draft = page->cards().at(2);
        // The draft mark is one text among several on the card, so all its text blocks are
        // searched and the place of the line is left open.
        bool draftLine = false;
        for (TextBlock *line : draft->findChildren<TextBlock *>())
            draftLine = draftLine || line->text() == u"پیش‌نویس"_s;
        QVERIFY(draftLine);
        QVERIFY(buttonTexts(draft).contains(u"انتشار"_s));
        // The answer is queued before the change starts, because the question is asked while the
        // change is being awaited.
        m_admin->dialogs->answer(true);
        // The second argument picks the action: false switches the publication, true deletes.
        test::await(page->change(page->rows().at(2), false));
        QCOMPARE(m_admin->dialogs->requests.last().message, u"پیام طبق زمان‌بندی منتشر شود؟"_s);
        const QJsonObject body = bodies(u"EntryAnnouncement/Publish"_s).last();
        // The row had "published" null, so the request asks for true. The body is compared whole,
        // so an extra or missing key fails as well.
        QCOMPARE(body, QJsonObject({{u"id"_s, 3}, {u"rowVersion"_s, u"1"_s}, {u"published"_s, true}}));
        // A change is followed by a fresh read of the list. The new state is checked on the
        // reloaded row, so it is what the server reports.
        KORVATH_TRY_VERIFY(!page->isLoading());
        QCOMPARE(page->rows().at(2).value(u"published"_s), QJsonValue(true));
        // Delete asks its own question and sends the same keys.
        m_admin->dialogs->answer(false);
        // The question is answered with no. Its title shows that it was asked, and the empty list
        // of Delete bodies that the refusal stopped the request.
        test::await(page->change(page->rows().at(2), true));
        QCOMPARE(m_admin->dialogs->requests.last().title, u"حذف پیام"_s);
        QVERIFY(bodies(u"EntryAnnouncement/Delete"_s).isEmpty());
    }

    void statisticsGuarded()
    {
        m_fixture->signIn({1000});
        AdminEntryAnnouncementsPage *page = announcements();
        const QJsonObject row = page->rows().first();
        // The gate holds the reply back until releaseGate, which keeps the publication under way
        // while the statistics are asked for.
        m_fixture->server.reply("POST", consoleApi(u"EntryAnnouncement/Publish"_s), DevReply::json(true).withGate(u"publish"_s));
        m_admin->dialogs->answer(true);
        // test::start lets the test go on while the task waits for its reply; test::await here
        // would wait for a reply that is only released further down.
        auto publishing = test::start(page->change(row, false));
        KORVATH_TRY_VERIFY(page->isBusy());
        // While the page is busy with a change, stats() ends at once and sends nothing. That is
        // why it can be awaited here with the publication still held.
        test::await(page->stats(row));
        QCOMPARE(m_fixture->server.requestCount(consoleApi(u"EntryAnnouncement/Statistics"_s)), 0);
        // The page can be busy before the request has reached the server, so the count is polled
        // rather than compared once.
        KORVATH_TRY_COMPARE(m_fixture->server.requestCount(consoleApi(u"EntryAnnouncement/Publish"_s)), 1);
        m_fixture->server.releaseGate(u"publish"_s);
        // The task can end only after its gate is released, so the release has to come before
        // result().
        publishing.result();
        QVERIFY(!page->isBusy());
        // While another statistics request is open, a second does nothing.
        m_fixture->server.reply("GET", consoleApi(u"EntryAnnouncement/Statistics"_s),
                                DevReply::json(QJsonObject{{u"views"_s, 12}, {u"uniqueViewers"_s, 5}}).withGate(u"stats"_s));
        auto first = test::start(page->stats(row));
        KORVATH_TRY_VERIFY(page->isOpening());
        test::await(page->stats(row));
        // Both calls have been made by now, and one request shows that the second was turned away
        // by isOpening() instead of being queued behind the first.
        KORVATH_TRY_COMPARE(m_fixture->server.requestCount(consoleApi(u"EntryAnnouncement/Statistics"_s)), 1);
        m_fixture->server.releaseGate(u"stats"_s);
        first.result();
        const test::DialogRequest shown = m_admin->dialogs->requests.last();
        QCOMPARE(shown.title, u"آمار پیام"_s);
        // The reply has two of the three figures. 12 and 5 are written in Persian digits, and the
        // one the reply lacks reads as a dash, not as zero.
        QCOMPARE(shown.message, u"نمایش: ۱۲\nمرورگر / نصب متمایز: ۵\nعدم نمایش: —"_s);
    }

    // The buttons are listed in the order they have on the card. The first sample row is
    // published, so its switch offers to stop the publication where the draft in
    // draftsAndPublishing offers to start it.
    void permissionsPerRow_data()
    {
        QTest::addColumn<QSet<qint64>>("granted");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("add");
        QTest::newRow("statistics only") << QSet<qint64>{1078, 1155} << QStringList{u"آمار"_s} << false;
        QTest::newRow("everything") << QSet<qint64>{1000} << QStringList{u"ویرایش"_s, u"توقف انتشار"_s, u"آمار"_s, u"حذف"_s} << true;
    }

    void permissionsPerRow()
    {
        QFETCH(QSet<qint64>, granted);
        QFETCH(QStringList, buttons);
        QFETCH(bool, add);
        m_fixture->signIn(granted);
        AdminEntryAnnouncementsPage *page = announcements();
        QCOMPARE(buttonTexts(page->cards().first()), buttons);
        QCOMPARE(page->addButton()->isVisible(), add);
    }

    void anotherAccountEmptiesTheList()
    {
        m_fixture->signIn({1000});
        AdminEntryAnnouncementsPage *page = announcements();
        QVERIFY(!page->rows().isEmpty());
        // The second sign-in has the same rights, so only the change of account can empty the
        // list. The checks follow without a wait: rows, cards and the add button must be gone as
        // soon as signIn returns.
        m_fixture->signIn({1000});
        QVERIFY(page->rows().isEmpty());
        QVERIFY(page->cards().isEmpty());
        QVERIFY(!page->addButton()->isVisible());
        // The page was made for the account before, so a search on it must not fill it with rows
        // for the new one.
        page->search();
        KORVATH_TRY_VERIFY(!page->isLoading());
        QVERIFY(page->rows().isEmpty());
    }

    // 20:05 and 00:30 tell a 24-hour clock from a 12-hour one, which would show 8:05 and 12:30.
    // The leading zeros are kept in hours and minutes alike.
    void editorTimesReadInPersian_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("shown");
        QTest::newRow("morning") << QTime(8, 0) << u"۰۸:۰۰"_s;
        QTest::newRow("afternoon") << QTime(20, 5) << u"۲۰:۰۵"_s;
        QTest::newRow("midnight") << QTime(0, 30) << u"۰۰:۳۰"_s;
    }

    // The time buttons read in Persian digits, hours of the day as elsewhere, never "AM 8:00".
    void editorTimesReadInPersian()
    {
        QFETCH(QTime, time);
        QFETCH(QString, shown);
        m_fixture->signIn({1000});
        // The text is checked at its source and again on the buttons, so a button that formats its
        // time in some other way is caught.
        QCOMPARE(EntryAnnouncementEditor::timeText(time), shown);
        auto *editor = push(new EntryAnnouncementEditor(m_fixture->client.get(), std::nullopt));
        editor->setStartTime(time);
        editor->setEndTime(time);
        QStringList texts;
        for (QAbstractButton *button : editor->findChildren<QAbstractButton *>())
            texts.append(button->text());
        // On failure all the button texts are printed, which shows what the time was written as.
        QVERIFY2(texts.contains(u"ساعت شروع: "_s + shown), qPrintable(texts.join(u" | "_s)));
        QVERIFY(texts.contains(u"ساعت پایان: "_s + shown));
        for (const QString &text : std::as_const(texts))
            QVERIFY2(!text.contains(u"AM"_s) && !text.contains(u"PM"_s), qPrintable(text));
    }

    // Scrolling the form with the pointer over its drop-downs scrolls the form: neither the
    // dialog size nor the target changes, and nothing counts as edited.
    void editorWheelScrollsPastItsChoices()
    {
        m_navigator->resize(460, 740); // the window's height: the form scrolls
        m_fixture->signIn({1000});
        auto *editor = push(new EntryAnnouncementEditor(m_fixture->client.get(), std::nullopt));
        // The form's scroll area is found by climbing from the size box through its parents, which
        // keeps the test free of the form's inner structure.
        QScrollArea *scroll = nullptr;
        for (QWidget *up = editor->sizeBox()->parentWidget(); up && !scroll; up = up->parentWidget())
            scroll = qobject_cast<QScrollArea *>(up);
        QVERIFY(scroll);
        QScrollBar *bar = scroll->verticalScrollBar();
        // The bar has no range until the layout has run at the new window size. Without a range,
        // no turn of the wheel could move it.
        KORVATH_TRY_VERIFY(bar->maximum() > 0);
        const QJsonObject before = editor->body();
        QCOMPARE(editor->sizeBox()->currentText(), u"متوسط"_s);
        QCOMPARE(editor->targetBox()->currentText(), u"سایت و اپلیکیشن"_s);
        // Down over the size, up over the target: the turns that changed them.
        for (const auto &[box, notches] : {std::pair{editor->sizeBox(), -1}, std::pair{editor->targetBox(), 1}}) {
            // The case is a box that merely lies under the pointer, so it must not hold the
            // keyboard focus.
            QVERIFY(!box->hasFocus());
            // Starting from the middle leaves room to scroll both ways; at either end one of the
            // two turns would leave the bar where it is.
            bar->setValue(bar->maximum() / 2);
            const int at = bar->value();
            const QPointF middle(box->width() / 2.0, box->height() / 2.0);
            // Qt counts 120 units for one notch of a wheel. A negative turn moves the form down,
            // so the bar's value grows for -1 and falls for 1.
            QWheelEvent wheel(middle, box->mapToGlobal(middle), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // The event is sent to the box itself, so the form moves only if the box leaves the
            // wheel to it.
            QCoreApplication::sendEvent(box, &wheel);
            QVERIFY(notches < 0 ? bar->value() > at : bar->value() < at);
        }
        QCOMPARE(editor->sizeBox()->currentText(), u"متوسط"_s);
        QCOMPARE(editor->targetBox()->currentText(), u"سایت و اپلیکیشن"_s);
        // The whole body is compared with the one taken before the turns, so a change in any value
        // the editor would send shows up here.
        QCOMPARE(editor->body(), before);
    }

    // The time picker shows the time in Persian digits and takes them typed.
    void editorTimePickerReadsInPersian()
    {
        m_fixture->signIn({1000});
        auto *editor = push(new EntryAnnouncementEditor(m_fixture->client.get(), std::nullopt));
        editor->setStartTime(QTime(20, 30));
        // The button is found by the start of its text, because the rest is the time and changes
        // during the test.
        KitButton *startButton = nullptr;
        for (KitButton *button : editor->findChildren<KitButton *>()) {
            if (button->text().startsWith(u"ساعت شروع"_s))
                startButton = button;
        }
        QVERIFY(startButton);
        QStringList shown;
        // The hook runs while the dialog is up. It first notes what the two fields show, 20 and
        // 30, and then types over them, hours in Persian digits and minutes as a plain 5.
        // selectAll makes the typing replace the old value instead of adding to it.
        m_admin->dialogs->onShow = [&shown](QDialog *dialog) {
            const QList<DigitSpinBox *> spins = dialog->findChildren<DigitSpinBox *>();
            for (DigitSpinBox *spin : spins)
                shown.append(spin->text());
            if (spins.size() == 2) {
                spins.first()->selectAll();
                typeKeys(spins.first(), u"۰۸"_s);
                spins.last()->selectAll();
                typeKeys(spins.last(), u"5"_s);
            }
        };
        // This ends the dialog as accepted, and it is set before the click that opens the dialog.
        m_admin->dialogs->answer(int(QDialog::Accepted));
        startButton->click();
        // The click does not wait for the dialog's outcome, so the start time is polled. The typed
        // ۰۸ and 5 become 08:05.
        KORVATH_TRY_COMPARE(editor->startTime(), QTime(8, 5));
        QCOMPARE(shown, QStringList({u"۲۰"_s, u"۳۰"_s}));
        QCOMPARE(startButton->text(), u"ساعت شروع: ۰۸:۰۵"_s);
    }

    // The same number typed in three scripts must show the same Persian digits and send the same
    // integer. 100 is the upper end of the range and is still accepted.
    void editorPriorityReadsInPersian_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("sent");
        QTest::newRow("ASCII digits") << u"50"_s << u"۵۰"_s << 50;
        QTest::newRow("Persian digits") << u"۵۰"_s << u"۵۰"_s << 50;
        QTest::newRow("Arabic-Indic digits") << u"٥٠"_s << u"۵۰"_s << 50;
        QTest::newRow("the highest") << u"100"_s << u"۱۰۰"_s << 100;
    }

    // The priority reads in Persian digits however it is typed, and goes out as a number.
    void editorPriorityReadsInPersian()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, sent);
        m_fixture->signIn({1000});
        // A record makes the editor change an existing announcement, so the save goes to Update
        // and not to Create. Its priority of 80 differs from all the typed values, so a value that
        // was not replaced would be noticed.
        const QJsonObject record{{u"id"_s, 2}, {u"rowVersion"_s, u"1"_s}, {u"title"_s, u"بلیت‌فروشی"_s},
                                 {u"html"_s, u"<p>متن</p>"_s}, {u"startsUtc"_s, u"2030-02-10T06:30:00.000Z"_s},
                                 {u"endsUtc"_s, u"2030-02-14T12:00:00.000Z"_s}, {u"platforms"_s, 2}, {u"size"_s, 3},
                                 {u"priority"_s, 80}, {u"showOnce"_s, false}};
        auto *editor = push(new EntryAnnouncementEditor(m_fixture->client.get(), record));
        QLineEdit *line = editor->priorityField()->lineEdit();
        QCOMPARE(line->text(), u"۸۰"_s);
        line->selectAll();
        // Key events are used instead of setText because it is the conversion during typing that
        // is checked, before any save.
        typeKeys(line, typed);
        QCOMPARE(line->text(), shown);
        // save(false) sends the announcement itself; save(true) asks for a preview.
        test::await(editor->save(false));
        const QList<QJsonObject> updates = bodies(u"EntryAnnouncement/Update"_s);
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates.last().value(u"priority"_s), QJsonValue(sent));
    }

    // Each of the two accepted rows adds a single right of the list to 1078, so either one alone
    // has to be enough for reading it.
    void listAsksOnlyWithItsRight_data()
    {
        QTest::addColumn<QSet<qint64>>("granted");
        QTest::addColumn<bool>("asks");
        QTest::newRow("the console without the list") << QSet<qint64>{1078, 1103} << false;
        QTest::newRow("statistics only") << QSet<qint64>{1078, 1155} << true;
        QTest::newRow("add only") << QSet<qint64>{1078, 1151} << true;
    }

    // The list is read only with one of its rights; without one the page says so, once, and
    // sends nothing.
    void listAsksOnlyWithItsRight()
    {
        QFETCH(QSet<qint64>, granted);
        QFETCH(bool, asks);
        m_fixture->signIn(granted);
        AdminEntryAnnouncementsPage *page = announcements();
        // A request that should not go out might arrive a little late; the wait gives it time, so
        // that a count of 0 means something.
        QTest::qWait(50);
        QCOMPARE(m_fixture->server.requestCount(consoleApi(u"EntryAnnouncement/GetAll"_s)), asks ? 1 : 0);
        QCOMPARE(page->showsDenied(), !asks);
        QCOMPARE(page->showsList(), asks);
        // Hidden blocks are passed over, so a message that exists but is not on view does not
        // count. isVisibleTo asks about the state within the page, whatever the window's own state
        // is.
        int denials = 0;
        for (TextBlock *text : page->findChildren<TextBlock *>()) {
            if (text->isVisibleTo(page) && text->text() == AdminEntryAnnouncementsPage::deniedMessage())
                ++denials;
        }
        QCOMPARE(denials, asks ? 0 : 1);
        // Asked again (a search) without the right: still nothing sent.
        page->search();
        KORVATH_TRY_VERIFY(!page->isLoading());
        // With the right, the two requests are the page's first load and this search.
        QCOMPARE(m_fixture->server.requestCount(consoleApi(u"EntryAnnouncement/GetAll"_s)), asks ? 2 : 0);
    }

    // A failed read shows its failure alone, not the empty list's notice beside it.
    void aFailedReadIsOneNotice()
    {
        m_fixture->signIn({1078, 1155});
        // The failure is set before the page is made, so its very first read fails and there are
        // no earlier rows on view.
        m_fixture->server.reply("GET", consoleApi(u"EntryAnnouncement/GetAll"_s), DevReply::empty(500));
        AdminEntryAnnouncementsPage *page = announcements();
        QVERIFY(page->error().has_value());
        QTest::qWait(20); // what a layout places is shown after the round of events
        QStringList notices;
        for (PortalNotice *notice : page->findChildren<PortalNotice *>()) {
            if (notice->isVisibleTo(page))
                notices.append(notice->titleBlock()->text());
        }
        // Comparing the whole list checks two things at once: the failure is shown, and no other
        // notice is visible beside it.
        QCOMPARE(notices, QStringList{*page->error()});
    }

    // 1155 opens the announcement list in the test above but not this page. Each of the other two
    // rows adds one platform right, and that is enough to read the audience.
    void centreAsksOnlyWithAPlatform_data()
    {
        QTest::addColumn<QSet<qint64>>("granted");
        QTest::addColumn<bool>("asks");
        QTest::newRow("the console without a platform") << QSet<qint64>{1078, 1155} << false;
        QTest::newRow("web") << QSet<qint64>{1078, 1103} << true;
        QTest::newRow("android audience") << QSet<qint64>{1078, 1139} << true;
    }

    void centreAsksOnlyWithAPlatform()
    {
        QFETCH(QSet<qint64>, granted);
        QFETCH(bool, asks);
        m_fixture->signIn(granted);
        AdminNotificationsPage *page = centre();
        QTest::qWait(50);
        QCOMPARE(m_fixture->server.requestCount(consoleApi(u"WebPushAdmin/GetAudience"_s)), asks ? 1 : 0);
        QCOMPARE(page->mayView(), asks);
        int denials = 0;
        for (TextBlock *text : page->findChildren<TextBlock *>()) {
            if (text->isVisibleTo(page) && text->text() == AdminNotificationsPage::deniedMessage())
                ++denials;
        }
        QCOMPARE(denials, asks ? 0 : 1);
        QCOMPARE(page->sendButton()->isVisibleTo(page), asks);
        // A destination chosen without a platform sends nothing either.
        test::await(page->chooseTarget(u"latest"_s));
        // With a platform the choice reads its destination once; without one it ends before any
        // request.
        QCOMPARE(m_fixture->server.requestCount(consoleApi(u"WebPushAdmin/GetTarget"_s)), 0 + (asks ? 1 : 0));
    }

    void editorDefaults()
    {
        m_fixture->signIn({1000});
        // The default start is measured against the fixture's clock, the one the client uses, and
        // not against the system's.
        const QDateTime now = m_fixture->clock.now().toLocalTime();
        auto *editor = push(new EntryAnnouncementEditor(m_fixture->client.get(), std::nullopt));
        // The spaces around the title are there to be trimmed; body() must return the title
        // without them.
        editor->titleField()->setText(u"  خوش آمدید  "_s);
        const QJsonObject body = editor->body();
        QCOMPARE(body.value(u"title"_s), QJsonValue(u"خوش آمدید"_s));
        QCOMPARE(body.value(u"platforms"_s), QJsonValue(3));
        QCOMPARE(body.value(u"size"_s), QJsonValue(2));
        QCOMPARE(body.value(u"priority"_s), QJsonValue(0));
        QCOMPARE(body.value(u"showOnce"_s), QJsonValue(true));
        QCOMPARE(body.value(u"id"_s), QJsonValue(0));
        const QDateTime starts = QDateTime::fromString(body.value(u"startsUtc"_s).toString(), Qt::ISODateWithMs);
        const QDateTime ends = QDateTime::fromString(body.value(u"endsUtc"_s).toString(), Qt::ISODateWithMs);
        // A new announcement runs for exactly one day by default, 24 * 3600 = 86400 seconds.
        QCOMPARE(starts.secsTo(ends), 24 * 3600);
        // The editor's times are set in hours and minutes, so the start may differ from now by the
        // seconds; less than a minute is accepted.
        QVERIFY(qAbs(starts.secsTo(now)) < 60);
        // The flag is fetched before the save and read after it, because a confirmed save closes
        // the editor, which may be gone by then.
        const auto saved = editor->saved();
        test::await(editor->save(false));
        QVERIFY(*saved);
        const QJsonObject sent = bodies(u"EntryAnnouncement/Create"_s).last();
        // 36 characters is the length of a UUID written without braces: 32 hexadecimal digits and
        // four hyphens.
        QCOMPARE(sent.value(u"requestId"_s).toString().size(), 36);
    }

    // The editor saves from its footer: the press sends the request as ever; a field that does
    // not pass takes the keyboard, and nothing goes out.
    void editorSavesFromItsFooter_data()
    {
        QTest::addColumn<QString>("wrong"); // empty: nothing
        QTest::addColumn<QString>("error"); // the answer at the footer
        // The title and the priority expect no text at the footer, since they are marked at their
        // own fields. Only the end before or at the start is answered there.
        QTest::newRow("saved") << QString() << QString();
        QTest::newRow("no title") << u"title"_s << QString();
        QTest::newRow("a priority past 100") << u"priority"_s << QString();
        QTest::newRow("an end at its start") << u"end"_s << u"پایان باید پس از شروع باشد."_s;
    }

    void editorSavesFromItsFooter()
    {
        QFETCH(QString, wrong);
        QFETCH(QString, error);
        m_fixture->signIn({1000});
        // Keyboard focus exists only in an active window, so without this step the focus check at
        // the end could not pass.
        m_navigator->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_navigator, test::waitCapMs));
        auto *editor = push(new EntryAnnouncementEditor(m_fixture->client.get(), std::nullopt));
        editor->titleField()->setText(wrong == u"title"_s ? QString() : u"  خوش آمدید  "_s);
        editor->priorityField()->setText(wrong == u"priority"_s ? u"101"_s : u"7"_s);
        // Both the day and the time are copied from the start, because the two together make the
        // moment that is compared.
        if (wrong == u"end"_s) {
            editor->endField()->setText(editor->startField()->text());
            editor->setEndTime(editor->startTime());
        }
        // The values are read before the press, as the editor may be gone after a save that
        // succeeds.
        const QJsonObject values = editor->body();
        const auto saved = editor->saved();
        QTest::mouseClick(editor->footer()->mainButton(), Qt::LeftButton);
        const QString path = consoleApi(u"EntryAnnouncement/Create"_s);
        if (wrong.isEmpty()) {
            KORVATH_TRY_VERIFY(*saved);
            const devserver::RecordedRequest sent = m_fixture->server.requestsTo(path).last();
            // The comparison is made on the sent bytes, so the order of the keys and the absence
            // of spaces count too; a parsed QJsonObject sorts its keys and would hide both. The
            // request id is new for each editor, so it is taken from the request itself and put in
            // the expected text.
            const QString expected = u"{\"id\":0,\"requestId\":\"%1\",\"rowVersion\":\"\",\"title\":\"خوش آمدید\",\"html\":\"\","
                                     "\"startsUtc\":\"%2\",\"endsUtc\":\"%3\",\"platforms\":3,\"size\":2,\"priority\":7,"
                                     "\"showOnce\":true}"_s.arg(sent.jsonBody().value(u"requestId"_s).toString(),
                                                                 values.value(u"startsUtc"_s).toString(),
                                                                 values.value(u"endsUtc"_s).toString());
            QCOMPARE(sent.body, expected.toUtf8());
            return;
        }
        // One round of events lets anything the press has set going show itself before the count
        // of 0 is checked.
        QCoreApplication::processEvents();
        QCOMPARE(m_fixture->server.requestCount(path), 0);
        QWidget *field = wrong == u"title"_s ? static_cast<QWidget *>(editor->titleField())
                         : wrong == u"priority"_s ? static_cast<QWidget *>(editor->priorityField())
                                                  : static_cast<QWidget *>(editor->endField());
        QVERIFY2(test::holdsFocus(field), QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        // There is no error feedback at all when the footer has nothing to say, and that is read
        // as the empty text the data rows expect.
        ErrorFeedback *answer = editor->footer()->answer()->errorFeedback();
        QCOMPARE(answer ? answer->message() : QString(), error);
    }

    void editorRefusals_data()
    {
        QTest::addColumn<QString>("priority");
        QTest::addColumn<bool>("sameEnd");
        QTest::addColumn<QString>("message");
        // The priority here is a valid 0, so the refusal can only come from the end.
        QTest::newRow("end equals start") << u"0"_s << true << u"پایان باید پس از شروع باشد."_s;
        QTest::newRow("priority 101") << u"101"_s << false << QString();
        QTest::newRow("priority empty") << u""_s << false << QString();
        // QString's own conversion to a number accepts a leading plus, so a plain toInt would let
        // this pass. The field takes digits alone.
        QTest::newRow("priority with a sign") << u"+50"_s << false << QString();
    }

    void editorRefusals()
    {
        QFETCH(QString, priority);
        QFETCH(bool, sameEnd);
        QFETCH(QString, message);
        m_fixture->signIn({1000});
        auto *editor = push(new EntryAnnouncementEditor(m_fixture->client.get(), std::nullopt));
        editor->titleField()->setText(u"عنوان"_s);
        editor->priorityField()->setText(priority);
        if (sameEnd) {
            editor->endField()->setText(editor->startField()->text());
            editor->setEndTime(editor->startTime());
        }
        // The save is called directly, without the footer's button, so the checks have to be in
        // save() itself for these rows to be refused.
        test::await(editor->save(false));
        QCOMPARE(m_fixture->server.requestCount(consoleApi(u"EntryAnnouncement/Create"_s)), 0);
        // A wrong priority leaves the editor's own error empty and is reported at its field
        // instead; the end is reported the other way round.
        QCOMPARE(editor->error().value_or(QString()), message);
        if (message.isEmpty())
            QCOMPARE(editor->priorityField()->errorText(), u"عدد ۰ تا ۱۰۰ وارد کنید."_s);
    }

    void editorTehranTime()
    {
        const QByteArray previous = qgetenv("TZ");
        // The time zone is taken from the environment, and tzset makes the C library read it again
        // within the running process.
        qputenv("TZ", "Asia/Tehran");
        tzset();
        // Tehran is 3:30 ahead of UTC, so midnight UTC on 1 January is already 03:30 on 1 January
        // there. 02:00 on that local day is 22:30 UTC on 31 December: the date goes back by one
        // although the day chosen did not change.
        const QString sent = EntryAnnouncementEditor::utcText(u"2025-01-01T00:00:00.000Z"_s, QTime(2, 0));
        // The environment is written back before the comparison, since a failing QCOMPARE leaves
        // the function at once and the tests after it would run in this zone.
        qputenv("TZ", previous);
        tzset();
        QCOMPARE(sent, u"2024-12-31T22:30:00.000Z"_s);
    }

    void editorKeepsHtmlAndRequestIds()
    {
        m_fixture->signIn({1000});
        // The text is over 30,000 characters long, with markup on both ends, so that any cut or
        // rewriting on the way through the editor would show.
        const QString html = u"<p>متن <b>بی‌تغییر</b></p>"_s + QString(30001, u'x') + u"<script>alert(1)</script>"_s;
        const QJsonObject record{{u"id"_s, 2}, {u"rowVersion"_s, u"1"_s}, {u"title"_s, u"بلیت‌فروشی"_s}, {u"html"_s, html},
                                 {u"startsUtc"_s, u"2030-02-10T06:30:00.000Z"_s}, {u"endsUtc"_s, u"2030-02-14T12:00:00.000Z"_s},
                                 {u"platforms"_s, 2}, {u"size"_s, 3}, {u"priority"_s, 80}, {u"showOnce"_s, false}};
        auto *editor = push(new EntryAnnouncementEditor(m_fixture->client.get(), record));
        // The reader's dialog shows the preview.
        QString previewTitle;
        // Dialogs of other kinds are passed over. The QVERIFY inside returns from the hook alone,
        // and the title is checked once more after the previews.
        m_admin->dialogs->onShow = [&](QDialog *dialog) {
            if (auto *shown = qobject_cast<EntryMessageDialog *>(dialog)) {
                QVERIFY(shown->isPreview());
                previewTitle = shown->announcement().value(u"title"_s).toString();
            }
        };
        // Two previews with nothing changed in between must share one request id; the comparison
        // follows below.
        test::await(editor->save(true));
        test::await(editor->save(true));
        QCOMPARE(previewTitle, u"بلیت‌فروشی"_s);
        editor->titleField()->setText(u"بلیت‌فروشی آغاز شد"_s);
        test::await(editor->save(true));
        // The content is the same as in the third preview, but this is another operation, so it
        // must not reuse the preview's id.
        test::await(editor->save(false));
        const QList<QJsonObject> previews = bodies(u"EntryAnnouncement/Preview"_s);
        const QList<QJsonObject> updates = bodies(u"EntryAnnouncement/Update"_s);
        QCOMPARE(previews.size(), 3);
        QCOMPARE(updates.size(), 1);
        QCOMPARE(previews.at(0).value(u"requestId"_s), previews.at(1).value(u"requestId"_s));
        QVERIFY(previews.at(2).value(u"requestId"_s) != previews.at(1).value(u"requestId"_s));
        QVERIFY(updates.at(0).value(u"requestId"_s) != previews.at(2).value(u"requestId"_s));
        // Untouched, the body goes back exactly as loaded; the window is the record's own.
        QCOMPARE(updates.at(0).value(u"html"_s), QJsonValue(html));
        QCOMPARE(updates.at(0).value(u"startsUtc"_s), QJsonValue(u"2030-02-10T06:30:00.000Z"_s));
        QCOMPARE(updates.at(0).value(u"rowVersion"_s), QJsonValue(u"1"_s));
        // A failed save repeated unchanged keeps its id.
        auto *again = push(new EntryAnnouncementEditor(m_fixture->client.get(), record));
        // replyOnce answers a single request. The second save gets the server's usual reply again.
        m_fixture->server.replyOnce("POST", consoleApi(u"EntryAnnouncement/Update"_s), DevReply::empty(503));
        test::await(again->save(false));
        QVERIFY(again->error());
        test::await(again->save(false));
        const QList<QJsonObject> repeated = bodies(u"EntryAnnouncement/Update"_s);
        // The first Update, at index 0, came from the other editor earlier in this test, so the
        // failed save and its repeat are at 1 and 2.
        QCOMPARE(repeated.at(1).value(u"requestId"_s), repeated.at(2).value(u"requestId"_s));
    }

    // A save the server refuses (its data false) saves nothing: the editor stays, says so at its
    // footer, and the same request may go again.
    void editorRefusedByTheServer()
    {
        m_fixture->signIn({1000});
        const QString path = consoleApi(u"EntryAnnouncement/Create"_s);
        // The reply itself arrives well, with status 200 and false as its data, so the editor has
        // to look at the answer and not just at the transport.
        m_fixture->server.replyOnce("POST", path, DevReply::json(false));
        auto *editor = push(new EntryAnnouncementEditor(m_fixture->client.get(), std::nullopt));
        editor->titleField()->setText(u"عنوان"_s);
        const auto saved = editor->saved();
        test::await(editor->save(false));
        QVERIFY(!*saved);
        // A confirmed save would have closed the editor, so finding it still on top shows that the
        // refusal was not taken for a success.
        QCOMPARE(m_navigator->top(), editor);
        QCOMPARE(editor->error().value_or(QString()), u"اطلاعات دریافت نشد؛ اتصال را بررسی کنید."_s);
        ErrorFeedback *answer = editor->footer()->answer()->errorFeedback();
        QCOMPARE(answer ? answer->message() : QString(), *editor->error());
        test::await(editor->save(false));
        QVERIFY(*saved);
        const QList<QJsonObject> sent = bodies(u"EntryAnnouncement/Create"_s);
        QCOMPARE(sent.size(), 2);
        // Nothing was edited between the two saves, so the second is the same request again and
        // must carry the same id.
        QCOMPARE(sent.at(0).value(u"requestId"_s), sent.at(1).value(u"requestId"_s));
    }

    void editorWithTheRichEditor()
    {
        // As the assembled client runs it: the editorial area's editor in the body field.
        installAreaHooks();
        m_fixture->signIn({1078, 1152, 1011});
        // Bold text and a link are markup that a rich editor could easily write out differently.
        // Left untouched, the text must go back character for character.
        const QString html = u"<p>متن <strong>پررنگ</strong> و <a href=\"https://www.korvath.example/a\">پیوند</a></p>"_s;
        // This record has no platforms, size, priority or showOnce, and the editor must still be
        // able to save it.
        const QJsonObject record{{u"id"_s, 2}, {u"rowVersion"_s, u"1"_s}, {u"title"_s, u"بلیت‌فروشی"_s}, {u"html"_s, html},
                                 {u"startsUtc"_s, u"2030-02-10T06:30:00.000Z"_s}, {u"endsUtc"_s, u"2030-02-14T12:00:00.000Z"_s}};
        auto *editor = push(new EntryAnnouncementEditor(m_fixture->client.get(), record));
        QVERIFY(editor->richEditor());
        QVERIFY(editor->richEditor()->isEnabled());
        // A confirmed save closes the editor: it may be gone when the save returns.
        QPointer<EntryAnnouncementEditor> alive(editor);
        test::await(editor->save(false));
        if (alive)
            QVERIFY2(!alive->error(), qPrintable(alive->error().value_or(QString())));
        QCOMPARE(bodies(u"EntryAnnouncement/Update"_s).last().value(u"html"_s), QJsonValue(html));
    }

    void editorWithoutPermission()
    {
        // The rights include 1152, which is enough for an update in editorWithTheRichEditor, but
        // this is a new announcement. Neither saving nor previewing it may send anything, and the
        // editor has to say so.
        m_fixture->signIn({1078, 1152, 1155});
        auto *editor = push(new EntryAnnouncementEditor(m_fixture->client.get(), std::nullopt));
        editor->titleField()->setText(u"عنوان"_s);
        test::await(editor->save(false));
        test::await(editor->save(true));
        QCOMPARE(m_fixture->server.requestCount(consoleApi(u"EntryAnnouncement/Create"_s)), 0);
        QCOMPARE(m_fixture->server.requestCount(consoleApi(u"EntryAnnouncement/Preview"_s)), 0);
        QVERIFY(editor->error());
    }

    void pushPlatforms_data()
    {
        QTest::addColumn<QSet<qint64>>("granted");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<int>("platforms");
        QTest::addColumn<bool>("sendable");
        // "sendable" is kept apart from "choices": 1139 lets the account see the Android audience
        // but not send to it. With both platforms a third choice for all devices appears, and the
        // first one, the web, is still the one selected.
        QTest::newRow("web") << QSet<qint64>{1078, 1103} << QStringList{u"مرورگر وب"_s} << 1 << true;
        QTest::newRow("android, seeing") << QSet<qint64>{1078, 1139} << QStringList{u"اپ اندروید"_s} << 2 << false;
        QTest::newRow("both") << QSet<qint64>{1078, 1103, 1140} << QStringList{u"مرورگر وب"_s, u"اپ اندروید"_s, u"همهٔ دستگاه‌ها"_s}
                              << 1 << true;
    }

    void pushPlatforms()
    {
        QFETCH(QSet<qint64>, granted);
        QFETCH(QStringList, choices);
        QFETCH(int, platforms);
        QFETCH(bool, sendable);
        m_fixture->signIn(granted);
        AdminNotificationsPage *page = centre();
        QStringList offered;
        for (Chip *chip : page->platformChips())
            offered.append(chip->text());
        QCOMPARE(offered, choices);
        QCOMPARE(page->platforms(), platforms);
        QVERIFY(page->audience());
        QCOMPARE(page->canSend(), sendable);
        QCOMPARE(page->sendButton()->isEnabled(), sendable);
        // The audience must have been read for the platform that is selected, not for all that the
        // account may see.
        QCOMPARE(m_fixture->server.requestsTo(consoleApi(u"WebPushAdmin/GetAudience"_s)).last().query.queryItemValue(u"platforms"_s),
                 QString::number(platforms));
    }

    void pushNotReady()
    {
        m_fixture->signIn({1000});
        // The count is known but the service is not ready. The number is shown all the same, and
        // the send stays off.
        m_fixture->server.reply("GET", consoleApi(u"WebPushAdmin/GetAudience"_s),
                                DevReply::json(QJsonObject{{u"totalActive"_s, 7}, {u"ready"_s, false}}));
        AdminNotificationsPage *page = centre();
        QVERIFY(!page->sendButton()->isEnabled());
        QCOMPARE(page->audienceText(), u"۷ دستگاه · ارسال این مقصد هنوز روی سرور آماده نیست"_s);
        // Here it is the other way round: ready, but with no count in the reply, which reads as a
        // dash and not as 0 devices.
        m_fixture->server.reply("GET", consoleApi(u"WebPushAdmin/GetAudience"_s), DevReply::json(QJsonObject{{u"ready"_s, true}}));
        test::await(page->load());
        QCOMPARE(page->audienceText(), u"— دستگاه · سرویس آماده است"_s);
    }

    // The audience read that renews the session on its way (the token near its end) is still
    // the same account's: its answer shows, and the send is offered.
    void centreReadsThroughARenewal()
    {
        m_fixture->signIn({1000});
        // The new token is issued for the same session key. That is what lets the client take the
        // renewed session for the same account's.
        const QString sid = *m_fixture->client->currentOwnerKey();
        const devserver::DevTokens *signer = m_fixture->signer;
        m_fixture->server.route("POST", consoleApi(u"Authentication/RefreshToken"_s), [signer, sid](const devserver::RecordedRequest &) {
            const QDateTime expires = QDateTime::currentDateTimeUtc().addSecs(3600);
            return DevReply::json(QJsonObject{{u"accessToken"_s, signer->issue({u"reader"_s, sid, {1000}, expires})},
                                              {u"refreshToken"_s, u"refresh-renewed"_s},
                                              {u"expiresAt"_s, expires.toSecsSinceEpoch()}});
        });
        // Holding the old session keeps it alive, so a new one cannot be created at the same
        // address and the comparison of pointers further down stays meaningful.
        const std::shared_ptr<const PortalSession> before = m_fixture->client->currentSession();
        // The clock moves 3590 seconds on, which leaves ten seconds of an hour's session. The
        // centre is made after that, so its first read has to renew the session.
        m_fixture->clock.advance(std::chrono::seconds(3600 - 10));
        AdminNotificationsPage *page = centre();
        // One renewal serves the whole load of the page.
        QCOMPARE(m_fixture->server.requestCount(consoleApi(u"Authentication/RefreshToken"_s)), 1);
        QVERIFY(m_fixture->client->currentSession() != before);
        QVERIFY(page->audience());
        QVERIFY(!page->audienceText().isEmpty());
        QVERIFY(!page->error());
        QVERIFY(page->sendButton()->isEnabled());
    }

    void pushQueuedOnce()
    {
        m_fixture->signIn({1000});
        AdminNotificationsPage *page = centre();
        // A destination of this kind is read from the server, which fills the path and the texts.
        // The texts are then read-only, as they belong to the destination.
        test::await(page->chooseTarget(u"latest"_s));
        QCOMPARE(page->pathField()->text(), u"/post/1201"_s);
        QVERIFY(page->titleField()->lineEdit()->isReadOnly());
        QVERIFY(page->textField()->textEdit()->isReadOnly());
        const QString path = consoleApi(u"WebPushAdmin/QueueManualWebPush"_s);
        // After a status 500 it is not known whether the notification was queued. The page must
        // then allow the same request to be repeated but nothing to be altered, so the send stays
        // on and the kinds are locked.
        m_fixture->server.replyOnce("POST", path, DevReply::empty(500));
        m_admin->dialogs->answer(true);
        test::await(page->send());
        QVERIFY(page->isUncertain());
        QVERIFY(page->sendButton()->isEnabled());
        QVERIFY(!page->kindChips().first()->isEnabled());
        m_admin->dialogs->answer(true);
        test::await(page->send());
        const QList<devserver::RecordedRequest> sent = m_fixture->server.requestsTo(path);
        QCOMPARE(sent.size(), 2);
        // The repeat is equal byte for byte, request id included, so the server can recognise it
        // as the same notification.
        QCOMPARE(sent.at(0).body, sent.at(1).body);
        QVERIFY(sent.at(0).body.startsWith("{\"requestId\":\""));
        QVERIFY(!page->isUncertain());
        QVERIFY(page->receipt()->startsWith(u"اعلان در صف ثبت شد؛ شناسهٔ پیگیری ۹۰۰۰۱"_s));
        // Once queued, the send is off until the new button clears the receipt and draws another
        // request id; otherwise one more press would repeat a finished request.
        QVERIFY(!page->sendButton()->isEnabled());
        const QString before = page->requestId();
        page->newButton()->click();
        QVERIFY(!page->receipt());
        QVERIFY(page->requestId() != before);
    }

    void pushPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("valid");
        // A path must begin with exactly one slash and hold no backslash. The root is the shortest
        // that passes; //x would be read by a browser as the address of another host.
        QTest::newRow("root") << u"/"_s << true;
        QTest::newRow("two slashes") << u"//x"_s << false;
        QTest::newRow("backslash") << u"/a\\b"_s << false;
        QTest::newRow("relative") << u"post/1"_s << false;
    }

    void pushPaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, valid);
        QCOMPARE(AdminNotificationsPage::validPath(path), valid);
    }

    // The centre sends from its footer: the press queues the request as ever and its receipt
    // stands by the button; a text that does not pass, or the device not chosen, takes the
    // keyboard and nothing goes out.
    void pushSendsFromItsFooter_data()
    {
        QTest::addColumn<QString>("wrong"); // empty: nothing
        QTest::addColumn<QString>("error"); // the answer at the footer
        QTest::newRow("sent") << QString() << QString();
        QTest::newRow("no title") << u"title"_s << QString();
        QTest::newRow("no text") << u"text"_s << QString();
        // The device is the only case with an answer at the footer; an empty title or text leaves
        // it blank.
        QTest::newRow("one device, not chosen") << u"device"_s << u"یک دستگاه دریافت‌کننده انتخاب کنید."_s;
    }

    void pushSendsFromItsFooter()
    {
        QFETCH(QString, wrong);
        QFETCH(QString, error);
        m_fixture->signIn({1000});
        m_navigator->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_navigator, test::waitCapMs));
        AdminNotificationsPage *page = centre();
        page->titleField()->setText(wrong == u"title"_s ? QString() : u"سلام"_s);
        page->textField()->setText(wrong == u"text"_s ? QString() : u"متن"_s);
        // false means one device instead of all subscribers, and none has been picked yet.
        if (wrong == u"device"_s)
            page->chooseAudience(false);
        // The id is noted before the press, so the request must carry the one the page already
        // had.
        const QString requestId = page->requestId();
        // Sending asks for confirmation, so the answer is queued before the press. The refused
        // rows end without a request whatever it says.
        m_admin->dialogs->answer(true);
        QTest::mouseClick(page->footer()->mainButton(), Qt::LeftButton);
        const QString path = consoleApi(u"WebPushAdmin/QueueManualWebPush"_s);
        if (wrong.isEmpty()) {
            KORVATH_TRY_VERIFY(page->receipt());
            // The bytes are compared as in editorSavesFromItsFooter, so the order of the keys
            // counts. Only the second literal goes through arg(), which puts the platforms in
            // place of %1; the request id is joined on outside it.
            QCOMPARE(m_fixture->server.requestsTo(path).last().body,
                     (u"{\"requestId\":\""_s + requestId
                      + u"\",\"targetKind\":\"home\",\"platforms\":%1,\"allSubscribers\":true,\"title\":\"سلام\","
                        "\"body\":\"متن\",\"path\":\"/\"}"_s.arg(page->platforms()))
                         .toUtf8());
            // The receipt is shown through the notice side of the footer's answer, not the error
            // side, with the same text that receipt() gives.
            StatusFeedback *receipt = page->footer()->answer()->noticeFeedback();
            QVERIFY(receipt);
            QCOMPARE(receipt->message(), *page->receipt());
            QCOMPARE(receipt->title(), u"ثبت در صف تأیید شد"_s);
            return;
        }
        QCoreApplication::processEvents();
        QCOMPARE(m_fixture->server.requestCount(path), 0);
        QWidget *field = wrong == u"title"_s ? static_cast<QWidget *>(page->titleField())
                         : wrong == u"text"_s ? static_cast<QWidget *>(page->textField())
                                              : page->recipientButton();
        QVERIFY2(test::holdsFocus(field), QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        ErrorFeedback *answer = page->footer()->answer()->errorFeedback();
        QCOMPARE(answer ? answer->message() : QString(), error);
    }

    void pushOneDevice()
    {
        m_fixture->signIn({1000});
        AdminNotificationsPage *page = centre();
        page->titleField()->setText(u"سلام"_s);
        page->textField()->setText(u"متن"_s);
        page->chooseAudience(false);
        QVERIFY(page->recipientButton()->isVisible());
        m_admin->dialogs->answer(true);
        test::await(page->send());
        QCOMPARE(page->error().value_or(QString()), u"یک دستگاه دریافت‌کننده انتخاب کنید."_s);
        QCOMPARE(m_fixture->server.requestCount(consoleApi(u"WebPushAdmin/QueueManualWebPush"_s)), 0);
        // The field the keyboard is taken to says why, under it, until a device is chosen.
        QVERIFY(page->recipientMessage()->isVisible());
        QCOMPARE(page->recipientMessage()->text(), u"یک دستگاه دریافت‌کننده انتخاب کنید."_s);
        // The same parent for both keeps the message next to the button it speaks about.
        QCOMPARE(page->recipientMessage()->parentWidget(), page->recipientButton()->parentWidget());
        // A device picked in the lookup becomes the recipient with a new request id.
        const QString before = page->requestId();
        // The lookup sits inside the sheet, so it is found there by type and given a device
        // directly, as if its row had been pressed.
        m_admin->dialogs->onShow = [](QDialog *sheet) {
            if (auto *lookup = sheet->findChild<RecipientLookup *>())
                lookup->choose(QJsonObject{{u"id"_s, 503}, {u"userName"_s, u"mahsa.r"_s}, {u"device"_s, u"کروم"_s}});
        };
        m_admin->dialogs->answer(1);
        test::await(page->chooseRecipient());
        QCOMPARE(page->recipient()->value(u"id"_s), QJsonValue(503));
        // The button joins the user's name and the device of the picked row.
        QCOMPARE(page->recipientButton()->text(), u"mahsa.r · کروم"_s);
        QVERIFY(!page->recipientMessage()->isVisible());
        // Another recipient makes another notification, so the earlier request id must not be used
        // for it.
        QVERIFY(page->requestId() != before);
        m_admin->dialogs->answer(true);
        test::await(page->send());
        QCOMPARE(m_admin->dialogs->requests.last().message, u"اعلان فقط برای mahsa.r ثبت می‌شود."_s);
        const QJsonObject body = m_fixture->server.requestsTo(consoleApi(u"WebPushAdmin/QueueManualWebPush"_s)).last().jsonBody();
        QCOMPARE(body.value(u"subscriptionId"_s), QJsonValue(503));
        // The device's id goes out together with allSubscribers false; the two have to agree on a
        // single recipient.
        QCOMPARE(body.value(u"allSubscribers"_s), QJsonValue(false));
    }

    void recipientSections()
    {
        m_fixture->signIn({1000});
        // The lookup stands alone on the stack, outside the navigator, and begins its first load
        // as it is made. The 3 is the platforms value, which returns in the query checked below.
        RecipientLookup lookup(m_fixture->client.get(), 3);
        KORVATH_TRY_VERIFY(!lookup.isLoading());
        QCOMPARE(lookup.rows().size(), 5);
        QVERIFY(lookup.cursor());
        QVERIFY(lookup.moreButton()->isEnabled());
        bool deviceTitle = false;
        // At least one of the sample rows has to be titled by the word for device and its id.
        for (const QJsonObject &row : lookup.rows())
            deviceTitle = deviceTitle || RecipientLookup::rowTitle(row) == u"دستگاه "_s + QString::number(row.value(u"id"_s).toInteger());
        QVERIFY(deviceTitle);
        // The next id is a fraction on purpose: its integer part, 57, becomes the cursor. An empty
        // list of items is still a valid section.
        m_fixture->server.replyOnce("GET", consoleApi(u"WebPushAdmin/GetAudience"_s),
                                    DevReply::json(QJsonObject{{u"items"_s, QJsonArray()}, {u"nextId"_s, 57.9}}));
        lookup.searchField()->setText(u"  chrome "_s);
        test::await(lookup.load());
        QCOMPARE(lookup.cursor(), std::optional<qint64>(57));
        // load(true) asks for the section after the cursor, with 57 as beforeId. The search text
        // is sent without the spaces around it.
        test::await(lookup.load(true));
        const QUrlQuery sent = m_fixture->server.requestsTo(consoleApi(u"WebPushAdmin/GetAudience"_s)).last().query;
        QCOMPARE(sent.queryItemValue(u"beforeId"_s), u"57"_s);
        QCOMPARE(sent.queryItemValue(u"search"_s), u"chrome"_s);
        QCOMPARE(sent.queryItemValue(u"platforms"_s), u"3"_s);
        // Another account: nothing loads and no row can be taken.
        int taken = 0;
        connect(&lookup, &RecipientLookup::chosen, this, [&] { ++taken; });
        // Even with equal rights, the new sign-in ends the lookup's use: it belongs to the account
        // it was opened for. A load sends nothing and choose() emits nothing.
        m_fixture->signIn({1000});
        const int asked = m_fixture->server.requestCount(consoleApi(u"WebPushAdmin/GetAudience"_s));
        test::await(lookup.load());
        QCOMPARE(m_fixture->server.requestCount(consoleApi(u"WebPushAdmin/GetAudience"_s)), asked);
        lookup.choose(QJsonObject{{u"id"_s, 1}});
        QCOMPARE(taken, 0);
    }

    void aNextIdPastItsTypeRefusesTheSection_data()
    {
        QTest::addColumn<QJsonValue>("next");
        QTest::addColumn<QString>("beforeId"); // what the next section asks; empty: refused
        QTest::newRow("1e300") << QJsonValue(1e300) << QString();
        QTest::newRow("-1e300") << QJsonValue(-1e300) << QString();
        // 2^63 is one more than the largest qint64, 9223372036854775807, so it is the first whole
        // number above zero that must be refused.
        QTest::newRow("2^63") << QJsonValue(9223372036854775808.0) << QString();
        QTest::newRow("2.5, its integer part") << QJsonValue(2.5) << u"2"_s;
        // 2^53 fits with room to spare and is exact as a double, so it must be asked for digit by
        // digit and not in exponent form.
        QTest::newRow("2^53") << QJsonValue(9007199254740992.0) << u"9007199254740992"_s;
    }

    // A section whose next id no 64-bit id holds is refused as one of another shape is: said, its
    // cursor left as it was, never the cast's lowest value; one that fits is asked for by its
    // integer part.
    void aNextIdPastItsTypeRefusesTheSection()
    {
        QFETCH(QJsonValue, next);
        QFETCH(QString, beforeId);
        m_fixture->signIn({1000});
        RecipientLookup lookup(m_fixture->client.get(), 3);
        KORVATH_TRY_VERIFY(!lookup.isLoading());
        const QString path = consoleApi(u"WebPushAdmin/GetAudience"_s);
        // The section has one good device, so if its rows are missing afterwards, the next id
        // alone was the reason.
        const QJsonArray devices{QJsonObject{{u"id"_s, 7}, {u"userName"_s, u"mahsa.r"_s}, {u"channel"_s, 1}}};
        m_fixture->server.replyOnce("GET", path, DevReply::json(QJsonObject{{u"items"_s, devices}, {u"nextId"_s, next}}));
        // The cursor is noted after the first load has finished, since that load sets it.
        const std::optional<qint64> cursor = lookup.cursor();
        test::await(lookup.load());
        if (beforeId.isEmpty()) {
            QCOMPARE(lookup.error().value_or(QString()), u"دریافت مخاطبان انجام نشد. دوباره جست‌وجو کنید."_s);
            // The device that came with the refused next id is not shown either; the section is
            // taken as a whole or not at all.
            QVERIFY(lookup.rows().isEmpty());
            QCOMPARE(lookup.cursor(), cursor);
            return;
        }
        QVERIFY(!lookup.error());
        QCOMPARE(lookup.rows().size(), 1);
        QVERIFY(lookup.moreButton()->isEnabled());
        const int asked = m_fixture->server.requestCount(path);
        test::await(lookup.load(true));
        QCOMPARE(m_fixture->server.requestCount(path), asked + 1);
        QCOMPARE(m_fixture->server.requestsTo(path).last().query.queryItemValue(u"beforeId"_s), beforeId);
    }

    // A read or a change sent for one account that fails once another signed in: the failure is
    // that account's, as its reply would be, and nothing of it shows to the one signed in now.
    void aFailureForTheAccountBeforeShowsNothing_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("action"); // what the step reads
        QTest::newRow("the centre's audience") << u"audience"_s << u"WebPushAdmin/GetAudience"_s;
        QTest::newRow("the centre's destination") << u"destination"_s << u"WebPushAdmin/GetTarget"_s;
        QTest::newRow("the announcements") << u"announcements"_s << u"EntryAnnouncement/GetAll"_s;
        QTest::newRow("an announcement opened to edit") << u"edit"_s << u"EntryAnnouncement/GetAll"_s;
        QTest::newRow("an announcement's statistics") << u"statistics"_s << u"EntryAnnouncement/Statistics"_s;
        QTest::newRow("the recipient lookup") << u"recipients"_s << u"WebPushAdmin/GetAudience"_s;
        QTest::newRow("an announcement's publication") << u"publish"_s << u"EntryAnnouncement/Publish"_s;
    }

    void aFailureForTheAccountBeforeShowsNothing()
    {
        QFETCH(QString, step);
        QFETCH(QString, action);
        m_fixture->signIn({1000});
        QPointer<AdminNotificationsPage> centrePage;
        QPointer<AdminEntryAnnouncementsPage> list;
        std::unique_ptr<RecipientLookup> lookup;
        // The step is kept as a function and not run yet, because the held reply has to be set
        // first. Only one of the three holders above is filled in each row.
        std::function<QCoro::Task<>()> read;
        const QJsonObject row{{u"id"_s, 1}};
        if (step == u"audience"_s || step == u"destination"_s) {
            centrePage = centre();
            read = [&] { return step == u"audience"_s ? centrePage->load() : centrePage->chooseTarget(u"latest"_s); };
        } else if (step == u"recipients"_s) {
            lookup = std::make_unique<RecipientLookup>(m_fixture->client.get(), 3);
            KORVATH_TRY_VERIFY(!lookup->isLoading());
            read = [&] { return lookup->load(); };
        } else {
            list = announcements();
            // This function is no coroutine; it returns the task of the page's own method. For the
            // publication the answer is queued just before, as the change asks its question first.
            read = [&]() -> QCoro::Task<> {
                if (step == u"edit"_s)
                    return list->edit(row);
                if (step == u"publish"_s) {
                    m_admin->dialogs->answer(true);
                    return list->change(row, false);
                }
                return step == u"statistics"_s ? list->stats(row) : list->load();
            };
        }
        // The error is read from whichever holder this row has filled; the lookup is the last one
        // left.
        const auto error = [&]() -> std::optional<QString> {
            return centrePage ? centrePage->error() : list ? list->error() : lookup->error();
        };
        // With no error before the step, an error at the end could only come from the held
        // request.
        QVERIFY(!error());
        const QString path = consoleApi(action);
        const int asked = m_fixture->server.requestCount(path);
        // The reply is set after the page's own first load, so that load does not use it up. It is
        // a failure, and the gate keeps it until the other account is in.
        m_fixture->server.replyOnce(step == u"publish"_s ? "POST" : "GET", path, DevReply::empty(500).withGate(u"held"_s));
        test::Started<void> running = test::start(read());
        // The request must have reached the server before the sign-in that follows. Otherwise it
        // might go out for the new account, and the case would be another one.
        KORVATH_TRY_COMPARE(m_fixture->server.requestCount(path), asked + 1);
        // The rights are the same as before, so what hides the failure must be the account and not
        // a missing right.
        m_fixture->signIn({1000});
        m_fixture->server.releaseGate(u"held"_s);
        running.result();
        QCOMPARE(error().value_or(QString()), QString());
    }

    void badReplies()
    {
        m_fixture->signIn({1000});
        // These replies are well-formed JSON of the wrong shape: a list where an object belongs.
        // The page must say that the read failed instead of showing an empty audience.
        m_fixture->server.reply("GET", consoleApi(u"WebPushAdmin/GetAudience"_s), DevReply::json(QJsonArray{1}));
        AdminNotificationsPage *page = centre();
        QCOMPARE(page->error().value_or(QString()), u"دریافت دستگاه‌های عضو انجام نشد؛ دوباره تلاش کنید."_s);
        m_fixture->server.reply("GET", consoleApi(u"WebPushAdmin/GetTarget"_s), DevReply::json(u"x"_s));
        // The chosen kind stays selected even though its destination could not be read, and the
        // path is left empty, with nothing taken from the bad reply.
        test::await(page->chooseTarget(u"player"_s));
        QCOMPARE(page->pathField()->text(), QString());
        QCOMPARE(page->kind(), u"player"_s);
        // Here "items" is a number, and the list answers with the same generic text as for a
        // refused count.
        m_fixture->server.reply("GET", consoleApi(u"EntryAnnouncement/GetAll"_s), DevReply::json(QJsonObject{{u"items"_s, 5}}));
        AdminEntryAnnouncementsPage *list = announcements();
        QCOMPARE(list->error().value_or(QString()), u"اطلاعات دریافت نشد؛ اتصال را بررسی کنید."_s);
        m_fixture->server.reply("GET", consoleApi(u"EntryAnnouncement/Statistics"_s), DevReply::json(QJsonArray()));
        test::await(list->stats(QJsonObject{{u"id"_s, 1}}));
        QVERIFY(list->error());
    }
};

// The class has Q_OBJECT and is declared in a source file, so the meta-object code that moc
// generates for it is included at the end, after the whole class has been seen.
KORVATH_TEST_MAIN(ConsoleServicesTest)
#include "console_services_test.moc"
