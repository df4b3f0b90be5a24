#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

namespace korvath {

// Solves the server's proof-of-work challenge (a JSON text) and returns the packed answer that
// goes with the guarded operation. Every problem throws the same PortalFailure, whatever the
// purpose. Runs on the calling thread; the entry points below keep it off the UI thread.
QString solveLoginProofSync(const QString &challenge,
                            const QString &expectedPurpose = QStringLiteral("password-login"));

// Each runs the search on a background worker of its own and completes on the awaiting thread
// with the answer, or throws the PortalFailure of solveLoginProofSync.
QCoro::Task<QString> solveLoginProof(QString challenge);
QCoro::Task<QString> solveRegistrationProof(QString challenge);
QCoro::Task<QString> solveDynamicFormProof(QString challenge, qint64 formId);
QCoro::Task<QString> solveSubmissionDeleteProof(QString challenge, qint64 formId, qint64 submissionId);
// ownerDigest: the upper-case hexadecimal SHA-256 of the installation owner id.
QCoro::Task<QString> solveInstallationProof(QString challenge, QString ownerDigest);
QCoro::Task<QString> solveNativePushProof(QString challenge, QString suffix);
// How many of those searches run now: one under way is work the page still waits for.
int proofSearchesRunning();

namespace detail {

struct ProofSearchSettings
{
    // Whole milliseconds since the search started; null means a monotonic stopwatch. Called
    // from every search thread.
    std::function<qint64()> elapsedMsecs;
    // Threads that try counters; 0 means one per core.
    int threads = 0;
};

QString solveProofSync(const QString &challenge, const QString &expectedPurpose,
                       const ProofSearchSettings &settings);

} // namespace detail

} // namespace korvath
