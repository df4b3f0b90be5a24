// The time picker: a time laid out as it is written, whatever the page's direction, and its
// buttons as in the other dialogs' questions.
#include "core/kit/button_styles.h"
#include "core/kit/digit_spin_box.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/time_picker.h"
#include "shown_widgets.h"
#include "test_main.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

using namespace korvath;

namespace {

QRect placedIn(const QWidget *widget, const QWidget *ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// The rows of `area` that hold a pixel far from the colour at its top-left corner.
std::pair<int, int> inkRows(const QImage &image, const QRect &area)
{
    const QColor ground = image.pixelColor(area.topLeft());
    int first = -1;
    int last = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - ground.red()) + qAbs(pixel.green() - ground.green()) + qAbs(pixel.blue() - ground.blue()) > 150) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

} // namespace

class TimePickerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    void cleanup() { ThemeController::instance().setMode(ThemeMode::Light); }

    void readsAsWritten_data();
    void readsAsWritten();
};

void TimePickerTest::readsAsWritten_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// "۲۰:۳۰": the hour on the left, the colon on the digits' middle line, the minute on the right;
// the tonal cancel beside the filled confirm.
void TimePickerTest::readsAsWritten()
{
    QFETCH(bool, dark);
    ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
    QWidget window;
    window.resize(460, 740);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, test::waitCapMs));
    TimePicker picker(QStringLiteral("ساعت شروع"), QTime(20, 30), &window);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker, test::waitCapMs));
    test::settleLayouts();

    QCOMPARE(picker.hourBox()->text(), QStringLiteral("۲۰"));
    QCOMPARE(picker.minuteBox()->text(), QStringLiteral("۳۰"));
    const QRect hour = placedIn(picker.hourBox(), &picker);
    const QRect colon = placedIn(picker.separator(), &picker);
    const QRect minute = placedIn(picker.minuteBox(), &picker);
    QVERIFY2(hour.right() < colon.left() && colon.right() < minute.left(),
             qPrintable(QStringLiteral("hour %1, colon %2, minute %3").arg(hour.x()).arg(colon.x()).arg(minute.x())));

    // The colon's ink sits on the digits' middle line (measured with no caret in the field).
    picker.actions().last()->setFocus();
    test::settleLayouts();
    QImage image(picker.size(), QImage::Format_RGB32);
    picker.render(&image);
    const QLineEdit *hourText = picker.hourBox()->findChild<QLineEdit *>();
    QVERIFY(hourText);
    const auto [digitsTop, digitsBottom] = inkRows(image, placedIn(hourText, &picker));
    const auto [colonTop, colonBottom] = inkRows(image, colon);
    QVERIFY(digitsTop >= 0 && colonTop >= 0);
    const qreal digitsMiddle = (digitsTop + digitsBottom) / 2.0;
    const qreal colonMiddle = (colonTop + colonBottom) / 2.0;
    QVERIFY2(qAbs(digitsMiddle - colonMiddle) <= 2.5,
             qPrintable(QStringLiteral("digits %1..%2, colon %3..%4").arg(digitsTop).arg(digitsBottom).arg(colonTop).arg(colonBottom)));

    const QList<KitButton *> actions = picker.actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.first()->text(), KitDialog::cancelLabel());
    QCOMPARE(actions.first()->variant(), ButtonVariant::Tonal);
    QCOMPARE(actions.last()->text(), QStringLiteral("تأیید"));
    QCOMPARE(actions.last()->variant(), ButtonVariant::Filled);

    picker.hourBox()->setValue(8);
    picker.minuteBox()->setValue(5);
    QCOMPARE(picker.time(), QTime(8, 5));
}

KORVATH_TEST_MAIN(TimePickerTest)
#include "time_picker_test.moc"
