// What holds still what moves by itself: the keyboard's focus inside the area, the window's
// own when another window is in front, or the pointer over it; it lets go when they leave,
// and says so once each way.
#include "core/kit/kit_buttons.h"
#include "core/kit/motion_hold.h"

#include "pointer_over.h"
#include "test_main.h"

#include <QApplication>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

class MotionHoldTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void holdsWhileTheReaderIsAtIt_data();
    void holdsWhileTheReaderIsAtIt();
};

void MotionHoldTest::holdsWhileTheReaderIsAtIt_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<bool>("held");
    QTest::newRow("focus on a control inside") << u"focus inside"_s << true;
    QTest::newRow("pointer over it") << u"pointer"_s << true;
    // Here the application has no focus widget at all, so the hold has to rest on the focus the
    // window itself remembers.
    QTest::newRow("focus inside, another window in front") << u"background"_s << true;
    QTest::newRow("focus on a control outside") << u"focus outside"_s << false;
}

void MotionHoldTest::holdsWhileTheReaderIsAtIt()
{
    QFETCH(QString, reader);
    QFETCH(bool, held);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *outside = new TextButton(u"بیرون"_s);
    auto *area = new QWidget;
    auto *inside = new TextButton(u"درون"_s);
    (new QVBoxLayout(area))->addWidget(inside);
    column->addWidget(outside);
    column->addWidget(area);
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The focus is put outside before the hold is built, so it starts out not held and the spy
    // counts from zero.
    outside->setFocus(Qt::OtherFocusReason);
    // Declared after the window, the hold is destroyed before the area it watches.
    MotionHold hold(area);
    QSignalSpy changes(&hold, &MotionHold::heldChanged);
    QVERIFY(!hold.held());

    // Declared outside the branches so that the front window is still open when the checks below
    // run.
    QWidget front;
    if (reader == u"focus inside") {
        inside->setFocus(Qt::TabFocusReason);
    } else if (reader == u"pointer") {
        pointerEnters(area);
    } else if (reader == u"background") {
        inside->setFocus(Qt::TabFocusReason);
        front.resize(100, 100);
        front.show();
        front.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&front));
        // Confirms the premise of this case: the front window has nothing focused, so inside is no
        // longer the application's focus widget.
        QCOMPARE(QApplication::focusWidget(), nullptr);
    } else {
        // Using a control outside the area must neither take the hold nor emit a signal.
        QTest::keyClick(outside, Qt::Key_Space);
    }
    QCOMPARE(hold.held(), held);
    // Exactly one signal: in the background case the hold must not drop and return while the
    // windows change places.
    QCOMPARE(changes.size(), held ? 1 : 0);
    if (!held)
        return;
    QCOMPARE(changes.last().at(0).toBool(), true);

    // Let go: the focus moves out and the pointer leaves.
    if (reader == u"background") {
        // The window has to be active again before the focus can really move to the outside
        // button.
        front.hide();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    outside->setFocus(Qt::TabFocusReason);
    // Sent in the focus cases too, where the pointer never entered; the total must still be two
    // signals.
    pointerLeaves(area);
    KORVATH_TRY_COMPARE(changes.size(), 2);
    QVERIFY(!hold.held());
    QCOMPARE(changes.last().at(0).toBool(), false);
}

KORVATH_TEST_MAIN(MotionHoldTest)
#include "motion_hold_test.moc"
