// The stored connection's home in the desktop's Secret Service (or KWallet on Plasma), through
// qtkeychain. Jobs queue inside qtkeychain, so saves, loads and deletes never overlap.

#include "Connection.h"

#include <qt6keychain/keychain.h>

namespace nelvo {

namespace {

// qtkeychain files these as the item attributes "server" and "user".
const QString keychainService = QStringLiteral("com.nelvo.local");
const QString keychainKey = QStringLiteral("device");

template <typename Job> Job* makeJob() {
    auto* job = new Job(keychainService);
    job->setKey(keychainKey);
    // Without a secret store the credential is not kept at all, never written to a plain file.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    return job;
}

} // namespace

void Connection::load(QObject* context, std::function<void(std::optional<Connection>)> done) {
    Q_ASSERT(context);
    auto* job = makeJob<QKeychain::ReadPasswordJob>();
    QObject::connect(job, &QKeychain::Job::finished, context, [job, done = std::move(done)] {
        // A locked keyring, a missing one and a missing item all read as "not paired".
        if (job->error() != QKeychain::NoError)
            return done(std::nullopt);
        done(fromJson(job->binaryData()));
    });
    job->start();
}

void Connection::save(QObject* context,
                      std::function<void(std::optional<ConnectionError>)> done) const {
    Q_ASSERT(context);
    auto* job = makeJob<QKeychain::WritePasswordJob>();
    // Text rather than binary data keeps the item readable with the desktop's own keyring tools.
    job->setTextData(QString::fromUtf8(toJson()));
    QObject::connect(job, &QKeychain::Job::finished, context, [job, done = std::move(done)] {
        if (job->error() != QKeychain::NoError)
            return done(ConnectionError(ConnectionError::keychain, job->errorString()));
        done(std::nullopt);
    });
    job->start();
}

void Connection::deleteStored(QObject* context, std::function<void()> done) {
    Q_ASSERT(context);
    auto* job = makeJob<QKeychain::DeletePasswordJob>();
    QObject::connect(job, &QKeychain::Job::finished, context, [done = std::move(done)] { done(); });
    job->start();
}

} // namespace nelvo
