#pragma once

#include "core/kit/theme.h"

#include <QColor>
#include <QFont>

namespace korvath {

// The button families of the design kit.
enum class ButtonVariant { Filled, Elevated, Tonal, Outlined, Text, Icon };

// Colours of one button in one state.
struct ButtonColors
{
    QColor background; // transparent for outlined, text and icon buttons
    QColor foreground; // caption and icon
    QColor border;     // transparent where the variant has none
};

// The colours of a button variant. Disabled buttons stay readable: caption and icon in the
// on-surface-variant colour and, for filled and elevated buttons, the surface-container-highest
// background; every other state keeps the component defaults.
ButtonColors buttonColors(const Theme &theme, ButtonVariant variant, bool enabled, bool destructive = false);

// The style of the segmented choice buttons.
struct SegmentedButtonStyle
{
    int minimumHeight = 48;
    int radius = 10;
    int borderWidth = 1;
    QColor border;
    QFont font;

    QColor background(bool selected, bool enabled) const;
    QColor foreground(bool selected, bool enabled) const;

    ColorScheme colors;
};

SegmentedButtonStyle veskSegmentedButtonStyle(const ColorScheme &colors, int height = 48);

} // namespace korvath
