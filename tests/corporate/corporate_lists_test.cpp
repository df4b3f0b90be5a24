// The corporate staff lists on their one base against the stand-in: what a failed load shows,
// how a count the server should never send is taken, and the cards' buttons during a write.
#include "core/kit/text_block.h"
#include "core/net/portal_client.h"
#include "corporate/admin_corporate_assets.h"
#include "corporate/admin_corporate_documents.h"
#include "corporate/admin_corporate_metrics.h"
#include "corporate/admin_corporate_people.h"
#include "corporate/admin_corporate_reports.h"
#include "corporate/admin_governance.h"
#include "corporate/admin_shareholder_messages.h"
#include "corporate/corporate_list_page.h"
#include "corporate_test_case.h"
#include "shown_widgets.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <functional>
#include <memory>

using namespace korvath;
using namespace Qt::StringLiterals;
using korvath::devserver::DevReply;
using korvath::test::CorporateFixture;
using korvath::test::PortalFixture;

namespace {

// One list as a test opens it: its read, the permissions that show it and its texts.
struct ListCase
{
    QByteArray method;
    QString action;
    QSet<qint64> permissions;
    QString failureText;
    QString emptyText;
    std::function<CorporateListPage *(PortalClient *)> open;
};

const QHash<QString, ListCase> &listCases()
{
    static const QHash<QString, ListCase> cases{
        {u"people"_s,
         {"POST", u"Shareholder/Search"_s, {1084}, AdminCorporatePeoplePage::failureText(),
          AdminCorporatePeoplePage::emptyText(), [](PortalClient *client) { return new AdminCorporatePeoplePage(client); }}},
        {u"assets"_s,
         {"GET", u"CorporateAssets/List"_s, {1130}, AdminCorporateAssetsPage::failureText(),
          AdminCorporateAssetsPage::emptyText(), [](PortalClient *client) { return new AdminCorporateAssetsPage(client); }}},
        {u"metrics"_s,
         {"GET", u"Corporate/GetMetrics"_s, {1125}, AdminCorporateMetricsPage::failureText(),
          AdminCorporateMetricsPage::emptyText(), [](PortalClient *client) { return new AdminCorporateMetricsPage(client); }}},
        {u"board terms"_s,
         {"GET", u"Corporate/GetTerms"_s, {1106}, AdminGovernancePage::failureText(), AdminGovernancePage::emptyText(),
          [](PortalClient *client) { return new AdminGovernancePage(client, *governanceSectionOfRoute(u"/panel/corporate/board-terms"_s)); }}},
        {u"documents"_s,
         {"GET", u"CorporateDocument/List"_s, {1118}, u"اسناد پرونده دریافت نشدند."_s, u"سندی در این پرونده ثبت نشده است."_s,
          [](PortalClient *client) {
              auto *page = new AdminCorporateDocumentsPage(client);
              page->takeOwner(QJsonObject{{u"id"_s, u"terms-3"_s}, {u"state"_s, 2}, {u"data"_s, QJsonObject{{u"title"_s, u"دوره"_s}}}});
              return page;
          }}},
        {u"reports"_s,
         {"GET", u"Corporate/GetReportSnapshots"_s, {1122}, u"گزارش کامل دریافت نشد. بازه و دسترسی را بررسی کنید."_s,
          u"گزارش ثابتی ثبت نشده است."_s, [](PortalClient *client) { return new AdminCorporateReportsPage(client); }}},
        {u"messages"_s,
         {"GET", u"Shareholder/GetMessages"_s, {1098}, u"پیام‌ها دریافت نشدند. دوباره تلاش کنید."_s,
          u"پیامی مطابق این فیلتر وجود ندارد."_s, [](PortalClient *client) { return new AdminShareholderMessagesPage(client); }}},
    };
    return cases;
}

// Whether a text is shown anywhere on the page.
bool showsText(QWidget *page, const QString &text)
{
    for (const TextBlock *block : page->findChildren<TextBlock *>()) {
        if (block->text() == text && block->isVisibleTo(page))
            return true;
    }
    return false;
}

} // namespace

class CorporateListsTest : public QObject, private test::CorporateTestCase
{
    Q_OBJECT

private:
    CorporateListPage *openList(const ListCase &list)
    {
        signIn(list.permissions);
        CorporateListPage *page = list.open(client());
        pushLoaded(page);
        QCoreApplication::processEvents();
        return page;
    }

    static QStringList listNames() { return {u"people"_s, u"assets"_s, u"metrics"_s, u"board terms"_s, u"documents"_s, u"reports"_s, u"messages"_s}; }

    // Copies of a kind's first stored record, under new ids, until it holds count.
    void fillStore(const QString &key, int count)
    {
        QMutexLocker lock(&fixture().store().mutex());
        QList<QJsonObject> &records = fixture().store().records(key);
        const QJsonObject first = records.first();
        while (records.size() < count) {
            QJsonObject copy = first;
            copy.insert(u"id"_s, u"%1-extra-%2"_s.arg(key).arg(records.size()));
            records.append(copy);
        }
    }

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    void init() { m_corporate = std::make_unique<CorporateFixture>(); }
    void cleanup() { m_corporate.reset(); }

    void failuresShowOnlyTheFailure_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QJsonValue>("reply"); // null: the server answers 500
        QTest::addColumn<bool>("fails");
        const auto page = [](const QJsonValue &count) {
            QJsonObject reply{{u"items"_s, QJsonArray()}};
            if (!count.isUndefined())
                reply.insert(u"totalCount"_s, count);
            return QJsonValue(reply);
        };
        for (const QString &list : listNames()) {
            const QByteArray name = list.toUtf8();
            QTest::newRow(QByteArray(name + ": 500").constData()) << list << QJsonValue() << true;
            // Counts no list holds: once cast unchecked (1e300 showed "-۹,۲۲۳,…"), clamped, or
            // read as none.
            QTest::newRow(QByteArray(name + ": 1e300").constData()) << list << page(1e300) << true;
            QTest::newRow(QByteArray(name + ": 2^53").constData()) << list << page(9007199254740992.0) << true;
            QTest::newRow(QByteArray(name + ": negative").constData()) << list << page(-1) << true;
            QTest::newRow(QByteArray(name + ": a fraction").constData()) << list << page(20.5) << true;
            QTest::newRow(QByteArray(name + ": a text").constData()) << list << page(u"3"_s) << true;
            QTest::newRow(QByteArray(name + ": no count").constData()) << list << page(QJsonValue(QJsonValue::Undefined)) << true;
            QTest::newRow(QByteArray(name + ": empty").constData()) << list << page(0) << false;
        }
    }

    // A failed load shows its error under "عملیات انجام نشد" and nothing else of the list: not
    // the card of an empty list, whose text would say there is nothing. A list read empty shows
    // that card.
    void failuresShowOnlyTheFailure()
    {
        QFETCH(QString, list);
        QFETCH(QJsonValue, reply);
        QFETCH(bool, fails);
        const ListCase &shape = listCases().value(list);
        const QString path = PortalFixture::api(shape.action);
        fixture().server().reply(shape.method, path, reply.isNull() ? DevReply::empty(500) : DevReply::json(reply));
        CorporateListPage *page = openList(shape);
        QVERIFY(fixture().requestsTo(shape.action).size() >= 1);
        QCOMPARE(page->error(), fails ? std::optional<QString>(shape.failureText) : std::nullopt);
        QCOMPARE(page->showsEmptyCard(), !fails);
        QCOMPARE(showsText(page, shape.emptyText), !fails);
        QCOMPARE(page->total(), qint64(0));
        QVERIFY(page->rows().isEmpty());
    }

    // A list answered 401 renews the session and reads once more under the new one, the
    // people's search (a read sent as POST) like the lists read by GET; the page shows the
    // second answer, not a failure.
    void a401RenewsTheSessionAndReadsAgain_data()
    {
        QTest::addColumn<QString>("list");
        for (const QString &list : listNames())
            QTest::newRow(list.toUtf8().constData()) << list;
    }

    void a401RenewsTheSessionAndReadsAgain()
    {
        QFETCH(QString, list);
        const ListCase &shape = listCases().value(list);
        fixture().server().replyOnce(shape.method, PortalFixture::api(shape.action), DevReply::empty(401));
        const QJsonObject renewed = fixture().portal->issueTokens(shape.permissions + QSet<qint64>{1078});
        fixture().server().replyOnce("POST", PortalFixture::api(u"Authentication/RefreshToken"_s), DevReply::json(renewed));
        CorporateListPage *page = openList(shape);
        const QList<devserver::RecordedRequest> reads = fixture().requestsTo(shape.action);
        QCOMPARE(reads.size(), 2);
        QCOMPARE(fixture().requestsTo(u"Authentication/RefreshToken"_s).size(), 1);
        QCOMPARE(reads.at(1).header("Authorization"), "Bearer " + renewed.value(u"accessToken"_s).toString().toUtf8());
        QCOMPARE(reads.at(1).body, reads.at(0).body);
        QVERIFY(client()->signedIn());
        QCOMPARE(page->error(), std::nullopt);
    }

    // The retry after a failure reads the list again, and a list that now has rows shows them
    // without the empty card.
    void theRetryReadsAgain()
    {
        const ListCase &shape = listCases().value(u"messages"_s);
        fixture().server().replyOnce(shape.method, PortalFixture::api(shape.action), DevReply::empty(500));
        CorporateListPage *page = openList(shape);
        QCOMPARE(page->error(), std::optional<QString>(shape.failureText));
        QVERIFY(!page->showsEmptyCard());
        page->retryButton()->click();
        KORVATH_TRY_VERIFY(!page->isLoading());
        QVERIFY(!page->error());
        QCOMPARE(page->total(), qint64(21));
        QVERIFY(!page->showsEmptyCard());
        QVERIFY(!showsText(page, shape.emptyText));
    }

    // Back from a page it opened, a list reads its rows again and stays where the user left it
    // (it used to open at its top, 1,500 px above the button the user had pressed).
    void aListKeepsItsPlaceBackFromAChildPage_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("an asset's page") << u"assets"_s;
        QTest::newRow("the fixed report's command page") << u"reports"_s;
    }

    void aListKeepsItsPlaceBackFromAChildPage()
    {
        QFETCH(QString, list);
        // The window the user has: 740 high.
        m_corporate.reset();
        m_corporate = std::make_unique<CorporateFixture>(740);
        fillStore(list == u"assets"_s ? u"assets"_s : u"reportSnapshots"_s, 10);
        const ListCase &shape = listCases().value(list);
        CorporateListPage *page = openList(ListCase{shape.method, shape.action, shape.permissions + QSet<qint64>{1111}, {}, {}, shape.open});
        // What the user presses lies far down the list.
        QAbstractButton *pressed = nullptr;
        if (auto *reports = qobject_cast<AdminCorporateReportsPage *>(page)) {
            pressed = reports->generateButton();
        } else {
            const QList<QAbstractButton *> details = page->findChildren<QAbstractButton *>(u"assetDetails"_s);
            QCOMPARE(details.size(), 10);
            pressed = details.at(7);
        }
        QScrollArea *scroll = page->scrollArea();
        test::settleLayouts();
        scroll->ensureWidgetVisible(pressed);
        test::settleLayouts();
        const int place = scroll->verticalScrollBar()->value();
        QVERIFY2(place > 500, qPrintable(QString::number(place)));
        const int reads = fixture().requestsTo(shape.action).size();

        QTest::mouseClick(pressed, Qt::LeftButton);
        KORVATH_TRY_VERIFY(fixture().navigator->top() != page);
        QVERIFY(fixture().navigator->goBack());
        KORVATH_TRY_COMPARE(fixture().requestsTo(shape.action).size(), reads + 1);
        KORVATH_TRY_VERIFY(!page->isLoading());
        test::settleLayouts();
        QCOMPARE(fixture().navigator->top(), page);
        QCOMPARE(page->rows().size(), 10);
        QCOMPARE(scroll->verticalScrollBar()->value(), place);
    }

    // While a write holds the inbox, the cards' buttons are disabled where they stand: the
    // same widgets, not cards drawn again under the pointer; they work again once it ends.
    void cardButtonsFollowAWriteInPlace()
    {
        const ListCase &shape = listCases().value(u"messages"_s);
        CorporateListPage *list = openList(ListCase{shape.method, shape.action, {1098, 1099}, {}, {}, shape.open});
        auto *page = qobject_cast<AdminShareholderMessagesPage *>(list);
        QVERIFY(page);
        const QList<QAbstractButton *> opens = page->openButtons();
        const QList<QAbstractButton *> deletes = page->deleteButtons();
        QCOMPARE(opens.size(), 20);
        QPointer<QAbstractButton> firstOpen = opens.first();
        // Held until the buttons were looked at.
        fixture().server().replyOnce("POST", PortalFixture::api(u"Shareholder/DeleteMessage"_s),
                                     DevReply::empty(500).withGate(u"delete"_s));
        fixture().dialogs->answer(true);
        test::Started<void> removing(page->removeMessage(page->rows().first()));
        KORVATH_TRY_VERIFY(page->isBusy());
        KORVATH_TRY_COMPARE(fixture().requestsTo(u"Shareholder/DeleteMessage"_s).size(), 1);
        QVERIFY(firstOpen);
        QCOMPARE(page->openButtons(), opens);
        for (QAbstractButton *button : opens + deletes)
            QVERIFY(!button->isEnabled());
        fixture().server().releaseGate(u"delete"_s);
        removing.result();
        QVERIFY(!page->isBusy());
        QVERIFY(page->error());
        QCOMPARE(page->openButtons(), opens);
        for (QAbstractButton *open : opens)
            QVERIFY(open->isEnabled());
        // A 500 leaves the outcome unknown: deleting waits for a list read that succeeds.
        QVERIFY(page->isUncertain());
        for (QAbstractButton *remove : deletes)
            QVERIFY(!remove->isEnabled());
    }
};

KORVATH_TEST_MAIN(CorporateListsTest)
#include "corporate_lists_test.moc"
