#include "HubPeer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <gtest/gtest.h>

namespace nelvo::test {

namespace {

constexpr int peerStartMs = 20'000;
constexpr int controlAnswerMs = 10'000;

} // namespace

HubPeer::HubPeer() {
    const QByteArray url = qgetenv("NELVO_HUB_URL");
    const QByteArray controlAddress = qgetenv("NELVO_HUB_CONTROL");
    QString controlHost = QStringLiteral("127.0.0.1");
    quint16 controlPort = 0;
    if (!url.isEmpty() && !controlAddress.isEmpty()) {
        hubUrl_ = QUrl(QString::fromUtf8(url));
        const auto parts = QString::fromUtf8(controlAddress).split(u':');
        controlHost = parts.value(0);
        controlPort = parts.value(1).toUShort();
    } else {
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_->start(QStringLiteral("node"),
                        {QStringLiteral(NELVO_HUB_PEER_DIR "/server.js"), QStringLiteral("--token"),
                         QString::fromLatin1(token)});
        if (!process_->waitForStarted(peerStartMs) || !process_->waitForReadyRead(peerStartMs)) {
            ADD_FAILURE() << "the hub peer did not start";
            return;
        }
        const Json ports = parseJson(process_->readLine().trimmed().toStdString());
        hubUrl_ = QUrl(
            QStringLiteral("http://127.0.0.1:%1/localDevice/ws").arg(ports["hubPort"].get<int>()));
        controlPort = quint16(ports["controlPort"].get<int>());
    }
    control_.connectToHost(controlHost, controlPort);
    if (!control_.waitForConnected(peerStartMs))
        ADD_FAILURE() << "cannot reach the hub peer's control port";
    reset();
}

HubPeer::~HubPeer() {
    control_.abort();
    if (process_) {
        process_->closeWriteChannel(); // the peer ends when its input closes
        if (!process_->waitForFinished(5'000))
            process_->kill();
    }
}

Json HubPeer::control(const Json& request) {
    control_.write(QByteArray::fromStdString(encodeJson(request) + "\n"));
    control_.flush();
    const QDeadlineTimer deadline(controlAnswerMs);
    while (!control_.canReadLine()) {
        if (deadline.hasExpired() || !control_.waitForReadyRead(int(deadline.remainingTime()))) {
            ADD_FAILURE() << "no answer from the hub peer to " << encodeJson(request);
            return Json::object();
        }
    }
    Json answer = parseJson(control_.readLine().toStdString());
    EXPECT_TRUE(answer["ok"].get<bool>()) << encodeJson(answer);
    return answer;
}

void HubPeer::configure(Json settings) {
    settings["op"] = "configure";
    control(settings);
}

void HubPeer::script(const std::string& method, Json replies) {
    control({{"op", "script"}, {"method", method}, {"replies", std::move(replies)}});
}

void HubPeer::push(const std::string& target, Json arguments) {
    control({{"op", "push"}, {"target", target}, {"arguments", std::move(arguments)}});
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

void runFor(std::chrono::milliseconds duration) {
    const QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

} // namespace nelvo::test
