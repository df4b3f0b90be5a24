#pragma once

#include "account/app_release_offer.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <stdexcept>

namespace korvath {

// Progress of a download: bytes of the offer's build received so far, of the total.
struct UpdateProgress
{
    qint64 build = 0;
    qint64 received = 0;
    qint64 total = 0;
};

// A failure of an installer step; the message names the step for the logs of a developer,
// never for the user (the update service shows its own texts).
class UpdateInstallerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What the update service drives: fetch and verify a release's installer, start it, cancel a
// running download, and report progress while it runs.
class UpdateInstaller : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Completes only when a verified installer for exactly this offer is ready; throws
    // otherwise (a cancelled download throws too).
    virtual QCoro::Task<> download(AppReleaseOffer offer) = 0;
    // Starts the verified installer and answers its kind ("windows-installer"); throws otherwise.
    virtual QCoro::Task<QString> install(AppReleaseOffer offer) = 0;
    // Asks the running download to stop; it then fails.
    virtual QCoro::Task<> cancel() = 0;

Q_SIGNALS:
    void progress(korvath::UpdateProgress event);
};

} // namespace korvath

Q_DECLARE_METATYPE(korvath::UpdateProgress)
