#include "core/state/desktop_motion.h"

#include "core/state/desktop_appearance.h"
#include "core/state/motion.h"

namespace korvath {

DesktopMotion::DesktopMotion(QDBusConnection bus, QObject *parent) : DesktopSetting(std::move(bus), group, key, parent)
{
    connect(this, &DesktopSetting::valueRead, this, [](const QVariant &value) {
        if (value.typeId() == QMetaType::Bool)
            Motion::instance().setReduced(!value.toBool());
    });
}

DesktopColorScheme::DesktopColorScheme(QDBusConnection bus, QObject *parent)
    : DesktopSetting(std::move(bus), group, key, parent)
{
    connect(this, &DesktopSetting::valueRead, this, [](const QVariant &value) {
        // The portal answers an unsigned 32-bit number; anything else says nothing.
        if (value.typeId() != QMetaType::UInt)
            return;
        const uint scheme = value.toUInt();
        DesktopAppearance::instance().setDesktopPrefersDark(scheme == 1   ? std::optional(true)
                                                      : scheme == 2 ? std::optional(false)
                                                                    : std::nullopt);
    });
}

} // namespace korvath
