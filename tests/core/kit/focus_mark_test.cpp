// The mark of keyboard focus: the control Tab lands on shows a ring that stands out from what
// the control itself paints (a filled button's own colour included), in light and dark. The
// ring follows the focus wherever the keyboard or the page moves it, a press of the pointer
// takes it away until the next key, text inputs keep their own border, a page that holds the
// focus gets none, and the ring comes back with the window.
#include "core/kit/card_button.h"
#include "core/kit/chip.h"
#include "core/kit/choice_row.h"
#include "core/kit/focus_mark.h"
#include "core/kit/icon_row.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/switch_button.h"
#include "core/kit/theme.h"
#include "test_main.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>

using namespace korvath;
using namespace Qt::StringLiterals;

namespace {

QWidget *control(const QString &kind)
{
    if (kind == u"filled")
        return new FilledButton(u"ذخیره"_s);
    if (kind == u"tonal")
        return new TonalButton(u"بازگشت"_s);
    if (kind == u"outlined")
        return new OutlinedButton(u"انصراف"_s);
    if (kind == u"text")
        return new TextButton(u"همه"_s);
    if (kind == u"icon")
        return new IconButton(u"round/search"_s, u"جستجو"_s);
    if (kind == u"choice row")
        return new ChoiceRow(u"اشتراک‌گذاری"_s, u"round/share"_s);
    if (kind == u"icon row")
        return new IconRow(u"حساب کاربری"_s, u"round/person"_s);
    if (kind == u"chip")
        return new Chip(u"فوتبال"_s);
    if (kind == u"switch")
        return new SwitchButton(u"اعلان‌ها"_s);
    if (kind == u"card") {
        auto *card = new CardButton;
        card->setMinimumHeight(80);
        return card;
    }
    if (kind == u"shaped widget" || kind == u"page") {
        // A widget that takes the focus is a control once it gives its shape; a page that
        // holds the focus for its keys is none.
        auto *widget = new QWidget;
        widget->setFocusPolicy(Qt::StrongFocus);
        widget->setMinimumHeight(60);
        if (kind == u"shaped widget")
            setFocusMarkShape(widget, 16);
        return widget;
    }
    if (kind == u"line edit")
        return new QLineEdit;
    if (kind == u"drop-down") {
        auto *box = new QComboBox;
        box->addItems({u"یک"_s, u"دو"_s});
        return box;
    }
    if (kind == u"spin box")
        return new QSpinBox;
    if (kind == u"text area")
        return new QPlainTextEdit;
    return nullptr;
}

// What the control shows on screen, its window's ground included.
QImage picture(QWidget *widget)
{
    return widget->window()->grab(QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size())).toImage();
}

qreal luminance(const QColor &color)
{
    auto channel = [](qreal value) { return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

qreal contrast(const QColor &a, const QColor &b)
{
    const qreal x = luminance(a);
    const qreal y = luminance(b);
    return (qMax(x, y) + 0.05) / (qMin(x, y) + 0.05);
}

// A window holding a button to start from and the control Tab goes to next.
struct Stage
{
    explicit Stage(QWidget *target) : start(new TextButton(u"آغاز"_s)), target(target)
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(24, 24, 24, 24);
        column->addWidget(start);
        column->addWidget(target);
        column->addStretch();
        window.resize(320, 260);
        window.show();
    }

    QWidget window;
    TextButton *start;
    QWidget *target;
};

} // namespace

class FocusMarkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        ThemeController::instance(); // installs the marks with the theme
    }

    void cleanup() { ThemeController::instance().setMode(ThemeMode::Light); }

    void ringStandsOutWhereTabLands_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("kind");
        for (const bool dark : {false, true}) {
            for (const char *kind : {"filled", "tonal", "outlined", "text", "icon", "choice row", "icon row", "chip",
                                     "switch", "card", "shaped widget"})
                QTest::addRow("%s %s", dark ? "dark" : "light", kind) << dark << QString::fromLatin1(kind);
        }
    }

    void ringStandsOutWhereTabLands()
    {
        QFETCH(bool, dark);
        QFETCH(QString, kind);
        ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
        Stage stage(control(kind));
        QVERIFY(QTest::qWaitForWindowActive(&stage.window, test::waitCapMs));
        QTest::mouseClick(stage.start, Qt::LeftButton);
        KORVATH_TRY_VERIFY(stage.start->hasFocus());
        QCOMPARE(FocusMarks::markedControl(), nullptr);
        const QImage plain = picture(stage.target);

        QTest::keyClick(stage.start, Qt::Key_Tab);
        KORVATH_TRY_COMPARE(QApplication::focusWidget(), stage.target);
        QCOMPARE(FocusMarks::markedControl(), stage.target);
        const QImage marked = picture(stage.target);
        QCOMPARE(marked.size(), plain.size());

        // A ring: the pixels that stand 3:1 from what was there go round all four sides.
        const int width = plain.width();
        const int height = plain.height();
        int strong = 0;
        bool top = false;
        bool bottom = false;
        bool left = false;
        bool right = false;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (contrast(marked.pixelColor(x, y), plain.pixelColor(x, y)) < 3)
                    continue;
                ++strong;
                top |= y < height / 4;
                bottom |= y >= height - height / 4;
                left |= x < width / 4;
                right |= x >= width - width / 4;
            }
        }
        QVERIFY2(strong >= width + height, qPrintable(u"%1 strong pixels round %2x%3"_s.arg(strong).arg(width).arg(height)));
        QVERIFY(top && bottom && left && right);

        // Back to the first: the ring moves on and the control looks as it did.
        QTest::keyClick(stage.target, Qt::Key_Backtab);
        KORVATH_TRY_COMPARE(QApplication::focusWidget(), stage.start);
        QCOMPARE(FocusMarks::markedControl(), stage.start);
        QCOMPARE(picture(stage.target), plain);
    }

    // The pointer shows where a click landed; the ring is back with the next key.
    void pointerTakesTheRingAway()
    {
        Stage stage(control(u"filled"_s));
        QVERIFY(QTest::qWaitForWindowActive(&stage.window, test::waitCapMs));
        stage.start->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(stage.start, Qt::Key_Tab);
        KORVATH_TRY_COMPARE(FocusMarks::markedControl(), stage.target);
        QTest::mouseClick(stage.start, Qt::LeftButton);
        KORVATH_TRY_VERIFY(stage.start->hasFocus());
        QCOMPARE(FocusMarks::markedControl(), nullptr);
        QTest::mouseClick(stage.target, Qt::LeftButton);
        KORVATH_TRY_VERIFY(stage.target->hasFocus());
        QCOMPARE(FocusMarks::markedControl(), nullptr);
        // A modifier alone is no sign of the keyboard; any other key is.
        QTest::keyClick(stage.target, Qt::Key_Shift);
        QCOMPARE(FocusMarks::markedControl(), nullptr);
        QTest::keyClick(stage.target, Qt::Key_Escape);
        QCOMPARE(FocusMarks::markedControl(), stage.target);
    }

    // Where the page moves the focus itself, the ring goes along while the keyboard is in use
    // (a list rebuilt under the entry Enter pressed), and appears nowhere after a click (a
    // button that hides itself hands the focus on as if by Tab).
    void ringFollowsFocusMovedByThePage()
    {
        Stage stage(control(u"tonal"_s));
        auto *other = new OutlinedButton(u"دیگر"_s);
        stage.window.layout()->addWidget(other);
        QVERIFY(QTest::qWaitForWindowActive(&stage.window, test::waitCapMs));
        stage.start->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(stage.start, Qt::Key_Tab);
        KORVATH_TRY_COMPARE(FocusMarks::markedControl(), stage.target);
        other->setFocus(Qt::OtherFocusReason);
        QCOMPARE(FocusMarks::markedControl(), other);

        QTest::mouseClick(stage.target, Qt::LeftButton);
        KORVATH_TRY_VERIFY(stage.target->hasFocus());
        stage.target->hide();
        QVERIFY(!stage.target->hasFocus());
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(FocusMarks::markedControl(), nullptr);
    }

    void othersShowNoRing_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"line edit", "drop-down", "spin box", "text area", "page"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void othersShowNoRing()
    {
        QFETCH(QString, kind);
        Stage stage(control(kind));
        QVERIFY(QTest::qWaitForWindowActive(&stage.window, test::waitCapMs));
        stage.start->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(stage.start, Qt::Key_Tab);
        KORVATH_TRY_VERIFY(stage.target->hasFocus());
        QCOMPARE(FocusMarks::markedControl(), nullptr);
    }

    // Another window in front takes the ring away; coming back brings it again.
    void ringComesBackWithTheWindow()
    {
        Stage stage(control(u"tonal"_s));
        QVERIFY(QTest::qWaitForWindowActive(&stage.window, test::waitCapMs));
        stage.start->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(stage.start, Qt::Key_Tab);
        KORVATH_TRY_COMPARE(FocusMarks::markedControl(), stage.target);

        QWidget other;
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other, test::waitCapMs));
        QCOMPARE(FocusMarks::markedControl(), nullptr);
        stage.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&stage.window, test::waitCapMs));
        KORVATH_TRY_COMPARE(FocusMarks::markedControl(), stage.target);
    }

    // The ring covers the control as it grows, and a control that goes takes its ring along.
    void ringFollowsItsControl()
    {
        Stage stage(control(u"filled"_s));
        QVERIFY(QTest::qWaitForWindowActive(&stage.window, test::waitCapMs));
        stage.start->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(stage.start, Qt::Key_Tab);
        KORVATH_TRY_COMPARE(FocusMarks::markedControl(), stage.target);
        auto *ring = stage.target->findChild<QWidget *>(u"focus-ring"_s);
        QVERIFY(ring);
        stage.target->setMinimumHeight(90);
        KORVATH_TRY_COMPARE(stage.target->height(), 90);
        QCOMPARE(ring->geometry(), stage.target->rect());
        delete stage.target;
        QCOMPARE(FocusMarks::markedControl(), nullptr);
        // The next control Tab reaches gets a new one.
        auto *next = new OutlinedButton(u"بعدی"_s);
        stage.window.layout()->addWidget(next);
        next->show();
        stage.start->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(stage.start, Qt::Key_Tab);
        KORVATH_TRY_COMPARE(FocusMarks::markedControl(), next);
    }
};

KORVATH_TEST_MAIN(FocusMarkTest)
#include "focus_mark_test.moc"
