// The mark of keyboard focus: the control Tab lands on shows a ring that stands out, by the
// desktop's focus-appearance rule, from what the control itself paints and from the surface it
// stands on (page, card, blue panel, dialog), a filled button's own colour included, in light and
// dark, and still once the control's own look changes under it. The ring follows the focus
// wherever the keyboard or the page moves it, a press of the pointer takes it away until the next
// key (and a click shows none even for a moment), text inputs keep their own border, a page that
// holds the focus gets none, and the ring comes back with the window.
#include "core/kit/card_button.h"
#include "core/kit/chip.h"
#include "core/kit/choice_row.h"
#include "core/kit/focus_mark.h"
#include "core/kit/icon_row.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/kit_dialog.h"
#include "core/kit/rounded_surface.h"
#include "core/kit/segmented_button.h"
#include "core/kit/selection_option.h"
#include "core/kit/switch_button.h"
#include "core/kit/theme.h"
#include "core/kit/vesk_surface.h"
#include "focus_contrast.h"
#include "shown_widgets.h"
#include "test_main.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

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
    if (kind == u"chip" || kind == u"chosen chip") {
        auto *chip = new Chip(u"فوتبال"_s);
        chip->setChecked(kind == u"chosen chip");
        return chip;
    }
    if (kind == u"segment") {
        auto *segments = new SegmentedButton;
        segments->addSegment(u"روزانه"_s);
        segments->addSegment(u"ماهانه"_s);
        segments->setSelectedIndex(0);
        return segments;
    }
    if (kind == u"selection option")
        return new SelectionOption(u"ارسال به تلگرام"_s, false, [](bool) {});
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

// The widget Tab lands on: a segmented button's first segment, or the control itself.
QWidget *focusTarget(QWidget *control)
{
    if (auto *segments = qobject_cast<SegmentedButton *>(control))
        return segments->segment(0);
    return control;
}

// A window holding, on the given surface, a button to start from and the control Tab goes to
// next: the page; a card on the page; the blue panel (the brand's gradient) on the page; a
// dialog over the page.
struct Stage
{
    explicit Stage(QWidget *control, const QString &surface = u"page"_s)
        : start(new TextButton(u"آغاز"_s)), target(focusTarget(control))
    {
        auto *ground = new QWidget;
        auto *column = new QVBoxLayout(ground);
        column->setContentsMargins(24, 24, 24, 24);
        column->addWidget(start);
        column->addWidget(control);
        column->addStretch();
        auto *outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        if (surface == u"page") {
            outer->addWidget(new VeskSurface(ground, true));
        } else if (surface == u"card" || surface == u"blue panel") {
            QWidget *holder = nullptr;
            if (surface == u"card") {
                holder = new RoundedSurface(outlinedLook(16));
                auto *inside = new QVBoxLayout(holder);
                inside->setContentsMargins(0, 0, 0, 0);
                inside->addWidget(ground);
            } else {
                holder = new VeskSurface(ground, false);
            }
            auto *page = new QWidget;
            auto *pageLayout = new QVBoxLayout(page);
            pageLayout->setContentsMargins(16, 16, 16, 16);
            pageLayout->addWidget(holder);
            outer->addWidget(new VeskSurface(page, true));
        } else {
            outer->addWidget(new VeskSurface(new QWidget, true));
            dialog = new KitDialog(u"پرسش"_s, &window);
            dialog->setBody(ground);
        }
        window.resize(460, 360);
        window.show();
        if (dialog)
            dialog->show();
    }

    // The window that holds the control.
    QWidget *shown() { return dialog ? static_cast<QWidget *>(dialog) : &window; }

    QWidget window;
    KitDialog *dialog = nullptr;
    TextButton *start;
    QWidget *target;
};

// Counts the times the ring shows on one control.
class ShownRings : public QObject
{
public:
    explicit ShownRings(QWidget *control) : m_control(control) { QCoreApplication::instance()->installEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == u"focus-ring" && watched->parent() == m_control)
            ++count;
        return false;
    }

private:
    QWidget *m_control;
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
        QTest::addColumn<QString>("surface");
        QTest::addColumn<QString>("kind");
        for (const bool dark : {false, true}) {
            for (const char *surface : {"page", "card", "blue panel", "dialog"}) {
                for (const char *kind : {"filled", "tonal", "outlined", "text", "icon", "choice row", "icon row", "chip",
                                         "chosen chip", "segment", "switch", "card", "selection option", "shaped widget"})
                    QTest::addRow("%s, %s, %s", dark ? "dark" : "light", surface, kind)
                        << dark << QString::fromLatin1(surface) << QString::fromLatin1(kind);
            }
        }
    }

    // An area as large as a 2 px line round the control changes by 3:1 from what was there and
    // stands 3:1 from the surface beside it, on all four sides.
    void ringStandsOutWhereTabLands()
    {
        QFETCH(bool, dark);
        QFETCH(QString, surface);
        QFETCH(QString, kind);
        ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
        Stage stage(control(kind), surface);
        QVERIFY(QTest::qWaitForWindowActive(stage.shown(), test::waitCapMs));
        QTest::mouseClick(stage.start, Qt::LeftButton);
        KORVATH_TRY_VERIFY(stage.start->hasFocus());
        QCOMPARE(FocusMarks::markedControl(), nullptr);
        test::settleLayouts();
        constexpr int margin = 4;
        const QImage plain = test::pictureAround(stage.target, margin);

        QTest::keyClick(stage.start, Qt::Key_Tab);
        KORVATH_TRY_COMPARE(QApplication::focusWidget(), stage.target);
        QCOMPARE(FocusMarks::markedControl(), stage.target);
        const QImage marked = test::pictureAround(stage.target, margin);
        QCOMPARE(marked.size(), plain.size());
        const test::MarkFigure figure = test::measureFocusMark(stage.target, plain, marked, margin);
        QVERIFY2(figure.meetsRule(), qPrintable(figure.text()));

        // Back to the first: the ring moves on and the control looks as it did.
        QTest::keyClick(stage.target, Qt::Key_Backtab);
        KORVATH_TRY_COMPARE(QApplication::focusWidget(), stage.start);
        QCOMPARE(FocusMarks::markedControl(), stage.start);
        QCOMPARE(test::pictureAround(stage.target, margin), plain);
    }

    void inkFollowsTheControlsLook_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Space chooses the focused segment, which takes the primary fill the ring was drawn in: the
    // ring turns to an ink that stands out from the new fill.
    void inkFollowsTheControlsLook()
    {
        QFETCH(bool, dark);
        ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
        auto *segments = qobject_cast<SegmentedButton *>(control(u"segment"_s));
        Stage stage(segments);
        QAbstractButton *second = segments->segment(1);
        QVERIFY(QTest::qWaitForWindowActive(stage.shown(), test::waitCapMs));
        constexpr int margin = 4;
        // How the second segment looks chosen, without the focus.
        segments->setSelectedIndex(1);
        QTest::mouseClick(stage.start, Qt::LeftButton);
        KORVATH_TRY_VERIFY(stage.start->hasFocus());
        test::settleLayouts();
        const QImage chosen = test::pictureAround(second, margin);

        segments->setSelectedIndex(0);
        QTest::keyClick(stage.start, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        KORVATH_TRY_COMPARE(QApplication::focusWidget(), second);
        QCOMPARE(FocusMarks::markedControl(), second);
        QTest::keyClick(second, Qt::Key_Space);
        QCOMPARE(segments->selectedIndex(), 1);
        test::MarkFigure figure;
        KORVATH_TRY_VERIFY2((figure = test::measureFocusMark(second, chosen, test::pictureAround(second, margin), margin)).meetsRule(),
                     qPrintable(figure.text()));
    }

    // The pointer shows where a click landed; the ring is back with the next key. The click
    // gives the focus before its press is heard: the ring does not show there even for that moment.
    void pointerTakesTheRingAway()
    {
        Stage stage(control(u"filled"_s));
        QVERIFY(QTest::qWaitForWindowActive(&stage.window, test::waitCapMs));
        stage.start->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(stage.start, Qt::Key_Tab);
        KORVATH_TRY_COMPARE(FocusMarks::markedControl(), stage.target);
        ShownRings shown(stage.start);
        QTest::mouseClick(stage.start, Qt::LeftButton);
        KORVATH_TRY_VERIFY(stage.start->hasFocus());
        QCOMPARE(FocusMarks::markedControl(), nullptr);
        QCOMPARE(shown.count, 0);
        QTest::mouseClick(stage.target, Qt::LeftButton);
        KORVATH_TRY_VERIFY(stage.target->hasFocus());
        QCOMPARE(FocusMarks::markedControl(), nullptr);
        // A modifier alone is no sign of the keyboard; any other key is.
        QTest::keyClick(stage.target, Qt::Key_Shift);
        QCOMPARE(FocusMarks::markedControl(), nullptr);
        QTest::keyClick(stage.target, Qt::Key_Escape);
        QCOMPARE(FocusMarks::markedControl(), stage.target);
    }

    void focusTintGoesWithTheRing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("chip") << u"chip"_s;
        QTest::newRow("chosen chip") << u"chosen chip"_s;
        QTest::newRow("choice row") << u"choice row"_s;
        QTest::newRow("switch") << u"switch"_s;
    }

    // A control tints itself for the focus only while it shows the ring: clicked, it holds the
    // focus and looks as it does without; reached by Tab, it has both the tint and the ring.
    void focusTintGoesWithTheRing()
    {
        QFETCH(QString, kind);
        Stage stage(control(kind));
        QVERIFY(QTest::qWaitForWindowActive(&stage.window, test::waitCapMs));
        // What the control paints itself, without the ring over it.
        const auto ownPaint = [&stage] {
            test::settleLayouts();
            QImage image(stage.target->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            stage.target->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
            return image;
        };
        QTest::mouseClick(stage.target, Qt::LeftButton);
        QTest::mouseMove(stage.start);
        KORVATH_TRY_VERIFY(stage.target->hasFocus() && !stage.target->underMouse());
        QCOMPARE(FocusMarks::markedControl(), nullptr);
        const QImage clicked = ownPaint();
        stage.start->setFocus(Qt::OtherFocusReason);
        KORVATH_TRY_VERIFY(stage.start->hasFocus());
        const QImage plain = ownPaint();
        QVERIFY2(clicked == plain, "a click left the tint of focus");

        QTest::keyClick(stage.start, Qt::Key_Tab);
        KORVATH_TRY_COMPARE(QApplication::focusWidget(), stage.target);
        QCOMPARE(FocusMarks::markedControl(), stage.target);
        QVERIFY2(ownPaint() != plain, "Tab left no tint of focus");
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
