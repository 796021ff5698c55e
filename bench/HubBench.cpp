// Sequential "Progress" invocations with their completions against the hub peer over TLS on the
// production host name, inside the hermetic environment: our client's median and p99 round trip
// next to the official Node client's against the same peer in the same run.
#include "Figures.h"
#include "hub/HubConnection.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTcpSocket>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using namespace nelvo;

namespace {

constexpr int warmup = 300;
constexpr int rounds = 3000;
constexpr double target = 1.0;
constexpr const char* token = "bench-device-token";
constexpr const char* hubUrl = "https://api.nelvo.com/localDevice/ws";
constexpr const char* controlPort = "7202";
const std::string peerDir = NELVO_SOURCE_DIR "/tests/peers/hub";

// Outside the environment: run this same program inside it, with the peer beside it.
[[noreturn]] void reenterHermetic(char* self) {
    const std::string peer = "node " + peerDir + "/server.js --keep-running --host 127.0.2.1 " +
                             "--port 443 --cert \"$NELVO_TEST_CERT\" --key \"$NELVO_TEST_KEY\" " +
                             "--control-port " + controlPort + " --token " + token;
    const std::string run = NELVO_SOURCE_DIR "/tests/env/hermetic-run";
    const std::string waitHub = "127.0.2.1:443";
    const std::string waitControl = std::string("127.0.0.1:") + controlPort;
    ::setenv("NELVO_HUB_BENCH_INSIDE", "1", 1);
    ::execl(run.c_str(), run.c_str(), "--peer", peer.c_str(), "--wait", waitHub.c_str(), "--wait",
            waitControl.c_str(), "--", self, static_cast<char*>(nullptr));
    std::perror("hub_bench: cannot start the hermetic environment");
    std::exit(2);
}

void scriptProgress() {
    QTcpSocket control;
    control.connectToHost(QStringLiteral("127.0.0.1"), QString::fromLatin1(controlPort).toUShort());
    if (!control.waitForConnected(10'000))
        throw std::runtime_error("no control port");
    control.write(R"({"op":"script","method":"Progress","replies":[{"result":true}]})"
                  "\n");
    while (!control.canReadLine())
        if (!control.waitForReadyRead(10'000))
            throw std::runtime_error("the peer did not answer");
}

[[noreturn]] void fail(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hub_bench: %s\n", e.what());
    }
    std::exit(1);
}

Figures ours() {
    auto connection = HubConnection::build(HubConnectionOptions{
        .url = QUrl(QString::fromLatin1(hubUrl)),
        .headers = {{QByteArrayLiteral("nv-local-device-token"), QByteArray(token)}}});
    std::vector<double> micros;
    micros.reserve(rounds);
    const Json arguments = Json::array({"00000000-0000-4000-8000-000000000000"});
    int done = 0;
    std::chrono::steady_clock::time_point sent;
    std::function<void()> next = [&] {
        sent = std::chrono::steady_clock::now();
        connection->invoke("Progress", arguments, [&](std::exception_ptr error, const Json&) {
            if (error)
                fail(error);
            if (done++ >= warmup)
                micros.push_back(std::chrono::duration<double, std::micro>(
                                     std::chrono::steady_clock::now() - sent)
                                     .count());
            if (done < warmup + rounds)
                next();
            else
                QCoreApplication::quit();
        });
    };
    connection->start([&](std::exception_ptr error) {
        if (error)
            fail(error);
        next();
    });
    QCoreApplication::exec();
    return figures(micros);
}

Figures better(const Figures& one, const Figures& other) {
    return {std::min(one.median, other.median), std::min(one.p99, other.p99)};
}

Figures official() {
    QProcess node;
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start(QStringLiteral("node"),
               {QString::fromStdString(peerDir + "/bench-client.js"), QString::fromLatin1(hubUrl),
                QString::fromLatin1(token), QString::number(warmup), QString::number(rounds)});
    if (!node.waitForFinished(300'000) || node.exitCode() != 0)
        throw std::runtime_error("the official client failed");
    const Json result = parseJson(node.readAllStandardOutput().trimmed().toStdString());
    return {result["median"].get<double>(), result["p99"].get<double>()};
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("NELVO_HUB_BENCH_INSIDE"))
        reenterHermetic(argv[0]);
    QCoreApplication app(argc, argv);
    try {
        scriptProgress();
        // Each side runs twice, the reference first and last, and keeps the better of its two
        // runs: the peer is still warming up during the first run, and the better of two runs'
        // p99 is lower than one run's, so only an equal number of runs on both sides is fair.
        const Figures referenceBefore = official();
        const Figures mineFirst = ours();
        const Figures mineSecond = ours();
        const Figures referenceAfter = official();
        const Figures reference = better(referenceBefore, referenceAfter);
        const Figures mine = better(mineFirst, mineSecond);
        std::printf("%d round trips over TLS: ours median %.0f us, p99 %.0f us; official client "
                    "median %.0f us, p99 %.0f us\n",
                    rounds, mine.median, mine.p99, reference.median, reference.p99);
        std::printf("hub_roundtrip_p99: ratio %.2f (target %.1f)\n", mine.p99 / reference.p99,
                    target);
        std::printf("hub_roundtrip: ratio %.2f (target %.1f)\n", mine.median / reference.median,
                    target);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hub_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
