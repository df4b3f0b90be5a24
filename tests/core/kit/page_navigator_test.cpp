#include "core/kit/page_navigator.h"

#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace korvath;

namespace {

QWidget *page(const QString &name)
{
    auto *widget = new QWidget;
    widget->setObjectName(name);
    new QLabel(name, widget);
    return widget;
}

// Runs the deferred deletions of popped pages.
void flushDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList routes(const QSignalSpy &spy)
{
    QStringList result;
    for (const QList<QVariant> &emission : spy)
        result.append(emission.at(1).toString());
    return result;
}

} // namespace

class PageNavigatorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The application lays everything out right to left.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    void pushPopAnnounceEveryChange();
    void popRefusedAtRootAndWhileBusy();
    void replaceAndSetRootDeleteOldPages();
    void popUntilStopsAtKeptPageAndRoot();
    void pageDeletedFromOutsideLeavesStack();
    void ofWalksParentsAndIsCurrent();
};

void PageNavigatorTest::pushPopAnnounceEveryChange()
{
    PageNavigator navigator;
    QSignalSpy top(&navigator, &PageNavigator::topChanged);
    QWidget *home = page(QStringLiteral("home"));
    QWidget *article = page(QStringLiteral("article"));
    QWidget *comments = page(QStringLiteral("comments"));
    navigator.setRoot(home, QStringLiteral("/"));
    navigator.push(article, QStringLiteral("/article"));
    navigator.push(comments, QStringLiteral("/comments"));
    QCOMPARE(navigator.depth(), 3);
    QCOMPARE(navigator.top(), comments);
    QCOMPARE(navigator.topRoute(), QStringLiteral("/comments"));
    QCOMPARE(navigator.pages(), (QList<QWidget *>{home, article, comments}));

    QPointer<QWidget> popped(comments);
    QVERIFY(navigator.pop());
    QCOMPARE(navigator.top(), article);
    flushDeletions();
    QVERIFY(popped.isNull());

    QCOMPARE(routes(top), (QStringList{QStringLiteral("/"), QStringLiteral("/article"), QStringLiteral("/comments"),
                                       QStringLiteral("/article")}));
    QCOMPARE(top.last().at(0).value<QWidget *>(), article);

    // The visible page is the top one.
    navigator.resize(300, 200);
    navigator.show();
    QVERIFY(QTest::qWaitForWindowExposed(&navigator));
    QVERIFY(article->isVisible());
    QVERIFY(!home->isVisible());
}

void PageNavigatorTest::popRefusedAtRootAndWhileBusy()
{
    PageNavigator navigator;
    QSignalSpy top(&navigator, &PageNavigator::topChanged);
    QVERIFY(!navigator.pop()); // empty
    QWidget *home = page(QStringLiteral("home"));
    navigator.setRoot(home);
    QVERIFY(!navigator.pop());
    QCOMPARE(navigator.depth(), 1);

    QWidget *form = page(QStringLiteral("form"));
    navigator.push(form);
    navigator.setBusy(form, true);
    QVERIFY(navigator.isBusy(form));
    QVERIFY(!navigator.isBusy(home));
    QVERIFY(!navigator.pop());
    QCOMPARE(navigator.top(), form);
    navigator.popUntil([](QWidget *, const QString &) { return false; });
    QCOMPARE(navigator.top(), form);
    QCOMPARE(top.size(), 2); // refusals announce nothing

    navigator.setBusy(form, false);
    QVERIFY(navigator.pop());
    QCOMPARE(navigator.top(), home);
    QCOMPARE(top.size(), 3);
}

void PageNavigatorTest::replaceAndSetRootDeleteOldPages()
{
    PageNavigator navigator;
    QSignalSpy top(&navigator, &PageNavigator::topChanged);
    QPointer<QWidget> home = page(QStringLiteral("home"));
    QPointer<QWidget> first = page(QStringLiteral("first"));
    QPointer<QWidget> second = page(QStringLiteral("second"));
    navigator.setRoot(home, QStringLiteral("home"));
    navigator.push(first, QStringLiteral("first"));
    navigator.replace(second, QStringLiteral("second"));
    QCOMPARE(navigator.depth(), 2);
    QCOMPARE(navigator.pages(), (QList<QWidget *>{home.data(), second.data()}));
    QCOMPARE(navigator.topRoute(), QStringLiteral("second"));
    flushDeletions();
    QVERIFY(first.isNull());

    QPointer<QWidget> fresh = page(QStringLiteral("fresh"));
    navigator.setRoot(fresh, QStringLiteral("fresh"));
    QCOMPARE(navigator.depth(), 1);
    QCOMPARE(navigator.top(), fresh.data());
    flushDeletions();
    QVERIFY(home.isNull());
    QVERIFY(second.isNull());
    QCOMPARE(routes(top), (QStringList{QStringLiteral("home"), QStringLiteral("first"), QStringLiteral("second"),
                                       QStringLiteral("fresh")}));

    // Replacing the only page makes a new root.
    QWidget *other = page(QStringLiteral("other"));
    navigator.replace(other, QStringLiteral("other"));
    QCOMPARE(navigator.depth(), 1);
    QCOMPARE(navigator.top(), other);
    QVERIFY(!navigator.pop());
}

void PageNavigatorTest::popUntilStopsAtKeptPageAndRoot()
{
    PageNavigator navigator;
    navigator.setRoot(page(QStringLiteral("home")), QStringLiteral("home"));
    navigator.push(page(QStringLiteral("list")), QStringLiteral("list"));
    navigator.push(page(QStringLiteral("article")), QStringLiteral("article"));
    navigator.push(page(QStringLiteral("comments")), QStringLiteral("comments"));
    QSignalSpy top(&navigator, &PageNavigator::topChanged);
    navigator.popUntil([](QWidget *, const QString &route) { return route == QLatin1String("list"); });
    QCOMPARE(navigator.topRoute(), QStringLiteral("list"));
    QCOMPARE(navigator.depth(), 2);
    QCOMPARE(top.size(), 1); // one change of the top page

    navigator.popUntil([](QWidget *, const QString &) { return false; });
    QCOMPARE(navigator.depth(), 1);
    QCOMPARE(navigator.topRoute(), QStringLiteral("home"));
    navigator.popUntil([](QWidget *, const QString &) { return false; });
    QCOMPARE(top.size(), 2);
}

void PageNavigatorTest::pageDeletedFromOutsideLeavesStack()
{
    PageNavigator navigator;
    QWidget *home = page(QStringLiteral("home"));
    QWidget *middle = page(QStringLiteral("middle"));
    QWidget *last = page(QStringLiteral("last"));
    navigator.setRoot(home, QStringLiteral("home"));
    navigator.push(middle, QStringLiteral("middle"));
    navigator.push(last, QStringLiteral("last"));
    QSignalSpy top(&navigator, &PageNavigator::topChanged);

    delete middle;
    QCOMPARE(navigator.depth(), 2);
    QCOMPARE(top.size(), 0);
    delete last;
    QCOMPARE(navigator.depth(), 1);
    QCOMPARE(navigator.top(), home);
    QCOMPARE(top.size(), 1);
    QCOMPARE(top.last().at(1).toString(), QStringLiteral("home"));
}

void PageNavigatorTest::ofWalksParentsAndIsCurrent()
{
    QWidget shell;
    auto *layout = new QVBoxLayout(&shell);
    auto *navigator = new PageNavigator;
    layout->addWidget(navigator);
    QWidget *home = page(QStringLiteral("home"));
    auto *deep = new QWidget(home);
    auto *deeper = new QLabel(deep);
    navigator->setRoot(home);
    QCOMPARE(PageNavigator::of(deeper), navigator);
    QCOMPARE(PageNavigator::of(navigator), navigator);
    QCOMPARE(PageNavigator::of(&shell), nullptr);
    QCOMPARE(PageNavigator::of(nullptr), nullptr);
    QVERIFY(navigator->isCurrent(deeper));
    QVERIFY(navigator->isCurrent(home));
    QVERIFY(!navigator->isCurrent(&shell));

    QWidget *next = page(QStringLiteral("next"));
    navigator->push(next);
    QVERIFY(!navigator->isCurrent(deeper));
    QVERIFY(navigator->isCurrent(next));
    QVERIFY(!navigator->isCurrent(nullptr));
}

QTEST_MAIN(PageNavigatorTest)
#include "page_navigator_test.moc"
