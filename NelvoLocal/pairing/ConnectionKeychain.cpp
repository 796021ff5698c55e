// The stored connection's home in the desktop's Secret Service (or KWallet on Plasma), through
// qtkeychain. Jobs queue inside qtkeychain, so saves, loads and deletes never overlap.

#include "Connection.h"
#include "async/Completion.h"
#include "platform/GlibContextPump.h"

#include <qt6keychain/keychain.h>

namespace nelvo {

namespace {

// qtkeychain files these as the item attributes "server" and "user".
const QString keychainService = QStringLiteral("com.nelvo.local");
const QString keychainKey = QStringLiteral("device");

template <typename Job> Job* newJob() {
    auto* job = new Job(keychainService);
    job->setKey(keychainKey);
    // Without a secret store the credential is not kept at all, never written to a plain file.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    return job;
}

// Starts the job; `finished` runs once with the job when it ends, before the job deletes itself.
template <typename Job, typename Finished> void start(Job* job, Finished finished) {
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [job, finished = std::move(finished)] { finished(job); });
    GlibContextPump::runWhileAlive(job);
    job->start();
}

Task<void> store(QByteArray json) {
    Completion<void> stored;
    auto* job = newJob<QKeychain::WritePasswordJob>();
    // Text rather than binary data keeps the item readable with the desktop's own tools.
    job->setTextData(QString::fromUtf8(json));
    start(job, [stored](QKeychain::WritePasswordJob* job) {
        if (job->error() != QKeychain::NoError)
            stored.fail(ConnectionError(ConnectionError::keychain, job->errorString()));
        else
            stored.succeed();
    });
    co_await stored.wait(WhenCancelled::ignore);
}

} // namespace

Task<std::optional<Connection>> Connection::load() {
    Completion<std::optional<Connection>> loaded;
    start(newJob<QKeychain::ReadPasswordJob>(), [loaded](QKeychain::ReadPasswordJob* job) {
        // A locked keyring, a missing one and a missing item all read as "not paired".
        if (job->error() != QKeychain::NoError)
            loaded.succeed(std::nullopt);
        else
            loaded.succeed(fromJson(job->binaryData()));
    });
    co_return co_await loaded;
}

Task<void> Connection::save() const {
    return store(toJson());
}

Task<void> Connection::deleteStored() {
    Completion<void> deleted;
    start(newJob<QKeychain::DeletePasswordJob>(),
          [deleted](QKeychain::Job*) { deleted.succeed(); });
    co_await deleted.wait(WhenCancelled::ignore);
}

} // namespace nelvo
