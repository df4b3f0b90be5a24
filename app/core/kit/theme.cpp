/*
 * Builds the light and dark themes, turns the active one into a palette and a style sheet, and
 * installs both on the QApplication. Changes from the settings, the desktop and direct callers
 * meet in ThemeController::setMode(), which replaces m_theme, runs apply() and then emits
 * themeChanged(). Without a QApplication apply() does nothing. For a quick start the sheet can be
 * held back: holdStyleSheet() goes before the first use of the controller, and releaseStyleSheet()
 * later supplies the sheet and registers the full set of fonts.
 */
#include "core/kit/theme.h"

#include "core/kit/app_fonts.h"
#include "core/kit/focus_mark.h"
#include "core/kit/portal_style.h"
#include "core/state/desktop_appearance.h"

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QStyle>

namespace korvath {

namespace {

using namespace Qt::StringLiterals;

// Keeps the top byte as alpha, which the plain QColor(QRgb) constructor drops: 0xFF0755AD becomes
// red 7, green 85, blue 173, alpha 255.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

QColor withAlpha(QColor color, qreal opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

TextStyle style(qreal size, QFont::Weight weight, qreal lineHeight)
{
    TextStyle result;
    result.size = size;
    result.weight = weight;
    result.lineHeight = lineHeight;
    return result;
}

// Everything the two themes share: fonts, text sizes, shapes and the brand bars.
Theme sharedTheme()
{
    // The colour roles, page background, input fill, disabled foreground and divider are still
    // invalid QColors here. light() and darkTheme() must each set them; a role added to one alone
    // stays invalid in the other.
    Theme theme;
    theme.appBarBackground = argb(0xFF0755AD);
    theme.appBarForeground = Qt::white;
    theme.navigationBarBackground = argb(0xFF0755AD);
    theme.navigationIndicator = argb(0xFF00418C);
    theme.navigationForeground = Qt::white;
    theme.navigationBarHeight = 70;

    theme.displaySmall = style(36, QFont::Normal, 1.22);
    theme.headlineLarge = style(32, QFont::Normal, 1.25);
    theme.headlineMedium = style(28, QFont::Normal, 1.29);
    theme.headlineSmall = style(24, QFont::Normal, 1.33);
    theme.titleLarge = style(21, QFont::Bold, 1.65);
    theme.titleMedium = style(16, QFont::Medium, 1.5);
    theme.titleSmall = style(14, QFont::Medium, 1.43);
    theme.bodyLarge = style(16, QFont::Normal, 1.8);
    theme.bodyMedium = style(14, QFont::Normal, 1.85);
    theme.bodySmall = style(12, QFont::Normal, 1.33);
    theme.labelLarge = style(14, QFont::Bold, 1.43);
    theme.labelMedium = style(12, QFont::Medium, 1.33);
    theme.labelSmall = style(11, QFont::Medium, 1.45);

    theme.inputRadius = 14;
    theme.filledButtonRadius = 12;
    theme.filledButtonMinHeight = 52;
    theme.chipRadius = 14;
    return theme;
}

// Writes the alpha as 0 to 255, not as a fraction. The light onSurface, 0xFF153451, at opacity
// 0.12 gives rgba(21, 52, 81, 30).
QString cssColor(const QColor &color)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

// Fills the three colour groups alike, then overwrites some disabled entries. Those overrides must
// stay last, since all() writes the Disabled group too and would undo them.
QPalette paletteFor(const Theme &theme)
{
    const ColorScheme &c = theme.colors;
    QPalette palette;
    auto all = [&palette](QPalette::ColorRole role, const QColor &color) {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, role, color);
    };
    all(QPalette::Window, theme.pageBackground);
    all(QPalette::WindowText, c.onSurface);
    all(QPalette::Base, c.surface);
    all(QPalette::AlternateBase, c.surfaceContainerLow);
    all(QPalette::ToolTipBase, c.inverseSurface);
    all(QPalette::ToolTipText, c.onInverseSurface);
    all(QPalette::PlaceholderText, c.onSurfaceVariant);
    all(QPalette::Text, c.onSurface);
    all(QPalette::Button, c.surfaceContainerHigh);
    all(QPalette::ButtonText, c.onSurface);
    all(QPalette::BrightText, Qt::white);
    all(QPalette::Light, c.surfaceContainerLowest);
    all(QPalette::Midlight, c.surfaceContainerLow);
    all(QPalette::Mid, c.outlineVariant);
    all(QPalette::Dark, c.outline);
    all(QPalette::Shadow, c.shadow);
    all(QPalette::Highlight, c.primary);
    all(QPalette::HighlightedText, c.onPrimary);
    all(QPalette::Link, c.primary);
    all(QPalette::LinkVisited, c.tertiary);

    // Disabled controls stay readable.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText,
                      QPalette::HighlightedText})
        palette.setColor(QPalette::Disabled, role, theme.disabledForeground);
    palette.setColor(QPalette::Disabled, QPalette::Button, c.surfaceContainerHighest);
    palette.setColor(QPalette::Disabled, QPalette::Base, withAlpha(theme.inputFill, 0.6));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, c.surfaceContainerHighest);
    return palette;
}

// One style sheet for the standard widgets that carry it (PortalStyle gives it to them); the
// kit's own widgets paint themselves.
QString styleSheetFor(const Theme &theme)
{
    const ColorScheme &c = theme.colors;
    const QString fill = cssColor(theme.inputFill);
    const QString outline = cssColor(c.outline);
    const QString primary = cssColor(c.primary);
    const QString onSurface = cssColor(c.onSurface);
    const QString disabled = cssColor(theme.disabledForeground);
    const QString disabledBorder = cssColor(withAlpha(c.onSurface, 0.12));
    const QString handle = cssColor(withAlpha(c.onSurfaceVariant, 0.45));
    const QString handleHover = cssColor(withAlpha(c.onSurfaceVariant, 0.7));
    const QString radius = QString::number(theme.inputRadius);

    // Where two rules weigh the same, the later one wins. So the multi-line padding has to follow
    // the shared input rule, and the disabled border colour has to follow the focus border.
    QString sheet;
    // Filled inputs with an outlined border: 1 wide, 2 wide in the primary colour when focused.
    // The padding shrinks by the extra border so the text does not move on focus.
    // (Spin boxes are drawn in the same look by PortalStyle.)
    sheet += u"QLineEdit, QTextEdit, QPlainTextEdit, QComboBox {"
             " background-color: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
             " padding: 14px 16px; selection-background-color: %5; selection-color: %6; }\n"_s
                 .arg(fill, onSurface, outline, radius, primary, cssColor(c.onPrimary));
    sheet += u"QTextEdit, QPlainTextEdit { padding: 6px 8px; }\n"_s;
    // Border plus padding stays at 15 and 17: 1 + 14 and 1 + 16 at rest, 2 + 13 and 2 + 15 in
    // focus. The multi-line fields keep 7 and 9 the same way, so change both rules of a pair
    // together.
    sheet += u"QLineEdit:focus, QComboBox:focus {"
             " border: 2px solid %1; padding: 13px 15px; }\n"_s.arg(primary);
    sheet += u"QTextEdit:focus, QPlainTextEdit:focus { border: 2px solid %1; padding: 5px 7px; }\n"_s.arg(primary);
    sheet += u"QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled,"
             " QComboBox:disabled { color: %1; border-color: %2; }\n"_s.arg(disabled, disabledBorder);
    sheet += u"QComboBox::drop-down { border: none; width: 32px; }\n"_s;
    sheet += u"QComboBox QAbstractItemView { background-color: %1; color: %2; border: 1px solid %3;"
             " selection-background-color: %4; selection-color: %2; outline: 0; }\n"_s
                 .arg(cssColor(c.surfaceContainer), onSurface, cssColor(c.outlineVariant),
                      cssColor(withAlpha(c.primary, 0.12)));

    // Thin scroll bars without arrows.
    sheet += u"QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }\n"
             "QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px; }\n"
             "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 32px; }\n"
             "QScrollBar::handle:horizontal { background: %1; border-radius: 2px; min-width: 32px; }\n"
             "QScrollBar::handle:hover { background: %2; }\n"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }\n"
             "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n"_s.arg(handle, handleHover);
    // The second selector reaches the widget inside the viewport, so the page shows through the
    // scrolled content too.
    sheet += u"QScrollArea { background: transparent; border: none; }\n"
             "QScrollArea > QWidget > QWidget { background: transparent; }\n"_s;

    sheet += u"QToolTip { background-color: %1; color: %2; border: none; border-radius: 6px; padding: 6px 10px; }\n"_s
                 .arg(cssColor(c.inverseSurface), cssColor(c.onInverseSurface));

    sheet += u"QMenu { background-color: %1; color: %2; border: 1px solid %3; border-radius: 10px; padding: 6px; }\n"
             "QMenu::item { padding: 10px 16px; border-radius: 6px; }\n"
             "QMenu::item:selected { background-color: %4; }\n"
             "QMenu::item:disabled { color: %5; }\n"
             "QMenu::separator { height: 1px; background: %6; margin: 6px 8px; }\n"_s
                 .arg(cssColor(c.surfaceContainer), onSurface, cssColor(c.outlineVariant),
                      cssColor(withAlpha(c.onSurface, 0.10)), disabled, cssColor(theme.divider));

    // Dividers are 1 thick.
    sheet += u"QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { background-color: %1; border: none;"
             " max-height: 1px; }\n"_s.arg(cssColor(theme.divider));
    // Shapes 4 and 5 are QFrame::HLine and QFrame::VLine. The rule above limits both to a height
    // of 1; this one must follow it to give vertical lines Qt's largest widget height back and
    // limit their width instead.
    sheet += u"QFrame[frameShape=\"5\"] { max-height: 16777215px; max-width: 1px; }\n"_s;

    // Standard buttons that a screen might still use follow the filled style.
    sheet += u"QPushButton { background-color: %1; color: %2; border: none; border-radius: %3px;"
             " padding: 10px 24px; min-height: 32px; font-weight: bold; }\n"
             "QPushButton:hover { background-color: %4; }\n"
             "QPushButton:disabled { background-color: %5; color: %6; }\n"_s
                 .arg(primary, cssColor(c.onPrimary), QString::number(theme.filledButtonRadius),
                      cssColor(c.primary.lighter(112)), cssColor(c.surfaceContainerHighest),
                      cssColor(c.onSurfaceVariant));
    return sheet;
}

// Judges the platform by its window colour: lightness under 0.5 counts as dark, so 0xFF091523, at
// about 0.09, would. With no application object there is no palette to judge and the answer is
// light.
bool initialSystemDark()
{
    // Read before the application palette is replaced by ours.
    if (!QGuiApplication::instance())
        return false;
    const QPalette system = QGuiApplication::palette();
    return system.color(QPalette::Window).lightnessF() < 0.5;
}

} // namespace

// The size is in pixels, rounded, and at least 1 because Qt rejects a pixel size of zero or less.
// The QFont carries no line height; that comes from lineSpacing().
QFont TextStyle::font() const
{
    QFont result(QString::fromLatin1(appFontFamily));
    result.setPixelSize(qMax(1, qRound(size)));
    result.setWeight(weight);
    return result;
}

Theme Theme::light()
{
    Theme theme = sharedTheme();
    theme.dark = false;
    ColorScheme &c = theme.colors;
    c.primary = argb(0xFF0755AD);
    c.onPrimary = Qt::white;
    c.primaryContainer = argb(0xFFD5E5FF);
    c.onPrimaryContainer = argb(0xFF00254D);
    c.secondary = argb(0xFF3D5E86);
    c.onSecondary = Qt::white;
    c.secondaryContainer = argb(0xFFDAE7F8);
    c.onSecondaryContainer = argb(0xFF0D2843);
    c.tertiary = argb(0xFF00629C);
    c.onTertiary = Qt::white;
    c.error = argb(0xFFB00020);
    c.onError = Qt::white;
    c.errorContainer = argb(0xFFFFDAD9);
    c.onErrorContainer = argb(0xFF410008);
    c.surface = Qt::white;
    c.onSurface = argb(0xFF153451);
    c.onSurfaceVariant = argb(0xFF47607A);
    c.surfaceContainerLowest = Qt::white;
    c.surfaceContainerLow = argb(0xFFEDF2F9);
    c.surfaceContainer = argb(0xFFE8EEF7);
    c.surfaceContainerHigh = argb(0xFFE2E9F4);
    c.surfaceContainerHighest = argb(0xFFDAE3F0);
    c.outline = argb(0xFF74889E);
    c.outlineVariant = argb(0xFFC5D3E3);
    c.inverseSurface = argb(0xFF1E3350);
    c.onInverseSurface = argb(0xFFEEF4FF);
    c.shadow = Qt::black;
    theme.pageBackground = argb(0xFFF5F8FC);
    theme.inputFill = argb(0xFFEFF5FD);
    // Derived from onSurface, so it must come after that role is set.
    theme.disabledForeground = withAlpha(c.onSurface, 0.38);
    theme.divider = argb(0xFFDCE5F0);
    return theme;
}

Theme Theme::darkTheme()
{
    Theme theme = sharedTheme();
    theme.dark = true;
    ColorScheme &c = theme.colors;
    c.primary = argb(0xFF8BC4FF);
    c.onPrimary = argb(0xFF072A50);
    c.primaryContainer = argb(0xFF0B4382);
    c.onPrimaryContainer = argb(0xFFD5E5FF);
    c.secondary = argb(0xFFB3C8E5);
    c.onSecondary = argb(0xFF1C324C);
    c.secondaryContainer = argb(0xFF2A4564);
    c.onSecondaryContainer = argb(0xFFD7E5F8);
    c.tertiary = argb(0xFF8ECDFF);
    c.onTertiary = argb(0xFF00344F);
    c.error = argb(0xFFFFB3B7);
    c.onError = argb(0xFF680014);
    c.errorContainer = argb(0xFF8C1D2C);
    c.onErrorContainer = argb(0xFFFFDADB);
    c.surface = argb(0xFF14253B);
    c.onSurface = argb(0xFFEEF4FF);
    c.onSurfaceVariant = argb(0xFFB5C5D9);
    c.surfaceContainerLowest = argb(0xFF0C1A2B);
    c.surfaceContainerLow = argb(0xFF172A41);
    c.surfaceContainer = argb(0xFF1B2F47);
    c.surfaceContainerHigh = argb(0xFF22374F);
    c.surfaceContainerHighest = argb(0xFF2A405A);
    c.outline = argb(0xFF8597AC);
    c.outlineVariant = argb(0xFF34495F);
    c.inverseSurface = argb(0xFFE3ECF8);
    c.onInverseSurface = argb(0xFF1E3350);
    c.shadow = Qt::black;
    theme.pageBackground = argb(0xFF091523);
    // This and the next line copy roles assigned above; moved up, they would read invalid colours.
    theme.inputFill = c.surface;
    theme.disabledForeground = withAlpha(c.onSurfaceVariant, 0.6);
    theme.divider = argb(0xFF2C4158);
    return theme;
}

namespace {
// Lives outside the controller because it has to be set before one exists: the constructor copies
// it once, and later writes have no effect.
bool styleSheetHeldAtStart = false;
}

// Starts in System mode and applies the theme at once if there is a QApplication; otherwise
// m_applied stays false and a later setMode() does it. This runs while instance() is still
// initialising its static, so nothing called from here may ask for instance() or currentTheme().
ThemeController::ThemeController() : m_styleSheetHeld(styleSheetHeldAtStart)
{
    m_theme = Theme::forBrightness(systemPrefersDark());
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        apply();
    // The "system" mode follows the desktop when it switches between light and dark.
    connect(&DesktopAppearance::instance(), &DesktopAppearance::changed, this, [this] { setMode(m_mode); });
}

ThemeController &ThemeController::instance()
{
    static ThemeController controller;
    return controller;
}

bool ThemeController::systemPrefersDark()
{
    // An override for tests and kiosks; else the desktop's colour scheme (Qt 6.4 has no hint of
    // its own), else the platform palette as it was before ours replaced it.
    const QByteArray forced = qgetenv("KORVATH_DARK");
    // The value must be exactly 1 or 0; an unset variable or other text falls through to the
    // desktop.
    if (forced == "1")
        return true;
    if (forced == "0")
        return false;
    // Tests whether the desktop gave an answer, not whether it was dark: a desktop that reports
    // light returns false here without reaching the palette.
    if (const std::optional<bool> desktop = DesktopAppearance::instance().desktopPrefersDark())
        return *desktop;
    // Worked out when this line is first reached and then kept, because on a later call the
    // application palette may be ours and would describe our own theme.
    static const bool dark = initialSystemDark();
    return dark;
}

// Reduces the mode to light or dark and rebuilds when that result changes. Going from System on a
// dark desktop to Dark, with the theme already applied, stores the mode but repaints nothing and
// emits nothing.
void ThemeController::setMode(ThemeMode mode)
{
    m_mode = mode;
    const bool dark = mode == ThemeMode::Dark || (mode == ThemeMode::System && systemPrefersDark());
    // Without m_applied, a controller built before the QApplication would stop here and leave the
    // application unstyled.
    if (dark == m_theme.dark && m_applied)
        return;
    // apply() reads m_theme, so the theme is replaced first; the signal comes last so that
    // listeners find the new theme in place.
    m_theme = Theme::forBrightness(dark);
    apply();
    Q_EMIT themeChanged();
}

// Follows one settings object at a time. A null pointer ends the following and leaves the last
// mode in force; the same pointer again changes nothing.
void ThemeController::follow(AppSettings *settings)
{
    if (m_followed == settings)
        return;
    disconnect(m_following);
    m_followed = settings;
    if (!settings)
        return;
    // The captured pointer is not used after its object is gone, since destroying the sender ends
    // the connection.
    m_following = connect(settings, &AppSettings::changed, this, [this, settings] { setMode(settings->themeMode()); });
    setMode(settings->themeMode());
}

// Pushes m_theme into the application. Fonts are registered first so that the family can be found
// when the application font is set; while the sheet is held, only the first frame's fonts are.
void ThemeController::apply()
{
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!application)
        return;
    m_applied = true;
    systemPrefersDark(); // remember the platform's choice before replacing its palette
    if (m_styleSheetHeld)
        registerFirstFrameFonts();
    else
        registerAppFonts();
    QFont font = m_theme.bodyMedium.font();
    QApplication::setFont(font);
    QApplication::setPalette(paletteFor(m_theme));
    // The style is made once, and later themes change just its sheet. If the application deletes
    // it, the QPointer turns null and the next apply() makes another.
    if (!m_style) {
        m_style = new PortalStyle;
        QApplication::setStyle(m_style); // the application owns it
        FocusMarks::install();
    }
    m_style->setSheet(m_styleSheetHeld ? QString() : styleSheetFor(m_theme));
}

void ThemeController::holdStyleSheet()
{
    styleSheetHeldAtStart = true;
}

// Ends the hold once; further calls return at the first test. The sheet is built from m_theme as
// it is now, so a mode change during the hold is included. If no style exists yet, the cleared
// flag is enough: the next apply() sets the full sheet.
void ThemeController::releaseStyleSheet()
{
    if (!m_styleSheetHeld)
        return;
    m_styleSheetHeld = false;
    registerAppFonts();
    if (m_style)
        m_style->setSheet(styleSheetFor(m_theme));
}

// The reference is to the controller's own Theme, which setMode() overwrites in place. Kept across
// a theme change it shows the new colours, so copy what must stay the same.
const Theme &currentTheme()
{
    return ThemeController::instance().theme();
}

} // namespace korvath
