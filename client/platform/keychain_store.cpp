/*
 * Reads, writes and removes texts in the system credential store through QtKeychain jobs. Each
 * operation runs one job through runJob and waits for it to finish. It then turns any error other
 * than the one it expects into VaultUnavailable. A missing entry reads as nothing, and removing
 * one that is missing is not an error.
 */
#include "client/platform/keychain_store.h"

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

#include <memory>

namespace tarnwick {
namespace {

// Sets up a job with the options every vault job shares and runs it to its end.
template <typename JobType>
QCoro::Task<std::unique_ptr<JobType>> runJob(const QString& service, const QString& key,
                                             std::function<void(JobType&)> prepare = {}) {
    auto job = std::make_unique<JobType>(service);
    // With autoDelete off, the unique_ptr owns the job and it outlives its finished signal, so the
    // caller can still read its error and data.
    job->setAutoDelete(false);
    // No plain-file fallback: a missing secure store shows up as an error.
    job->setInsecureFallback(false);
    job->setKey(key);
    if (prepare)
        prepare(*job);
    // The task is eager: it listens for `finished` before the job starts.
    auto finished = qCoro(job.get(), &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
    co_return job;
}

[[noreturn]] void unavailable() {
    throw VaultUnavailable(texts::vaultUnavailable.toStdString());
}

} // namespace

KeychainStore::KeychainStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainStore::read(QString key) {
    auto job = co_await runJob<QKeychain::ReadPasswordJob>(m_service, key);
    // A missing entry is a normal answer, not a failure.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        unavailable();
    co_return job->textData();
}

QCoro::Task<> KeychainStore::write(QString key, QString value) {
    // prepare runs inside runJob before the job starts, so the reference to `value` is used while
    // it is alive.
    auto job = co_await runJob<QKeychain::WritePasswordJob>(
        m_service, key,
        [&value](QKeychain::WritePasswordJob& writing) { writing.setTextData(value); });
    if (job->error() != QKeychain::NoError)
        unavailable();
}

QCoro::Task<> KeychainStore::remove(QString key) {
    auto job = co_await runJob<QKeychain::DeletePasswordJob>(m_service, key);
    // Removing an entry that is not there counts as done.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        unavailable();
}

} // namespace tarnwick
