/*
 * Checks the light and dark theme values and how they reach the running application: palette,
 * font, inputs, buttons, segmented buttons and the app bar. Some tests read plain values from
 * Theme, buttonColors or veskSegmentedButtonStyle, while others switch the process-wide
 * ThemeController, grab a widget into an image and compare single pixels with the theme's colours.
 * The controller, the application palette, the KORVATH_DARK variable and DesktopAppearance are
 * shared by the whole run. Each test therefore undoes its own changes to the variable and the
 * desktop preference, and cleanup puts the controller back to light.
 */
#include "core/kit/button_styles.h"
#include "core/state/app_settings.h"
#include "core/kit/kit_buttons.h"
#include "core/kit/portal_page_app_bar.h"
#include "core/kit/segmented_button.h"
#include "core/kit/theme.h"
#include "core/state/desktop_appearance.h"

#include "await_task.h"
#include "settings_test_doubles.h"
#include "test_main.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

using namespace korvath;
using namespace korvath::test;

namespace {

// Keeps the alpha byte of the literal. QColor's own constructor from a QRgb ignores alpha and
// makes the colour opaque, so the expected values go through fromRgba instead.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

// Switches the shared controller, which changes the theme for every later currentTheme() call.
// QCOMPARE returns only from the function it stands in, so a mismatch here marks the test as
// failed but the calling test still runs on.
void useTheme(bool dark)
{
    ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light);
    QCOMPARE(currentTheme().dark, dark);
}

// Whether two colours match within antialiasing noise.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    // The tolerance is inclusive and applies to each channel separately: with 3, a red of 100
    // matches 97 to 103. Alpha is not compared, so translucent colours need a check of their own.
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class ThemeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The application lays everything out right to left.
    void initTestCase() { QGuiApplication::setLayoutDirection(Qt::RightToLeft); }
    // Qt Test runs this after each test function and after each data row, including failed ones,
    // so a row that switched to dark does not leak into the next.
    void cleanup() { useTheme(false); }

    void colourRoles_data();
    void colourRoles();
    void brandBarsInBothThemes_data();
    void brandBarsInBothThemes();
    void textStyles();
    void applicationGetsFontPaletteAndStyle_data();
    void applicationGetsFontPaletteAndStyle();
    void readableDisabledButtons_data();
    void readableDisabledButtons();
    void disabledFilledButtonPaintsReadableColours_data();
    void disabledFilledButtonPaintsReadableColours();
    void filledButtonSpansColumn();
    void segmentedColours_data();
    void segmentedColours();
    void segmentedWidgetKeepsSelectionReadableWhenDisabled();
    void settingsModeSwitchesTheme();
    void systemModeFollowsOverride();
    void systemModeFollowsTheDesktop();
};

void ThemeTest::colourRoles_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QColor>("light");
    QTest::addColumn<QColor>("dark");
    QTest::newRow("primary") << "primary" << argb(0xFF0755AD) << argb(0xFF8BC4FF);
    QTest::newRow("on primary") << "onPrimary" << QColor(Qt::white) << argb(0xFF072A50);
    QTest::newRow("surface") << "surface" << QColor(Qt::white) << argb(0xFF14253B);
    QTest::newRow("on surface") << "onSurface" << argb(0xFF153451) << argb(0xFFEEF4FF);
    QTest::newRow("error") << "error" << argb(0xFFB00020) << argb(0xFFFFB3B7);
    QTest::newRow("page background") << "page" << argb(0xFFF5F8FC) << argb(0xFF091523);
}

void ThemeTest::colourRoles()
{
    QFETCH(QString, role);
    QFETCH(QColor, light);
    QFETCH(QColor, dark);
    // Maps a row's role name to the theme's field. A name that matches none of the branches falls
    // through to the page background; the "page" row relies on this, so a new role needs its own
    // branch or it will be compared with the wrong colour.
    auto pick = [&role](const Theme &theme) {
        const ColorScheme &c = theme.colors;
        if (role == QLatin1String("primary"))
            return c.primary;
        if (role == QLatin1String("onPrimary"))
            return c.onPrimary;
        if (role == QLatin1String("surface"))
            return c.surface;
        if (role == QLatin1String("onSurface"))
            return c.onSurface;
        if (role == QLatin1String("error"))
            return c.error;
        return theme.pageBackground;
    };
    QCOMPARE(pick(Theme::light()), light);
    QCOMPARE(pick(Theme::darkTheme()), dark);
    QVERIFY(!Theme::light().dark);
    QVERIFY(Theme::darkTheme().dark);
}

void ThemeTest::brandBarsInBothThemes_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// The bars keep the same brand colours in both brightnesses, so each row compares with fixed
// literals instead of choosing by the dark flag. Changing a bar colour for one brightness only
// makes one of the two rows fail.
void ThemeTest::brandBarsInBothThemes()
{
    QFETCH(bool, dark);
    const Theme theme = Theme::forBrightness(dark);
    QCOMPARE(theme.appBarBackground, argb(0xFF0755AD));
    QCOMPARE(theme.appBarForeground, QColor(Qt::white));
    QCOMPARE(theme.navigationBarBackground, argb(0xFF0755AD));
    QCOMPARE(theme.navigationIndicator, argb(0xFF00418C));
    QCOMPARE(theme.navigationForeground, QColor(Qt::white));
    QCOMPARE(theme.navigationBarHeight, 70);
    // Shapes are shared.
    QCOMPARE(theme.inputRadius, 14);
    QCOMPARE(theme.filledButtonRadius, 12);
    QCOMPARE(theme.filledButtonMinHeight, 52);
    QCOMPARE(theme.chipRadius, 14);
    QCOMPARE(theme.fontFamily, QStringLiteral("Vazir"));
}

void ThemeTest::textStyles()
{
    for (const Theme &theme : {Theme::light(), Theme::darkTheme()}) {
        QCOMPARE(theme.titleLarge.size, 21.0);
        QCOMPARE(theme.titleLarge.weight, QFont::Bold);
        QCOMPARE(theme.titleLarge.lineHeight, 1.65);
        QCOMPARE(theme.bodyLarge.size, 16.0);
        QCOMPARE(theme.bodyLarge.lineHeight, 1.8);
        QCOMPARE(theme.bodyMedium.size, 14.0);
        QCOMPARE(theme.bodyMedium.lineHeight, 1.85);
        QCOMPARE(theme.labelLarge.size, 14.0);
        QCOMPARE(theme.labelLarge.weight, QFont::Bold);
    }
    // The style's floating-point size becomes the font's whole pixel size, here 21.0 to 21, and
    // not a point size, which would vary with the screen's resolution.
    const QFont font = Theme::light().titleLarge.font();
    QCOMPARE(font.family(), QStringLiteral("Vazir"));
    QCOMPARE(font.pixelSize(), 21);
    QCOMPARE(font.weight(), QFont::Bold);
    // Line height is a factor on the text size, so the spacing is 14 * 1.85 = 25.9 pixels.
    // QCOMPARE on doubles allows for rounding error.
    QCOMPARE(Theme::light().bodyMedium.lineSpacing(), 14 * 1.85);
}

void ThemeTest::applicationGetsFontPaletteAndStyle_data()
{
    // Qt Test finds row data by the "_data" suffix of the test's own name, so the light and dark
    // rows are shared by calling the other data function directly.
    brandBarsInBothThemes_data();
}

void ThemeTest::applicationGetsFontPaletteAndStyle()
{
    QFETCH(bool, dark);
    useTheme(dark);
    const Theme &theme = currentTheme();
    QCOMPARE(QApplication::font().family(), QStringLiteral("Vazir"));
    // QApplication::font() only reports the family that was asked for. QFontInfo reports the one
    // actually resolved, so this fails when the font is not available and Qt falls back to
    // another.
    QVERIFY(QFontInfo(QApplication::font()).family().contains(QStringLiteral("Vazir")));
    const QPalette palette = QApplication::palette();
    QCOMPARE(palette.color(QPalette::Active, QPalette::Window), theme.pageBackground);
    QCOMPARE(palette.color(QPalette::Inactive, QPalette::Text), theme.colors.onSurface);
    QCOMPARE(palette.color(QPalette::Active, QPalette::Highlight), theme.colors.primary);
    QCOMPARE(palette.color(QPalette::Disabled, QPalette::ButtonText), theme.disabledForeground);
    // In dark mode disabled text is the on-surface-variant colour at 60 percent opacity. QColor
    // equality includes alpha, so the expected colour has to carry the same alpha and not just the
    // same red, green and blue.
    if (dark) {
        QColor expected = theme.colors.onSurfaceVariant;
        expected.setAlphaF(0.6f);
        QCOMPARE(palette.color(QPalette::Disabled, QPalette::Text), expected);
    }

    // Standard inputs are filled, with a 1 wide outline border, 2 wide in primary when focused.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *focused = new QLineEdit;
    auto *idle = new QLineEdit;
    layout->addWidget(focused);
    layout->addWidget(idle);
    window.resize(300, 160);
    window.show();
    // A widget has keyboard focus only while its window is active, so the test waits for
    // activation before it asks for focus and then waits again for the focus to arrive.
    QVERIFY(QTest::qWaitForWindowActive(&window, waitCapMs));
    focused->setFocus();
    KORVATH_TRY_VERIFY(focused->hasFocus());
    const QImage idleImage = idle->grab().toImage();
    const QImage focusedImage = focused->grab().toImage();
    // Sampling in the middle column stays clear of the rounded corners, and both fields are empty,
    // so no text lies under the samples. Row 0 is border in both images, row 1 is fill when idle
    // but still border when focused, and row 6 is fill in both. The border rows get the wider
    // tolerance of 12.
    const int middle = idleImage.width() / 2;
    QVERIFY2(near(idleImage.pixelColor(middle, 0), theme.colors.outline, 12),
             qPrintable(idleImage.pixelColor(middle, 0).name()));
    QVERIFY2(near(idleImage.pixelColor(middle, 1), theme.inputFill), qPrintable(idleImage.pixelColor(middle, 1).name()));
    QVERIFY2(near(idleImage.pixelColor(middle, 6), theme.inputFill), qPrintable(idleImage.pixelColor(middle, 6).name()));
    QVERIFY(near(focusedImage.pixelColor(middle, 0), theme.colors.primary, 12));
    QVERIFY(near(focusedImage.pixelColor(middle, 1), theme.colors.primary, 12));
    QVERIFY(near(focusedImage.pixelColor(middle, 6), theme.inputFill));
    QVERIFY(idle->height() >= 48);
    // The thicker focus border must not change the field's height, or a form would shift as focus
    // moves through it.
    QCOMPARE(idle->height(), focused->height());
}

void ThemeTest::readableDisabledButtons_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("variant");
    QTest::addColumn<bool>("containerBackground");
    // Builds ten rows, five variants for each brightness. The variant travels as an int and is
    // cast back in the test. The last column tells whether the disabled button has a filled
    // container or a fully transparent background.
    for (bool dark : {false, true}) {
        const char *theme = dark ? "dark" : "light";
        QTest::addRow("%s filled", theme) << dark << int(ButtonVariant::Filled) << true;
        QTest::addRow("%s elevated", theme) << dark << int(ButtonVariant::Elevated) << true;
        QTest::addRow("%s text", theme) << dark << int(ButtonVariant::Text) << false;
        QTest::addRow("%s outlined", theme) << dark << int(ButtonVariant::Outlined) << false;
        QTest::addRow("%s icon", theme) << dark << int(ButtonVariant::Icon) << false;
    }
}

void ThemeTest::readableDisabledButtons()
{
    QFETCH(bool, dark);
    QFETCH(int, variant);
    QFETCH(bool, containerBackground);
    const Theme theme = Theme::forBrightness(dark);
    const ButtonColors disabled = buttonColors(theme, ButtonVariant(variant), false);
    // The disabled caption colour is the same for every variant; only the background differs. An
    // opaque container is compared by colour, while for a transparent one only the alpha of 0
    // matters.
    QCOMPARE(disabled.foreground, theme.colors.onSurfaceVariant);
    if (containerBackground)
        QCOMPARE(disabled.background, theme.colors.surfaceContainerHighest);
    else
        QCOMPARE(disabled.background.alpha(), 0);

    // Enabled buttons keep the component defaults.
    const ButtonColors enabled = buttonColors(theme, ButtonVariant(variant), true);
    if (ButtonVariant(variant) == ButtonVariant::Filled) {
        QCOMPARE(enabled.background, theme.colors.primary);
        QCOMPARE(enabled.foreground, theme.colors.onPrimary);
    } else {
        // An enabled icon button may share the on-surface-variant colour with its disabled state,
        // so it is exempt. For the elevated, text and outlined variants the two foregrounds must
        // differ.
        QVERIFY(enabled.foreground != theme.colors.onSurfaceVariant || ButtonVariant(variant) == ButtonVariant::Icon);
    }
}

void ThemeTest::disabledFilledButtonPaintsReadableColours_data()
{
    brandBarsInBothThemes_data();
}

void ThemeTest::disabledFilledButtonPaintsReadableColours()
{
    QFETCH(bool, dark);
    useTheme(dark);
    const Theme &theme = currentTheme();
    FilledButton button(QStringLiteral("ذخیره"));
    button.setEnabled(false);
    button.resize(200, 52);
    // grab() renders the button without showing it. In the 200 by 52 image, the point (20, 26) is
    // at half height and further in than the 12 pixel corner radius, yet left of the caption.
    const QImage image = button.grab().toImage();
    // The body (away from the rounded corners and the caption) is the container colour.
    QVERIFY2(near(image.pixelColor(20, 26), theme.colors.surfaceContainerHighest),
             qPrintable(image.pixelColor(20, 26).name()));
    // Caption pixels take the on-surface-variant colour, not a faint grey.
    bool captionFound = false;
    // Searches the central 80 by 32 pixels, where the caption is expected, and stops at the first
    // match. Glyph edges are blended with the background, so one pixel close to the full text
    // colour is enough, and the exact glyph shapes do not matter.
    for (int x = 60; x < 140 && !captionFound; ++x) {
        for (int y = 10; y < 42 && !captionFound; ++y)
            captionFound = near(image.pixelColor(x, y), theme.colors.onSurfaceVariant, 10);
    }
    QVERIFY(captionFound);
    QCOMPARE(button.colors().foreground, theme.colors.onSurfaceVariant);
}

void ThemeTest::filledButtonSpansColumn()
{
    QWidget column;
    auto *layout = new QVBoxLayout(&column);
    // Without margins the full 480 pixels are available, so the button's width can be compared
    // exactly. The stretch below takes the spare height, leaving the button near its own height.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *button = new FilledButton(QStringLiteral("ورود"));
    layout->addWidget(button);
    layout->addStretch(1);
    column.resize(480, 300);
    column.show();
    QVERIFY(QTest::qWaitForWindowExposed(&column, waitCapMs));
    QCOMPARE(button->width(), 480);
    QVERIFY(button->height() >= 52);
    QCOMPARE(button->cornerRadius(), 12);

    // Beside another widget in a row it still takes the free width.
    QWidget row;
    auto *rowLayout = new QHBoxLayout(&row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto *stretched = new FilledButton(QStringLiteral("ورود"));
    rowLayout->addWidget(new TextButton(QStringLiteral("انصراف")));
    rowLayout->addWidget(stretched);
    row.resize(480, 60);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row, waitCapMs));
    // Of the 480 pixels, the text button and the spacing may take less than 180. Sharing the row
    // equally would give the filled button at most 240 and fail.
    QVERIFY(stretched->width() > 300);
}

void ThemeTest::segmentedColours_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("foreground");
    // Builds eight rows from brightness, selection and enabled state. Disabling a selected segment
    // moves it from the primary pair to the primary container pair, so it still differs from an
    // unselected disabled one. Colours are given as role names because the actual values depend on
    // the row's brightness.
    for (bool dark : {false, true}) {
        const char *theme = dark ? "dark" : "light";
        QTest::addRow("%s selected", theme) << dark << true << true << "primary" << "onPrimary";
        QTest::addRow("%s selected disabled", theme)
            << dark << true << false << "primaryContainer" << "onPrimaryContainer";
        QTest::addRow("%s unselected", theme) << dark << false << true << "surface" << "onSurface";
        QTest::addRow("%s unselected disabled", theme)
            << dark << false << false << "surfaceContainerHighest" << "onSurfaceVariant";
    }
}

void ThemeTest::segmentedColours()
{
    QFETCH(bool, dark);
    QFETCH(bool, selected);
    QFETCH(bool, enabled);
    QFETCH(QString, background);
    QFETCH(QString, foreground);
    const ColorScheme c = Theme::forBrightness(dark).colors;
    // Resolves the role names of the rows. QHash::value returns an invalid QColor for an unknown
    // name, so a misspelt role makes the comparison fail against any valid colour.
    const QHash<QString, QColor> roles = {{QStringLiteral("primary"), c.primary},
                                          {QStringLiteral("onPrimary"), c.onPrimary},
                                          {QStringLiteral("primaryContainer"), c.primaryContainer},
                                          {QStringLiteral("onPrimaryContainer"), c.onPrimaryContainer},
                                          {QStringLiteral("surface"), c.surface},
                                          {QStringLiteral("onSurface"), c.onSurface},
                                          {QStringLiteral("surfaceContainerHighest"), c.surfaceContainerHighest},
                                          {QStringLiteral("onSurfaceVariant"), c.onSurfaceVariant}};
    const SegmentedButtonStyle style = veskSegmentedButtonStyle(c);
    QCOMPARE(style.background(selected, enabled), roles.value(background));
    QCOMPARE(style.foreground(selected, enabled), roles.value(foreground));
    QCOMPARE(style.minimumHeight, 48);
    // The second argument overrides the minimum height, which is 48 when left out.
    QCOMPARE(veskSegmentedButtonStyle(c, 52).minimumHeight, 52);
    QCOMPARE(style.radius, 10);
    QCOMPARE(style.borderWidth, 1);
    QCOMPARE(style.border, c.outline);
    QCOMPARE(style.font.family(), QStringLiteral("Vazir"));
    QCOMPARE(style.font.pixelSize(), 12);
    QCOMPARE(style.font.weight(), QFont::DemiBold);
}

void ThemeTest::segmentedWidgetKeepsSelectionReadableWhenDisabled()
{
    const ColorScheme &c = currentTheme().colors;
    SegmentedButton segmented;
    segmented.addSegment(QStringLiteral("روشن"));
    segmented.addSegment(QStringLiteral("تیره"));
    segmented.setSelectedIndex(1);
    segmented.setEnabled(false);
    segmented.resize(240, segmented.buttonHeight());
    QCOMPARE(segmented.height(), 48);
    QCOMPARE(segmented.segmentBackground(1), c.primaryContainer);
    QCOMPARE(segmented.segmentForeground(1), c.onPrimaryContainer);
    QCOMPARE(segmented.segmentBackground(0), c.surfaceContainerHighest);
    // Painted: the selected segment (the second, on the left in right-to-left) shows the container.
    const QImage image = segmented.grab().toImage();
    // The geometry is read after grab(), which first carries out the pending resize and layout
    // work of a widget that was never shown, so the rectangle matches the image. The sample at 6
    // pixels from the left and top is past the 1 pixel border and inside the 10 pixel corner
    // curve.
    const QRect second = segmented.segment(1)->geometry();
    QVERIFY(second.center().x() < segmented.width() / 2);
    QVERIFY2(near(image.pixelColor(second.left() + 6, 6), c.primaryContainer),
             qPrintable(image.pixelColor(second.left() + 6, 6).name()));
}

void ThemeTest::settingsModeSwitchesTheme()
{
    QStringList log;
    FakeSessionVault native(&log);
    FakeTokenStore tokens(&log);
    BiometricSessionVault vault(&native, &tokens);
    FakeThemeStore store;
    store.stored = QStringLiteral("light");
    AppSettings settings(&store, &vault);
    await(settings.load());

    ThemeController &controller = ThemeController::instance();
    // From here the controller takes its mode from the settings, starting with the stored light
    // value. The spy is created afterwards, so a switch caused by this call is not counted.
    controller.follow(&settings);
    QVERIFY(!controller.isDark());
    QSignalSpy changed(&controller, &ThemeController::themeChanged);
    // The bar is built in light and kept through the switch to dark, which shows that an existing
    // bar still has the brand colour afterwards.
    PortalPageAppBar bar(QStringLiteral("خبرها"));
    const QColor lightBar = bar.backgroundColor();

    await(settings.setTheme(ThemeMode::Dark));
    QCOMPARE(changed.size(), 1);
    QVERIFY(controller.isDark());
    QCOMPARE(controller.mode(), ThemeMode::Dark);
    QCOMPARE(QApplication::palette().color(QPalette::Window), argb(0xFF091523));
    QCOMPARE(bar.backgroundColor(), argb(0xFF0755AD));
    QCOMPARE(lightBar, argb(0xFF0755AD));
    QCOMPARE(bar.foregroundColor(), QColor(Qt::white));

    // Only a real change repaints.
    await(settings.setTheme(ThemeMode::Dark));
    QCOMPARE(changed.size(), 1);
    await(settings.setTheme(ThemeMode::Light));
    QCOMPARE(changed.size(), 2);
    QCOMPARE(QApplication::palette().color(QPalette::Window), argb(0xFFF5F8FC));
    // The controller is a singleton and outlives the local settings object, so it is detached
    // before the end of the test. The following switch to dark proves it: the settings change, but
    // the signal count stays at 2.
    controller.follow(nullptr);
    await(settings.setTheme(ThemeMode::Dark));
    QCOMPARE(changed.size(), 2);
}

void ThemeTest::systemModeFollowsOverride()
{
    ThemeController &controller = ThemeController::instance();
    qputenv("KORVATH_DARK", "1");
    controller.setMode(ThemeMode::System);
    QVERIFY(controller.isDark());
    qputenv("KORVATH_DARK", "0");
    // The mode is already System, yet this call must read the variable again. If setMode returned
    // early for an unchanged mode, the theme would stay dark from the value "1" set before.
    controller.setMode(ThemeMode::System);
    QVERIFY(!controller.isDark());
    // The variable belongs to the whole process; left in place, it would override the desktop
    // preference in the test that follows.
    qunsetenv("KORVATH_DARK");
    QCOMPARE(controller.mode(), ThemeMode::System);
}

void ThemeTest::systemModeFollowsTheDesktop()
{
    ThemeController &controller = ThemeController::instance();
    QSignalSpy changed(&controller, &ThemeController::themeChanged);
    controller.setMode(ThemeMode::System);
    // The desktop switches to dark and back while the client runs.
    DesktopAppearance::instance().setDesktopPrefersDark(true);
    QVERIFY(controller.isDark());
    QCOMPARE(QApplication::palette().color(QPalette::Window), argb(0xFF091523));
    DesktopAppearance::instance().setDesktopPrefersDark(false);
    QVERIFY(!controller.isDark());
    // A chosen mode stays what it is.
    controller.setMode(ThemeMode::Light);
    DesktopAppearance::instance().setDesktopPrefersDark(true);
    QVERIFY(!controller.isDark());
    // Returning to System picks up the dark preference that arrived while Light was chosen, so a
    // desktop change is remembered even when it has no immediate effect.
    controller.setMode(ThemeMode::System);
    QVERIFY(controller.isDark());
    // The override still decides over the desktop.
    qputenv("KORVATH_DARK", "0");
    controller.setMode(ThemeMode::System);
    QVERIFY(!controller.isDark());
    qunsetenv("KORVATH_DARK");
    // Drops the preference forced by this test so that it does not carry over to later ones.
    DesktopAppearance::instance().setDesktopPrefersDark(std::nullopt);
    // Four switches are certain: desktop to dark, desktop to light, back to System while the
    // desktop is dark, and the override to light. The first setMode and the final reset may add
    // more depending on the machine's own preference, hence a lower bound.
    QVERIFY(changed.count() >= 4);
}

// The class with Q_OBJECT is defined in a .cpp, so its generated moc code has to be included here,
// after the class definition.
KORVATH_TEST_MAIN(ThemeTest)
#include "theme_test.moc"
