/*
 * Reads one keychain entry by turning a signal-based job into something a coroutine can await;
 * beyond that, available() answers false and clear() leaves any stored entry in place.
 */
#include "core/state/native_biometric_token_store.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>
#include <stdexcept>

namespace korvath {

namespace {

// The coroutine may resume while the job is still emitting its signal, so the deletion is left to
// the event loop.
struct LaterDeleter
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

QCoro::Task<bool> NativeBiometricTokenStore::available()
{
    co_return false;
}

QCoro::Task<std::optional<QString>> NativeBiometricTokenStore::read()
{
    std::unique_ptr<QKeychain::ReadPasswordJob, LaterDeleter> job(
        new QKeychain::ReadPasswordJob(QString::fromLatin1(service)));
    // The unique_ptr owns the job; with auto-delete left on, the job would also delete itself
    // after finishing.
    job->setAutoDelete(false);
    job->setKey(QString::fromLatin1(entry));
    // Started from the event loop: a job may finish inside start(), before the wait below
    // has connected to its signal.
    QKeychain::ReadPasswordJob *raw = job.get();
    QMetaObject::invokeMethod(raw, [raw] { raw->start(); }, Qt::QueuedConnection);
    auto finished = qCoro(raw, &QKeychain::Job::finished);
    co_await finished;

    switch (job->error()) {
    case QKeychain::NoError:
        co_return job->textData();
    case QKeychain::EntryNotFound:
        co_return std::nullopt;
    default:
        throw std::runtime_error("The secure store could not be read: " + job->errorString().toStdString());
    }
}

QCoro::Task<> NativeBiometricTokenStore::clear()
{
    co_return;
}

} // namespace korvath
