// The wheel over a drop-down, spin box or slider that lacks the keyboard focus scrolls the page
// around it and leaves the value as it was, and it does not give the control the focus; once
// the control has the focus the wheel changes its value as before. Scroll bars keep the wheel.
#include "core/kit/digit_spin_box.h"
#include "core/kit/theme.h"
#include "core/kit/wheel_guard.h"
#include "test_main.h"

#include <QComboBox>
#include <QDateEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include <functional>
#include <memory>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

struct Control
{
    QWidget *widget = nullptr;
    std::function<int()> value;
};

Control make(const QString &kind)
{
    if (kind == u"drop-down") {
        auto *box = new QComboBox;
        box->addItems({u"کوچک"_s, u"متوسط"_s, u"بزرگ"_s});
        box->setCurrentIndex(1);
        return {box, [box] { return box->currentIndex(); }};
    }
    if (kind == u"spin box") {
        auto *spin = new QSpinBox;
        spin->setRange(0, 100);
        spin->setValue(50);
        return {spin, [spin] { return spin->value(); }};
    }
    if (kind == u"digit spin box") {
        auto *spin = new DigitSpinBox(0, 23, 2);
        spin->setValue(12);
        return {spin, [spin] { return spin->value(); }};
    }
    if (kind == u"date") {
        auto *date = new QDateEdit(QDate(2025, 6, 15));
        return {date, [date] { return int(date->date().toJulianDay()); }};
    }
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(50);
    return {slider, [slider] { return slider->value(); }};
}

// A page taller than its window with the control in the middle of what shows.
struct Page
{
    explicit Page(QWidget *control)
    {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->addSpacing(150);
        column->addWidget(control);
        column->addSpacing(1500);
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(320, 400);
        area.show();
        // Shown, the window would give the control the focus as its first stop.
        area.setFocus(Qt::OtherFocusReason);
    }

    QScrollBar *bar() const { return area.verticalScrollBar(); }

    QScrollArea area;
};

// One notch of the wheel turned towards the user (down the page) with the pointer on the widget.
bool turnWheel(QWidget *widget, int notches = -1)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &wheel);
    return wheel.isAccepted();
}

} // namespace

class WheelGuardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        ThemeController::instance(); // the application's style guards the controls it polishes
    }

    void controls_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"drop-down", "spin box", "digit spin box", "date", "slider"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void unfocusedControlScrollsThePage_data() { controls_data(); }

    void unfocusedControlScrollsThePage()
    {
        QFETCH(QString, kind);
        const Control control = make(kind);
        Page page(control.widget);
        QVERIFY(QTest::qWaitForWindowExposed(&page.area, test::waitCapMs));
        KORVATH_TRY_VERIFY(page.bar()->maximum() > 0);
        QVERIFY(!control.widget->hasFocus());
        const int before = control.value();
        QVERIFY(turnWheel(control.widget));
        QCOMPARE(control.value(), before);
        QVERIFY(page.bar()->value() > 0);
        // And back up: the page scrolls back, the value stays.
        QVERIFY(turnWheel(control.widget, 5));
        QCOMPARE(page.bar()->value(), 0);
        QCOMPARE(control.value(), before);
        QVERIFY(!control.widget->hasFocus());
    }

    void focusedControlTakesTheWheel_data() { controls_data(); }

    void focusedControlTakesTheWheel()
    {
        QFETCH(QString, kind);
        const Control control = make(kind);
        Page page(control.widget);
        page.area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page.area, test::waitCapMs));
        control.widget->setFocus(Qt::TabFocusReason);
        KORVATH_TRY_VERIFY(control.widget->hasFocus());
        const int before = control.value();
        turnWheel(control.widget);
        QVERIFY(control.value() != before);
        QCOMPARE(page.bar()->value(), 0);
    }

    // Qt would focus a drop-down or spin box under a turning wheel, and then change it.
    void wheelGivesNoFocus_data() { controls_data(); }

    void wheelGivesNoFocus()
    {
        QFETCH(QString, kind);
        const Control control = make(kind);
        Page page(control.widget);
        QVERIFY(QTest::qWaitForWindowExposed(&page.area, test::waitCapMs));
        // Still reached by Tab and a click.
        QCOMPARE(control.widget->focusPolicy(), Qt::StrongFocus);
    }

    // Outside a scroll area the wheel does nothing at all to an unfocused control.
    void nothingToScroll()
    {
        const Control control = make(u"drop-down"_s);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *first = new QSpinBox;
        column->addWidget(first);
        column->addWidget(control.widget);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, test::waitCapMs));
        first->setFocus(Qt::OtherFocusReason);
        QVERIFY(!control.widget->hasFocus());
        QVERIFY(!turnWheel(control.widget));
        QCOMPARE(control.value(), 1);
    }

    void scrollBarsKeepTheWheel()
    {
        Page page(new QWidget);
        QVERIFY(QTest::qWaitForWindowExposed(&page.area, test::waitCapMs));
        KORVATH_TRY_VERIFY(page.bar()->maximum() > 0);
        QVERIFY(!WheelGuard::guards(page.bar()));
        turnWheel(page.bar());
        QVERIFY(page.bar()->value() > 0);
    }
};

KORVATH_TEST_MAIN(WheelGuardTest)
#include "wheel_guard_test.moc"
