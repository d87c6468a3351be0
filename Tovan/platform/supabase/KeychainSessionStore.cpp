/*
 * Keeps session bytes in the desktop's secret service, with one QtKeychain job per load, save or
 * remove, awaited through run() and then judged by its error. The first failed read or write sets
 * m_memoryOnly, which is not reset; from then on the store works on m_memory alone.
 */
#include "platform/supabase/KeychainSessionStore.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QCoro/QCoroSignal>

#include <qt6keychain/keychain.h>

#include <memory>

Q_LOGGING_CATEGORY(lcKeychain, "Tovan.Auth")

namespace tovan {

namespace {
// The coroutine may resume inside the job's own finished signal, where deleting the job directly
// would destroy the object still emitting.
struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};
using JobPtr = std::unique_ptr<QKeychain::Job, JobDeleter>;

// Runs a job to its end. QtKeychain may finish a job inside start() already.
QCoro::Task<void> run(QKeychain::Job* job)
{
    // The job must outlive its finished signal, since callers read its error and data afterwards;
    // JobPtr releases it.
    job->setAutoDelete(false);
    job->setInsecureFallback(false); // never the plain-text settings file
    bool done = false;
    auto connection = QObject::connect(job, &QKeychain::Job::finished, job, [&done] { done = true; });
    job->start();
    // Awaiting a signal that was already emitted would never resume.
    if (!done)
        co_await qCoro(job, &QKeychain::Job::finished);
    // The lambda refers to the local flag, so it must not outlive this frame.
    QObject::disconnect(connection);
}
} // namespace

KeychainSessionStore::KeychainSessionStore(QString service, QString key)
    : m_service(std::move(service)), m_key(std::move(key))
{
}

void KeychainSessionStore::fallBackToMemory(const QString& operation, const QString& reason)
{
    if (!m_memoryOnly)
        qCWarning(lcKeychain) << "No secret service for the session (" << operation << "):" << reason
                              << "- keeping it in memory for this run";
    m_memoryOnly = true;
}

QCoro::Task<std::optional<QByteArray>> KeychainSessionStore::load()
{
    // An empty m_memory reads as no stored session.
    if (m_memoryOnly)
        co_return std::optional<QByteArray>(m_memory);
    JobPtr holder(new QKeychain::ReadPasswordJob(m_service));
    auto* job = static_cast<QKeychain::ReadPasswordJob*>(holder.get());
    job->setKey(m_key);
    co_await run(job);
    switch (job->error()) {
    case QKeychain::NoError:
        co_return job->binaryData();
    // A missing entry is a normal answer and does not switch to memory.
    case QKeychain::EntryNotFound:
        co_return std::nullopt;
    default:
        fallBackToMemory(QStringLiteral("read"), job->errorString());
        // A save that failed while this read was waiting may already have put a session in memory.
        co_return std::optional<QByteArray>(m_memory);
    }
}

QCoro::Task<bool> KeychainSessionStore::save(QByteArray bytes)
{
    if (m_memoryOnly) {
        m_memory = std::move(bytes);
        // False tells the caller that the session will not survive this run.
        co_return false;
    }
    JobPtr holder(new QKeychain::WritePasswordJob(m_service));
    auto* job = static_cast<QKeychain::WritePasswordJob*>(holder.get());
    job->setKey(m_key);
    job->setBinaryData(bytes);
    co_await run(job);
    if (job->error() != QKeychain::NoError) {
        fallBackToMemory(QStringLiteral("write"), job->errorString());
        m_memory = std::move(bytes);
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> KeychainSessionStore::remove()
{
    // Dropped before the service is asked, so a removed session cannot come back from memory even
    // when the delete fails.
    m_memory.reset();
    if (m_memoryOnly)
        co_return false; // an entry of an earlier run may still be in the unreachable service
    JobPtr holder(new QKeychain::DeletePasswordJob(m_service));
    auto* job = static_cast<QKeychain::DeletePasswordJob*>(holder.get());
    job->setKey(m_key);
    co_await run(job);
    // An entry that was not there counts as removed.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        // Not a reason to keep later sessions in memory: the entry is still there, and the caller
        // tries again.
        qCWarning(lcKeychain) << "The secret service did not delete the session:" << job->errorString();
        co_return false;
    }
    co_return true;
}

} // namespace tovan
