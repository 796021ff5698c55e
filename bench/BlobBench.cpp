// Uploads and downloads a 256 MiB file through BlobTransfer and through curl, against Azurite in
// the hermetic network environment, and prints how long ours takes compared with curl's (best of
// three rounds each) and the peak resident memory of this process against a 64 MiB budget. The
// processor time of the rounds counted and the load average are printed beside them: on a shared
// machine the times move with the load.
#include "BlobPeerUrl.h"
#include "async/Async.h"
#include "transfer/BlobTransfer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using namespace nelvo;

namespace {

constexpr qint64 mebibyte = 1 << 20;
constexpr qint64 fileBytes = 256 * mebibyte;
constexpr int rounds = 3;
constexpr double timeTarget = 1.2;
constexpr double memoryBudgetMiB = 64;

// Re-runs this program inside the namespace, with the blob peer, unless it already is there.
void enterHermeticEnvironment(char** argv) {
    if (qEnvironmentVariableIsSet("NELVO_TEST_RUN_DIR"))
        return;
    const std::string peer = std::string("node ") + NELVO_BLOB_PEER_SCRIPT;
    const char* args[] = {NELVO_HERMETIC_RUN,
                          "--state",
                          NELVO_TEST_ENV_DIR,
                          "--peer",
                          peer.c_str(),
                          "--wait",
                          "127.0.0.1:7001",
                          "--",
                          argv[0],
                          nullptr};
    execv(NELVO_HERMETIC_RUN, const_cast<char**>(args));
    std::perror("blob_bench: cannot start the hermetic environment");
    std::exit(125);
}

// Random content, written 1 MiB at a time; gives its SHA-256.
QString makeFile(const QString& path) {
    std::mt19937_64 generator(256);
    QByteArray chunk(mebibyte, Qt::Uninitialized);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    for (qint64 written = 0; written < fileBytes; written += mebibyte) {
        for (qint64 i = 0; i < mebibyte; i += 8) {
            const std::uint64_t word = generator();
            std::memcpy(chunk.data() + i, &word, 8);
        }
        file.write(chunk);
        hash.addData(chunk);
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Processor time, user and system, of `who` (RUSAGE_SELF or RUSAGE_CHILDREN) so far.
double processorSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Timing {
    double seconds = 1e9;
    double processor = 0; // of the process doing the work: this one, or curl
};

// Runs `work` and keeps its timing in `best` if it was the fastest so far.
template <typename Work> void keepFastest(Timing& best, int who, Work work) {
    const double processorBefore = processorSeconds(who);
    QElapsedTimer timer;
    timer.start();
    work();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (seconds < best.seconds)
        best = {seconds, processorSeconds(who) - processorBefore};
}

std::string loadAverage() {
    std::ifstream loadavg("/proc/loadavg");
    std::string one, five, fifteen;
    loadavg >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void curl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("curl"),
                  QStringList{"-sS", "--fail", "-H", "x-ms-version: 2023-11-03"} + arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        qFatal("curl failed: %s", process.readAllStandardError().constData());
}

// Peak resident memory since the last reset, in MiB.
double peakMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024;
    return 0;
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace

int main(int argc, char** argv) {
    enterHermeticEnvironment(argv);
    QCoreApplication application(argc, argv);

    QTemporaryDir scratch(qEnvironmentVariable("NELVO_BENCH_DIR", QDir::tempPath()) +
                          "/blob-bench-XXXXXX");
    const QString source = scratch.filePath("source");
    const QString copy = scratch.filePath("copy");
    const QString sha256 = makeFile(source);
    const QUrl url = signedBlobUrl(QStringLiteral("bench"));

    const std::string load = loadAverage();
    Timing oursUp, curlUp, oursDown, curlDown;
    resetPeak();
    for (int round = 0; round < rounds; ++round) {
        keepFastest(oursUp, RUSAGE_SELF,
                    [&] { waitFor([&] { return BlobTransfer::upload(source, url); }); });
        keepFastest(curlUp, RUSAGE_CHILDREN, [&] {
            curl({"-H", "x-ms-blob-type: BlockBlob", "-T", source, "-o", "/dev/null",
                  url.toString(QUrl::FullyEncoded)});
        });
        QFile::remove(copy);
        keepFastest(oursDown, RUSAGE_SELF, [&] {
            waitFor([&] { return BlobTransfer::download(url, copy, fileBytes, sha256); });
        });
        QFile::remove(copy);
        keepFastest(curlDown, RUSAGE_CHILDREN, [&] {
            curl({"-o", copy, url.toString(QUrl::FullyEncoded)});
        });
        QFile::remove(copy);
    }
    const double peak = peakMiB();

    std::printf("256 MiB, best of %d: upload %.2f s (curl %.2f s), download %.2f s (curl %.2f s) "
                "including verification; peak resident memory %.1f MiB\n",
                rounds, oursUp.seconds, curlUp.seconds, oursDown.seconds, curlDown.seconds, peak);
    std::printf("processor time of those rounds: upload %.2f s (curl %.2f s), download %.2f s "
                "(curl %.2f s); load average at the start %s\n",
                oursUp.processor, curlUp.processor, oursDown.processor, curlDown.processor,
                load.c_str());
    std::printf("blob_upload: ratio %.2f (target %.1f)\n", oursUp.seconds / curlUp.seconds,
                timeTarget);
    std::printf("blob_download: ratio %.2f (target %.1f)\n", oursDown.seconds / curlDown.seconds,
                timeTarget);
    std::printf("blob_peak_memory: ratio %.2f (target 1.0)\n", peak / memoryBudgetMiB);
    return 0;
}
