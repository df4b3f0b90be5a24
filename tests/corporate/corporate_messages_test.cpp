// The shareholders' messages inbox against the stand-in: filters and search in the query, the
// pager, opening (which marks a message read), a detail for another message, deleting.
#include "admin_console/action_answer.h"
#include "admin_console/admin_fact.h"
#include "core/kit/card_surface.h"
#include "core/kit/chip.h"
#include "core/kit/error_feedback.h"
#include "core/kit/form_text_field.h"
#include "corporate/admin_shareholder_messages.h"

#include "corporate_test_case.h"
#include "row_answers.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QLabel>
#include <QUrlQuery>
#include <QtTest>

using namespace korvath;
using namespace Qt::StringLiterals;
using korvath::devserver::DevReply;
using korvath::test::CorporateFixture;
using korvath::test::PortalFixture;

class CorporateMessagesTest : public QObject, private test::CorporateTestCase
{
    Q_OBJECT

private:
    // Gives null when the page did not load, so callers check the pointer before they touch the
    // page.
    AdminShareholderMessagesPage *openInbox()
    {
        auto *page = new AdminShareholderMessagesPage(client());
        return pushLoaded(page) ? page : nullptr;
    }

    // Needs at least one recorded list request, since last() on an empty list is not allowed; call
    // it after openInbox().
    QUrlQuery lastQuery() { return fixture().requestsTo(u"Shareholder/GetMessages"_s).last().query; }

    static QString stateOf(QWidget *card)
    {
        for (const AdminFact *fact : card->findChildren<AdminFact *>()) {
            if (fact->label() == u"وضعیت"_s)
                return fact->value();
        }
        return QString();
    }

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    void init() { m_corporate = std::make_unique<CorporateFixture>(); }
    void cleanup() { m_corporate.reset(); }

    void filtersAndSearchInTheQuery();
    void pager_data();
    void pager();
    void openingMarksReadAndReloads();
    void detailForAnotherIdIsRefused_data();
    void detailForAnotherIdIsRefused();
    void deleteNeedsItsPermission();
    void deleteAnswersInItsRow_data();
    void deleteAnswersInItsRow();
};

void CorporateMessagesTest::filtersAndSearchInTheQuery()
{
    signIn({1098});
    AdminShareholderMessagesPage *page = openInbox();
    QVERIFY(page);
    QVERIFY(!page->error());
    // 21 messages at 20 to a page: the first page is full and one message is left for the second.
    QCOMPARE(page->total(), qint64(21));
    QCOMPARE(page->rows().size(), 20);
    // "همه": no "isRead" at all.
    QVERIFY(!lastQuery().hasQueryItem(u"isRead"_s));
    QCOMPARE(lastQuery().queryItemValue(u"pageSize"_s), u"20"_s);
    QVERIFY(page->filterChips().at(0)->isChecked());

    page->filterChips().at(1)->click(); // "خوانده نشده"
    KORVATH_TRY_VERIFY(!page->isLoading());
    QCOMPARE(lastQuery().queryItemValue(u"isRead"_s), u"false"_s);
    // 16 unread here and 5 read below add up to the 21 of the unfiltered list, so neither filter
    // loses a message.
    QCOMPARE(page->total(), qint64(16));
    QVERIFY(page->filterChips().at(1)->isChecked());
    QVERIFY(!page->filterChips().at(0)->isChecked());

    page->filterChips().at(2)->click(); // "خوانده شده"
    KORVATH_TRY_VERIFY(!page->isLoading());
    QCOMPARE(lastQuery().queryItemValue(u"isRead"_s), u"true"_s);
    QCOMPARE(page->total(), qint64(5));

    // Back to the unfiltered list first, so that the search total is not narrowed by a leftover
    // "isRead".
    page->filterChips().at(0)->click();
    KORVATH_TRY_VERIFY(!page->isLoading());
    // Spaces alone count as no search: the parameter is left out, not sent empty.
    page->searchField()->setText(u"   "_s);
    page->search();
    KORVATH_TRY_VERIFY(!page->isLoading());
    QVERIFY(!lastQuery().hasQueryItem(u"search"_s));
    // The spaces around the text are cut, while the one between the two words stays.
    page->searchField()->setText(u"  سود سهام  "_s);
    page->search();
    KORVATH_TRY_VERIFY(!page->isLoading());
    QCOMPARE(lastQuery().queryItemValue(u"search"_s), u"سود سهام"_s);
    QCOMPARE(page->total(), qint64(5));
    QVERIFY(CorporateFixture::spills(page).isEmpty());
}

void CorporateMessagesTest::pager_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("next");
    // 20 fills one page exactly, so a next page would be empty; 21 is the smallest count that
    // needs one.
    QTest::newRow("twenty") << 20 << false;
    QTest::newRow("twenty-one") << 21 << true;
}

void CorporateMessagesTest::pager()
{
    QFETCH(int, count);
    QFETCH(bool, next);
    {
        // The block ends the lock before signIn() and the first load, so no request is made while
        // this thread holds the store's mutex.
        QMutexLocker lock(&fixture().store().mutex());
        QList<QJsonObject> &messages = fixture().store().records(u"messages"_s);
        // Only shortens the list: from the 21 messages it starts with, the first row drops one and
        // the second drops none.
        while (messages.size() > count)
            messages.removeLast();
    }
    signIn({1098});
    AdminShareholderMessagesPage *page = openInbox();
    QVERIFY(page);
    QCOMPARE(page->total(), qint64(count));
    QVERIFY(!page->previousButton()->isEnabled());
    QCOMPARE(page->nextButton()->isEnabled(), next);
    // click() on a disabled button does nothing, so with 20 messages there is no second page to
    // wait for.
    if (!next)
        return;
    page->nextButton()->click();
    KORVATH_TRY_VERIFY(!page->isLoading());
    QCOMPARE(page->page(), 2);
    QCOMPARE(lastQuery().queryItemValue(u"page"_s), u"2"_s);
    // 21 less the 20 of page 1 leaves one row, and the last page leads back but not on.
    QCOMPARE(page->rows().size(), 1);
    QVERIFY(page->previousButton()->isEnabled());
    QVERIFY(!page->nextButton()->isEnabled());
}

void CorporateMessagesTest::openingMarksReadAndReloads()
{
    signIn({1098});
    AdminShareholderMessagesPage *page = openInbox();
    QVERIFY(page);
    // Newest first: message 21, unread.
    QCOMPARE(page->rows().first().value(u"id"_s).toInt(), 21);
    QVERIFY(page->rows().first().value(u"readAt"_s).isNull());
    // Counted before the message is opened, so the reload on the way back can be told from the
    // first load.
    const int loads = fixture().requestsTo(u"Shareholder/GetMessages"_s).size();
    page->openButtons().first()->click();
    // The cast gives null while the inbox is still on top, which makes this a wait for the detail
    // page to be pushed.
    KORVATH_TRY_VERIFY(qobject_cast<ShareholderMessageDetail *>(m_corporate->navigator->top()));
    auto *detail = qobject_cast<ShareholderMessageDetail *>(m_corporate->navigator->top());
    KORVATH_TRY_VERIFY(detail->detail());
    QCOMPARE(detail->detail()->value(u"body"_s).toString(), u"متن پیام شمارهٔ 21 از سهامدار.\nبا سپاس."_s);
    QCOMPARE(fixture().requestsTo(u"Shareholder/OpenMessage"_s).last().jsonBody(), (QJsonObject{{u"id"_s, 21}}));
    // The body is shown as plain, selectable text.
    bool shown = false;
    // "shown" stays false when no label holds the body. Plain text matters because the body is a
    // shareholder's own writing: markup in it has to appear as typed characters.
    for (const QLabel *label : detail->findChildren<QLabel *>()) {
        if (label->text() == detail->detail()->value(u"body"_s).toString()) {
            shown = label->textFormat() == Qt::PlainText
                && (label->textInteractionFlags() & Qt::TextSelectableByMouse);
        }
    }
    QVERIFY(shown);
    detail->backButton()->click();
    KORVATH_TRY_COMPARE(m_corporate->navigator->top(), static_cast<QWidget *>(page));
    // Returning reads the list once more, and the read mark checked below comes from that new
    // reply.
    KORVATH_TRY_COMPARE(fixture().requestsTo(u"Shareholder/GetMessages"_s).size(), loads + 1);
    KORVATH_TRY_VERIFY(!page->isLoading());
    QVERIFY(!page->rows().first().value(u"readAt"_s).isNull());
}

void CorporateMessagesTest::detailForAnotherIdIsRefused_data()
{
    QTest::addColumn<QJsonValue>("reply");
    // The page asks for message 7. Each reply breaks one thing: a good body under id 8, the right
    // id without a body, the right id with the number 5 for a body.
    QTest::newRow("another id") << QJsonValue(QJsonObject{{u"id"_s, 8}, {u"body"_s, u"متن"_s}});
    QTest::newRow("no body") << QJsonValue(QJsonObject{{u"id"_s, 7}});
    QTest::newRow("body not a text") << QJsonValue(QJsonObject{{u"id"_s, 7}, {u"body"_s, 5}});
}

void CorporateMessagesTest::detailForAnotherIdIsRefused()
{
    QFETCH(QJsonValue, reply);
    signIn({1098});
    // Queued before the detail page exists, so that its first request meets this reply.
    fixture().server().replyOnce("POST", PortalFixture::api(u"Shareholder/OpenMessage"_s), DevReply::json(reply));
    auto *detail = new ShareholderMessageDetail(fixture().client(), 7);
    m_corporate->navigator->push(detail);
    KORVATH_TRY_VERIFY(!detail->isLoading());
    // The three replies end alike, with one error text and no detail, so a body belonging to
    // another message is not shown under this one.
    QCOMPARE(detail->error(), std::optional<QString>(u"متن پیام دریافت نشد. دوباره تلاش کنید."_s));
    QVERIFY(!detail->detail());
    QVERIFY(detail->backButton()->isVisibleTo(detail));
}

void CorporateMessagesTest::deleteNeedsItsPermission()
{
    signIn({1098});
    AdminShareholderMessagesPage *page = openInbox();
    QVERIFY(page);
    // Without 1099 a row has no delete button; a null entry stands in its place.
    for (QAbstractButton *remove : page->deleteButtons())
        QVERIFY(!remove);
    // Calls the removal directly, past the absent button: the page has to check the permission
    // itself, before it asks or sends anything.
    test::await(page->removeMessage(page->rows().first()));
    QVERIFY(fixture().requestsTo(u"Shareholder/DeleteMessage"_s).isEmpty());
    QVERIFY(fixture().dialogs->requests.isEmpty());
    m_corporate->navigator->pop();

    signIn({1098, 1099});
    page = openInbox();
    QVERIFY(page);
    QVERIFY(page->deleteButtons().first());
    // Kept as a copy, because after the reload the first row is another message and the question
    // is checked against this one.
    const QJsonObject first = page->rows().first();
    // The answer is set first, since await() returns only when the removal has finished, its
    // question included.
    fixture().dialogs->answer(true);
    test::await(page->removeMessage(first));
    QCOMPARE(fixture().dialogs->requests.last().message,
             u"پیام «"_s + first.value(u"subject"_s).toString() + u"» حذف شود؟"_s);
    QCOMPARE(fixture().requestsTo(u"Shareholder/DeleteMessage"_s).last().jsonBody(), (QJsonObject{{u"id"_s, 21}}));
    KORVATH_TRY_VERIFY(!page->isLoading());
    QCOMPARE(page->total(), qint64(20));
    QVERIFY(!page->error());
}

void CorporateMessagesTest::deleteAnswersInItsRow_data()
{
    QTest::addColumn<DevReply>("reply");
    QTest::addColumn<QString>("failure"); // what the row says; empty: it went through
    QTest::newRow("deleted") << DevReply::json(true) << QString();
    // A 500 does not tell whether the message was deleted, so the row has to say the outcome is
    // uncertain instead of claiming a failure.
    QTest::newRow("its outcome unknown") << DevReply::empty(500) << ConsolePage::uncertainMessage();
}

// A message deleted from its row is answered there, below its buttons: while the delete runs,
// when it fails and once the inbox is read again, the list stands where it was.
void CorporateMessagesTest::deleteAnswersInItsRow()
{
    QFETCH(DevReply, reply);
    QFETCH(QString, failure);
    signIn({1098, 1099});
    m_corporate->navigator->resize(460, 700);
    AdminShareholderMessagesPage *page = openInbox();
    QVERIFY(page);
    // Walks up from the third delete button to the card around it. It is a function because the
    // reload can replace the widgets: a kept pointer could dangle, while this finds the card now
    // standing third. Without a third button, value(2) gives null and so does this.
    const auto card = [page]() -> QWidget * {
        QWidget *up = page->deleteButtons().value(2);
        while (up && !qobject_cast<CardSurface *>(up))
            up = up->parentWidget();
        return up;
    };
    test::RowWatch watch(page->scrollArea(), card, [page] { return page->answer(); });
    QVERIFY(watch.scrollToMiddle());
    watch.note();
    const int reads = fixture().requestsTo(u"Shareholder/GetMessages"_s).size();
    // The gate holds the reply back, so the busy state can be examined before the delete is
    // answered.
    fixture().server().replyOnce("POST", PortalFixture::api(u"Shareholder/DeleteMessage"_s), reply.withGate(u"row"_s));
    fixture().dialogs->answer(true);
    QTest::mouseClick(page->deleteButtons().value(2), Qt::LeftButton);

    KORVATH_TRY_VERIFY(watch.answerInRow() && watch.answerInRow()->isBusy());
    QCOMPARE(watch.moved(), QString());
    QVERIFY(watch.shows(watch.answerInRow()->busyFeedback()));
    // Released once held: a gate opened before the request reaches it holds nothing.
    KORVATH_TRY_COMPARE(fixture().requestsTo(u"Shareholder/DeleteMessage"_s).size(), 1);
    fixture().server().releaseGate(u"row"_s);
    KORVATH_TRY_VERIFY(!page->isBusy() && !page->isLoading());
    if (!failure.isEmpty()) {
        KORVATH_TRY_VERIFY(watch.answerInRow() && watch.answerInRow()->errorFeedback());
        QCOMPARE(watch.answerInRow()->errorFeedback()->message(), failure);
        QVERIFY(watch.shows(watch.answerInRow()->errorFeedback()));
        QCOMPARE(watch.moved(), QString());
        return;
    }
    // Success means exactly one more read of the list. The place is then checked with retries, as
    // the layout may settle after the new rows arrive.
    KORVATH_TRY_COMPARE(fixture().requestsTo(u"Shareholder/GetMessages"_s).size(), reads + 1);
    KORVATH_TRY_VERIFY(!page->isLoading());
    KORVATH_TRY_COMPARE(watch.moved(), QString());
}

KORVATH_TEST_MAIN(CorporateMessagesTest)
#include "corporate_messages_test.moc"
