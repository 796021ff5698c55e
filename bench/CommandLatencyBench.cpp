// A command's round trip through the whole companion, timed on the hub peer from pushing it to
// receiving its "Complete": "list" on a small folder against the official client's plain invoke
// round trip on the same peer, and a 1 MiB "read" against curl uploading the same bytes to the same
// blob service. Runs itself inside the hermetic network environment with both peers.
#include "BlobPeerUrl.h"
#include "Figures.h"
#include "FolderBookmark.h"
#include "Json.h"
#include "async/Async.h"
#include "model/DeviceHub.h"
#include "model/ModelDriver.h"
#include "support/HubPeerControl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <time.h>
#include <vector>

using namespace nelvo;

namespace {

constexpr int listWarmup = 50;
constexpr int listRounds = 500;
constexpr int readRounds = 30;
constexpr int invokeRounds = 2000;
constexpr double listTarget = 3.0;
constexpr double readTarget = 1.5;
constexpr const char* token = "bench-device-token";
constexpr std::uint16_t controlPort = 7204;
const std::string peerDir = NELVO_SOURCE_DIR "/tests/peers";

// Outside the environment: run this same program inside it, with both peers beside it.
void enterHermeticEnvironment(char* self) {
    if (std::getenv("NELVO_TEST_RUN_DIR"))
        return;
    const std::string hub = "node " + peerDir + "/hub/server.js --keep-running --host 127.0.2.1 " +
                            "--port 443 --cert \"$NELVO_TEST_CERT\" --key \"$NELVO_TEST_KEY\" " +
                            "--control-port " + std::to_string(controlPort) + " --token " + token;
    const std::string blob = "node " + peerDir + "/blob/peer.mjs";
    const std::string control = "127.0.0.1:" + std::to_string(controlPort);
    const char* run = NELVO_SOURCE_DIR "/tests/env/hermetic-run";
    ::execl(run, run, "--peer", hub.c_str(), "--wait", "127.0.2.1:443", "--wait", control.c_str(),
            "--peer", blob.c_str(), "--wait", "127.0.0.1:7001", "--", self,
            static_cast<char*>(nullptr));
    std::perror("command_latency_bench: cannot start the hermetic environment");
    std::exit(125);
}

// One request to the hub peer, which must accept it.
Json control(const Json& request) {
    const Json reply = test::hubPeerControl(controlPort, request);
    if (!reply.value("ok", false))
        throw std::runtime_error("the hub peer refused " + encodeJson(request) + ": " +
                                 encodeJson(reply));
    return reply;
}

void scriptAnswers() {
    const Json welcome = {{"rotateCredential", false}, {"queued", Json::array()}};
    control({{"op", "script"}, {"method", "Report"}, {"replies", {{{"result", welcome}}}}});
    for (const char* method : {"Accept", "Progress", "Complete"})
        control({{"op", "script"}, {"method", method}, {"replies", {{{"result", true}}}}});
}

// The peer's time from pushing `command` to the "Complete" for it, in microseconds.
double exchange(Json command) {
    command["id"] = Uuid::random().text();
    const Json answer = control({{"op", "exchange"}, {"arguments", {command}}, {"limitMs", 60000}});
    if (!answer["reply"].value("success", false))
        throw std::runtime_error("the command failed: " + encodeJson(answer["reply"]));
    return answer["micros"].get<double>();
}

Figures officialInvokes() {
    QProcess node;
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start(QStringLiteral("node"),
               {QString::fromStdString(peerDir + "/hub/bench-client.js"),
                QStringLiteral("https://api.nelvo.com/localDevice/ws"), QString::fromLatin1(token),
                QString::number(invokeRounds / 10), QString::number(invokeRounds)});
    if (!node.waitForFinished(300'000) || node.exitCode() != 0)
        throw std::runtime_error("the official client failed");
    const Json result = parseJson(node.readAllStandardOutput().trimmed().toStdString());
    return {result["median"].get<double>(), result["p99"].get<double>()};
}

Figures curlUploads(const QString& file, const QString& url) {
    std::vector<double> micros;
    for (int round = 0; round < readRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   {"-sS", "--fail", "-H", "x-ms-version: 2023-11-03", "-H",
                    "x-ms-blob-type: BlockBlob", "-T", file, "-o", "/dev/null", url});
        if (!curl.waitForFinished(60'000) || curl.exitCode() != 0)
            throw std::runtime_error("curl failed: " + curl.readAllStandardError().toStdString());
        micros.push_back(double(timer.nsecsElapsed()) / 1000);
    }
    return figures(micros);
}

double cpuMicros(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// Processor time of the whole process but the calling thread, which only drives the peer.
double companionCpuMicros() {
    return cpuMicros(CLOCK_PROCESS_CPUTIME_ID) - cpuMicros(CLOCK_THREAD_CPUTIME_ID);
}

class NoPrompts : public Prompts {
public:
    Task<std::optional<QString>> chooseFolder(FolderChoice) override { co_return std::nullopt; }
    Task<bool> confirm(Question) override { co_return false; }
};

} // namespace

int main(int argc, char** argv) {
    enterHermeticEnvironment(argv[0]);
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch(qEnvironmentVariable("NELVO_TEST_RUN_DIR") + "/bench-XXXXXX");
    const std::filesystem::path folder = scratch.filePath(QStringLiteral("Small")).toStdString();
    std::filesystem::create_directories(folder);
    for (const char* name : {"a.txt", "b.txt", "c.md", "d.json", "e.csv"})
        std::ofstream(folder / name) << "a few bytes\n";
    const std::string big(1 << 20, 'x');
    std::ofstream(folder / "one-mebibyte.bin", std::ios::binary) << big;

    NoPrompts prompts;
    ModelDriver driver({
        .prompts = &prompts,
        .settingsPath = scratch.filePath(QStringLiteral("nelvo-local.conf")),
        .computerName = [] { return QStringLiteral("Bench"); },
        .saveConnection = [](Connection) -> Task<void> { co_return; },
        .stagingDirectory = scratch.filePath(QStringLiteral("staging")),
        .buildHub = buildDeviceHub,
    });
    const Uuid folderId = Uuid::random();
    const ApprovedFolder small{.id = folderId,
                               .name = QStringLiteral("Small"),
                               .bookmark = QByteArray::fromStdString(makeBookmark(folder)),
                               .writable = false};
    const QString uploadUrl = signedBlobUrl(QStringLiteral("bench-read")).toString();
    const QString curlUrl = signedBlobUrl(QStringLiteral("bench-curl")).toString();

    std::atomic<bool> online = false;
    QObject::connect(&driver.model(), &CompanionModel::onlineChanged, &app,
                     [&] { online = driver.model().online(); });
    std::vector<double> lists;
    std::vector<double> reads;
    double listCpuMicros = 0;
    std::string failure;
    std::thread measuring([&] {
        try {
            while (!online)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const Json list = {{"threadId", Uuid::random().text()},
                               {"folderId", folderId.text()},
                               {"operation", "list"},
                               {"path", ""},
                               {"expiresAt", "2099-01-01T00:00:00Z"}};
            for (int round = 0; round < listWarmup; ++round)
                exchange(list);
            const double cpuBefore = companionCpuMicros();
            for (int round = 0; round < listRounds; ++round)
                lists.push_back(exchange(list));
            listCpuMicros = (companionCpuMicros() - cpuBefore) / listRounds;
            Json read = list;
            read["operation"] = "read";
            read["path"] = "one-mebibyte.bin";
            read["uploadUrl"] = uploadUrl.toStdString();
            for (int round = 0; round < readRounds; ++round)
                reads.push_back(exchange(read));
        } catch (const std::exception& error) {
            failure = error.what();
        }
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); });
    });
    try {
        scriptAnswers();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "command_latency_bench: %s\n", error.what());
        return 1;
    }
    driver.start(Connection{.baseURL = QUrl(QStringLiteral("https://api.nelvo.com/")),
                            .token = QString::fromLatin1(token)},
                 ApprovedFolders{small});
    QCoreApplication::exec();
    measuring.join();
    driver.model().stopHub();
    settleTasks();
    if (!failure.empty()) {
        std::fprintf(stderr, "command_latency_bench: %s\n", failure.c_str());
        return 1;
    }
    try {
        const Figures list = figures(lists);
        const Figures invoke = officialInvokes();
        const Figures read = figures(reads);
        const Figures curl =
            curlUploads(scratch.filePath(QStringLiteral("Small/one-mebibyte.bin")), curlUrl);
        std::printf("%d lists, push to Complete: median %.0f us, p99 %.0f us; official client's "
                    "invoke round trip: median %.0f us, p99 %.0f us\n",
                    listRounds, list.median, list.p99, invoke.median, invoke.p99);
        std::printf("processor time of the companion per list: %.0f us\n", listCpuMicros);
        std::printf("%d reads of 1 MiB, push to Complete: median %.0f us, p99 %.0f us; curl "
                    "uploading the same bytes: median %.0f us, p99 %.0f us\n",
                    readRounds, read.median, read.p99, curl.median, curl.p99);
        std::printf("command_latency: ratio %.2f (target %.1f)\n", list.median / invoke.median,
                    listTarget);
        std::printf("command_latency_read_1mib: ratio %.2f (target %.1f)\n",
                    read.median / curl.median, readTarget);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "command_latency_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
