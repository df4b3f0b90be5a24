// The keyboard's way to a control the pointer presses: it becomes a stop of Tab with the focus
// ring, and Space, Enter and Return press it once each, as a click does; a held key, a key with
// a modifier or a disabled control presses nothing, and a button is never pressed twice by one
// key. A field's own action (an eye beside a password) comes right after the field, and a click
// on it leaves the caret in the field.
#include "core/kit/card_button.h"
#include "core/kit/focus_mark.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/theme.h"
#include "test_main.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

// A window with a field before the control under test and a field after it.
struct PressStage
{
    QWidget window;
    QLineEdit *before = new QLineEdit;
    QLineEdit *after = new QLineEdit;

    explicit PressStage(QWidget *control)
    {
        auto *column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(control);
        column->addWidget(after);
        window.resize(300, 200);
        window.show();
        window.activateWindow();
    }

    bool active() { return test::waitUntil([this] { return QApplication::activeWindow() == &window; }); }
};

} // namespace

class KeyboardPressTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ThemeController::instance();
        FocusMarks::install();
    }

    // Which keys press a plain widget, once each.
    void keysPressOnce_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("presses");
        QTest::newRow("Space") << int(Qt::Key_Space) << 0 << false << true << 1;
        QTest::newRow("Return") << int(Qt::Key_Return) << 0 << false << true << 1;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << true << 1;
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << true << 0;
        QTest::newRow("Shift+Space") << int(Qt::Key_Space) << int(Qt::ShiftModifier) << false << true << 0;
        QTest::newRow("held Return") << int(Qt::Key_Return) << 0 << true << true << 0;
        QTest::newRow("a letter") << int(Qt::Key_A) << 0 << false << true << 0;
        QTest::newRow("disabled") << int(Qt::Key_Return) << 0 << false << false << 0;
    }

    void keysPressOnce()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(bool, enabled);
        QFETCH(int, presses);
        auto *control = new QWidget;
        control->setMinimumHeight(40);
        int pressed = 0;
        makeKeyboardPressable(control, [&pressed] { ++pressed; });
        QCOMPARE(control->focusPolicy(), Qt::StrongFocus);
        QVERIFY(FocusMarks::takesMark(control));
        PressStage stage(control);
        QVERIFY(stage.active());
        control->setEnabled(enabled);
        control->setFocus(Qt::TabFocusReason);
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);
        QApplication::sendEvent(control, &press);
        QCOMPARE(pressed, presses);
    }

    // Tab comes to it from the field before, marks it, and goes on to the field after; the
    // pointer focuses it only when its policy says so.
    void aStopOfTabWithItsRing_data()
    {
        QTest::addColumn<int>("policy");
        QTest::addColumn<bool>("clickFocuses");
        QTest::newRow("strong") << int(Qt::StrongFocus) << true;
        QTest::newRow("keyboard only") << int(Qt::TabFocus) << false;
    }

    void aStopOfTabWithItsRing()
    {
        QFETCH(int, policy);
        QFETCH(bool, clickFocuses);
        auto *control = new QWidget;
        control->setMinimumHeight(40);
        makeKeyboardPressable(control, [] {}, KeyboardStop{Qt::FocusPolicy(policy), 8});
        PressStage stage(control);
        QVERIFY(stage.active());
        stage.before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(stage.before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), control);
        QCOMPARE(FocusMarks::markedControl(), control);
        QTest::keyClick(control, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), stage.after);
        QTest::mouseClick(control, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget() == control, clickFocuses);
    }

    // A button presses itself on Space; Enter clicks it too, and neither key clicks it twice.
    void aButtonIsClickedOncePerKey_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("plain button") << u"plain"_s;
        QTest::newRow("kit button") << u"kit"_s;
        QTest::newRow("icon button") << u"icon"_s;
        QTest::newRow("card") << u"card"_s;
    }

    void aButtonIsClickedOncePerKey()
    {
        QFETCH(QString, kind);
        QAbstractButton *button = nullptr;
        if (kind == u"plain") {
            button = new QPushButton(u"ارسال"_s);
            makeKeyboardPressable(button);
        } else if (kind == u"kit") {
            button = new FilledButton(u"ارسال"_s);
        } else if (kind == u"icon") {
            button = new IconButton(u"round/close"_s, u"بستن"_s);
        } else {
            button = new CardButton;
            button->setMinimumHeight(60);
        }
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        PressStage stage(button);
        QVERIFY(stage.active());
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        QCOMPARE(clicked.size(), 1);
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(clicked.size(), 2);
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(clicked.size(), 3);
    }

    // The eye beside a password: Tab goes from the field to it and on, it carries the ring, the
    // keys trigger its action, and a click on it leaves the caret in the field.
    void aFieldsActionComesAfterTheField()
    {
        auto *field = new QLineEdit;
        auto *action = new QAction(u"نمایش رمز"_s, field);
        QAction *unshown = new QAction(field);
        field->addAction(action, QLineEdit::TrailingPosition);
        QCOMPARE(makeFieldActionPressable(field, unshown), nullptr);
        QAbstractButton *eye = makeFieldActionPressable(field, action);
        QVERIFY(eye);
        QSignalSpy triggered(action, &QAction::triggered);
        PressStage stage(field);
        QVERIFY(stage.active());
        stage.before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(stage.before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), eye);
        QCOMPARE(FocusMarks::markedControl(), eye);
        QTest::keyClick(eye, Qt::Key_Space);
        QCOMPARE(triggered.size(), 1);
        QTest::keyClick(eye, Qt::Key_Return);
        QCOMPARE(triggered.size(), 2);
        QTest::keyClick(eye, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), stage.after);

        field->setFocus(Qt::OtherFocusReason);
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(triggered.size(), 3);
        QCOMPARE(QApplication::focusWidget(), field);
    }
};

KORVATH_TEST_MAIN(KeyboardPressTest)
#include "keyboard_press_test.moc"
