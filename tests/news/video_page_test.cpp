// The video catalogue tab against the stand-in server.
#include "news/video_page.h"

#include "core/channel/channel_names.h"
#include "core/kit/chip.h"
#include "core/kit/data_section.h"
#include "core/channel/method_channel.h"
#include "core/kit/network_artwork.h"
#include "core/kit/portal_notice.h"
#include "core/kit/text_block.h"
#include "core/kit/news_pagination.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace korvath;
using namespace korvath::test;
using devserver::DevReply;

namespace {

// The replies set, the requests counted and the queries read in the tests go by this one path.
const QString catalogPath = PortalFixture::api(u"AparatVideo/Catalog"_s);

// Passing QJsonValue::Undefined leaves a field out of the item altogether, which is how the tests
// make an item without a duration or views. A null value is not undefined, so it would be written
// as null.
QJsonObject videoItem(const QString &uid, QJsonValue duration = 125, QJsonValue views = 1234,
                  QJsonValue poster = QJsonValue(u"files/cms/videos/p.jpg"_s))
{
    QJsonObject object{{u"uid"_s, uid}, {u"title"_s, QString(u"ویدئو "_s + uid)}};
    if (!duration.isUndefined())
        object.insert(u"durationSeconds"_s, duration);
    if (!views.isUndefined())
        object.insert(u"views"_s, views);
    if (!poster.isUndefined())
        object.insert(u"posterUrl"_s, poster);
    return object;
}

// The catalogue answers whole objects, without the API's envelope.
DevReply catalog(const QJsonValue &reply)
{
    // A JSON document holds an object or an array, so a reply that is neither goes out as an empty
    // array.
    const QByteArray body = reply.isObject() ? QJsonDocument(reply.toObject()).toJson(QJsonDocument::Compact)
                                             : QJsonDocument(reply.toArray()).toJson(QJsonDocument::Compact);
    return DevReply::raw(200, body, "application/json");
}

// The search goes down through nested children, hidden ones included, so callers ask whether a
// text is contained and not where it stands.
QStringList blockTexts(const QWidget *root)
{
    QStringList result;
    for (const TextBlock *block : root->findChildren<TextBlock *>())
        result.append(block->text());
    return result;
}

} // namespace

// init() builds a fresh server, client and messenger for a test row. The test sets the catalogue's
// reply, opens a page on the client, waits for the section to settle, then compares the widgets,
// the requests the server saw and the links that reached the openLink handler.
class VideoPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }
    // Qt Test runs this before each test function and each data row, so request counts start again
    // from nothing.
    void init()
    {
        m_fixture = std::make_unique<PortalFixture>();
        // Works on a copy of the current settings, so nothing but the host that the video links
        // are built on changes.
        AppConfig config = AppConfig::current();
        config.videoHostWww = u"www.aparat.example"_s;
        AppConfig::setCurrent(config);
        // The same test object serves the whole run, so links opened by an earlier test would
        // otherwise still be in the list.
        m_opened.clear();
        // The channel object ends with init(), while the handler is needed during the test: it is
        // reached through the fixture's messenger. It captures this, which outlives the fixture.
        MethodChannel channel(QString::fromLatin1(sessionChannelName), &m_fixture->messenger);
        channel.setMethodCallHandler([this](const MethodCall &call, const MethodResult &result) {
            if (call.method == u"openLink"_s) {
                m_opened.append(call.arguments.toString());
                result.success();
                return;
            }
            result.notImplemented();
        });
    }
    // Runs once the test function has returned, also after a failed check, so the page held there
    // is already gone when the client it points to is destroyed.
    void cleanup() { m_fixture.reset(); }

    void paging_data();
    void paging();
    void sortAndPageAskAgain();
    void cardsShowAndOpenTheirVideo();

private:
    devserver::DevServer &server() { return m_fixture->server; }
    // The page gets a bare pointer to the fixture's client and must not outlive it. Set the
    // server's reply before calling this, so that the first request finds it.
    std::unique_ptr<VideoPage> openPage(int width = 460)
    {
        auto page = std::make_unique<VideoPage>(m_fixture->client.get());
        page->resize(width, 740);
        page->show();
        return page;
    }
    // True means no more than that the wait is over: a failed load ends it as well, so check the
    // phase where that matters. After a click it relies on the section already being in Waiting
    // when click() returns.
    static bool waitLoaded(VideoPage &page)
    {
        return waitUntil([&] { return page.catalog()->phase() != DataSection::Phase::Waiting; });
    }
    // Needs at least one request to have arrived, since last() may not be called on an empty list;
    // wait for the load first.
    QString lastQuery() const { return m_fixture->server.requestsTo(catalogPath).last().query.toString(); }

    std::unique_ptr<PortalFixture> m_fixture;
    QStringList m_opened;
};

// The page count is the total divided by the page size, rounded up, and the row appears from two
// pages on: 30 by 12 gives 3, 13 by 12 gives 2, 12 by 12 gives 1 and so no row. Cards follow the
// items sent, whatever the total says.
void VideoPageTest::paging_data()
{
    QTest::addColumn<QJsonValue>("reply");
    QTest::addColumn<int>("cards"); // -1: the failure view
    QTest::addColumn<int>("pages"); // 0: no page row
    QTest::addColumn<bool>("emptyNotice");

    const QJsonArray two{videoItem(u"a1"_s), videoItem(u"b2"_s)};
    QTest::newRow("30 by 12 is three pages") << QJsonValue(QJsonObject{{u"items"_s, two}, {u"total"_s, 30}, {u"pageSize"_s, 12}})
                                             << 2 << 3 << false;
    QTest::newRow("12 by 12 needs no row") << QJsonValue(QJsonObject{{u"items"_s, two}, {u"total"_s, 12}, {u"pageSize"_s, 12}})
                                           << 2 << 0 << false;
    QTest::newRow("without a page size pages by 12") << QJsonValue(QJsonObject{{u"items"_s, two}, {u"total"_s, 25}}) << 2
                                                     << 3 << false;
    // With a page size of 1 the two items would make two pages if the total were guessed from
    // them.
    QTest::newRow("without a total no row") << QJsonValue(QJsonObject{{u"items"_s, two}, {u"pageSize"_s, 1}}) << 2 << 0
                                            << false;
    // The page row stays beside the notice, so the reader can still leave the empty page.
    QTest::newRow("an empty page of a long catalogue")
        << QJsonValue(QJsonObject{{u"items"_s, QJsonArray()}, {u"total"_s, 30}, {u"pageSize"_s, 12}}) << 0 << 3 << true;
    QTest::newRow("no items at all") << QJsonValue(QJsonObject{}) << 0 << 0 << true;
    QTest::newRow("page size of zero counts as 12")
        << QJsonValue(QJsonObject{{u"items"_s, two}, {u"total"_s, 13}, {u"pageSize"_s, 0}}) << 2 << 2 << false;
    // Read as a number, "30" would give three pages.
    QTest::newRow("total as text is no total")
        << QJsonValue(QJsonObject{{u"items"_s, two}, {u"total"_s, u"30"_s}, {u"pageSize"_s, 12}}) << 2 << 0 << false;
    QTest::newRow("items not a list") << QJsonValue(QJsonObject{{u"items"_s, u"x"_s}, {u"total"_s, 3}}) << 0 << 0 << true;
    QTest::newRow("items that are not videos are passed over")
        << QJsonValue(QJsonObject{{u"items"_s, QJsonArray{1, videoItem(u"c3"_s), u"x"_s}}}) << 1 << 0 << false;
    // The request core takes nothing but an object from the catalogue: the section offers a retry.
    QTest::newRow("a list instead of an object") << QJsonValue(two) << -1 << 0 << false;
}

void VideoPageTest::paging()
{
    QFETCH(QJsonValue, reply);
    QFETCH(int, cards);
    QFETCH(int, pages);
    QFETCH(bool, emptyNotice);
    server().reply("GET", catalogPath, catalog(reply));
    auto page = openPage();
    QVERIFY(waitLoaded(*page));
    // A failed load has no cards or page row to compare, but the sort chips must stay usable.
    if (cards < 0) {
        QCOMPARE(page->catalog()->phase(), DataSection::Phase::Failed);
        QVERIFY(page->sortChips().at(1)->isEnabled());
        return;
    }
    QCOMPARE(page->catalog()->phase(), DataSection::Phase::Loaded);
    QCOMPARE(page->cards().size(), cards);
    QCOMPARE(page->pagination() != nullptr, pages > 0);
    if (page->pagination()) {
        QCOMPARE(page->pagination()->totalPages(), pages);
        QCOMPARE(page->pagination()->currentPage(), 1);
    }
    // Looks inside the catalogue's current content, so a notice elsewhere on the page would not
    // count.
    const auto notices = page->catalog()->current()->findChildren<PortalNotice *>();
    QCOMPARE(notices.size(), emptyNotice ? 1 : 0);
    if (emptyNotice)
        QCOMPARE(notices.first()->titleBlock()->text(), u"ویدئویی برای نمایش وجود ندارد"_s);
}

void VideoPageTest::sortAndPageAskAgain()
{
    // 40 by 12 makes four pages, so page 3 exists. The one reply serves each request of this test;
    // the queries tell them apart.
    server().reply("GET", catalogPath,
                   catalog(QJsonObject{{u"items"_s, QJsonArray{videoItem(u"a1"_s)}}, {u"total"_s, 40}, {u"pageSize"_s, 12}}));
    // Wide enough for the full page row.
    auto page = openPage(640);
    QVERIFY(waitLoaded(*page));
    QCOMPARE(lastQuery(), u"page=1&sort=latest"_s);
    QVERIFY(!server().requestsTo(catalogPath).last().hasHeader("Authorization"));
    QStringList labels;
    for (const Chip *chip : page->sortChips())
        labels.append(chip->text());
    // The order matters below, where chips are pressed by index: 0 is latest and 2 is shorts.
    QCOMPARE(labels, (QStringList{u"تازه‌ترین"_s, u"پربیننده‌ترین"_s, u"ویدئوهای کوتاه"_s}));
    QVERIFY(page->sortChips().at(0)->isChecked());

    // A page chosen on the page row loads that page and goes back to the top.
    page->scrollArea()->verticalScrollBar()->setValue(page->scrollArea()->verticalScrollBar()->maximum());
    QVERIFY(page->pagination()->pageButton(3));
    page->pagination()->pageButton(3)->click();
    QVERIFY(waitLoaded(*page));
    QCOMPARE(lastQuery(), u"page=3&sort=latest"_s);
    QCOMPARE(page->scrollArea()->verticalScrollBar()->value(), 0);
    QCOMPARE(page->pagination()->currentPage(), 3);

    // The selected chip on page 3 goes back to page 1 and asks again.
    page->sortChips().at(0)->click();
    QVERIFY(waitLoaded(*page));
    // One request for opening, one for page 3 and one for this click.
    QCOMPARE(server().requestCount(catalogPath), 3);
    QCOMPARE(lastQuery(), u"page=1&sort=latest"_s);
    QVERIFY(page->sortChips().at(0)->isChecked());

    // On page 1 the same chip changes nothing.
    page->sortChips().at(0)->click();
    // A request that must not come cannot be waited for, so the event loop runs for a moment to
    // let a stray one reach the server.
    QTest::qWait(50);
    QCOMPARE(server().requestCount(catalogPath), 3);
    QVERIFY(page->sortChips().at(0)->isChecked());

    page->sortChips().at(2)->click();
    QVERIFY(waitLoaded(*page));
    QCOMPARE(lastQuery(), u"page=1&sort=shorts"_s);
    QVERIFY(!page->sortChips().at(0)->isChecked());
    QVERIFY(page->sortChips().at(2)->isChecked());
    QCOMPARE(page->sort(), u"shorts"_s);

    // Going back to an earlier choice asks again too.
    page->sortChips().at(0)->click();
    QVERIFY(waitLoaded(*page));
    // The shorts request was the fourth; returning to latest is the fifth, not an answer kept from
    // before.
    QCOMPARE(server().requestCount(catalogPath), 5);
}

void VideoPageTest::cardsShowAndOpenTheirVideo()
{
    // The first item has the default fields, the second its duration as text and no views, the
    // third no duration and an empty poster address.
    server().reply("GET", catalogPath,
                   catalog(QJsonObject{{u"items"_s, QJsonArray{videoItem(u"AbC1"_s), videoItem(u"short42"_s, u"3725"_s, QJsonValue::Undefined),
                                                               videoItem(u"Zz9"_s, QJsonValue::Undefined, 5, u""_s)}}}));
    auto page = openPage();
    QVERIFY(waitLoaded(*page));
    const QList<QAbstractButton *> cards = page->cards();
    QCOMPARE(cards.size(), 3);

    const QStringList first = blockTexts(cards.at(0));
    QVERIFY(first.contains(u"ویدئو AbC1"_s));
    QVERIFY(first.contains(u"۱,۲۳۴ بازدید"_s));
    // 125 seconds are 2 minutes and 5 seconds, the seconds padded to two digits.
    QVERIFY(first.contains(u"۲:۰۵"_s));
    QVERIFY(first.contains(u"باز کردن در آپارات"_s));
    QCOMPARE(cards.at(0)->findChildren<NetworkArtwork *>().size(), 1);
    const QStringList second = blockTexts(cards.at(1));
    // Missing views count as zero.
    QVERIFY(second.contains(u"۰ بازدید"_s));
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Unlike the total, a duration sent as text
    // is accepted.
    QVERIFY(second.contains(u"۱:۰۲:۰۵"_s));
    const QStringList third = blockTexts(cards.at(2));
    // Without a duration the card shows a dash, and an empty poster address makes no artwork
    // widget.
    QVERIFY(third.contains(u"—"_s));
    QCOMPARE(cards.at(2)->findChildren<NetworkArtwork *>().size(), 0);

    // With KORVATH_SNAPSHOT_DIR set the page is kept there as a picture for looking at.
    if (const QString folder = qEnvironmentVariable("KORVATH_SNAPSHOT_DIR"); !folder.isEmpty()) {
        // The wait ends when the first poster has either arrived or failed, so the picture does
        // not catch it halfway.
        QVERIFY(waitUntil([&] { return cards.at(0)->findChild<NetworkArtwork *>()->state() != NetworkArtwork::State::Loading; }));
        QDir().mkpath(folder);
        page->grab().save(QDir(folder).filePath(u"videos.png"_s));
    }
    cards.at(0)->click();
    cards.at(1)->click();
    // The links come through the messenger, so they are waited for and not expected as soon as
    // click() returns.
    QVERIFY(waitUntil([&] { return m_opened.size() == 2; }));
    // The uid AbC1 keeps its letter case under /v/, while short42 loses its prefix and opens as
    // /shorts/42.
    QCOMPARE(m_opened, (QStringList{u"https://www.aparat.example/v/AbC1"_s, u"https://www.aparat.example/shorts/42"_s}));
}

KORVATH_TEST_MAIN(VideoPageTest)
#include "video_page_test.moc"
