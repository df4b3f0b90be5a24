#pragma once

#include "account/installer_platform.h"

namespace korvath {

// Linux: the cache under the XDG cache location; no code-signature check exists, so every
// installer is refused before it could start; the launch runs the held file itself (fexecve).
class LinuxInstallerPlatform : public InstallerPlatform
{
public:
    QString cacheLocation() override;
    bool signatureTrusted(const HeldFile &file, const QString &publisher) override;
    bool launch(const HeldFile &file) override;
    void quitApplication() override;
};

} // namespace korvath
