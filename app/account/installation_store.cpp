/*
 * Keeps the owner id in the system keychain and two small markers in the preferences. Each
 * keychain access is a job object that runInstallationKeychainJob starts, awaits and hands back,
 * so the caller can read its error. Call owner() before saveOwner(): while the presence marker is
 * missing, owner() deletes whatever entry it finds, including one just saved.
 */
#include "account/installation_store.h"

#include "core/state/preference_store.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>
#include <stdexcept>

namespace korvath {

using namespace Qt::StringLiterals;

namespace {

// Deletion waits for the event loop, because the coroutine may resume while the job is still
// emitting finished.
struct KeychainJobDeleter
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

// Runs a secure-store job to its end. Started from the event loop: a job may finish inside
// start(), before the wait has connected to its signal.
template<typename Job>
QCoro::Task<std::unique_ptr<Job, KeychainJobDeleter>> runInstallationKeychainJob(std::unique_ptr<Job, KeychainJobDeleter> job)
{
    // Otherwise the job would delete itself when done, and the error read afterwards would come
    // from a dead object.
    job->setAutoDelete(false);
    Job *raw = job.get();
    QMetaObject::invokeMethod(raw, [raw] { raw->start(); }, Qt::QueuedConnection);
    auto finished = qCoro(raw, &QKeychain::Job::finished);
    co_await finished;
    co_return job;
}

} // namespace

NativeInstallationStore::NativeInstallationStore(PreferenceStore *preferences, QString service)
    : m_preferences(preferences), m_service(std::move(service))
{
}

PreferenceStore &NativeInstallationStore::preferences() const
{
    return m_preferences ? *m_preferences : PreferenceStore::shared();
}

QCoro::Task<std::optional<QString>> NativeInstallationStore::owner()
{
    const QString presence = QString::fromLatin1(presenceKey);
    if (preferences().getString(presence) != u"true"_s) {
        std::unique_ptr<QKeychain::DeletePasswordJob, KeychainJobDeleter> removal(new QKeychain::DeletePasswordJob(m_service));
        removal->setKey(QString::fromLatin1(ownerEntry));
        removal = co_await runInstallationKeychainJob(std::move(removal));
        // An entry that was not there is as good as one removed.
        if (removal->error() != QKeychain::NoError && removal->error() != QKeychain::EntryNotFound)
            throw std::runtime_error("the secure store could not drop the old owner");
        // Set only after the removal succeeded, so a failed removal is tried again on the next
        // call.
        if (!preferences().setString(presence, u"true"_s))
            throw std::runtime_error("the presence marker could not be stored");
    }
    std::unique_ptr<QKeychain::ReadPasswordJob, KeychainJobDeleter> reading(new QKeychain::ReadPasswordJob(m_service));
    reading->setKey(QString::fromLatin1(ownerEntry));
    reading = co_await runInstallationKeychainJob(std::move(reading));
    switch (reading->error()) {
    case QKeychain::NoError:
        co_return std::optional<QString>(reading->textData());
    // Only a true absence returns none. Other errors throw, so that a locked keychain is not taken
    // for a missing id, which the tracker would answer by making a new one.
    case QKeychain::EntryNotFound:
        co_return std::nullopt;
    default:
        throw std::runtime_error("the secure store could not be read");
    }
}

QCoro::Task<> NativeInstallationStore::saveOwner(QString owner)
{
    std::unique_ptr<QKeychain::WritePasswordJob, KeychainJobDeleter> writing(new QKeychain::WritePasswordJob(m_service));
    writing->setKey(QString::fromLatin1(ownerEntry));
    writing->setTextData(owner);
    writing = co_await runInstallationKeychainJob(std::move(writing));
    if (writing->error() != QKeychain::NoError)
        throw std::runtime_error("the secure store could not keep the owner");
}

QCoro::Task<std::optional<QString>> NativeInstallationStore::acknowledged()
{
    co_return preferences().getString(QString::fromLatin1(acknowledgementKey));
}

QCoro::Task<> NativeInstallationStore::acknowledge(QString key)
{
    // Storing is synchronous; a refusal reaches the caller when it awaits the task.
    if (!preferences().setString(QString::fromLatin1(acknowledgementKey), key))
        throw std::runtime_error("the acknowledgement could not be stored");
    co_return;
}

} // namespace korvath
