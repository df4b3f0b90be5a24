#pragma once

#include "core/state/desktop_setting.h"

namespace korvath {

// The desktop's own "enable animations" preference, followed while it changes; it drives the
// application's reduce-motion switch. Without a portal (or without the key) the switch stays
// as it was.
class DesktopMotion : public DesktopSetting
{
    Q_OBJECT

public:
    static inline const QString group = QStringLiteral("org.gnome.desktop.interface");
    static inline const QString key = QStringLiteral("enable-animations");

    explicit DesktopMotion(QDBusConnection bus, QObject *parent = nullptr);
};

// The desktop's colour scheme ("org.freedesktop.appearance" "color-scheme": 1 prefers dark,
// 2 prefers light, 0 no preference), followed while it changes; it decides what the "system"
// theme mode shows. Without a portal the platform's palette decides.
class DesktopColorScheme : public DesktopSetting
{
    Q_OBJECT

public:
    static inline const QString group = QStringLiteral("org.freedesktop.appearance");
    static inline const QString key = QStringLiteral("color-scheme");

    explicit DesktopColorScheme(QDBusConnection bus, QObject *parent = nullptr);
};

} // namespace korvath
