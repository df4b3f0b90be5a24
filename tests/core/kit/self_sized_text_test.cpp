// Every kit widget that sizes itself to its text, given its own size hint, draws that text whole:
// the size and the paint take one measure. Persian words and Persian digits, in both themes.
#include "core/kit/app_fonts.h"
#include "core/kit/biometric_entry.h"
#include "core/kit/busy_button_label.h"
#include "core/kit/chip.h"
#include "core/kit/choice_row.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/leading_text.h"
#include "core/kit/scrolling_title.h"
#include "core/kit/segmented_button.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/kit/trailing_icon_caption.h"
#include "core/state/motion.h"
#include "test_main.h"

#include "painted_text.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace korvath;
using namespace korvath::test;
using namespace Qt::StringLiterals;

namespace {

// A widget built for a text, and the texts it must show whole.
struct Built
{
    // Owns a widget that has no parent, so the widget goes when the Built does, at the end of the
    // row that built it.
    std::unique_ptr<QWidget> widget;
    QStringList texts;
};

// One kind of widget in the table that cases() returns. Calling build makes a new widget each
// time, so no size or state carries over from one text or theme to the next.
struct Case
{
    const char *name;
    // Whether the widget shows the row's text; a widget with a text of its own is built once.
    bool takesText;
    // Gets an empty text when takesText is false, and the builder then takes the expected text
    // from the widget itself.
    std::function<Built(const QString &text)> build;
};

// Words of the portal and Persian digits, from one letter to a long caption.
const QStringList &sampleTexts()
{
    static const QStringList texts{u"پسندیدن ۶۳۷"_s, u"پسندیده‌اید ۱۲۳۴"_s, u"پسندیدن ۲"_s, u"ورود"_s,
                                   u"گزارش مسابقه"_s, u"ثبت‌نام در باشگاه هواداران ۱۴۰۳"_s};
    return texts;
}

// Takes ownership of a widget fresh from new (or cut loose from its parent) and expects one text
// from it.
Built alone(QWidget *widget, const QString &text)
{
    return Built{std::unique_ptr<QWidget>(widget), {text}};
}

Built button(KitButton *widget, const QString &icon, const QString &text)
{
    if (!icon.isEmpty())
        widget->setIconName(icon);
    return alone(widget, text);
}

Built chip(const QString &text, bool selected, const QString &icon)
{
    auto *widget = new Chip(text);
    if (!icon.isEmpty())
        widget->setIconName(icon);
    widget->setChecked(selected);
    return alone(widget, text);
}

// The row's text goes in the middle segment, the one that is selected and has an icon, between two
// fixed neighbours. All three texts must come out whole, so room for the middle one cannot be won
// by cutting the others.
Built segmented(const QString &text)
{
    auto *widget = new SegmentedButton;
    widget->addSegment(u"همه"_s);
    widget->addSegment(text, u"round/event"_s);
    widget->addSegment(u"امروز ۱۲"_s);
    widget->setSelectedIndex(1);
    return Built{std::unique_ptr<QWidget>(widget), {u"همه"_s, text, u"امروز ۱۲"_s}};
}

// The style is read from the theme in force at this moment, so the theme has to be set before the
// widget is built, as wholeAtItsOwnSize() does.
Built textBlock(const QString &text, int maxLines)
{
    auto *widget = new TextBlock(text);
    widget->setTextStyle(currentTheme().labelLarge);
    widget->setMaxLines(maxLines);
    return alone(widget, text);
}

// The quick-unlock card's button, taken out of its card so that it stands at its own size.
Built unlockButton()
{
    // The entry is destroyed when this function returns and would take a child button with it.
    // Clearing the button's parent first keeps the button alive for the Built that then owns it.
    auto entry = std::make_unique<BiometricEntry>(false, [] {});
    QAbstractButton *button = entry->unlockButton();
    button->setParent(nullptr);
    return alone(button, button->text());
}

const QList<Case> &cases()
{
    // Kept in one static list because the data rows hold an index into it: the test slot must find
    // the same case at that index as wholeAtItsOwnSize_data() did.
    static const QList<Case> all{
        {"filled button", true, [](const QString &text) { return button(new FilledButton(text), {}, text); }},
        {"tonal button with an icon", true,
         [](const QString &text) { return button(new TonalButton(text), u"round/favorite"_s, text); }},
        {"outlined button with an icon", true,
         [](const QString &text) { return button(new OutlinedButton(text), u"round/share"_s, text); }},
        {"text button", true, [](const QString &text) { return button(new TextButton(text), {}, text); }},
        {"button with a trailing icon", true,
         [](const QString &text) {
             // The button has no text of its own here; the text is painted by the caption inside
             // it, so the button's hint has to leave room for its content.
             auto *widget = new OutlinedButton;
             widget->setContent(new TrailingIconCaption(text, u"round/chevron_left"_s));
             return alone(widget, text);
         }},
        {"trailing icon caption", true,
         [](const QString &text) { return alone(new TrailingIconCaption(text, u"round/chevron_left"_s), text); }},
        {"chip", true, [](const QString &text) { return chip(text, false, {}); }},
        {"selected chip", true, [](const QString &text) { return chip(text, true, {}); }},
        {"chip with an icon", true, [](const QString &text) { return chip(text, false, u"round/tag"_s); }},
        {"choice row", true, [](const QString &text) { return alone(new ChoiceRow(text), text); }},
        {"choice row with an icon", true,
         [](const QString &text) { return alone(new ChoiceRow(text, u"round/delete"_s, true), text); }},
        {"segmented button", true, segmented},
        {"text block of one line", true, [](const QString &text) { return textBlock(text, 1); }},
        {"text block", true, [](const QString &text) { return textBlock(text, 0); }},
        {"scrolling title", true, [](const QString &text) { return alone(new ScrollingTitle(text), text); }},
        {"quick-unlock button", false, [](const QString &) { return unlockButton(); }},
    };
    return all;
}

} // namespace

class SelfSizedTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        // Registered before anything is measured, so that the sizes and the painting both come
        // from the app's own fonts.
        QVERIFY(registerAppFonts());
        // A title that does not fit is cut only while motion is reduced; else it scrolls.
        Motion::instance().setReduced(true);
    }
    void cleanupTestCase()
    {
        // Both objects are shared by the whole process. The dark rows run last, so the theme would
        // otherwise stay dark.
        Motion::instance().setReduced(false);
        ThemeController::instance().setMode(ThemeMode::Light);
    }

    void measureHoldsTheText_data();
    void measureHoldsTheText();
    void wholeAtItsOwnSize_data();
    void wholeAtItsOwnSize();
};

void SelfSizedTextTest::measureHoldsTheText_data()
{
    QTest::addColumn<QString>("text");
    for (const QString &text : sampleTexts())
        QTest::newRow(qPrintable(text)) << text;
}

// The measure is never short of the text's advance, and the painter cuts a text only in a box
// narrower than the advance itself.
void SelfSizedTextTest::measureHoldsTheText()
{
    QFETCH(QString, text);
    // For an advance of 50.3, a width of 51 or 52 passes: 50 would be short of the text and 53 is
    // more than 2 over. A larger surplus would show as loose space in every widget sized by it.
    for (const TextStyle &style : {currentTheme().labelLarge, currentTheme().bodyLarge, currentTheme().titleSmall}) {
        const QFont font = style.font();
        const qreal advance = QFontMetricsF(font).horizontalAdvance(text);
        const int width = lineWidth(font, text);
        QVERIFY2(width >= advance, qPrintable(u"%1 < %2"_s.arg(width).arg(advance)));
        QVERIFY(width <= advance + 2);
        QCOMPARE(fittedLine(font, text, width), text);
        // A box of exactly the advance, fraction included, keeps the text whole; half a pixel less
        // must already bring the ellipsis, U+2026. Together the two calls pin down the point where
        // cutting starts.
        QCOMPARE(fittedLine(font, text, advance), text);
        const QString cut = fittedLine(font, text, advance - 0.5);
        QVERIFY2(cut != text && cut.endsWith(QChar(0x2026)), qPrintable(cut));
        // With ElideLeft the ellipsis stands first in the string, which for these Persian texts is
        // where reading begins.
        const QString cutAtStart = fittedLine(font, text, advance - 0.5, Qt::ElideLeft);
        QVERIFY2(cutAtStart.startsWith(QChar(0x2026)), qPrintable(cutAtStart));
    }
    // An empty text takes no width at all, without even the rounding allowed above.
    QCOMPARE(lineWidth(currentTheme().labelLarge.font(), QString()), 0);
}

void SelfSizedTextTest::wholeAtItsOwnSize_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dark");
    // Fifteen kinds take each of the six texts and the quick-unlock button takes one row, so a
    // theme has 15 * 6 + 1 = 91 rows.
    for (const bool dark : {false, true}) {
        const char *theme = dark ? "dark" : "light";
        for (int i = 0; i < cases().size(); ++i) {
            const Case &entry = cases().at(i);
            if (!entry.takesText) {
                QTest::addRow("%s %s", theme, entry.name) << i << QString() << dark;
                continue;
            }
            for (const QString &text : sampleTexts())
                QTest::addRow("%s %s: %s", theme, entry.name, qPrintable(text)) << i << text << dark;
        }
    }
}

void SelfSizedTextTest::wholeAtItsOwnSize()
{
    QFETCH(int, which);
    QFETCH(QString, text);
    QFETCH(bool, dark);
    // Set before the build, since builders such as textBlock() read the current theme while they
    // run.
    ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
    const Built built = cases().at(which).build(text);
    QWidget *widget = built.widget.get();
    // The widget is not shown, and showing is what would otherwise polish it. Without this the
    // hint could be read before the style has been applied.
    widget->ensurePolished();
    widget->resize(widget->sizeHint());
    QVERIFY(!widget->size().isEmpty());

    const QStringList painted = paintedTexts(widget);
    // An empty list here means the widget painted no text, which gets a message of its own instead
    // of a report about a cut text.
    QVERIFY2(!painted.isEmpty(), "nothing drawn");
    for (const QString &shown : built.texts)
        QVERIFY2(notWhole(painted, shown).isEmpty(), qPrintable(notWhole(painted, shown)));

    // A quarter as wide as it asked, the same reading finds the text cut.
    widget->resize(widget->width() / 4, widget->height());
    // Guards the test itself: if the reading took any text for whole, the checks above would pass
    // for nothing. One cut text is enough, as the segmented button may still fit a short segment.
    const QStringList narrow = paintedTexts(widget);
    const bool cut = std::any_of(built.texts.cbegin(), built.texts.cend(),
                                 [&](const QString &shown) { return !notWhole(narrow, shown).isEmpty(); });
    QVERIFY2(cut, qPrintable(narrow.join(u'|')));
}

// Q_OBJECT stands in a .cpp here, so the moc output has to be included after the class.
KORVATH_TEST_MAIN(SelfSizedTextTest)
#include "self_sized_text_test.moc"
