#pragma once

#include <QString>

#include <memory>

namespace korvath {

class HeldFile;

// What the update installer needs of the operating system: where the user's cache lives, the
// check of the installer's own code signature, and the start of the checked file. The Windows
// form checks the signature with WinVerifyTrust against the pinned publisher; this system has
// no such check, so its form refuses every installer.
class InstallerPlatform
{
public:
    virtual ~InstallerPlatform() = default;

    // The user's cache location ("Korvath/Updates" goes below it); empty when unknown.
    virtual QString cacheLocation() = 0;
    // Whether the open file carries a valid code signature of the publisher.
    virtual bool signatureTrusted(const HeldFile &file, const QString &publisher) = 0;
    // Starts the open file as a program with no arguments, in the client's own folder and
    // environment, not through a shell; true once it runs.
    virtual bool launch(const HeldFile &file) = 0;
    // Asks the application to close, leaving the installer running.
    virtual void quitApplication() = 0;
};

// The form for the system the client was built for.
std::shared_ptr<InstallerPlatform> createInstallerPlatform();

} // namespace korvath
