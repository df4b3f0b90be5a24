// What closes by itself (the snack bar, the session banner) stands still while the reader is at
// it: the keyboard's focus on its button or the pointer over it holds its time, and once let go
// it runs its whole time again. When it goes with the focus (its own button, a message that
// replaces it) the focus returns to the control the reader came from, marked.
#include "core/kit/focus_mark.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/snack_bar_host.h"
#include "core/kit/theme.h"
#include "core/kit/transient_session_banner.h"
#include "core/state/motion.h"

#include "fake_clock.h"
#include "pointer_over.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <QtTest>

#include <chrono>
#include <memory>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

namespace {

// A window with a control before the message and one made after it, on a fake clock: Qt's own
// chain would hand a lost focus to the later one.
struct MessageStage
{
    explicit MessageStage(bool snackBar) : scope(clock)
    {
        window.resize(480, 320);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(before);
        if (snackBar) {
            bar = new SnackBarHost(&window);
        } else {
            banner = new TransientSessionBanner(u"بازیابی نشست انجام نشد."_s, [this] { ++closed; });
            column->addWidget(banner);
        }
        after = new TextButton(u"پس"_s);
        column->addWidget(after);
        column->addStretch(1);
        window.show();
        if (bar)
            bar->showMessage(u"حذف شد."_s, u"واگرد"_s, [] {});
    }

    QWidget *area() const { return bar ? static_cast<QWidget *>(bar) : banner; }
    QAbstractButton *button() const
    {
        return bar ? static_cast<QAbstractButton *>(bar->actionButton()) : banner->closeButton();
    }
    milliseconds lifetime() const
    {
        return bar ? SnackBarHost::displayTime : milliseconds(TransientSessionBanner::closeAfterMs);
    }
    bool showing() const { return bar ? bar->isShowing() : !banner->isDismissing(); }

    FakeClock clock;
    FakeClock::Scope scope;
    QWidget window;
    TextButton *before = new TextButton(u"پیش"_s);
    TextButton *after = nullptr;
    SnackBarHost *bar = nullptr;
    TransientSessionBanner *banner = nullptr;
    int closed = 0;
};

// Tab from the control before the message to its button, as the reader does.
bool tabIntoTheMessage(MessageStage &stage)
{
    stage.before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(stage.before, Qt::Key_Tab);
    return QApplication::focusWidget() == stage.button();
}

} // namespace

class SelfClosingMessagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        ThemeController::instance(); // installs the focus marks
        Motion::instance().setReduced(true);
    }

    void heldWhileTheReaderIsAtIt_data();
    void heldWhileTheReaderIsAtIt();
    void theFocusReturnsWhenItGoes_data();
    void theFocusReturnsWhenItGoes();
};

void SelfClosingMessagesTest::heldWhileTheReaderIsAtIt_data()
{
    QTest::addColumn<bool>("snackBar");
    QTest::addColumn<QString>("reader");
    QTest::newRow("snack bar, focus on its action") << true << u"focus"_s;
    QTest::newRow("snack bar, pointer over it") << true << u"pointer"_s;
    QTest::newRow("banner, focus on its close button") << false << u"focus"_s;
    QTest::newRow("banner, pointer over it") << false << u"pointer"_s;
}

void SelfClosingMessagesTest::heldWhileTheReaderIsAtIt()
{
    QFETCH(bool, snackBar);
    QFETCH(QString, reader);
    MessageStage stage(snackBar);
    QVERIFY(QTest::qWaitForWindowActive(&stage.window));
    const milliseconds lifetime = stage.lifetime();
    // Some of its time goes before the reader comes.
    stage.clock.advance(lifetime / 2);
    QVERIFY(stage.showing());
    stage.before->setFocus(Qt::OtherFocusReason);
    if (reader == u"focus")
        QVERIFY(tabIntoTheMessage(stage));
    else
        pointerEnters(stage.area());

    stage.clock.advance(lifetime * 3);
    QVERIFY(stage.showing());

    // Let go, it runs its whole time again.
    if (reader == u"focus")
        QTest::keyClick(stage.button(), Qt::Key_Backtab);
    else
        pointerLeaves(stage.area());
    QCOMPARE(QApplication::focusWidget(), stage.before);
    stage.clock.advance(lifetime - milliseconds(1));
    QVERIFY(stage.showing());
    stage.clock.advance(milliseconds(1));
    QVERIFY(!stage.showing());
}

void SelfClosingMessagesTest::theFocusReturnsWhenItGoes_data()
{
    QTest::addColumn<bool>("snackBar");
    QTest::addColumn<QString>("change");
    // "before", or "after" where the control the reader came from is gone.
    QTest::addColumn<QString>("expected");
    QTest::newRow("snack bar, its action pressed") << true << u"press"_s << u"before"_s;
    QTest::newRow("snack bar, replaced by a message without an action") << true << u"replace"_s << u"before"_s;
    QTest::newRow("snack bar, its action removes where the reader came from") << true << u"press, before gone"_s
                                                                               << u"after"_s;
    QTest::newRow("banner, its close button pressed") << false << u"press"_s << u"before"_s;
}

void SelfClosingMessagesTest::theFocusReturnsWhenItGoes()
{
    QFETCH(bool, snackBar);
    QFETCH(QString, change);
    QFETCH(QString, expected);
    MessageStage stage(snackBar);
    QVERIFY(QTest::qWaitForWindowActive(&stage.window));
    QVERIFY(tabIntoTheMessage(stage));
    QCOMPARE(FocusMarks::markedControl(), stage.button());

    QPointer<TextButton> before = stage.before;
    if (change == u"replace") {
        stage.bar->showMessage(u"ذخیره شد."_s);
        QVERIFY(stage.bar->isShowing());
    } else {
        if (change == u"press, before gone")
            stage.bar->showMessage(u"حذف شد."_s, u"واگرد"_s, [before] { delete before.data(); });
        QTest::keyClick(stage.button(), Qt::Key_Space);
        if (stage.banner)
            KORVATH_TRY_COMPARE(stage.closed, 1);
        else
            QVERIFY(!stage.bar->isShowing());
    }
    QWidget *want = expected == u"before" ? static_cast<QWidget *>(before.data()) : stage.after;
    QVERIFY(want);
    KORVATH_TRY_COMPARE(QApplication::focusWidget(), want);
    // Nothing more comes after it.
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), want);
    QCOMPARE(FocusMarks::markedControl(), want);
}

KORVATH_TEST_MAIN(SelfClosingMessagesTest)
#include "self_closing_messages_test.moc"
