// The categories tab: the tree's rows open and close, leaves open their archive.
#include "news/category_page.h"
#include "test_main.h"
#include "test_paths.h"

#include "core/kit/home_section_heading.h"
#include "core/kit/icon_view.h"
#include "core/kit/page_navigator.h"
#include "core/kit/portal_notice.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/request_state.h"
#include "core/kit/text_block.h"
#include "news/news_page.h"
#include "news/news_story_card.h"
#include "sample_api.h"

#include "portal_fixture.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QJsonArray>
#include <QVBoxLayout>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using devserver::DevReply;

// Rows are looked up by object name: category-row-<id> for a category and category-all-<id> for
// the all-posts row of an open branch. A row under a closed branch is expected not to exist at
// all, so a null from row() is itself what several checks ask for.
class CategoryPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Set once for the whole application. The indent test measures from the right edge of a row,
    // which is the start side only in this direction.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    void init();
    void cleanup();

    void treeShowsTopLevelRowsClosed();
    void branchOpensAndClosesWithItsDescendants();
    void rowsAreIndentedByDepth_data();
    void rowsAreIndentedByDepth();
    void leafOpensItsArchiveAndTheTreeCloses();
    void allPostsRowOpensTheBranchArchive();
    void windowGoesWhileAnArchiveIsOpen();
    void emptyTreeSaysSo();
    void failedLoadOffersARetry();

private:
    CategoryPage *showPage();
    QAbstractButton *row(const QString &name) const;

    // cleanup() resets these three in its own order. The two plain pointers below belong to the
    // widget tree in m_window and dangle once that is reset.
    std::unique_ptr<PortalFixture> m_fixture;
    std::unique_ptr<devserver::SampleApi> m_sample;
    std::unique_ptr<QWidget> m_window;
    PageNavigator *m_navigator = nullptr;
    CategoryPage *m_page = nullptr;
};

// Runs before each test and each data row, so a reply replaced by one test does not reach the
// next. If the samples fail to load, the macro leaves init() and Qt Test skips the test function.
void CategoryPageTest::init()
{
    m_fixture = std::make_unique<PortalFixture>();
    m_sample = std::make_unique<devserver::SampleApi>(QStringLiteral(KORVATH_SAMPLE_DIR));
    QString error;
    QVERIFY2(m_sample->load(&error), qPrintable(error));
    m_sample->install(m_fixture->server);
}

void CategoryPageTest::cleanup()
{
    // The window goes first because its page was built on the client that the fixture owns. The
    // samples go last, after the server they were installed into.
    m_window.reset();
    m_fixture.reset();
    m_sample.reset();
}

// Replies must be in place before this is called. It builds the window, makes the page the
// navigator's root and returns once the page has settled. If the wait runs out it only logs a
// warning, since a check macro cannot leave a function that returns a value; the caller's own
// checks then decide.
CategoryPage *CategoryPageTest::showPage()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(460, 900);
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new PageNavigator;
    layout->addWidget(m_navigator);
    m_page = new CategoryPage(m_fixture->client.get());
    m_navigator->setRoot(m_page, u"/categories"_s);
    m_window->show();
    if (!waitUntil([this] { return m_page->isSettled(); }))
        qWarning("the tree did not load");
    // Delivers events still queued after the load before a caller looks at the rows.
    QCoreApplication::processEvents();
    return m_page;
}

// Searches the whole subtree and gives null when there is no such row. Callers that click the
// result directly rely on the row being there.
QAbstractButton *CategoryPageTest::row(const QString &name) const
{
    return m_page->content()->findChild<QAbstractButton *>(name);
}

void CategoryPageTest::treeShowsTopLevelRowsClosed()
{
    showPage();
    auto *heading = m_page->content()->findChild<HomeSectionHeading *>();
    QVERIFY(heading);
    QCOMPARE(heading->titleBlock()->text(), u"دسته‌بندی مطالب"_s);
    for (const QString &id : {u"1"_s, u"2"_s, u"3"_s, u"4"_s})
        QVERIFY2(row(u"category-row-"_s + id), qPrintable(id));
    // findChild() also finds hidden widgets, so null here means that the rows were not built, not
    // merely that they are out of sight.
    QVERIFY(!row(u"category-row-11"_s));
    QVERIFY(!row(u"category-all-1"_s));
    // Branches show a closed sign; a leaf none.
    QVERIFY(row(u"category-row-1"_s)->findChild<IconView *>(u"branch-closed"_s));
    QVERIFY(!row(u"category-row-4"_s)->findChild<IconView *>(u"branch-closed"_s));
}

void CategoryPageTest::branchOpensAndClosesWithItsDescendants()
{
    showPage();
    // Rows are fetched by name again after each click and no pointer is kept, so the test does not
    // depend on a row widget outliving a change of the tree.
    row(u"category-row-2"_s)->click();
    QVERIFY(m_page->expanded().contains(2));
    QVERIFY(row(u"category-row-2"_s)->findChild<IconView *>(u"branch-open"_s));
    QVERIFY(row(u"category-all-2"_s));
    QCOMPARE(row(u"category-all-2"_s)->accessibleName(), u"همهٔ مطالب تیم‌های پایه"_s);
    QVERIFY(row(u"category-row-21"_s));
    row(u"category-row-22"_s)->click();
    QVERIFY(row(u"category-row-221"_s));
    // The set holds the ids of open branches at every depth: opening 2 and then 22 gives {2, 22},
    // and closing 2 must empty it.
    QCOMPARE(m_page->expanded(), (QSet<qint64>{2, 22}));
    // Closing the branch closes everything under it.
    row(u"category-row-2"_s)->click();
    QVERIFY(m_page->expanded().isEmpty());
    QVERIFY(!row(u"category-row-22"_s));
    // Opening 2 again shows 22 closed, without 221, because closing the parent also forgot that 22
    // was open.
    row(u"category-row-2"_s)->click();
    QVERIFY(row(u"category-row-22"_s));
    QVERIFY(!row(u"category-row-221"_s));
    // Opening and closing branches pushes no page; only the root is on the navigator.
    QCOMPARE(m_navigator->depth(), 1);
}

void CategoryPageTest::rowsAreIndentedByDepth_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("indent");
    // The indent is 16 plus 12 for each level below the top: 16, 28, 40.
    QTest::newRow("top level") << u"category-row-2"_s << 16;
    QTest::newRow("second level") << u"category-row-22"_s << 28;
    QTest::newRow("third level") << u"category-row-221"_s << 40;
}

void CategoryPageTest::rowsAreIndentedByDepth()
{
    QFETCH(QString, name);
    QFETCH(int, indent);
    showPage();
    // Both branches are opened for every data row, so that even the third-level row exists when it
    // is looked up.
    row(u"category-row-2"_s)->click();
    row(u"category-row-22"_s)->click();
    QAbstractButton *found = row(name);
    QVERIFY(found);
    KORVATH_TRY_VERIFY(found->width() > 0);
    // The badge sits after the indent on the start side (the right).
    QWidget *badge = found->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).first();
    // The badge must stay the row's first direct child widget for this to measure the right thing.
    // In a row 460 wide, a badge at x 400 and 32 wide leaves 460 - 432 = 28, the second level's
    // indent.
    QCOMPARE(found->width() - (badge->x() + badge->width()), indent);
}

void CategoryPageTest::leafOpensItsArchiveAndTheTreeCloses()
{
    showPage();
    // A branch is opened first so that there is something to close when the leaf is clicked.
    row(u"category-row-1"_s)->click();
    QVERIFY(!m_page->expanded().isEmpty());
    row(u"category-row-4"_s)->click();
    QVERIFY(m_page->expanded().isEmpty());
    auto *archive = qobject_cast<CategoryArchivePage *>(m_navigator->top());
    QVERIFY(archive);
    QCOMPARE(m_navigator->topRoute(), u"/category/4"_s);
    QCOMPARE(archive->category().id, 4);
    auto *bar = archive->findChild<PortalPageAppBar *>();
    QVERIFY(bar);
    QVERIFY(bar->flexibleSpace());
    NewsPage *news = archive->newsPage();
    QCOMPARE(news->category()->id, 4);
    // The stories arrive after the page is pushed, so they are waited for before the heading is
    // read.
    KORVATH_TRY_VERIFY(!news->content()->findChildren<NewsStoryCard *>().isEmpty());
    QCOMPARE(news->content()->findChild<HomeSectionHeading *>()->titleBlock()->text(), u"ویدئو"_s);
    // Opened while away, the tree is closed again on return.
    row(u"category-row-3"_s)->click();
    QVERIFY(!m_page->expanded().isEmpty());
    // The collapse is waited for, as it need not be finished when pop() returns.
    m_navigator->pop();
    KORVATH_TRY_VERIFY(m_page->expanded().isEmpty());
    QVERIFY(!row(u"category-row-31"_s));
}

void CategoryPageTest::allPostsRowOpensTheBranchArchive()
{
    showPage();
    row(u"category-row-1"_s)->click();
    // This row exists only while branch 1 is open, hence the click before it.
    row(u"category-all-1"_s)->click();
    auto *archive = qobject_cast<CategoryArchivePage *>(m_navigator->top());
    QVERIFY(archive);
    QCOMPARE(archive->category().id, 1);
    // The archive is handed the category together with its children, not just its id.
    QCOMPARE(archive->category().children.size(), 3);
}

// The window may go while an archive is shown, the tree having been shown again once before
// (so that it is the last page to go): the tree is not built again into a window on its way out.
void CategoryPageTest::windowGoesWhileAnArchiveIsOpen()
{
    showPage();
    row(u"category-row-1"_s)->click();
    row(u"category-row-4"_s)->click();
    QVERIFY(qobject_cast<CategoryArchivePage *>(m_navigator->top()));
    m_navigator->pop();
    KORVATH_TRY_VERIFY(m_page->expanded().isEmpty());
    row(u"category-row-1"_s)->click();
    row(u"category-row-4"_s)->click();
    QVERIFY(qobject_cast<CategoryArchivePage *>(m_navigator->top()));
    // Takes the navigator and both pages down at once; the test passes if nothing crashes.
    // cleanup() then resets an already empty pointer, which does nothing.
    m_window.reset();
}

void CategoryPageTest::emptyTreeSaysSo()
{
    // Replaces the sample reply from init(). An empty list is a successful load, so a notice is
    // expected and not a failure.
    m_fixture->server.reply("GET", PortalFixture::api(u"Category/GetAllSiteNav"_s), DevReply::json(QJsonArray()));
    showPage();
    QVERIFY(m_page->content()->findChild<HomeSectionHeading *>());
    auto *notice = m_page->content()->findChild<PortalNotice *>();
    QVERIFY(notice);
    QCOMPARE(notice->titleBlock()->text(), u"دسته‌بندی فعالی وجود ندارد"_s);
}

void CategoryPageTest::failedLoadOffersARetry()
{
    // Only the first request fails; the retry gets the sample tree that init() installed.
    m_fixture->server.replyOnce("GET", PortalFixture::api(u"Category/GetAllSiteNav"_s),
                                DevReply::failure(u"دسته‌ها نیامد"_s));
    showPage();
    auto *failure = m_page->content()->findChild<RequestState *>();
    QVERIFY(failure);
    QCOMPARE(failure->message(), u"دسته‌ها نیامد"_s);
    failure->retryButton()->click();
    // One placeholder row while the second load runs.
    auto *waiting = m_page->content()->findChild<RequestState *>();
    // No events are processed between the click and this look-up, so the placeholder must replace
    // the failure within the click itself.
    QVERIFY(waiting);
    QVERIFY(waiting->isLoading());
    QVERIFY(!waiting->isExpanded());
    KORVATH_TRY_VERIFY(row(u"category-row-1"_s));
}

KORVATH_TEST_MAIN(CategoryPageTest)
#include "category_page_test.moc"
