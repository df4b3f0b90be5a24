#include "host/host_window.h"
#include "test_main.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QtTest>

using namespace korvath;

namespace {

// Notes whether its window was on screen the first time it was drawn.
class ProbeView : public QWidget
{
public:
    int paints = 0;
    bool windowShownAtFirstPaint = true;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (paints++ == 0)
            windowShownAtFirstPaint = window()->isVisible();
    }
};

} // namespace

// The program's window: fixed size, minimise and close only, centred, hidden until drawn.
class HostWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowIsFixedWithMinimiseAndCloseOnly();
    void centredInTheWorkArea_data();
    void centredInTheWorkArea();
    void shownOnlyAfterTheViewHasBeenDrawn();
};

void HostWindowTest::windowIsFixedWithMinimiseAndCloseOnly()
{
    HostWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("کوروات"));
    QCOMPARE(window.minimumSize(), QSize(460, 740));
    QCOMPARE(window.maximumSize(), QSize(460, 740));
    QCOMPARE(window.size(), QSize(460, 740));
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(window.isWindow());
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint)); // only the buttons asked for below
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowFullscreenButtonHint));
    QVERIFY(!window.isVisible());
}

void HostWindowTest::centredInTheWorkArea_data()
{
    QTest::addColumn<QRect>("work");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("full hd") << QRect(0, 0, 1920, 1040) << QSize(460, 740) << QPoint(730, 150);
    QTest::newRow("odd free space rounds down") << QRect(0, 0, 1001, 1001) << QSize(460, 740) << QPoint(270, 130);
    QTest::newRow("work area with a left panel and top bar") << QRect(64, 32, 1856, 1048) << QSize(470, 780)
                                                             << QPoint(64 + 693, 32 + 134);
    QTest::newRow("second screen") << QRect(1920, 0, 1280, 1024) << QSize(460, 740) << QPoint(1920 + 410, 142);
    QTest::newRow("too low: top edge") << QRect(0, 24, 1366, 700) << QSize(460, 740) << QPoint(453, 24);
    QTest::newRow("too narrow: left edge") << QRect(10, 0, 400, 1000) << QSize(460, 740) << QPoint(10, 130);
    QTest::newRow("exactly as high: top edge") << QRect(0, 0, 1000, 740) << QSize(460, 740) << QPoint(270, 0);
}

void HostWindowTest::centredInTheWorkArea()
{
    QFETCH(QRect, work);
    QFETCH(QSize, outer);
    QFETCH(QPoint, expected);
    QCOMPARE(HostWindow::centredPosition(work, outer), expected);
}

void HostWindowTest::shownOnlyAfterTheViewHasBeenDrawn()
{
    HostWindow window;
    auto *view = new ProbeView;
    window.embedContent(view);
    QVERIFY(!window.isVisible());
    QVERIFY(test::waitUntil([&window] { return window.isVisible(); }));
    QVERIFY(view->paints >= 1);
    QVERIFY(!view->windowShownAtFirstPaint);
    QCOMPARE(view->size(), QSize(460, 740));
    QCOMPARE(window.size(), QSize(460, 740));
    QVERIFY(!window.isMinimized());
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(window.frameGeometry().topLeft(), HostWindow::centredPosition(work, window.frameGeometry().size()));
}

KORVATH_TEST_MAIN(HostWindowTest)
#include "host_window_test.moc"
