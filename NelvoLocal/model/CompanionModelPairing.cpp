// Turning a pairing link into a stored device credential.
#include "CompanionModel.h"
#include "PairingLink.h"
#include "config/ConnectionLog.h"

namespace nelvo {

void CompanionModel::open(QUrl link) {
    open(link.toString(QUrl::FullyEncoded));
}

void CompanionModel::open(const QString& link) {
    if (PairingLink::opensWindow(link)) {
        requestWindow();
        return;
    }
    if (connecting_)
        return;
    std::optional<QString> code = PairingLink::code(link);
    if (!code)
        return;
    // A later link replaces one that has not been taken yet.
    runtime_.pendingCode = std::move(code);
    if (loading_)
        return; // start-up takes it once the stored connection is loaded
    keep(spawn(pairPending()));
}

Task<void> CompanionModel::pairPending() {
    if (!runtime_.pendingCode || connecting_)
        co_return;
    const QString text = *std::exchange(runtime_.pendingCode, std::nullopt);
    setConnecting(true);
    const std::optional<PairingCode> code = PairingCode::decode(text);
    if (!code) {
        setStatus(Status::invalidLink);
        requestWindow();
        setConnecting(false);
        emit pairingFinished(false);
        co_return;
    }
    if (!co_await confirmPairing(*code)) {
        if (!paired_)
            quit();
        setConnecting(false);
        emit pairingFinished(false);
        co_return;
    }

    stopHub();
    std::optional<Connection> enrolled;
    try {
        QString token = co_await enroll(*code);
        Connection connection;
        connection.baseURL = code->baseURL;
        connection.token = std::move(token);
        co_await services_.saveConnection(connection);
        enrolled = std::move(connection);
    } catch (const TaskCancelled&) {
        throw;
    } catch (const std::exception& error) {
        // The reason names the failing step only, never a token.
        qCWarning(connectionLog, "Pairing failed: %s", error.what());
    }
    if (enrolled) {
        runtime_.pendingRecovery = {};
        runtime_.connection = std::move(enrolled);
        setPaired(true);
        co_await confirmFolders(code->baseURL, code->fingerprint());
        setPaused(false);
        setLaunchAtLogin(true);
        setStatus(Status::connecting);
        start();
    } else {
        setStatus(Status::couldNotConnect);
        if (runtime_.connection)
            start();
    }
    requestWindow();
    setConnecting(false);
    emit pairingFinished(enrolled.has_value());
}

Task<bool> CompanionModel::confirmPairing(const PairingCode& code) {
    Question question = Texts::pairing(code.baseURL);
    question.subject = code.fingerprint();
    co_return co_await services_.prompts->confirm(std::move(question));
}

Task<QString> CompanionModel::enroll(PairingCode code) {
    QNetworkRequest request = enrollment::request(code);
    const enrollment::Answer answer = co_await services_.sendEnrollment(std::move(request));
    co_return enrollment::deviceToken(answer);
}

} // namespace nelvo
