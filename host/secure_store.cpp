#include "secure_store.h"

#include "core/errors.h"

#include <QCoroSignal>
#include <QMetaObject>
#include <QVariant>
#include <qt6keychain/keychain.h>

#include <memory>

namespace kwantel::host {

namespace {

// Owns a job until it is done. A job that is still running when its caller
// gives up deletes itself once it ends.
struct JobDeleter {
    void operator()(QKeychain::Job* job) const {
        if (!job)
            return;
        if (job->property("kwantelFinished").toBool())
            job->deleteLater();
        else
            job->setAutoDelete(true);
    }
};
template <typename J> using JobPtr = std::unique_ptr<J, JobDeleter>;

template <typename J> JobPtr<J> makeJob(const QString& service, const QString& key) {
    JobPtr<J> job(new J(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(job.get(), &QKeychain::Job::finished, job.get(),
                     [](QKeychain::Job* done) { done->setProperty("kwantelFinished", true); });
    return job;
}

// Starts `job` and waits for it. False when the keyring did not answer in time.
QCoro::Task<bool> run(QKeychain::Job* job, std::chrono::milliseconds timeout) {
    // Started from the event loop, so that the wait below is in place even
    // when a job finishes at once.
    QMetaObject::invokeMethod(job, &QKeychain::Job::start, Qt::QueuedConnection);
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, timeout);
    co_return finished.has_value();
}

// The job's error in words fit for a message: never the key or the value.
[[noreturn]] void fail(const char* what, QKeychain::Error error) {
    QString reason;
    switch (error) {
    case QKeychain::NoBackendAvailable:
        reason = QStringLiteral("no keyring available");
        break;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        reason = QStringLiteral("access to the keyring denied");
        break;
    case QKeychain::NotImplemented:
        reason = QStringLiteral("keyring not supported");
        break;
    default:
        reason = QStringLiteral("keyring error");
        break;
    }
    throw Failure(QStringLiteral("Secure store %1 failed: %2").arg(QLatin1String(what), reason));
}

[[noreturn]] void timedOut(const char* what) {
    throw Failure(
        QStringLiteral("Secure store %1 failed: the keyring did not answer").arg(QLatin1String(what)));
}

} // namespace

KeyringStore::KeyringStore(QString service, std::chrono::milliseconds timeout)
    : service_(std::move(service)), timeout_(timeout) {}

QCoro::Task<std::optional<QString>> KeyringStore::read(QString key) {
    auto job = makeJob<QKeychain::ReadPasswordJob>(service_, key);
    if (!co_await run(job.get(), timeout_))
        timedOut("read");
    switch (job->error()) {
    case QKeychain::NoError:
        co_return job->textData();
    case QKeychain::EntryNotFound:
        co_return std::nullopt;
    default:
        fail("read", job->error());
    }
}

QCoro::Task<> KeyringStore::write(QString key, QString value) {
    auto job = makeJob<QKeychain::WritePasswordJob>(service_, key);
    job->setTextData(value);
    if (!co_await run(job.get(), timeout_))
        timedOut("write");
    if (job->error() != QKeychain::NoError)
        fail("write", job->error());
}

QCoro::Task<> KeyringStore::remove(QString key) {
    auto job = makeJob<QKeychain::DeletePasswordJob>(service_, key);
    if (!co_await run(job.get(), timeout_))
        timedOut("remove");
    // Removing what is not there leaves the store as asked.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail("remove", job->error());
}

} // namespace kwantel::host
