#include "core/kit/accessibility.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/text_block.h"

#include "fake_clock.h"
#include "test_main.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace std::chrono_literals;

namespace {

// A host window with a snack bar over it, on a fake clock.
struct Fixture
{
    Fixture() : scope(clock)
    {
        window.resize(500, 400);
        bar = new SnackBarHost(&window);
        window.show();
    }

    FakeClock clock;
    FakeClock::Scope scope;
    QWidget window;
    SnackBarHost *bar;
};

} // namespace

class SnackBarHostTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The application lays everything out right to left.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    void showsForFourSeconds();
    void newMessageReplacesCurrent();
    void messageIsPlainTextAndAlerts();
    void actionRunsOnceAndDismisses();
    void placedAtBottomAndFound();
    void leavesTheFocusedControlUncovered_data();
    void leavesTheFocusedControlUncovered();
    void keepsClearOfTheControlAsItMovesOrWaits_data();
    void keepsClearOfTheControlAsItMovesOrWaits();
};

void SnackBarHostTest::showsForFourSeconds()
{
    Fixture f;
    QSignalSpy dismissed(f.bar, &SnackBarHost::dismissed);
    QVERIFY(!f.bar->isShowing());
    f.bar->showMessage(QStringLiteral("ذخیره شد."));
    QVERIFY(f.bar->isShowing());
    QVERIFY(f.bar->isVisible());
    QCOMPARE(f.bar->message(), QStringLiteral("ذخیره شد."));
    f.clock.advance(3999ms);
    QVERIFY(f.bar->isShowing());
    f.clock.advance(1ms);
    QVERIFY(!f.bar->isShowing());
    QVERIFY(!f.bar->isVisible());
    QCOMPARE(f.bar->message(), QString());
    QCOMPARE(dismissed.size(), 1);
    QCOMPARE(f.clock.activeTimers(), 0);
}

void SnackBarHostTest::newMessageReplacesCurrent()
{
    Fixture f;
    QSignalSpy dismissed(f.bar, &SnackBarHost::dismissed);
    f.bar->showMessage(QStringLiteral("اول"));
    f.clock.advance(3000ms);
    f.bar->showMessage(QStringLiteral("دوم"));
    QCOMPARE(f.bar->message(), QStringLiteral("دوم"));
    QCOMPARE(f.clock.activeTimers(), 1);
    // The first message's time runs out without taking the second one away.
    f.clock.advance(1500ms);
    QVERIFY(f.bar->isShowing());
    QCOMPARE(f.bar->message(), QStringLiteral("دوم"));
    f.clock.advance(2499ms);
    QVERIFY(f.bar->isShowing());
    f.clock.advance(1ms);
    QVERIFY(!f.bar->isShowing());
    QCOMPARE(dismissed.size(), 1);
}

void SnackBarHostTest::messageIsPlainTextAndAlerts()
{
    Fixture f;
    QSignalSpy announced(&Announcements::instance(), &Announcements::announced);
    const QString hostile = QStringLiteral("<b>bold</b> &amp; <a href='x'>link</a>");
    f.bar->showMessage(hostile);

    QCOMPARE(f.bar->messageBlock()->text(), hostile);
    QCOMPARE(f.bar->accessibleName(), hostile);
    QCOMPARE(announced.size(), 1);
    QCOMPARE(announced.at(0).at(0).value<QWidget *>(), f.bar);
    QCOMPARE(announced.at(0).at(1).toString(), hostile);
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(f.bar);
    QVERIFY(interface);
    QCOMPARE(interface->role(), QAccessible::AlertMessage);
    QCOMPARE(interface->text(QAccessible::Name), hostile);
    QVERIFY(!f.bar->actionButton()->isVisible());
}

void SnackBarHostTest::actionRunsOnceAndDismisses()
{
    Fixture f;
    int runs = 0;
    f.bar->showMessage(QStringLiteral("حذف شد."), QStringLiteral("واگرد"), [&runs] { ++runs; });
    QVERIFY(f.bar->actionButton()->isVisible());
    QCOMPARE(f.bar->actionButton()->text(), QStringLiteral("واگرد"));
    QTest::mouseClick(f.bar->actionButton(), Qt::LeftButton);
    QCOMPARE(runs, 1);
    QVERIFY(!f.bar->isShowing());
    f.clock.advance(5000ms);
    QCOMPARE(runs, 1);

    // A message without an action hides the previous action.
    f.bar->showMessage(QStringLiteral("ساده"));
    QVERIFY(!f.bar->actionButton()->isVisible());
}

void SnackBarHostTest::placedAtBottomAndFound()
{
    Fixture f;
    auto *layout = new QVBoxLayout(&f.window);
    auto *page = new QWidget;
    auto *inner = new QWidget(page);
    layout->addWidget(page);
    QCOMPARE(SnackBarHost::find(inner), f.bar);
    QCOMPARE(SnackBarHost::find(nullptr), nullptr);
    QWidget elsewhere;
    QCOMPARE(SnackBarHost::find(&elsewhere), nullptr);

    f.bar->showMessage(QStringLiteral("پیام"));
    QCOMPARE(f.bar->geometry().bottom(), f.window.height() - 16 - 1);
    QVERIFY(f.bar->width() <= 640);
    QCOMPARE(f.bar->geometry().left(), f.window.width() - 1 - f.bar->geometry().right());
    f.window.resize(900, 600);
    QCOMPARE(f.bar->geometry().bottom(), 600 - 16 - 1);
    QCOMPARE(f.bar->width(), 640);
    f.bar->setBottomMargin(86);
    QCOMPARE(f.bar->geometry().bottom(), 600 - 86 - 1);
}

void SnackBarHostTest::leavesTheFocusedControlUncovered_data()
{
    // Whether the control at the window's foot has the focus before the message shows, or takes
    // it while the message shows.
    QTest::addColumn<bool>("focusedFirst");
    QTest::newRow("focused before") << true;
    QTest::newRow("focused while it shows") << false;
}

void SnackBarHostTest::leavesTheFocusedControlUncovered()
{
    QFETCH(bool, focusedFirst);
    Fixture f;
    auto *high = new TextButton(QStringLiteral("بالا"), &f.window);
    high->setGeometry(20, 20, 200, 40);
    auto *low = new TextButton(QStringLiteral("ذخیره"), &f.window);
    low->setGeometry(20, 340, 460, 40);
    high->show();
    low->show();
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    high->setFocus();
    if (focusedFirst)
        low->setFocus();
    f.bar->showMessage(QStringLiteral("ذخیره شد."));
    if (!focusedFirst) {
        // Where it stands alone: over the control.
        QVERIFY(f.bar->geometry().intersects(low->geometry()));
        low->setFocus();
    }
    QVERIFY(f.bar->isVisible());
    QVERIFY2(!f.bar->geometry().intersects(low->geometry()), "the bar covers the focused control");
    // Above it, inside the window.
    QVERIFY(f.bar->geometry().bottom() < low->geometry().top());
    QVERIFY(f.bar->geometry().top() >= 0);
    // The focus gone elsewhere, the bar is back at its place at the foot.
    high->setFocus();
    QCOMPARE(f.bar->geometry().bottom(), f.window.height() - 16 - 1);
}

void SnackBarHostTest::keepsClearOfTheControlAsItMovesOrWaits_data()
{
    QTest::addColumn<QString>("change");
    // The control comes down to the window's foot after the message shows (its page laid out
    // anew, scrolled).
    QTest::newRow("moved under it") << QStringLiteral("moved");
    // The control is disabled while its work runs and the focus waits on the page that holds
    // it, from before the message shows until the control takes it back.
    QTest::newRow("its focus waiting on its page") << QStringLiteral("parked");
}

void SnackBarHostTest::keepsClearOfTheControlAsItMovesOrWaits()
{
    QFETCH(QString, change);
    Fixture f;
    // A page over the whole window that holds the focus while its control is disabled.
    auto *page = new QWidget(&f.window);
    page->setGeometry(f.window.rect());
    page->setFocusPolicy(Qt::StrongFocus);
    auto *save = new TextButton(QStringLiteral("ذخیره"), page);
    save->setGeometry(20, change == QStringLiteral("moved") ? 100 : 340, 460, 40);
    page->show();
    f.bar->raise();
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    save->setFocus();
    QVERIFY(save->hasFocus());
    const auto clear = [&] { return !f.bar->geometry().intersects(save->geometry()) && f.bar->geometry().top() >= 0; };
    if (change == QStringLiteral("moved")) {
        f.bar->showMessage(QStringLiteral("ذخیره شد."));
        QVERIFY(clear());
        save->move(20, 340);
        QVERIFY2(clear(), "the bar covers the control that moved under it");
    } else {
        page->setFocus();
        save->setEnabled(false);
        f.bar->showMessage(QStringLiteral("ذخیره شد."));
        QVERIFY2(clear(), "the bar covers the control whose focus waits");
        // Not over the top of the page either: by the control.
        QVERIFY(f.bar->geometry().bottom() < save->geometry().top());
        QVERIFY(f.bar->geometry().top() > f.window.height() / 2);
        save->setEnabled(true);
        save->setFocus();
        QVERIFY(clear());
    }
    // The reader gone elsewhere on the page, the bar is back at the foot.
    auto *other = new TextButton(QStringLiteral("دیگر"), page);
    other->setGeometry(20, 20, 200, 40);
    other->show();
    other->setFocus();
    QCOMPARE(f.bar->geometry().bottom(), f.window.height() - 16 - 1);
}

KORVATH_TEST_MAIN(SnackBarHostTest)
#include "snack_bar_host_test.moc"
