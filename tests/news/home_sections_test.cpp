// The home page's building blocks: editorial sections, the ranked list and the article tile.
#include "core/kit/home_article_tile.h"
#include "shell/area_hooks.h"
#include "news/home_editorial_section.h"
#include "news/home_feed.h"
#include "news/home_ranked_list.h"

#include "core/kit/data_section.h"
#include "core/kit/date_line.h"
#include "core/kit/icon_view.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/network_artwork.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/kit/request_state.h"
#include "core/kit/text_block.h"
#include "core/kit/trailing_icon_caption.h"
#include "news/article_page.h"

#include "await_task.h"
#include "portal_fixture.h"
#include "test_main.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;

namespace {

// The defaults give an article with lead, picture and date, so a test names only the part it
// changes. Building it through fromJson() sends it along the same path as a server answer.
NewsArticle article(qint64 id, const QString &lead = u"خلاصهٔ خبر"_s, const QString &image = u"files/cms/news/a.jpg"_s,
                    const QJsonValue &date = u"2026-12-13T11:30:00"_s)
{
    QJsonObject json{{u"id"_s, id}, {u"title"_s, u"خبر شمارهٔ %1"_s.arg(id)}, {u"lead"_s, lead}, {u"imageUrl"_s, image}};
    // An undefined date leaves the key out altogether, which is how a test asks for an article
    // without a date.
    if (!date.isUndefined())
        json.insert(u"publishDate"_s, date);
    return NewsArticle::fromJson(json);
}

// The icons of a card's date line, in order.
QStringList dateLineIcons(const QWidget *card)
{
    // A card without a date line gives an empty list, the same as a line without icons, so callers
    // can compare directly without a null check.
    QStringList names;
    if (const auto *line = card->findChild<DateLine *>()) {
        for (const IconView *icon : line->findChildren<IconView *>())
            names.append(icon->iconName());
    }
    return names;
}

// Which way the chevron drawn in the box points: -1 left, 1 right, 0 neither. Its point is the
// ink of its middle rows, which lies further that way than the ink of its top and bottom rows.
// Ink is whatever differs from the ground, the image's most common colour.
int pointing(const QImage &image, const QRect &box)
{
    // The background is found by counting colours instead of being assumed, so the check works
    // with whatever colours the theme draws.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    // Starting from 0 is harmless when that colour is absent: counts.value(0) is then 0 and the
    // first colour met replaces it.
    QRgb ground = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(ground))
            ground = it.key();
    }
    // The largest difference among red, green and blue, from 0 on the ground up to 255.
    // Half-blended edge pixels weigh less than full strokes, which keeps the averages below
    // steady.
    const auto ink = [&](int x, int y) {
        const QRgb pixel = image.pixel(x, y);
        return qMax(qAbs(qRed(pixel) - qRed(ground)),
                    qMax(qAbs(qGreen(pixel) - qGreen(ground)), qAbs(qBlue(pixel) - qBlue(ground))));
    };
    // Finds the first and last rows with ink, so that empty margin in the box does not shift the
    // bands. Both stay -1 if nothing is drawn.
    int top = -1;
    int bottom = -1;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (ink(x, y) > 0) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    // Fewer than four rows are too few to divide. From four on, a third is at least one row, so
    // both end bands have rows.
    if (top < 0 || bottom - top < 3)
        return 0;
    // With ink from row 4 to row 15 there are 12 rows and a third is 4: rows 8 to 11 form the
    // middle, rows 4 to 7 and 12 to 15 the ends.
    const int third = (bottom - top + 1) / 3;
    qreal middle[2] = {0, 0}; // the sum of x weighted by ink, and of the ink
    qreal ends[2] = {0, 0};
    for (int y = top; y <= bottom; ++y) {
        qreal *band = (y >= top + third && y <= bottom - third) ? middle : ends;
        for (int x = box.left(); x <= box.right(); ++x) {
            band[0] += qreal(x) * ink(x, y);
            band[1] += ink(x, y);
        }
    }
    // Guards the divisions below: a band without ink has no average position.
    if (middle[1] == 0 || ends[1] == 0)
        return 0;
    // Compares the average x of the two bands. If the middle averages 4 and the ends 7, the shift
    // is -3 and the shape points left. Less than one pixel either way counts as neither, as for an
    // upright bar.
    const qreal shift = middle[0] / middle[1] - ends[0] / ends[1];
    return shift <= -1 ? -1 : shift >= 1 ? 1 : 0;
}

// Ids run from 1 in list order, so row i of a list must show id i + 1.
QList<NewsArticle> articles(int count)
{
    QList<NewsArticle> list;
    for (int id = 1; id <= count; ++id)
        list.append(article(id));
    return list;
}

// The same numbering as a server answer, with neither picture nor date. A count of 0 gives an
// empty array, which is a valid answer and not a failure.
QJsonArray postList(int count)
{
    QJsonArray list;
    for (int id = 1; id <= count; ++id)
        list.append(QJsonObject{{u"id"_s, id}, {u"title"_s, u"خبر %1"_s.arg(id)}, {u"lead"_s, u"خلاصه"_s}});
    return list;
}

} // namespace

class HomeSectionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void rankedListGrowsByThree_data();
    void rankedListGrowsByThree();
    void editorialLayout_data();
    void editorialLayout();
    void editorialRetryAsksAgain();
    void carouselTileWidth_data();
    void carouselTileWidth();
    void carouselFitsItsTallestTile_data();
    void carouselFitsItsTallestTile();
    void tileShowsLeadOnlyWhenFeatured_data();
    void tileShowsLeadOnlyWhenFeatured();
    void compactTileWithoutPictureHasNoThumbnail_data();
    void compactTileWithoutPictureHasNoThumbnail();
    void tilesOpenTheArticle();
    void featuredViewPointsToReadingEnd_data();
    void featuredViewPointsToReadingEnd();

private:
    // A page on a navigator holding the widget.
    void host(QWidget *widget);

    // The fixture owns the client that the widgets are given as a plain pointer, so it has to
    // outlive everything in m_window.
    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<QWidget> m_window;
    // Belongs to m_window through its layout and is set by host(), so it may be used only after
    // host() has run in the same test.
    PageNavigator *m_navigator = nullptr;
};

void HomeSectionsTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
}

void HomeSectionsTest::cleanup()
{
    // The window goes first, because its widgets were built with the fixture's client.
    m_window.reset();
    m_fixture.reset();
}

// Puts the widget into a page layout and so hands it over to the window; callers create it with
// new and do not delete it. Clicks that open a page need this navigator above them.
void HomeSectionsTest::host(QWidget *widget)
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(460, 900);
    auto *layout = new QVBoxLayout(m_window.get());
    m_navigator = new PageNavigator;
    layout->addWidget(m_navigator);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->addWidget(widget);
    // The stretch takes the spare height, so the widget is not pulled out to fill the 900 pixel
    // window.
    column->addStretch(1);
    m_navigator->setRoot(page, u"/"_s);
    m_window->show();
    // Sizes and simulated clicks are only reliable once the window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), waitCapMs));
}

// A press adds up to three rows, and once all are shown the next press folds the list back to
// three. Seven articles therefore go 3, 6, 7, 3, with the label changing to "less" only at 7.
void HomeSectionsTest::rankedListGrowsByThree_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("shown");   // rows after 0, 1, 2… presses
    QTest::addColumn<QStringList>("labels"); // the button's label at each step; empty: no button
    // Three articles already fit the first view, so there is nothing to unfold and no button.
    QTest::newRow("three") << 3 << QList<int>{3} << QStringList();
    QTest::newRow("four") << 4 << QList<int>{3, 4, 3} << QStringList{u"نمایش بیشتر"_s, u"نمایش کمتر"_s, u"نمایش بیشتر"_s};
    QTest::newRow("seven") << 7 << QList<int>{3, 6, 7, 3}
                           << QStringList{u"نمایش بیشتر"_s, u"نمایش بیشتر"_s, u"نمایش کمتر"_s, u"نمایش بیشتر"_s};
    QTest::newRow("two") << 2 << QList<int>{2} << QStringList();
}

void HomeSectionsTest::rankedListGrowsByThree()
{
    QFETCH(int, count);
    QFETCH(QList<int>, shown);
    QFETCH(QStringList, labels);
    auto *list = new HomeRankedList(m_fixture->client.get(), articles(count));
    host(list);
    // The button must be missing altogether for short lists, not just hidden or disabled;
    // moreButton() is then null.
    QCOMPARE(bool(list->moreButton()), !labels.isEmpty());
    for (qsizetype step = 0; step < shown.size(); ++step) {
        const QList<HomeRankedArticle *> rows = list->visibleRows();
        QCOMPARE(rows.size(), shown.at(step));
        // In order, from the first article.
        for (qsizetype i = 0; i < rows.size(); ++i)
            QCOMPARE(rows.at(i)->article().id, i + 1);
        if (labels.isEmpty())
            continue;
        // The label is read before the press, so step n describes the list after n presses. The
        // press then prepares the next step.
        QCOMPARE(list->moreButton()->text(), labels.at(step));
        list->moreButton()->click();
    }
}

// Only the featured list changes its form with the number of posts: a notice for none, a single
// tile for one, a carousel from two. The other two keys give a ranked list, even for one post.
void HomeSectionsTest::editorialLayout_data()
{
    QTest::addColumn<QString>("feedKey");
    QTest::addColumn<int>("posts");
    QTest::addColumn<QString>("shape");
    QTest::newRow("featured, one post") << HomeFeed::featuredKey << 1 << u"tile"_s;
    QTest::newRow("featured, two posts") << HomeFeed::featuredKey << 2 << u"carousel"_s;
    QTest::newRow("featured, none") << HomeFeed::featuredKey << 0 << u"notice"_s;
    QTest::newRow("most visited, one post") << HomeFeed::visitedKey << 1 << u"ranked"_s;
    QTest::newRow("most liked, five posts") << HomeFeed::popularKey << 5 << u"ranked"_s;
}

void HomeSectionsTest::editorialLayout()
{
    QFETCH(QString, feedKey);
    QFETCH(int, posts);
    QFETCH(QString, shape);
    m_fixture->server.reply("POST", PortalFixture::api(u"Post/GetPostList"_s), DevReply::json(postList(posts)));
    const auto feed = HomeFeed::create(m_fixture->client.get());
    auto *section = new HomeEditorialSection(feed, feedKey, u"عنوان"_s, u"round/bookmark"_s, u"featured-0"_s);
    host(section);
    QCOMPARE(section->objectName(), u"featured-0"_s);
    KORVATH_TRY_COMPARE(section->section()->phase(), DataSection::Phase::Loaded);
    // Lets pending layout events run after loading, since the widths and heights read below are
    // not settled before that.
    QCoreApplication::processEvents();
    QWidget *shown = section->section()->current();
    if (shape == u"tile"_s) {
        auto *tile = qobject_cast<HomeArticleTile *>(shown);
        QVERIFY(tile);
        QVERIFY(tile->isFeatured());
        // A single post is shown as a plain tile; a carousel holding one tile would also contain a
        // HomeArticleTile, so its absence is checked separately.
        QVERIFY(!section->findChild<QWidget *>(u"home-carousel-homeFeatured"_s));
    } else if (shape == u"carousel"_s) {
        QCOMPARE(shown->objectName(), u"home-carousel-homeFeatured"_s);
        const QList<HomeArticleTile *> tiles = shown->findChildren<HomeArticleTile *>();
        QCOMPARE(tiles.size(), 2);
        for (HomeArticleTile *tile : tiles) {
            QVERIFY(tile->isFeatured());
            // The tile width has to follow from the carousel's real width on screen by the same
            // function that the width test checks with fixed numbers.
            QCOMPARE(tile->width(), HomeEditorialSection::carouselTileWidth(shown->width()));
            // Every tile gets the carousel's whole height.
            QCOMPARE(tile->height(), shown->height());
        }
    } else if (shape == u"notice"_s) {
        auto *notice = qobject_cast<PortalNotice *>(shown);
        QVERIFY(notice);
        QCOMPARE(notice->titleBlock()->text(), u"هنوز مطلبی در این بخش منتشر نشده است"_s);
    } else {
        auto *list = qobject_cast<HomeRankedList *>(shown);
        QVERIFY(list);
        // The ranked list opens with at most three rows: five posts show 3, one post shows 1.
        QCOMPARE(list->visibleRows().size(), qMin(posts, 3));
    }
}

void HomeSectionsTest::editorialRetryAsksAgain()
{
    // Only the first request fails; the standing reply below answers the one made by the retry
    // button.
    m_fixture->server.replyOnce("POST", PortalFixture::api(u"Post/GetPostList"_s), DevReply::failure(u"فهرست نیامد"_s));
    m_fixture->server.reply("POST", PortalFixture::api(u"Post/GetPostList"_s), DevReply::json(postList(4)));
    const auto feed = HomeFeed::create(m_fixture->client.get());
    auto *section = new HomeEditorialSection(feed, HomeFeed::visitedKey, u"پربازدیدترین مطالب"_s, u"round/visibility"_s,
                                             u"visited-0"_s);
    host(section);
    KORVATH_TRY_COMPARE(section->section()->phase(), DataSection::Phase::Failed);
    auto *failure = qobject_cast<RequestState *>(section->section()->current());
    QVERIFY(failure);
    QCOMPARE(failure->message(), u"فهرست نیامد"_s);
    // The feed remembers a failed list, so the button has to clear that failure as well as load
    // again. Otherwise the section would get the same error back and the request count would stay
    // at 1.
    failure->retryButton()->click();
    KORVATH_TRY_COMPARE(section->section()->phase(), DataSection::Phase::Loaded);
    QCOMPARE(m_fixture->server.requestCount(PortalFixture::api(u"Post/GetPostList"_s)), 2);
}

// The width is held between 240 and 420. At 200 the tile is wider than the space available, at
// 1200 it stops growing, and 400 lies between the limits and gives 376.
void HomeSectionsTest::carouselTileWidth_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("tile");
    QTest::newRow("very narrow") << 200 << 240;
    QTest::newRow("phone") << 400 << 376;
    QTest::newRow("very wide") << 1200 << 420;
}

void HomeSectionsTest::carouselTileWidth()
{
    QFETCH(int, available);
    QFETCH(int, tile);
    QCOMPARE(HomeEditorialSection::carouselTileWidth(available), tile);
}

void HomeSectionsTest::carouselFitsItsTallestTile_data()
{
    QTest::addColumn<int>("available");
    QTest::newRow("phone") << 424;
    QTest::newRow("very narrow") << 200;
    QTest::newRow("wide") << 900;
}

void HomeSectionsTest::carouselFitsItsTallestTile()
{
    QFETCH(int, available);
    const QString longTitle = u"تاروان در دیداری نفس‌گیر و پرحاشیه مقابل حریف سرسخت خود به برتری رسید و فاصله‌اش را "
                              u"با صدر جدول کم کرد تا امید هواداران به قهرمانی بیش از پیش زنده شود"_s;
    const QString longLead = u"سرمربی تیم پس از بازی از آمادگی کامل بازیکنان و روحیهٔ بالای تیم خبر داد و گفت که هدف "
                             u"باشگاه در این فصل چیزی جز قهرمانی نیست و برای رسیدن به آن همهٔ تلاش خود را می‌کند"_s;
    // One article with a short lead and one without any, so the low height comes from ordinary
    // short tiles.
    QList<NewsArticle> shortOnes{article(1, u"خلاصه"_s), article(2, QString())};
    QList<NewsArticle> tall = shortOnes;
    // Starts from the first article's json so that picture and date stay the same and only the
    // text can make the tile taller.
    QJsonObject json = tall.at(0).json;
    json.insert(u"title"_s, longTitle);
    json.insert(u"lead"_s, longLead);
    tall.append(NewsArticle::fromJson(json));
    const int tile = HomeEditorialSection::carouselTileWidth(available);
    const int low = HomeEditorialSection::carouselHeight(shortOnes, tile, 1.0);
    const int high = HomeEditorialSection::carouselHeight(tall, tile, 1.0);
    // The tallest article sets the height: three title lines and two lead lines at most.
    QVERIFY(high > low);
    // Doubling title and lead must not change the height: the long texts already fill their
    // allowed lines and the rest is cut off.
    QJsonObject longer = json;
    longer.insert(u"title"_s, QString(longTitle + u" "_s + longTitle));
    longer.insert(u"lead"_s, QString(longLead + u" "_s + longLead));
    QCOMPARE(HomeEditorialSection::carouselHeight({NewsArticle::fromJson(longer)}, tile, 1.0),
             HomeEditorialSection::carouselHeight({NewsArticle::fromJson(json)}, tile, 1.0));
    // Larger text asks for more room.
    QVERIFY(HomeEditorialSection::carouselHeight(tall, tile, 1.3) > high);
    // No tile is clipped: each one's natural height at the tile width fits the carousel.
    for (const NewsArticle &item : std::as_const(tall)) {
        // carouselHeight() works from the articles without a tile, so it is held against a real
        // featured tile here. If the tile's margins or fonts change and the calculation does not
        // follow, this comparison fails.
        HomeArticleTile card(m_fixture->client.get(), item, true);
        QVERIFY2(card.heightForWidth(tile) <= high,
                 qPrintable(u"%1 > %2"_s.arg(card.heightForWidth(tile)).arg(high)));
    }
}

// Both conditions are needed: the tile must be featured and the lead must have text. An empty lead
// creates no block, so it leaves no blank line.
void HomeSectionsTest::tileShowsLeadOnlyWhenFeatured_data()
{
    QTest::addColumn<bool>("featured");
    QTest::addColumn<QString>("lead");
    QTest::addColumn<bool>("shown");
    QTest::newRow("featured with a lead") << true << u"خلاصه"_s << true;
    QTest::newRow("featured, empty lead") << true << QString() << false;
    QTest::newRow("compact with a lead") << false << u"خلاصه"_s << false;
}

void HomeSectionsTest::tileShowsLeadOnlyWhenFeatured()
{
    QFETCH(bool, featured);
    QFETCH(QString, lead);
    QFETCH(bool, shown);
    // The tile is never shown; its blocks are made in the constructor and can be checked straight
    // away.
    HomeArticleTile tile(m_fixture->client.get(), article(3, lead), featured);
    QCOMPARE(bool(tile.leadBlock()), shown);
    if (shown)
        QCOMPARE(tile.leadBlock()->text(), lead);
    // The compact tile has smaller type, 13 against 16, and may use one more title line.
    QCOMPARE(tile.titleBlock()->maxLines(), featured ? 3 : 4);
    QCOMPARE(tile.titleBlock()->textStyle().size, featured ? 16.0 : 13.0);
}

// Picture and date vary separately. Without a date the line shows the outlet's name instead, and
// an address on another host counts as no picture.
void HomeSectionsTest::compactTileWithoutPictureHasNoThumbnail_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QJsonValue>("date");
    QTest::addColumn<bool>("thumbnail");
    QTest::addColumn<QString>("dateText");
    QTest::newRow("picture and date") << u"files/cms/news/a.jpg"_s << QJsonValue(u"2026-12-13T11:30:00"_s) << true
                                      << u"۲۲ آذر ۱۴۰۵"_s;
    QTest::newRow("no picture") << QString() << QJsonValue(u"2026-12-13T11:30:00"_s) << false << u"۲۲ آذر ۱۴۰۵"_s;
    // The date here has no time part and still has to give the same text as the full form in the
    // other rows.
    QTest::newRow("picture refused") << u"http://elsewhere.example/a.jpg"_s << QJsonValue(u"2026-12-13"_s) << false
                                     << u"۲۲ آذر ۱۴۰۵"_s;
    QTest::newRow("no date") << u"files/cms/news/a.jpg"_s << QJsonValue(QJsonValue::Undefined) << true << u"کوروات"_s;
}

void HomeSectionsTest::compactTileWithoutPictureHasNoThumbnail()
{
    QFETCH(QString, image);
    QFETCH(QJsonValue, date);
    QFETCH(bool, thumbnail);
    QFETCH(QString, dateText);
    HomeArticleTile tile(m_fixture->client.get(), article(5, u"خلاصه"_s, image, date), false);
    QCOMPARE(tile.hasThumbnail(), thumbnail);
    QCOMPARE(tile.dateText(), dateText);
    // A clock goes with a date only, never with the outlet's name.
    const QStringList clock = date.isUndefined() ? QStringList() : QStringList{u"round/schedule"_s};
    QCOMPARE(dateLineIcons(&tile), clock);
    // Without a thumbnail the text starts where the thumbnail would: no gap before it.
    HomeArticleTile pictured(m_fixture->client.get(), article(6, u"خلاصه"_s, u"files/cms/news/a.jpg"_s, date), false);
    // Both tiles get the same width and their own natural height, and are shown so that their
    // layouts place the title before its position is read.
    for (HomeArticleTile *each : {&tile, &pictured}) {
        each->resize(400, each->heightForWidth(400));
        each->show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(&tile, waitCapMs));
    QVERIFY(QTest::qWaitForWindowExposed(&pictured, waitCapMs));
    const int textStart = tile.titleBlock()->mapTo(&tile, QPoint()).x();
    const int afterThumbnail = pictured.titleBlock()->mapTo(&pictured, QPoint()).x();
    // 66 is the thumbnail's width and 10 the gap after it, so a title at x = 88 beside a picture
    // starts at 12 without one. The sum compares left edges and so relies on the thumbnail
    // standing left of the title.
    QCOMPARE(textStart, thumbnail ? afterThumbnail : afterThumbnail - 66 - 10);
    QCOMPARE(pictured.artwork()->size(), QSize(66, 74));
    // The ranked row has to treat the same article alike: same date text, same clock, and no
    // artwork where the tile has no thumbnail.
    HomeRankedArticle row(m_fixture->client.get(), article(5, u"خلاصه"_s, image, date));
    QCOMPARE(row.dateText(), dateText);
    QCOMPARE(dateLineIcons(&row), clock);
    QCOMPARE(bool(row.artwork()), thumbnail);
}

void HomeSectionsTest::tilesOpenTheArticle()
{
    // The tile lives below the reading area; the shell gives it the article page.
    installAreaHooks();
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    auto *tile = new HomeArticleTile(m_fixture->client.get(), article(41), true);
    auto *row = new HomeRankedArticle(m_fixture->client.get(), article(42));
    column->addWidget(tile);
    column->addWidget(row);
    host(holder);
    // The click lands on the title, not on the tile's bare surface, so the text block has to let
    // it through to the tile.
    QTest::mouseClick(tile->titleBlock(), Qt::LeftButton);
    QCOMPARE(m_navigator->topRoute(), u"/article/41"_s);
    QVERIFY(qobject_cast<ArticlePage *>(m_navigator->top()));
    m_navigator->pop();
    tile->viewButton()->click();
    // Depth 2 is the root plus one article. The button sits inside a tile that is clickable
    // itself, so one press must not open the page twice.
    QCOMPARE(m_navigator->depth(), 2);
    QCOMPARE(m_navigator->topRoute(), u"/article/41"_s);
    m_navigator->pop();
    QTest::mouseClick(row, Qt::LeftButton);
    QCOMPARE(m_navigator->topRoute(), u"/article/42"_s);
}

// The single tile and the carousel build their tiles in different surroundings, so right to left
// is tried with both.
void HomeSectionsTest::featuredViewPointsToReadingEnd_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<int>("posts");
    QTest::newRow("right to left, one tile") << Qt::RightToLeft << 1;
    QTest::newRow("right to left, carousel") << Qt::RightToLeft << 3;
    QTest::newRow("left to right, carousel") << Qt::LeftToRight << 3;
}

void HomeSectionsTest::featuredViewPointsToReadingEnd()
{
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(int, posts);
    const Qt::LayoutDirection before = QGuiApplication::layoutDirection();
    QGuiApplication::setLayoutDirection(direction);
    // The direction belongs to the whole application. A failing check returns early from the
    // function, and the guard still restores it for the tests that follow.
    const auto restore = qScopeGuard([before] { QGuiApplication::setLayoutDirection(before); });
    m_fixture->server.reply("POST", PortalFixture::api(u"Post/GetPostList"_s), DevReply::json(postList(posts)));
    const auto feed = HomeFeed::create(m_fixture->client.get());
    auto *section = new HomeEditorialSection(feed, HomeFeed::featuredKey, u"مطالب ویژه"_s, u"round/bookmark"_s,
                                             u"featured-0"_s);
    host(section);
    KORVATH_TRY_COMPARE(section->section()->phase(), DataSection::Phase::Loaded);
    QCoreApplication::processEvents();
    const QList<HomeArticleTile *> tiles = section->findChildren<HomeArticleTile *>();
    // Each post must have its tile, including those that lie outside the visible part of the
    // carousel.
    QCOMPARE(tiles.size(), posts);
    const bool rtl = direction == Qt::RightToLeft;
    for (HomeArticleTile *tile : tiles) {
        auto *caption = tile->viewButton()->findChild<TrailingIconCaption *>();
        QVERIFY(caption);
        QCOMPARE(caption->text(), u"مشاهده"_s);
        // The chevron follows the caption, at the reading end, and points that way.
        const QRectF icon = caption->iconRect();
        const qreal middle = caption->width() / 2.0;
        // The icon has to lie wholly in one half of the caption: with a width of 80 it ends by 40
        // in right to left and starts at 40 or later in left to right.
        QVERIFY2(rtl ? icon.right() <= middle : icon.left() >= middle,
                 qPrintable(u"icon %1..%2 in %3"_s.arg(icon.left()).arg(icon.right()).arg(caption->width())));
        // The picture is in device pixels while iconRect() is in logical ones. At a ratio of 2, an
        // icon at 4, 5 sized 16 by 16 becomes 8, 10 sized 32 by 32. Rounding goes outward, and the
        // cut with the image's rectangle keeps pointing() from reading pixels outside it.
        const QImage drawn = caption->grab().toImage();
        const qreal ratio = drawn.devicePixelRatio();
        const QRect box = QRectF(icon.topLeft() * ratio, icon.size() * ratio).toAlignedRect() & drawn.rect();
        // Position alone is not enough: an icon on the correct side could still be drawn
        // unmirrored, so the drawn shape is measured as well.
        QCOMPARE(pointing(drawn, box), rtl ? -1 : 1);
    }
}

KORVATH_TEST_MAIN(HomeSectionsTest)
#include "home_sections_test.moc"
