/*
 * Drives the kit's small widgets with mouse clicks, key presses and setters, then checks sizes,
 * colours, selection, wrapping and caret positions through their public getters. Each test builds
 * its own widgets, while layout direction, theme and motion are process-wide state: the direction
 * is set once at the start and the theme goes back to light after each test. Tests that read
 * laid-out geometry in a window first show it and wait for its exposure, because positions are not
 * final before that. Results that may arrive after the call returns are checked with the
 * KORVATH_TRY_ macros, the rest at once.
 */
#include "core/kit/busy_button_label.h"
#include "core/kit/chip.h"
#include "core/kit/flow_layout.h"
#include "core/kit/form_text_field.h"
#include "core/kit/icons.h"
#include "core/kit/kit_buttons.h"
#include "core/state/motion.h"
#include "core/kit/segmented_button.h"
#include "core/kit/switch_button.h"
#include "core/kit/text_block.h"
#include "core/kit/theme.h"
#include "core/text/display_text.h"
#include "test_main.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace korvath;

class KitWidgetsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The application lays everything out right to left.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    // Runs after a failed test as well, so comparisons with Theme::light() hold whatever ran
    // before. Motion is not reset here; the test that changes it restores it.
    void cleanup() { ThemeController::instance().setMode(ThemeMode::Light); }

    void iconsRenderTintedAndCached();
    void buttonSizes_data();
    void buttonSizes();
    void buttonContentReplacesCaption();
    void buttonContentStaysCentredAndWhole_data();
    void buttonContentStaysCentredAndWhole();
    void buttonKeyboardAndThemeRestyle();
    void iconButtonNameIsTooltip();
    void chipSelects();
    void chipNeverOutgrowsItsRow();
    void segmentedSelectsByClick();
    void switchToggles_data();
    void switchToggles();
    void flowLayoutWrapsFromStart_data();
    void flowLayoutWrapsFromStart();
    void textBlockLinesAndLimit();
    void textBlockBreaksAtEveryLineBreak_data();
    void textBlockBreaksAtEveryLineBreak();
    void textBlockFollowsThemeColour();
    void multiLineParagraphsKeepTheirOrder_data();
    void multiLineParagraphsKeepTheirOrder();
    void leadingTextStaysOnTheInputsLine_data();
    void leadingTextStaysOnTheInputsLine();
};

void KitWidgetsTest::iconsRenderTintedAndCached()
{
    // 24 logical pixels at a ratio of 2.0 give a pixmap of 48 by 48 device pixels that still
    // reports the ratio.
    const QPixmap pixmap = iconPixmap(QStringLiteral("round/menu"), QColor(Qt::red), 24, 2.0);
    QVERIFY(!pixmap.isNull());
    QCOMPARE(pixmap.size(), QSize(48, 48));
    QCOMPARE(pixmap.devicePixelRatio(), 2.0);
    const QImage image = pixmap.toImage();
    int red = 0;
    int other = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Pixels on the glyph's smoothed edge are partly transparent and their colour is
            // subject to rounding, so the tint is judged on fully opaque ones alone. The
            // conditional picks which counter to raise.
            if (pixel.alpha() == 255)
                (pixel == QColor(Qt::red) ? red : other) += 1;
        }
    }
    // Guards the next check: a blank pixmap would also have no pixel of another colour.
    QVERIFY(red > 100);
    QCOMPARE(other, 0);
    // Equal cache keys mean both pixmaps share the same data, so the second request was answered
    // from a cache and not drawn again.
    QCOMPARE(iconPixmap(QStringLiteral("round/menu"), QColor(Qt::red), 24, 2.0).cacheKey(), pixmap.cacheKey());
    // An unknown name and a size of zero both yield a null pixmap, which callers can test for.
    QVERIFY(iconPixmap(QStringLiteral("round/no_such_icon"), QColor(Qt::red), 24).isNull());
    QVERIFY(iconPixmap(QStringLiteral("round/menu"), QColor(Qt::red), 0).isNull());

    const QIcon icon = themedIcon(QStringLiteral("outlined/inbox"), QColor(Qt::blue));
    QVERIFY(!icon.isNull());
    const QImage drawn = icon.pixmap(QSize(32, 32)).toImage();
    QCOMPARE(drawn.size(), QSize(32, 32));
    const QImage disabled = icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
    // The strongest alpha of the disabled picture has to lie between 1 and 127: still drawn, yet
    // below half opacity everywhere.
    int strongest = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x)
            strongest = qMax(strongest, disabled.pixelColor(x, y).alpha());
    }
    QVERIFY(strongest > 0 && strongest < 128);
    QVERIFY(themedIcon(QStringLiteral("round/no_such_icon"), QColor(Qt::blue)).isNull());
}

void KitWidgetsTest::buttonSizes_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("height");
    // Besides the width policy this flag selects the expected corner radius in the test, so the
    // two properties are tied together per variant.
    QTest::addColumn<bool>("stretches");
    QTest::newRow("filled") << int(ButtonVariant::Filled) << 52 << true;
    QTest::newRow("tonal") << int(ButtonVariant::Tonal) << 52 << true;
    QTest::newRow("outlined") << int(ButtonVariant::Outlined) << 40 << false;
    QTest::newRow("text") << int(ButtonVariant::Text) << 40 << false;
}

void KitWidgetsTest::buttonSizes()
{
    QFETCH(int, variant);
    QFETCH(int, height);
    QFETCH(bool, stretches);
    KitButton button(ButtonVariant(variant), QStringLiteral("ذخیره"));
    QCOMPARE(button.sizeHint().height(), height);
    QCOMPARE(button.sizePolicy().horizontalPolicy() == QSizePolicy::Expanding, stretches);
    QCOMPARE(button.font().family(), QStringLiteral("Vazir"));
    QCOMPARE(button.font().weight(), QFont::Bold);
    button.resize(button.sizeHint());
    // A stretching button has a fixed radius of 12; the others are fully rounded, for example 40 /
    // 2 = 20.
    QCOMPARE(button.cornerRadius(), stretches ? 12 : height / 2);
    // A usual caption is never squeezed; an overlong one is cut rather than widening the column.
    QCOMPARE(button.minimumSizeHint().width(), button.sizeHint().width());
    // The caption is 10 characters repeated 200 times. Its minimum width stops at 280, while the
    // short caption above has a minimum equal to its full hint.
    KitButton wide(ButtonVariant(variant), QString(QStringLiteral("خیلی بلند ")).repeated(200));
    QCOMPARE(wide.minimumSizeHint().width(), 280);
}

void KitWidgetsTest::buttonContentReplacesCaption()
{
    QWidget column;
    auto *layout = new QVBoxLayout(&column);
    auto *button = new FilledButton(QStringLiteral("ورود"));
    layout->addWidget(button);
    column.resize(360, 120);
    column.show();
    QVERIFY(QTest::qWaitForWindowExposed(&column, test::waitCapMs));
    QSignalSpy clicked(button, &QAbstractButton::clicked);

    auto *busy = new QLabel(QStringLiteral("در حال ورود"));
    // The content is set first and the button disabled afterwards, so the colour check below shows
    // that content already in place is recoloured when the enabled state changes.
    button->setContent(busy);
    button->setEnabled(false);
    QCOMPARE(button->content(), busy);
    // The button becomes the content's parent, which also makes the geometry() used below relative
    // to the button.
    QCOMPARE(busy->parentWidget(), button);
    // Without this attribute the label would receive clicks made on top of it, and the button
    // would miss them.
    QVERIFY(busy->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(busy->isVisible());
    QVERIFY(button->rect().contains(busy->geometry()));
    QCOMPARE(busy->palette().color(QPalette::WindowText), currentTheme().colors.onSurfaceVariant);

    button->setEnabled(true);
    QCOMPARE(busy->palette().color(QPalette::WindowText), currentTheme().colors.onPrimary);
    QTest::mouseClick(button, Qt::LeftButton, {}, busy->geometry().center());
    QCOMPARE(clicked.size(), 1);

    // Watches the label's deletion. The content getter is null at once, but the label itself may
    // be deleted later, so that is waited for.
    QPointer<QLabel> gone(busy);
    button->setContent(nullptr);
    QCOMPARE(button->content(), nullptr);
    KORVATH_TRY_VERIFY(gone.isNull());
}

void KitWidgetsTest::buttonContentStaysCentredAndWhole_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("then"); // none: unchanged
    QTest::newRow("busy label on a button of its size") << true << QStringLiteral("در حال ذخیره…") << QString();
    QTest::newRow("a value that grows") << false << QStringLiteral("۱") << QStringLiteral("اردیبهشت");
    QTest::newRow("a value that grows by a digit") << false << QStringLiteral("۱") << QStringLiteral("۳۱");
    QTest::newRow("a value that shrinks") << false << QStringLiteral("اردیبهشت") << QStringLiteral("دی");
}

// Content put in a button that keeps its size, or whose text changes, is centred and whole:
// no resize of the button is needed to place it.
void KitWidgetsTest::buttonContentStaysCentredAndWhole()
{
    QFETCH(bool, busy);
    QFETCH(QString, first);
    QFETCH(QString, then);
    QWidget column;
    auto *layout = new QVBoxLayout(&column);
    auto *button = new TonalButton(QStringLiteral("ذخیره مشخصات"));
    layout->addWidget(button);
    column.resize(360, 120);
    column.show();
    QVERIFY(QTest::qWaitForWindowExposed(&column, test::waitCapMs));
    // Taken before any content is set. The last check compares with it, as neither new content nor
    // a longer value may change the button's size.
    const QSize before = button->size();

    QWidget *content = nullptr;
    TextBlock *value = nullptr;
    // Two shapes of content: a busy label that exposes its inner text block, and a plain wrapper
    // whose layout holds one. In both, value points at the block whose text may change.
    if (busy) {
        content = new BusyButtonLabel(first);
        value = static_cast<BusyButtonLabel *>(content)->textBlock();
    } else {
        content = new QWidget;
        auto *inside = new QVBoxLayout(content);
        inside->setContentsMargins(0, 0, 0, 0);
        value = new TextBlock(first, content);
        // With one line allowed, a block that is given too little width is elided instead of
        // wrapping, which is what the isElided() check detects.
        value->setMaxLines(1);
        inside->addWidget(value);
    }
    button->setContent(content);
    if (!then.isEmpty()) {
        // Lets the first placement finish, so the new text arrives at content that is already
        // settled and has to cause a new placement by itself.
        QCoreApplication::processEvents();
        value->setText(then);
    }
    // Both centres are in the button's coordinates. One pixel of difference is allowed because
    // integer centres round, depending on whether a size is odd or even. Content narrower than its
    // hint or an elided text also fails.
    const auto placed = [&] {
        const QPoint off = content->geometry().center() - button->rect().center();
        return qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1 && content->width() >= content->sizeHint().width()
            && !value->isElided();
    };
    KORVATH_TRY_VERIFY(placed());
    QCOMPARE(button->size(), before);
}

void KitWidgetsTest::buttonKeyboardAndThemeRestyle()
{
    TextButton button(QStringLiteral("همه"));
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    button.show();
    // Return and Space each count as one click, hence two. The disabled button below must leave
    // that count unchanged.
    QTest::keyClick(&button, Qt::Key_Return);
    QTest::keyClick(&button, Qt::Key_Space);
    QCOMPARE(clicked.size(), 2);
    button.setEnabled(false);
    QTest::keyClick(&button, Qt::Key_Return);
    QCOMPARE(clicked.size(), 2);

    button.setEnabled(true);
    // The steps below show which colour wins: the theme's primary gives way to the destructive
    // error colour, that to an explicit foreground function, and being disabled overrides them
    // all. The same object is used throughout, so the theme switch must reach an existing button.
    QCOMPARE(button.colors().foreground, Theme::light().colors.primary);
    ThemeController::instance().setMode(ThemeMode::Dark);
    QCOMPARE(button.colors().foreground, Theme::darkTheme().colors.primary);
    button.setDestructive(true);
    QCOMPARE(button.colors().foreground, Theme::darkTheme().colors.error);
    button.setForegroundColor([](const Theme &) { return QColor(Qt::yellow); });
    QCOMPARE(button.colors().foreground, QColor(Qt::yellow));
    button.setEnabled(false);
    QCOMPARE(button.colors().foreground, Theme::darkTheme().colors.onSurfaceVariant);
}

void KitWidgetsTest::iconButtonNameIsTooltip()
{
    IconButton button(QStringLiteral("round/search"), QStringLiteral("جستجو"));
    QCOMPARE(button.toolTip(), QStringLiteral("جستجو"));
    QCOMPARE(button.accessibleName(), QStringLiteral("جستجو"));
    QCOMPARE(button.sizeHint(), QSize(48, 48));
    QCOMPARE(button.iconColor(), currentTheme().colors.onSurfaceVariant);
    // From here the colour no longer comes from the theme; disabling keeps this white and lowers
    // its opacity.
    button.setIconColor(fixedColor(Qt::white));
    QCOMPARE(button.iconColor(), QColor(Qt::white));
    button.setEnabled(false);
    // The tolerance allows for alpha rounded to 255 steps: 97 / 255 is about 0.3804, not exactly
    // 0.38.
    QVERIFY(qAbs(button.iconColor().alphaF() - 0.38) < 0.005);
    button.resize(48, 48);
    QVERIFY(!button.grab().isNull());
}

void KitWidgetsTest::chipSelects()
{
    Chip chip(QStringLiteral("فوتبال"));
    QSignalSpy toggled(&chip, &QAbstractButton::toggled);
    QCOMPARE(chip.sizeHint().height(), 32);
    // The width without a check mark, kept so that the growth after selection can be measured.
    const int narrow = chip.sizeHint().width();
    chip.resize(chip.sizeHint());
    chip.show();
    QVERIFY(!chip.isChecked());
    const ColorScheme &c = currentTheme().colors;
    QCOMPARE(chip.borderColor(), c.outlineVariant);
    // Unselected, the chip is an outline without fill; the container colour appears on selection.
    QCOMPARE(chip.backgroundColor().alpha(), 0);
    QTest::mouseClick(&chip, Qt::LeftButton);
    QVERIFY(chip.isChecked());
    QCOMPARE(toggled.size(), 1);
    QCOMPARE(chip.backgroundColor(), c.secondaryContainer);
    QCOMPARE(chip.foregroundColor(), c.onSecondaryContainer);
    // The check mark makes room for itself.
    QVERIFY(chip.sizeHint().width() > narrow);
    // Disabling keeps the selection and blocks the click: had it gone through, the chip would now
    // be unchecked.
    chip.setEnabled(false);
    QTest::mouseClick(&chip, Qt::LeftButton);
    QVERIFY(chip.isChecked());
    QCOMPARE(chip.foregroundColor(), currentTheme().disabledForeground);
}

// A 120-character hashtag must not push the page sideways: the chip keeps to its row, cuts
// its text with an ellipsis and shows it whole as a plain tooltip.
void KitWidgetsTest::chipNeverOutgrowsItsRow()
{
    QWidget row;
    auto *flow = new FlowLayout(&row);
    // Without margins the whole 300 pixels belong to the chips, so the cut chip can be expected at
    // exactly 300.
    flow->setContentsMargins(0, 0, 0, 0);
    const QString hashtag = QStringLiteral("#") + QString(120, QChar(0x0628));
    auto *longChip = new Chip(hashtag);
    // Qt guesses whether a tooltip is rich text, so a hashtag holding tags must go through
    // plainToolTip() to be shown literally.
    auto *markup = new Chip(QStringLiteral("#<b>") + QString(80, QLatin1Char('x')) + QStringLiteral("</b>"));
    auto *shortChip = new Chip(QStringLiteral("#تاروان"));
    flow->addWidget(longChip);
    flow->addWidget(markup);
    flow->addWidget(shortChip);
    // Makes sure the case is a real one: the chip's natural width exceeds the 300 pixel row, so
    // the limit below comes from the layout.
    QVERIFY(longChip->sizeHint().width() > 300);
    // The row asks for no more than a narrow window can give.
    QVERIFY(row.minimumSizeHint().width() < 300);
    row.resize(300, row.heightForWidth(300));
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row, test::waitCapMs));
    QCOMPARE(longChip->width(), 300);
    QVERIFY(markup->width() <= 300);
    QCOMPARE(longChip->toolTip(), plainToolTip(hashtag));
    QCOMPARE(markup->toolTip(), plainToolTip(markup->text()));
    // A chip that fits gets no tooltip, since its whole text is already visible.
    QVERIFY(shortChip->toolTip().isEmpty());
    QCOMPARE(shortChip->width(), shortChip->sizeHint().width());
    // Wide enough again, the whole text shows and the tooltip goes.
    row.resize(3000, row.heightForWidth(3000));
    KORVATH_TRY_COMPARE(longChip->width(), longChip->sizeHint().width());
    QVERIFY(longChip->toolTip().isEmpty());
}

void KitWidgetsTest::segmentedSelectsByClick()
{
    SegmentedButton segmented;
    QCOMPARE(segmented.addSegment(QStringLiteral("روشن"), QStringLiteral("round/light_mode")), 0);
    QCOMPARE(segmented.addSegment(QStringLiteral("تیره")), 1);
    QCOMPARE(segmented.addSegment(QStringLiteral("سیستم")), 2);
    // Adding segments selects none of them; -1 stands for no selection until setSelectedIndex() is
    // called.
    QCOMPARE(segmented.selectedIndex(), -1);
    segmented.setSelectedIndex(0);
    segmented.resize(360, 48);
    segmented.show();
    QVERIFY(QTest::qWaitForWindowExposed(&segmented, test::waitCapMs));
    // Created after the initial selection, so the counts below cover the clicks alone.
    QSignalSpy changed(&segmented, &SegmentedButton::selectionChanged);

    // Right to left: the first segment on the right, equal widths.
    QVERIFY(segmented.segment(0)->geometry().left() > segmented.segment(2)->geometry().left());
    // 360 / 3 = 120, although the captions differ in length and one segment has an icon.
    QCOMPARE(segmented.segment(0)->width(), 120);
    QTest::mouseClick(segmented.segment(2), Qt::LeftButton);
    QCOMPARE(segmented.selectedIndex(), 2);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 2);
    QVERIFY(segmented.segment(2)->isChecked());
    QVERIFY(!segmented.segment(0)->isChecked());
    // Clicking the selected segment changes nothing.
    QTest::mouseClick(segmented.segment(2), Qt::LeftButton);
    QCOMPARE(changed.size(), 1);
    QVERIFY(segmented.segment(2)->isChecked());
    // A disabled segment cannot be chosen.
    segmented.setSegmentEnabled(1, false);
    QTest::mouseClick(segmented.segment(1), Qt::LeftButton);
    QCOMPARE(segmented.selectedIndex(), 2);
    // A disabled segment that is not selected keeps the plain background, and the refused click
    // leaves the colours of segment 2 as they were.
    QCOMPARE(segmented.segmentBackground(1), currentTheme().colors.surfaceContainerHighest);
    QCOMPARE(segmented.segmentBackground(2), currentTheme().colors.primary);
    QCOMPARE(segmented.segmentForeground(2), currentTheme().colors.onPrimary);

    // The new height must show both in the size hint and in the stored style.
    segmented.setButtonHeight(52);
    QCOMPARE(segmented.sizeHint().height(), 52);
    QCOMPARE(segmented.segmentedStyle().minimumHeight, 52);
}

void KitWidgetsTest::switchToggles_data()
{
    QTest::addColumn<bool>("reduced");
    QTest::newRow("reduced motion") << true;
    QTest::newRow("animated") << false;
}

void KitWidgetsTest::switchToggles()
{
    QFETCH(bool, reduced);
    // Set before the switch is created and clicked, so the whole test runs in the row's motion
    // mode.
    Motion::instance().setReduced(reduced);
    SwitchButton toggle(QStringLiteral("اعلان\u200Cها"));
    toggle.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toggle, test::waitCapMs));
    QCOMPARE(toggle.accessibleName(), QStringLiteral("اعلان\u200Cها"));
    QCOMPARE(toggle.thumbPosition(), 0.0);
    QCOMPARE(toggle.trackColor(), currentTheme().colors.surfaceContainerHighest);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    QVERIFY(toggle.isChecked());
    // The track takes its new colour with the state itself, even in the animated row where the
    // thumb may still be on its way.
    QCOMPARE(toggle.trackColor(), currentTheme().colors.primary);
    QCOMPARE(toggle.thumbColor(), currentTheme().colors.onPrimary);
    // With reduced motion the thumb must be at its end as soon as the click returns; waiting here
    // would hide an animation that should not run.
    if (reduced)
        QCOMPARE(toggle.thumbPosition(), 1.0);
    else
        KORVATH_TRY_COMPARE(toggle.thumbPosition(), 1.0);
    QTest::keyClick(&toggle, Qt::Key_Space);
    QVERIFY(!toggle.isChecked());
    KORVATH_TRY_COMPARE(toggle.thumbPosition(), 0.0);
    // The setting is shared by the process and cleanup() restores the theme alone, so it is put
    // back here.
    Motion::instance().setReduced(true);
}

void KitWidgetsTest::flowLayoutWrapsFromStart_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("right to left") << Qt::RightToLeft;
    QTest::newRow("left to right") << Qt::LeftToRight;
}

void KitWidgetsTest::flowLayoutWrapsFromStart()
{
    QFETCH(Qt::LayoutDirection, direction);
    QWidget holder;
    holder.setLayoutDirection(direction);
    // 10 is the gap between items of a row and 6 the gap between rows, as the sums below show.
    auto *flow = new FlowLayout(&holder, 10, 6);
    QList<QWidget *> items;
    for (int i = 0; i < 5; ++i) {
        auto *item = new QWidget;
        item->setFixedSize(100, 30);
        flow->addWidget(item);
        items.append(item);
    }
    // 330 wide: three per row (100 + 10 + 100 + 10 + 100), then two.
    QCOMPARE(flow->heightForWidth(330), 30 + 6 + 30);
    QCOMPARE(flow->heightForWidth(1000), 30);
    holder.resize(330, flow->heightForWidth(330));
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder, test::waitCapMs));
    if (direction == Qt::RightToLeft) {
        // Counted from the right edge: 330 - 100 = 230, then 230 - 10 - 100 = 120. The fourth item
        // starts the second row at y = 30 + 6 = 36, back at the right edge.
        QCOMPARE(items.at(0)->geometry(), QRect(230, 0, 100, 30));
        QCOMPARE(items.at(1)->geometry(), QRect(120, 0, 100, 30));
        QCOMPARE(items.at(3)->geometry(), QRect(230, 36, 100, 30));
    } else {
        QCOMPARE(items.at(0)->geometry(), QRect(0, 0, 100, 30));
        QCOMPARE(items.at(1)->geometry(), QRect(110, 0, 100, 30));
        QCOMPARE(items.at(3)->geometry(), QRect(0, 36, 100, 30));
    }
    // Hidden items take no room.
    items.at(0)->hide();
    // Four visible items still need two rows, three and one. Hiding a second leaves three, which
    // fit in one row of 30.
    QCOMPARE(flow->heightForWidth(330), 30 + 6 + 30);
    items.at(1)->hide();
    QCOMPARE(flow->heightForWidth(330), 30);
}

void KitWidgetsTest::textBlockLinesAndLimit()
{
    // The tags and the entity must come back unchanged from text() and the accessible name, so the
    // block treats its input as plain text.
    const QString markup = QStringLiteral("<b>نه پررنگ</b> &amp; ");
    TextBlock block(markup.repeated(20));
    QCOMPARE(block.text(), markup.repeated(20));
    QCOMPARE(block.accessibleName(), markup.repeated(20));
    QCOMPARE(QAccessible::queryAccessibleInterface(&block)->role(), QAccessible::StaticText);
    const TextStyle style = currentTheme().bodyMedium;
    const int lines = block.lineCountFor(200);
    QVERIFY(lines > 3);
    // The height is rounded up once for the whole block, not per line, so fractions of a pixel do
    // not add up over many lines.
    QCOMPARE(block.heightForWidth(200), qCeil(lines * style.size * style.lineHeight));
    block.setMaxLines(2);
    QCOMPARE(block.heightForWidth(200), qCeil(2 * style.size * style.lineHeight));
    block.resize(200, block.heightForWidth(200));
    QVERIFY(block.isElided());
    QVERIFY(!block.grab().isNull());

    // A word longer than the line breaks anywhere instead of overflowing.
    TextBlock word(QString(QLatin1Char('x')).repeated(500));
    QVERIFY(word.lineCountFor(100) > 5);
    TextBlock empty;
    // An empty block has no lines but keeps the height of one, so a layout does not jump when text
    // arrives.
    QCOMPARE(empty.lineCountFor(100), 0);
    QCOMPARE(empty.heightForWidth(100), qCeil(style.size * style.lineHeight));
}

void KitWidgetsTest::textBlockBreaksAtEveryLineBreak_data()
{
    QTest::addColumn<QString>("lineBreak");
    QTest::newRow("line feed") << QStringLiteral("\n");
    // The pair has to count as a single break. Taken as two it would give three lines, with an
    // empty one between.
    QTest::newRow("carriage return and line feed") << QStringLiteral("\r\n");
    QTest::newRow("carriage return") << QStringLiteral("\r");
    QTest::newRow("line separator") << QString(QChar(QChar::LineSeparator));
    QTest::newRow("paragraph separator") << QString(QChar(QChar::ParagraphSeparator));
}

void KitWidgetsTest::textBlockBreaksAtEveryLineBreak()
{
    QFETCH(QString, lineBreak);
    // A row's title above the confirmation's sentence: two lines however wide the block is.
    const QString title = QStringLiteral("مدیر نمونه");
    const QString sentence = QStringLiteral("این عملیات روی حساب اثر می‌گذارد.");
    TextBlock block(title + lineBreak + sentence);
    QCOMPARE(block.text(), title + lineBreak + sentence);
    // At 2000 wide neither text needs wrapping, so both lines come from the break itself.
    QCOMPARE(block.lineCountFor(2000), 2);
    const TextStyle style = currentTheme().bodyMedium;
    QCOMPARE(block.heightForWidth(2000), qCeil(2 * style.size * style.lineHeight));
    // The natural width is the longer line's, not the two side by side.
    TextBlock single(sentence);
    QCOMPARE(block.sizeHint().width(), single.sizeHint().width());
    // Cut to one line, the rest runs on after the ellipsis instead of vanishing.
    block.setMaxLines(1);
    block.resize(2000, block.heightForWidth(2000));
    QVERIFY(block.isElided());
}

void KitWidgetsTest::textBlockFollowsThemeColour()
{
    TextBlock block(QStringLiteral("متن"));
    QCOMPARE(block.color(), Theme::light().colors.onSurface);
    // A function is kept and evaluated against the current theme, which is why the switch to dark
    // that follows changes the result. A plain colour, set last, stays as given.
    block.setColor([](const Theme &theme) { return theme.colors.onSurfaceVariant; });
    ThemeController::instance().setMode(ThemeMode::Dark);
    QCOMPARE(block.color(), Theme::darkTheme().colors.onSurfaceVariant);
    block.setColor(QColor(Qt::green));
    QCOMPARE(block.color(), QColor(Qt::green));
}

void KitWidgetsTest::multiLineParagraphsKeepTheirOrder_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<QString>("text");
    // The expected order follows from the paragraph's own letters, not from the field's direction:
    // the first row has a Latin line in a right-to-left field and still expects true.
    QTest::addColumn<bool>("leftToRight"); // the order the paragraph's letters read in
    QTest::newRow("a Latin line in a Persian field") << Qt::RightToLeft << QStringLiteral("When is it?") << true;
    QTest::newRow("a Persian line in a Persian field") << Qt::RightToLeft << QStringLiteral("کی برگزار می‌شود؟") << false;
    QTest::newRow("code in a code field") << Qt::LeftToRight << QStringLiteral("{ \"build\": 61 }") << true;
}

// Each paragraph of a multi-line field reads in its own order: "When is it?" never turns into
// "?When is it"; both kinds end at the field's side.
void KitWidgetsTest::multiLineParagraphsKeepTheirOrder()
{
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(QString, text);
    QFETCH(bool, leftToRight);
    QWidget form;
    form.setLayoutDirection(Qt::RightToLeft);
    auto *column = new QVBoxLayout(&form);
    auto *field = new FormTextField(QStringLiteral("متن"), 4);
    field->setTextDirection(direction);
    field->setPlaceholder(QStringLiteral("{ \"build\": … }"));
    column->addWidget(field);
    form.resize(400, 200);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, test::waitCapMs));
    // A left-to-right placeholder (a sample of code) keeps its order in its own isolate.
    QCOMPARE(field->textEdit()->placeholderText().startsWith(QChar(0x2066)), direction == Qt::LeftToRight);
    // A second paragraph makes the text truly multi-line; the measurements below stay within the
    // first.
    field->setText(text + QStringLiteral("\nسطر دوم"));
    QCoreApplication::processEvents();
    QPlainTextEdit *edit = field->textEdit();
    QTextCursor cursor(edit->document()->firstBlock());
    // Compares the caret's x before the first character with its x after it. A growing x means the
    // line reads left to right, a shrinking one right to left.
    const int first = edit->cursorRect(cursor).x();
    cursor.setPosition(1);
    const int second = edit->cursorRect(cursor).x();
    QCOMPARE(second > first, leftToRight);
    // The line ends at the field's side.
    cursor.movePosition(QTextCursor::EndOfBlock);
    const int end = edit->cursorRect(cursor).x();
    const int start = first;
    // Which end touches the field's side depends on the reading order. In a right-to-left field a
    // Latin line has its end on the right and a Persian line its start, so the larger x is taken;
    // in a left-to-right field, the smaller. That x must lie within 20 pixels of the side.
    const int nearSide = direction == Qt::RightToLeft ? qMax(start, end) : qMin(start, end);
    const int viewport = edit->viewport()->width();
    QVERIFY2(direction == Qt::RightToLeft ? nearSide > viewport - 20 : nearSide < 20, qPrintable(QString::number(nearSide)));
}

void KitWidgetsTest::leadingTextStaysOnTheInputsLine_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<QString>("error");
    QTest::newRow("a number, no error") << Qt::LeftToRight << QString();
    QTest::newRow("a number with an error") << Qt::LeftToRight << QStringLiteral("شمارهٔ موبایل معتبر نیست.");
    QTest::newRow("a word with an error") << Qt::RightToLeft << QStringLiteral("این فیلد الزامی است.");
}

// A dialling code stays beside the input, on its line and before what is typed, whether or
// not an error shows under the field.
void KitWidgetsTest::leadingTextStaysOnTheInputsLine()
{
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(QString, error);
    QWidget form;
    form.setLayoutDirection(Qt::RightToLeft);
    auto *column = new QVBoxLayout(&form);
    auto *field = new FormTextField(QStringLiteral("شماره موبایل"));
    field->setTextDirection(direction);
    field->setLeadingText(QStringLiteral("+98"));
    column->addWidget(field);
    // The stretch takes the spare height, so the field keeps its natural height at the top of the
    // form.
    column->addStretch(1);
    field->setErrorText(error);
    form.resize(400, 300);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, test::waitCapMs));
    QVERIFY(field->leadingText());
    QCOMPARE(field->leadingText()->text(), QStringLiteral("+98"));
    // Both rectangles are mapped into the form's coordinates, because the positions of widgets
    // with different parents cannot be compared directly.
    const QRect input(field->lineEdit()->mapTo(&form, QPoint(0, 0)), field->lineEdit()->size());
    const QRect code(field->leadingText()->mapTo(&form, QPoint(0, 0)), field->leadingText()->size());
    // One pixel is allowed for integer rounding of the centres. An error line that shifted either
    // widget vertically would exceed it.
    QVERIFY2(qAbs(code.center().y() - input.center().y()) <= 1,
             qPrintable(QStringLiteral("%1 / %2").arg(code.center().y()).arg(input.center().y())));
    // Before the typed text: left of a left-to-right input, right of a right-to-left one.
    if (direction == Qt::LeftToRight)
        QVERIFY(code.right() < input.left());
    else
        QVERIFY(code.left() > input.right());
    // The label keeps the form's side.
    const QRect label(field->findChild<TextBlock *>()->mapTo(&form, QPoint(0, 0)), field->findChild<TextBlock *>()->size());
    // findChild() without a name returns the first text block it meets, so this relies on the
    // label coming before any other in the field.
    QVERIFY(label.bottom() < input.top());
    // Setting the leading text again has to replace the earlier one, not add to it.
    field->setLeadingText(QStringLiteral("+44"));
    QCOMPARE(field->leadingText()->text(), QStringLiteral("+44"));
}

KORVATH_TEST_MAIN(KitWidgetsTest)
#include "kit_widgets_test.moc"
