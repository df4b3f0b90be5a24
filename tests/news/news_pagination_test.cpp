// The page-navigation row: which pages it offers at which width, and what its buttons do.
#include "core/kit/news_pagination.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QtTest>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

// "1 2 … 10"
QString describe(const PageSet &pages)
{
    // An empty optional stands for a gap and prints as an ellipsis, so {1, 2, nullopt, 10} becomes
    // "1 2 … 10". An empty set joins to an empty string.
    QStringList parts;
    for (const std::optional<int> &page : pages)
        parts.append(page ? QString::number(*page) : u"…"_s);
    return parts.join(u' ');
}

} // namespace

class NewsPaginationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pageWindow_data();
    void pageWindow();
    void rowChoosesItsSetByWidth_data();
    void rowChoosesItsSetByWidth();
    void arrowsFollowTheEnds_data();
    void arrowsFollowTheEnds();
    void pagesAreMarkedAndLabelled();
    void choosingAPageAsksTheOwner();
    void rowFollowsTheOwner();
};

void NewsPaginationTest::pageWindow_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("pages");
    // Row names read total/current, the reverse of the column order that follows.
    QTest::newRow("10/1") << 1 << 10 << u"1 2 … 10"_s;
    QTest::newRow("10/3") << 3 << 10 << u"1 2 3 4 … 10"_s;
    // From page 4 of 10 the neighbours are 3 and 5 and the ends 1 and 10. Only page 2 is left out
    // at the front, and it still becomes a gap. On page 3 the neighbours touch page 1, so no gap
    // appears there.
    QTest::newRow("10/4") << 4 << 10 << u"1 … 3 4 5 … 10"_s;
    QTest::newRow("10/7") << 7 << 10 << u"1 … 6 7 8 … 10"_s;
    QTest::newRow("10/8") << 8 << 10 << u"1 … 7 8 9 10"_s;
    QTest::newRow("10/10") << 10 << 10 << u"1 … 9 10"_s;
    // Seven pages are listed in full; the eight-page rows below are the first that get shortened.
    QTest::newRow("7/4 shows all") << 4 << 7 << u"1 2 3 4 5 6 7"_s;
    QTest::newRow("8/4") << 4 << 8 << u"1 … 3 4 5 … 8"_s;
    QTest::newRow("8/5") << 5 << 8 << u"1 … 4 5 6 … 8"_s;
    // A null QString equals the empty join, since QString's comparison does not tell null from
    // empty.
    QTest::newRow("no pages") << 1 << 0 << QString();
    QTest::newRow("one page") << 1 << 1 << u"1"_s;
    // Pages 14 to 16 all lie above 12, so only the two ends remain.
    QTest::newRow("current above the count") << 15 << 12 << u"1 … 12"_s;
}

void NewsPaginationTest::pageWindow()
{
    QFETCH(int, current);
    QFETCH(int, total);
    QFETCH(QString, pages);
    QCOMPARE(describe(newsPageWindow(current, total)), pages);
}

void NewsPaginationTest::rowChoosesItsSetByWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("pages");
    QTest::newRow("narrow, three pages") << 420 << 2 << 3 << u"1 2 3"_s;
    // Four pages would be listed in full at the larger width; the narrow set already drops page 2
    // here.
    QTest::newRow("narrow, near the end") << 420 << 3 << 4 << u"1 … 3 4"_s;
    QTest::newRow("narrow, at the start") << 420 << 1 << 9 << u"1 2 … 9"_s;
    QTest::newRow("narrow, second page") << 420 << 2 << 9 << u"1 2 … 9"_s;
    // In the middle the narrow set keeps the current page but not its neighbours; compare the last
    // row, with the same page and count at width 500.
    QTest::newRow("narrow, in the middle") << 420 << 5 << 9 << u"1 … 5 … 9"_s;
    QTest::newRow("narrow, last page") << 420 << 9 << 9 << u"1 … 8 9"_s;
    QTest::newRow("wide enough") << 500 << 5 << 9 << u"1 … 4 5 6 … 9"_s;
}

void NewsPaginationTest::rowChoosesItsSetByWidth()
{
    QFETCH(int, width);
    QFETCH(int, current);
    QFETCH(int, total);
    QFETCH(QString, pages);
    NewsPagination row(current, total);
    // The width is fixed before showing, so the set compared below belongs to the tested width and
    // not to a default size.
    row.setFixedWidth(width);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row, test::waitCapMs));
    QCOMPARE(describe(row.shownPages()), pages);
    // Every page of the set has its button.
    for (const std::optional<int> &page : row.shownPages()) {
        // Gaps are empty optionals and have no page number to look a button up by.
        if (page)
            QVERIFY2(row.pageButton(*page), qPrintable(QString::number(*page)));
    }
}

void NewsPaginationTest::arrowsFollowTheEnds_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("next");
    QTest::newRow("first of eight") << 1 << 8 << false << true;
    QTest::newRow("middle") << 4 << 8 << true << true;
    QTest::newRow("last of eight") << 8 << 8 << true << false;
    // A current page above the count behaves like the last one: there is a way back but none
    // forward.
    QTest::newRow("past the end") << 10 << 8 << true << false;
    QTest::newRow("no pages") << 1 << 0 << false << false;
}

void NewsPaginationTest::arrowsFollowTheEnds()
{
    QFETCH(int, current);
    QFETCH(int, total);
    QFETCH(bool, previous);
    QFETCH(bool, next);
    NewsPagination row(current, total);
    // The row is never shown here, so the arrows have to be right from construction alone.
    QCOMPARE(row.previousButton()->isEnabled(), previous);
    QCOMPARE(row.nextButton()->isEnabled(), next);
    QCOMPARE(row.previousButton()->toolTip(), u"صفحهٔ قبل"_s);
    QCOMPARE(row.nextButton()->toolTip(), u"صفحهٔ بعد"_s);
}

void NewsPaginationTest::pagesAreMarkedAndLabelled()
{
    NewsPagination row(3, 12);
    row.setFixedWidth(600);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row, test::waitCapMs));
    QAbstractButton *current = row.pageButton(3);
    QVERIFY(current);
    // The current page is marked by its button being disabled, while the other pages stay
    // clickable.
    QVERIFY(!current->isEnabled());
    QCOMPARE(current->text(), u"۳"_s);
    QCOMPARE(current->accessibleName(), u"صفحهٔ ۳"_s);
    QAbstractButton *last = row.pageButton(12);
    QVERIFY(last->isEnabled());
    QCOMPARE(last->text(), u"۱۲"_s);
    QCOMPARE(last->accessibleName(), u"صفحهٔ ۱۲"_s);

    // A current page beyond the count marks no page.
    NewsPagination shrunk(14, 12);
    shrunk.setFixedWidth(600);
    shrunk.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shrunk, test::waitCapMs));
    QCOMPARE(describe(shrunk.shownPages()), u"1 … 12"_s);
    // Page 14 is not in the set, so neither remaining button may take the disabled state that
    // marks the current page.
    QVERIFY(shrunk.pageButton(1)->isEnabled());
    QVERIFY(shrunk.pageButton(12)->isEnabled());
}

void NewsPaginationTest::choosingAPageAsksTheOwner()
{
    NewsPagination row(4, 9);
    row.setFixedWidth(600);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row, test::waitCapMs));
    // The spy has to exist before the first click, as it records only signals emitted after it is
    // attached.
    QSignalSpy asked(&row, &NewsPagination::pageRequested);
    row.pageButton(9)->click();
    row.previousButton()->click();
    row.nextButton()->click();
    // The current page's button does nothing.
    QTest::mouseClick(row.pageButton(4), Qt::LeftButton);
    // Four clicks give three requests, because the one on the disabled page 4 emits nothing.
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked.at(0).at(0).toInt(), 9);
    // The arrows count from the owner's page 4, giving 3 and 5. Had the earlier click on 9 moved
    // the row, they would ask for other pages.
    QCOMPARE(asked.at(1).at(0).toInt(), 3);
    QCOMPARE(asked.at(2).at(0).toInt(), 5);
    // The row keeps no page of its own.
    QCOMPARE(row.currentPage(), 4);
}

void NewsPaginationTest::rowFollowsTheOwner()
{
    NewsPagination row(1, 9);
    row.setFixedWidth(600);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row, test::waitCapMs));
    row.setPages(9, 9);
    // New pages take effect within setPages(), so they are compared directly; the width changes
    // further down are waited for instead.
    QCOMPARE(describe(row.shownPages()), u"1 … 8 9"_s);
    QVERIFY(!row.pageButton(9)->isEnabled());
    QVERIFY(!row.nextButton()->isEnabled());
    QVERIFY(row.previousButton()->isEnabled());
    row.setPages(5, 9);
    QCOMPARE(describe(row.shownPages()), u"1 … 4 5 6 … 9"_s);
    // Narrowing the row switches to the shorter set, widening back to the full one.
    row.setFixedWidth(400);
    KORVATH_TRY_COMPARE(describe(row.shownPages()), u"1 … 5 … 9"_s);
    // Page 4 was a neighbour in the full set. Its button must no longer be found once the narrow
    // set leaves it out.
    QVERIFY(!row.pageButton(4));
    row.setFixedWidth(640);
    KORVATH_TRY_COMPARE(describe(row.shownPages()), u"1 … 4 5 6 … 9"_s);
}

KORVATH_TEST_MAIN(NewsPaginationTest)
#include "news_pagination_test.moc"
