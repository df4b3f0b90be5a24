// The keyboard's way to a control the pointer presses: it becomes a stop of Tab with the focus
// ring, and Space, Enter and Return press it once each, as a click does; a held key, a key with
// a modifier or a disabled control presses nothing, and a button is never pressed twice by one
// key. Every kind of control of the kit answers the keys so, a list on its current row. A
// field's own action (an eye beside a password) comes right
// after the field, and a click on it leaves the caret in the field.
#include "core/kit/card_button.h"
#include "core/kit/chip.h"
#include "core/kit/choice_row.h"
#include "core/kit/focus_mark.h"
#include "core/kit/keyboard_press.h"
#include "core/kit/icon_row.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/segmented_button.h"
#include "core/kit/selection_option.h"
#include "core/kit/switch_button.h"
#include "core/kit/theme.h"
#include "test_main.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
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

// A control of the kit, or a list made pressable, with what counts its presses.
struct Pressable
{
    QWidget *control = nullptr;
    std::function<int()> presses;
};

Pressable makePressable(const QString &kind)
{
    if (kind == u"choice row"_s) {
        auto *row = new ChoiceRow(u"رونوشت پیوند"_s, u"round/link"_s);
        auto clicked = std::make_shared<int>(0);
        QObject::connect(row, &QAbstractButton::clicked, row, [clicked] { ++*clicked; });
        return {row, [clicked] { return *clicked; }};
    }
    if (kind == u"selection option"_s) {
        auto asked = std::make_shared<int>(0);
        auto *option = new SelectionOption(u"مرا به خاطر بسپار"_s, false, [asked](bool) { ++*asked; });
        return {option, [asked] { return *asked; }};
    }
    if (kind == u"list"_s) {
        auto *list = new QListView;
        list->setModel(new QStringListModel({u"نخست"_s, u"دوم"_s}, list));
        list->setCurrentIndex(list->model()->index(1, 0));
        auto rows = std::make_shared<QList<int>>();
        makeKeyboardPressable(list, [rows](const QModelIndex &row) { rows->append(row.row()); });
        // Only the current row is pressed.
        return {list, [rows] { return rows->count(1) == rows->size() ? int(rows->size()) : -1; }};
    }
    QAbstractButton *button = nullptr;
    if (kind == u"chip"_s)
        button = new Chip(u"ویدئو"_s);
    else if (kind == u"switch"_s)
        button = new SwitchButton(u"اعلان‌ها"_s);
    else
        button = new IconRow(u"تنظیمات اپلیکیشن"_s, u"round/tune"_s);
    auto clicked = std::make_shared<int>(0);
    QObject::connect(button, &QAbstractButton::clicked, button, [clicked] { ++*clicked; });
    return {button, [clicked] { return *clicked; }};
}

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

    // Every kind of pressable control, whatever handled its keys before, answers them alike: each
    // of the keys presses it once, a held key once, a key with a modifier not at all.
    void everyKindAnswersTheKeysAlike_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("presses");
        struct Way
        {
            const char *name;
            int key;
            int modifiers;
            bool held;
            int presses;
        };
        const Way ways[] = {{"Return", Qt::Key_Return, 0, false, 1},
                            {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, false, 1},
                            {"Space", Qt::Key_Space, 0, false, 1},
                            {"held Return", Qt::Key_Return, 0, true, 1},
                            {"held Space", Qt::Key_Space, 0, true, 1},
                            {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, false, 0}};
        for (const char *kind : {"choice row", "selection option", "chip", "switch", "icon row", "list"}) {
            for (const Way &way : ways)
                QTest::addRow("%s, %s", kind, way.name) << QString::fromLatin1(kind) << way.key << way.modifiers << way.held << way.presses;
        }
    }

    void everyKindAnswersTheKeysAlike()
    {
        QFETCH(QString, kind);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, held);
        QFETCH(int, presses);
        const Pressable pressable = makePressable(kind);
        QWidget *control = pressable.control;
        control->setMinimumHeight(48);
        PressStage stage(control);
        QVERIFY(stage.active());
        control->setFocus(Qt::TabFocusReason);
        QVERIFY(control->hasFocus());
        const auto send = [control, key, modifiers](QEvent::Type type, bool repeat) {
            QKeyEvent event(type, key, Qt::KeyboardModifiers(modifiers), key == Qt::Key_Space ? u" "_s : QString(), repeat);
            QApplication::sendEvent(control, &event);
        };
        send(QEvent::KeyPress, false);
        // Held down, the key comes again and again, each time let go and pressed anew.
        for (int again = 0; held && again < 3; ++again) {
            send(QEvent::KeyRelease, true);
            send(QEvent::KeyPress, true);
        }
        send(QEvent::KeyRelease, false);
        QCOMPARE(pressable.presses(), presses);
    }

    // A list with no current row has nothing to press.
    void aListWithoutACurrentRowPressesNothing()
    {
        auto *list = new QListView;
        list->setModel(new QStringListModel({u"نخست"_s}, list));
        int pressed = 0;
        makeKeyboardPressable(list, [&pressed](const QModelIndex &) { ++pressed; });
        PressStage stage(list);
        QVERIFY(stage.active());
        list->setFocus(Qt::OtherFocusReason);
        list->setCurrentIndex(QModelIndex());
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(pressed, 0);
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
