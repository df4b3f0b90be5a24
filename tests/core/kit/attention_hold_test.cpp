// What holds the reader's attention on an area: the keyboard's focus inside it, the window's
// own when another window is in front, or the pointer over it; it lets go when they leave,
// and says so once each way, but never to an area whose destructor has begun.
#include "core/kit/attention_hold.h"
#include "core/kit/kit_buttons.h"

#include "pointer_over.h"
#include "test_main.h"

#include <QApplication>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

// An area that hears its hold in a lambda, as the home slider does; one that hears it once its
// own destructor has begun is no longer a HoldingArea and counts it.
class HoldingArea : public QWidget
{
    Q_OBJECT

public:
    explicit HoldingArea(int *late) : m_inside(new TextButton(u"درون"_s))
    {
        (new QVBoxLayout(this))->addWidget(m_inside);
        auto *hold = new AttentionHold(this);
        // Seen as a QObject while whole: asked later, the cast reads only what QObject keeps.
        const QObject *self = this;
        connect(hold, &AttentionHold::heldChanged, this, [this, self, late](bool held) {
            if (!qobject_cast<const HoldingArea *>(self)) {
                ++*late;
                return;
            }
            heard.append(held);
        });
    }

    TextButton *inside() const { return m_inside; }
    QList<bool> heard;

private:
    TextButton *m_inside;
};

} // namespace

class AttentionHoldTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void holdsWhileTheReaderIsAtIt_data();
    void holdsWhileTheReaderIsAtIt();
    void anAreaThatGoesHearsNothingMore_data();
    void anAreaThatGoesHearsNothingMore();
};

void AttentionHoldTest::holdsWhileTheReaderIsAtIt_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<bool>("held");
    QTest::newRow("focus on a control inside") << u"focus inside"_s << true;
    QTest::newRow("pointer over it") << u"pointer"_s << true;
    QTest::newRow("focus inside, another window in front") << u"background"_s << true;
    QTest::newRow("focus on a control outside") << u"focus outside"_s << false;
}

void AttentionHoldTest::holdsWhileTheReaderIsAtIt()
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
    outside->setFocus(Qt::OtherFocusReason);
    AttentionHold hold(area);
    QSignalSpy changes(&hold, &AttentionHold::heldChanged);
    QVERIFY(!hold.held());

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
        QCOMPARE(QApplication::focusWidget(), nullptr);
    } else {
        QTest::keyClick(outside, Qt::Key_Space);
    }
    QCOMPARE(hold.held(), held);
    // Said a turn of the loop later, once.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(changes.size(), held ? 1 : 0);
    if (!held)
        return;
    QCOMPARE(changes.last().at(0).toBool(), true);

    // Let go: the focus moves out and the pointer leaves.
    if (reader == u"background") {
        front.hide();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    outside->setFocus(Qt::TabFocusReason);
    pointerLeaves(area);
    QTRY_COMPARE(changes.size(), 2);
    QVERIFY(!hold.held());
    QCOMPARE(changes.last().at(0).toBool(), false);
}

void AttentionHoldTest::anAreaThatGoesHearsNothingMore_data()
{
    QTest::addColumn<bool>("focus");
    QTest::addColumn<bool>("pointer");
    QTest::newRow("focus inside") << true << false;
    QTest::newRow("pointer inside") << false << true;
    QTest::newRow("both") << true << true;
}

// Its destructor takes the focus and the pointer away from it: the hold lets go, but what it
// would say goes with the area.
void AttentionHoldTest::anAreaThatGoesHearsNothingMore()
{
    QFETCH(bool, focus);
    QFETCH(bool, pointer);
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    int late = 0;
    auto *area = new HoldingArea(&late);
    column->addWidget(area);
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    if (focus)
        area->inside()->setFocus(Qt::TabFocusReason);
    if (pointer) {
        QTest::mouseMove(area->inside());
        QTRY_VERIFY(area->underMouse());
    }
    QTRY_COMPARE(area->heard, QList<bool>{true});

    delete area;
    QCoreApplication::sendPostedEvents();
    QCOMPARE(late, 0);
}

KORVATH_TEST_MAIN(AttentionHoldTest)
#include "attention_hold_test.moc"
