#include "core/kit/bottom_sheet.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/length_limit.h"
#include "core/kit/paste_guard.h"
#include "core/kit/window_room.h"

#include "test_main.h"
#include "wait_until.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QtTest>

#include <memory>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

QString placeText(const QRect &rect)
{
    return u"%1,%2 %3×%4"_s.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

// A menu opens inside the window it is opened from, wherever its control stands, as the kit's
// dialogs and sheets do.
class WindowRoomTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    void cleanup() { m_window.reset(); }

    void menuPlace_data();
    void menuPlace();
    void aMenuOpensInsideItsWindow_data();
    void aMenuOpensInsideItsWindow();
    void aContextMenuOpensInsideItsWindow_data();
    void aContextMenuOpensInsideItsWindow();
    void aSheetsHostIsTheWindowUnderIt();

private:
    QWidget *makeWindow()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(460, 740);
        m_window->show();
        return m_window.get();
    }

    std::unique_ptr<QWidget> m_window;
};

void WindowRoomTest::menuPlace_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("anchor");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<QRect>("place");
    const QRect window(2, 2, 460, 740);
    const QSize menu(168, 186);
    QTest::newRow("under the control, its right edges met")
        << menu << QRect(300, 100, 48, 48) << window << true << QRect(180, 148, 168, 186);
    QTest::newRow("under the control, its left edges met")
        << menu << QRect(100, 100, 48, 48) << window << false << QRect(100, 148, 168, 186);
    QTest::newRow("no room below: above it")
        << menu << QRect(300, 640, 48, 48) << window << true << QRect(180, 454, 168, 186);
    QTest::newRow("just room below") << menu << QRect(300, 508, 48, 48) << window << true << QRect(180, 556, 168, 186);
    QTest::newRow("room neither below nor above: inside at the bottom")
        << QSize(168, 600) << QRect(300, 300, 48, 48) << window << true << QRect(180, 142, 168, 600);
    QTest::newRow("from right to left at the window's left edge")
        << menu << QRect(10, 100, 48, 48) << window << true << QRect(2, 148, 168, 186);
    QTest::newRow("from left to right at the window's right edge")
        << menu << QRect(420, 100, 40, 48) << window << false << QRect(294, 148, 168, 186);
    QTest::newRow("larger than the window, right to left: from its top and right")
        << QSize(600, 900) << QRect(300, 300, 48, 48) << window << true << QRect(-138, 2, 600, 900);
    QTest::newRow("larger than the window, left to right: from its top and left")
        << QSize(600, 900) << QRect(300, 300, 48, 48) << window << false << QRect(2, 2, 600, 900);
}

void WindowRoomTest::menuPlace()
{
    QFETCH(QSize, size);
    QFETCH(QRect, anchor);
    QFETCH(QRect, area);
    QFETCH(bool, rightToLeft);
    QFETCH(QRect, place);
    const QRect placed = korvath::menuPlace(size, anchor, area, rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    QVERIFY2(placed == place, qPrintable(placeText(placed)));
}

void WindowRoomTest::aMenuOpensInsideItsWindow_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::newRow("top right") << QPoint(400, 10);
    QTest::newRow("bottom right") << QPoint(400, 690);
    QTest::newRow("bottom left") << QPoint(4, 690);
    QTest::newRow("top left") << QPoint(4, 10);
}

void WindowRoomTest::aMenuOpensInsideItsWindow()
{
    QFETCH(QPoint, at);
    QWidget *window = makeWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window, waitCapMs));
    auto *button = new IconButton(u"round/more_horiz"_s, u"عملیات"_s, window);
    button->move(at);
    button->show();
    auto *menu = new QMenu(button);
    for (const QString &entry : {u"ویرایش"_s, u"ارسال به پیام‌رسان‌ها"_s, u"اشتراک پیوند در تلگرام"_s, u"حذف"_s})
        menu->addAction(entry);
    popUpInWindow(menu, button);
    QVERIFY(waitUntil([menu] { return menu->isVisible(); }));
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    QVERIFY2(area.contains(menu->geometry()), qPrintable(placeText(menu->geometry()) + u" in "_s + placeText(area)));
    const QRect control(button->mapToGlobal(QPoint(0, 0)), button->size());
    QVERIFY2(!menu->geometry().intersects(control), qPrintable(placeText(menu->geometry())));
    menu->close();
}

void WindowRoomTest::aContextMenuOpensInsideItsWindow_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("a line with a length limit") << u"line"_s;
    QTest::newRow("a plain multi-line input") << u"plain"_s;
    QTest::newRow("a rich multi-line input") << u"rich"_s;
}

// The menu of a text input at the window's bottom, opened by the menu key where the caret is.
void WindowRoomTest::aContextMenuOpensInsideItsWindow()
{
    QFETCH(QString, input);
    QWidget *window = makeWindow();
    QWidget *field = nullptr;
    QWidget *hearing = nullptr;
    if (input == u"line"_s) {
        auto *line = new QLineEdit(window);
        new LengthLimit(line, 40);
        field = hearing = line;
    } else if (input == u"plain"_s) {
        auto *plain = new GuardedPlainTextEdit(window);
        field = plain;
        hearing = plain->viewport();
    } else {
        auto *rich = new GuardedTextEdit(window);
        field = rich;
        hearing = rich->viewport();
    }
    field->setGeometry(0, 680, 460, 60);
    field->show();
    QVERIFY(QTest::qWaitForWindowExposed(window, waitCapMs));
    const QPoint local(20, 30);
    const QPoint point = hearing->mapToGlobal(local);
    QContextMenuEvent open(QContextMenuEvent::Keyboard, local, point);
    QCoreApplication::sendEvent(hearing, &open);
    QPointer<QMenu> menu;
    QVERIFY(waitUntil([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr; }));
    const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    QVERIFY2(area.contains(menu->geometry()), qPrintable(placeText(menu->geometry()) + u" in "_s + placeText(area)));
    // It opens at the point: above it, as there is no room below.
    QCOMPARE(menu->geometry().bottom(), point.y() - 1);
    menu->close();
}

void WindowRoomTest::aSheetsHostIsTheWindowUnderIt()
{
    QWidget *window = makeWindow();
    auto *sheet = new BottomSheet(u"برگه"_s, {}, window);
    auto *inner = new BottomSheet(u"برگهٔ دوم"_s, {}, sheet);
    auto *button = new TextButton(u"دکمه"_s, inner);
    QCOMPARE(hostWindowOf(button), window);
    QCOMPARE(hostWindowOf(window), window);
    QCOMPARE(hostWindowOf(nullptr), nullptr);
    QCOMPARE(windowAreaOf(window), QRect(window->mapToGlobal(QPoint(0, 0)), QSize(460, 740)));
}

KORVATH_TEST_MAIN(WindowRoomTest)
#include "window_room_test.moc"
