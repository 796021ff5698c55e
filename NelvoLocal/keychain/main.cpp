// nelvo-keychain: one load, save or delete of the stored connection in the desktop's keyring (the
// Secret Service, or KWallet on Plasma, which qtkeychain picks), asked and answered on the socket
// the companion's broker hands it (KeychainWire.h). The keyring's libraries (libsecret, GIO,
// libgcrypt) are mapped here for the moment of one call instead of for the companion's lifetime.
#include "KeychainWire.h"
#include "ServiceWire.h"

#include <QCoreApplication>
#include <cstdio>
#include <qt6keychain/keychain.h>
#include <unistd.h>

namespace {

using namespace nelvo::keychain_wire;

// qtkeychain files these as the item attributes "server" and "user".
const QString service = QStringLiteral("com.nelvo.local");
const QString key = QStringLiteral("device");

void answer(const Reply& reply) {
    try {
        nelvo::writeFrame(helperSocketFd, encodeReply(reply));
    } catch (const std::exception&) {
        // The companion stopped waiting; nobody is left to tell.
    }
    // Queued: a job may finish before the event loop runs, and an exit asked for then is lost.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

std::optional<std::string> errorOf(const QKeychain::Job& job) {
    if (job.error() == QKeychain::NoError)
        return std::nullopt;
    return job.errorString().toStdString();
}

Reply loaded(const QKeychain::ReadPasswordJob& job) {
    if (auto error = errorOf(job))
        return Reply{.error = std::move(error)};
    const QByteArray data = job.binaryData();
    Reply reply{.secret = std::string(data.constData(), std::size_t(data.size()))};
    try {
        encodeReply(reply);
    } catch (const std::exception&) {
        // Not UTF-8, so not a connection this program wrote; it reads like no item at all.
        return Reply{.error = "the stored item is not text"};
    }
    return reply;
}

QKeychain::Job* jobFor(const Request& request) {
    QKeychain::Job* job = nullptr;
    switch (request.operation) {
    case Operation::load: {
        auto* read = new QKeychain::ReadPasswordJob(service);
        QObject::connect(read, &QKeychain::Job::finished, read, [read] { answer(loaded(*read)); });
        job = read;
        break;
    }
    case Operation::save: {
        auto* write = new QKeychain::WritePasswordJob(service);
        // Text rather than binary data keeps the item readable with the desktop's own tools.
        write->setTextData(QString::fromStdString(request.secret));
        job = write;
        break;
    }
    case Operation::remove:
        job = new QKeychain::DeletePasswordJob(service);
        break;
    }
    if (request.operation != Operation::load)
        QObject::connect(job, &QKeychain::Job::finished, job,
                         [job] { answer(Reply{.error = errorOf(*job)}); });
    job->setKey(key);
    // Without a secret store the credential is not kept at all, never written to a plain file.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    return job;
}

} // namespace

int main(int argc, char** argv) {
    // A keyring that never answers must not keep this process (and the secret) around: the
    // companion has stopped waiting by then.
    ::alarm(unsigned(timeLimit.count()));
    // libsecret answers through GLib's main context, which only Qt's GLib dispatcher runs.
    qunsetenv("QT_NO_GLIB");
    const QCoreApplication application(argc, argv);

    std::optional<Request> request;
    try {
        if (const auto frame = nelvo::readFrame(helperSocketFd))
            request = decodeRequest(*frame);
    } catch (const std::exception&) {
    }
    if (!request) {
        std::fputs("nelvo-keychain: no request it understands\n", stderr);
        return 2;
    }
    jobFor(*request)->start();
    return QCoreApplication::exec();
}
