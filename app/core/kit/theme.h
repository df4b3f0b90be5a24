#pragma once

#include "core/state/app_settings.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>

namespace korvath {

class PortalStyle;

// The colour roles of the design system. Every widget takes its colours from here (through
// the current Theme) except the fixed feedback tones and the branded surfaces.
struct ColorScheme
{
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor surface;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor outline;
    QColor outlineVariant;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor shadow;
};

// One text style: size in logical pixels, weight, line height as a multiple of the size.
struct TextStyle
{
    qreal size = 14;
    QFont::Weight weight = QFont::Normal;
    qreal lineHeight = 1.4;

    // A font of the application family with this size and weight.
    QFont font() const;
    // Distance between baselines for this style.
    qreal lineSpacing() const { return size * lineHeight; }
};

// The light or the dark theme of the application, built from one description.
struct Theme
{
    bool dark = false;
    QString fontFamily = QStringLiteral("Vazir");
    ColorScheme colors;
    QColor pageBackground;
    // Fill of text inputs: a very light blue in the light theme, the surface in the dark one.
    QColor inputFill;
    // Text and icons of disabled controls (in the dark theme on-surface-variant at 60 %).
    QColor disabledForeground;
    QColor divider;

    // Brand bars, the same in both themes.
    QColor appBarBackground;       // 0xFF0755AD
    QColor appBarForeground;       // white
    QColor navigationBarBackground; // 0xFF0755AD
    QColor navigationIndicator;    // 0xFF00418C
    QColor navigationForeground;   // white
    int navigationBarHeight = 70;

    // Text styles (sizes in logical pixels).
    TextStyle displaySmall;
    TextStyle headlineLarge;
    TextStyle headlineMedium;
    TextStyle headlineSmall;
    TextStyle titleLarge;  // 21, bold, 1.65
    TextStyle titleMedium;
    TextStyle titleSmall;
    TextStyle bodyLarge;   // 16, 1.8
    TextStyle bodyMedium;  // 14, 1.85
    TextStyle bodySmall;
    TextStyle labelLarge;  // 14, bold
    TextStyle labelMedium;
    TextStyle labelSmall;

    // Shapes.
    int inputRadius = 14;
    int filledButtonRadius = 12;
    int filledButtonMinHeight = 52;
    int chipRadius = 14;

    // The theme for light or dark (appTheme of the design).
    static Theme light();
    static Theme darkTheme();
    static Theme forBrightness(bool dark) { return dark ? darkTheme() : light(); }
};

// Owns the active theme and follows AppSettings' theme mode (system, light, dark). Applying a
// theme updates the application palette and font, the application's style and the style sheet
// it gives the standard widgets that carry one, and emits themeChanged so that every
// custom-painted widget repaints.
class ThemeController : public QObject
{
    Q_OBJECT

public:
    static ThemeController &instance();

    const Theme &theme() const { return m_theme; }
    bool isDark() const { return m_theme.dark; }
    ThemeMode mode() const { return m_mode; }

    void setMode(ThemeMode mode);
    // Follows the settings' mode from now on.
    void follow(AppSettings *settings);
    // Whether the system asks for a dark appearance (used by ThemeMode::System).
    static bool systemPrefersDark();

    // At start-up the style sheet waits until the first frame is on screen: parsing it for the
    // first widgets costs more than the whole loading view it would style. So do the font faces
    // that frame does not draw with. holdStyleSheet() must come before the controller is first
    // used.
    static void holdStyleSheet();
    void releaseStyleSheet();

Q_SIGNALS:
    void themeChanged();

private:
    ThemeController();
    void apply();

    Theme m_theme;
    ThemeMode m_mode = ThemeMode::System;
    bool m_applied = false;
    bool m_styleSheetHeld = false;
    QPointer<PortalStyle> m_style;
    QPointer<AppSettings> m_followed;
    QMetaObject::Connection m_following;
};

// Shorthand for ThemeController::instance().theme().
const Theme &currentTheme();

} // namespace korvath
