/*
 * Reads, writes and deletes one keyring item, giving callers a blocking call over qtkeychain's
 * asynchronous jobs. Each operation hands run() a piece of work that creates a job on the keyring
 * thread, connects its `finished` signal and starts it. The handler fulfils a promise, which wakes
 * the waiting caller with the result.
 */
#include "QuorvelCore/GitHub/KeychainCredentialStore.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <future>

namespace quorvel {

namespace {

// The thread on which every keyring job starts and finishes: qtkeychain runs its jobs one
// at a time through a process-wide executor that belongs to the thread it was first used
// on, and its callbacks need that thread's event loop.
class KeyringThread {
public:
    static KeyringThread &instance()
    {
        static KeyringThread thread;
        return thread;
    }

    // Runs `work` on the keyring thread and waits for the value it passes to `done`.
    template<typename Result, typename Work>
    Result run(Work work)
    {
        std::promise<Result> promise;
        std::future<Result> answer = promise.get_future();
        // The work is only queued here and runs in the event loop of m_context's thread. Capturing
        // these locals by reference is sound because get() keeps this frame alive until the
        // promise has its value.
        QMetaObject::invokeMethod(m_context, [&promise, &work] { work(promise); }, Qt::QueuedConnection);
        return answer.get();
    }

private:
    KeyringThread()
    {
        m_thread.setObjectName(QStringLiteral("Keyring"));
        m_context = new QObject;
        // The context's thread decides where queued work runs; left on the creating thread, the
        // jobs would run there instead.
        m_context->moveToThread(&m_thread);
        m_thread.start();
        // Ends the thread while the QCoreApplication is being destroyed, rather than later with
        // the static object.
        qAddPostRoutine([] { instance().stop(); });
    }
    ~KeyringThread() { stop(); }

    // Runs twice, from the post routine and from the destructor. The second time the thread has
    // already finished and m_context is null, so nothing happens. The context is deleted only
    // after wait(), when its thread can no longer be using it.
    void stop()
    {
        m_thread.quit();
        m_thread.wait();
        delete std::exchange(m_context, nullptr);
    }

    QThread m_thread;
    QObject *m_context = nullptr;
};

KeychainError errorOf(const QKeychain::Job &job)
{
    return KeychainError{int(job.error()), job.errorString()};
}

// The job deletes itself once it has finished, so its result must be read inside the `finished`
// handler and the pointer not kept.
template<typename Job>
Job *makeJob(const QString &service, const QString &account)
{
    auto *job = new Job(service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

} // namespace

QString KeychainError::errorDescription() const
{
    // The number stands in when the library gave no wording: status 7 with an empty message ends
    // in "Error 7".
    const QString detail = message.isEmpty() ? QStringLiteral("Error ") + QString::number(status) : message;
    return QStringLiteral("The keyring couldn’t be used: ") + detail;
}

KeychainCredentialStore::KeychainCredentialStore(QString service, QString account)
    : m_service(std::move(service)), m_account(std::move(account))
{
}

Expected<std::optional<QByteArray>, KeychainError> KeychainCredentialStore::load()
{
    using Result = Expected<std::optional<QByteArray>, KeychainError>;
    return KeyringThread::instance().run<Result>([this](std::promise<Result> &promise) {
        auto *job = makeJob<QKeychain::ReadPasswordJob>(m_service, m_account);
        QObject::connect(job, &QKeychain::Job::finished, job, [&promise, job] {
            if (job->error() == QKeychain::NoError)
                promise.set_value(std::optional<QByteArray>(job->binaryData()));
            else if (job->error() == QKeychain::EntryNotFound)
                promise.set_value(std::optional<QByteArray>());
            else
                promise.set_value(unexpected(errorOf(*job)));
        });
        // Started only after the handler is connected, so the result can't be missed.
        job->start();
    });
}

Expected<void, KeychainError> KeychainCredentialStore::save(const QByteArray &data)
{
    using Result = Expected<void, KeychainError>;
    // `data` is captured by reference, which holds because the caller stays blocked in run() until
    // the job is done.
    return KeyringThread::instance().run<Result>([this, &data](std::promise<Result> &promise) {
        auto *job = makeJob<QKeychain::WritePasswordJob>(m_service, m_account);
        job->setBinaryData(data);
        QObject::connect(job, &QKeychain::Job::finished, job, [&promise, job] {
            promise.set_value(job->error() == QKeychain::NoError ? Result() : Result(unexpected(errorOf(*job))));
        });
        job->start();
    });
}

Expected<void, KeychainError> KeychainCredentialStore::remove()
{
    using Result = Expected<void, KeychainError>;
    return KeyringThread::instance().run<Result>([this](std::promise<Result> &promise) {
        auto *job = makeJob<QKeychain::DeletePasswordJob>(m_service, m_account);
        QObject::connect(job, &QKeychain::Job::finished, job, [&promise, job] {
            // An item that was never there counts as removed, so calling this twice succeeds both
            // times.
            const bool gone = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
            promise.set_value(gone ? Result() : Result(unexpected(errorOf(*job))));
        });
        job->start();
    });
}

} // namespace quorvel
