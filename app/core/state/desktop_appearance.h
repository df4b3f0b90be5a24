#pragma once

#include <QObject>

#include <optional>

namespace korvath {

// What the desktop says about light and dark, for the "system" theme mode: dark, light, or
// no word (then the platform's palette decides). It follows the desktop's colour scheme,
// unless KORVATH_DARK is set (tests, kiosks): then that value decides for the whole run.
class DesktopAppearance : public QObject
{
    Q_OBJECT

public:
    static DesktopAppearance &instance();

    std::optional<bool> desktopPrefersDark() const { return m_prefersDark; }
    void setDesktopPrefersDark(std::optional<bool> dark);

    // Starts following the desktop's colour scheme (once), unless the environment decides.
    static void followDesktop();

Q_SIGNALS:
    void changed();

private:
    DesktopAppearance() = default;
    std::optional<bool> m_prefersDark;
};

} // namespace korvath
