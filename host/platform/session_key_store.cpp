/*
 * Reads, writes and deletes one key through QtKeychain jobs, each wrapped in a coroutine. All
 * three take the same path: prepared() builds the job, a NextSignal is tied to its finished
 * signal, startLater() queues the start, and the resumed coroutine reads the result from the job.
 * The job therefore has to stay alive past the await.
 */
#include "host/platform/session_key_store.h"

#include "core/channel/next_signal.h"
#include "host/platform/sealed_box.h"

#include <qt6keychain/keychain.h>

#include <memory>

namespace korvath {

namespace {

// The coroutine may resume while the job is still emitting finished; deleting it at once would
// destroy the sender inside its own signal.
struct LaterDeleter
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

template<typename Job>
using JobPointer = std::unique_ptr<Job, LaterDeleter>;

template<typename Job>
JobPointer<Job> prepared(const QString &service)
{
    JobPointer<Job> job(new Job(service));
    // JobPointer owns the job; with auto-deletion on it would be deleted twice.
    job->setAutoDelete(false);
    // Without a key store the job fails instead of writing the key unencrypted.
    job->setInsecureFallback(false);
    job->setKey(QString::fromLatin1(SessionKeyStore::entry));
    return job;
}

// Starts the job from the event loop: a job may finish inside start(), before the waiter
// has connected to its signal.
void startLater(QKeychain::Job *job)
{
    // The job is also the context object, so the queued call is dropped if the job is destroyed
    // first.
    QMetaObject::invokeMethod(job, [job] { job->start(); }, Qt::QueuedConnection);
}

} // namespace

QCoro::Task<SessionKeyStore::Lookup> SessionKeyStore::read(QString service)
{
    auto job = prepared<QKeychain::ReadPasswordJob>(service);
    QKeychain::ReadPasswordJob *raw = job.get();
    NextSignal finished(raw, &QKeychain::Job::finished);
    startLater(raw);
    co_await finished;

    Lookup lookup;
    switch (job->error()) {
    case QKeychain::NoError: {
        QByteArray key = job->binaryData();
        // An entry of 31 bytes, say, is reported as Missing, which lets sealing replace it.
        if (key.size() == SealedBox::keySize) {
            lookup.status = Lookup::Status::Found;
            lookup.key = std::move(key);
        } else {
            lookup.status = Lookup::Status::Missing;
            wipe(key);
        }
        break;
    }
    case QKeychain::EntryNotFound:
        lookup.status = Lookup::Status::Missing;
        break;
    // Any other error leaves open whether a key exists, so it must not be reported as Missing.
    default:
        lookup.status = Lookup::Status::Unavailable;
        break;
    }
    co_return lookup;
}

QCoro::Task<bool> SessionKeyStore::store(QString service, QByteArray key)
{
    auto job = prepared<QKeychain::WritePasswordJob>(service);
    job->setBinaryData(key);
    QKeychain::WritePasswordJob *raw = job.get();
    NextSignal finished(raw, &QKeychain::Job::finished);
    startLater(raw);
    co_await finished;
    co_return job->error() == QKeychain::NoError;
}

QCoro::Task<bool> SessionKeyStore::remove(QString service)
{
    auto job = prepared<QKeychain::DeletePasswordJob>(service);
    QKeychain::DeletePasswordJob *raw = job.get();
    NextSignal finished(raw, &QKeychain::Job::finished);
    startLater(raw);
    co_await finished;
    // An entry that was not there counts as removed, so a second call also answers true.
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

} // namespace korvath
