#include "core/kit/button_styles.h"

#include "core/kit/app_fonts.h"

namespace korvath {

ButtonColors buttonColors(const Theme &theme, ButtonVariant variant, bool enabled, bool destructive)
{
    const ColorScheme &c = theme.colors;
    const QColor accent = destructive ? c.error : c.primary;
    const QColor onAccent = destructive ? c.onError : c.onPrimary;
    ButtonColors colors{Qt::transparent, accent, Qt::transparent};
    switch (variant) {
    case ButtonVariant::Filled:
        colors.background = accent;
        colors.foreground = onAccent;
        break;
    case ButtonVariant::Elevated:
        colors.background = c.surfaceContainerLow;
        break;
    case ButtonVariant::Tonal:
        colors.background = destructive ? c.errorContainer : c.secondaryContainer;
        colors.foreground = destructive ? c.onErrorContainer : c.onSecondaryContainer;
        break;
    case ButtonVariant::Outlined:
        colors.border = c.outline;
        break;
    case ButtonVariant::Text:
        break;
    case ButtonVariant::Icon:
        colors.foreground = c.onSurfaceVariant;
        break;
    }
    if (enabled)
        return colors;

    // The readable disabled state.
    colors.foreground = c.onSurfaceVariant;
    switch (variant) {
    case ButtonVariant::Filled:
    case ButtonVariant::Elevated:
        colors.background = c.surfaceContainerHighest;
        break;
    case ButtonVariant::Tonal: {
        // Tonal buttons keep the component default: on-surface at 12 %.
        QColor background = c.onSurface;
        background.setAlphaF(0.12f);
        colors.background = background;
        break;
    }
    case ButtonVariant::Outlined: {
        QColor border = c.onSurface;
        border.setAlphaF(0.12f);
        colors.border = border;
        break;
    }
    case ButtonVariant::Text:
    case ButtonVariant::Icon:
        break;
    }
    return colors;
}

QColor SegmentedButtonStyle::background(bool selected, bool enabled) const
{
    if (selected)
        return enabled ? colors.primary : colors.primaryContainer;
    return enabled ? colors.surface : colors.surfaceContainerHighest;
}

QColor SegmentedButtonStyle::foreground(bool selected, bool enabled) const
{
    if (selected)
        return enabled ? colors.onPrimary : colors.onPrimaryContainer;
    return enabled ? colors.onSurface : colors.onSurfaceVariant;
}

SegmentedButtonStyle veskSegmentedButtonStyle(const ColorScheme &colors, int height)
{
    SegmentedButtonStyle style;
    style.minimumHeight = height;
    style.radius = 10;
    style.borderWidth = 1;
    style.border = colors.outline;
    style.font = QFont(QString::fromLatin1(appFontFamily));
    style.font.setPixelSize(12);
    style.font.setWeight(QFont::DemiBold);
    style.colors = colors;
    return style;
}

} // namespace korvath
