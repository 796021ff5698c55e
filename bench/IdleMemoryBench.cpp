// Resident memory and wake-ups of the companion idling paired and online, as installed: the tray
// program with its window never opened, next to a minimal Qt Widgets tray program under the same
// display and tray host; and the headless companion, against a fixed allowance of 20 MiB. Runs
// itself inside the hermetic network environment with the hub peer, on a private session bus with
// a throwaway keyring, a display and a tray host. NELVO_BENCH_KEEP_SMAPS=DIR keeps each idle
// program's /proc/PID/smaps there, to see what it maps. NELVO_BENCH_WAKEUP_THREADS=1 prints each
// program's wake-ups per thread, the headless companion's included.
#include "Json.h"
#include "support/HubPeerControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>

using namespace nelvo;

namespace {

constexpr double trayTarget = 1.1;
constexpr double headlessAllowanceMiB = 20;
constexpr int idleSeconds = 10;
// What may wake an idle companion in a minute, once each: the hub's pings every 15 s, its own
// message every 15 s (a ping, or the heartbeat every 45 s) and the heartbeat's answer, and the
// check for a new build every 60 s. The reference wakes for none of them.
constexpr double protocolWakeupsPerMinute = 60.0 / 15 + 60.0 / 15 + 60.0 / 45 + 60.0 / 60;
constexpr int startLimitSeconds = 60;
constexpr std::uint16_t controlPort = 7205;
constexpr const char* token = "bench-device-token";
constexpr const char* server = "https://api.nelvo.com/api/v1";
const QString companion = QStringLiteral(NELVO_COMPANION);

// Outside the environment: run this same program inside it, with the hub peer on the production
// host name (its hub under /api/v1, as a pairing code names it), a throwaway keyring on a private
// session bus, and a display and tray host on that same bus.
void enterEnvironment(char* self) {
    if (std::getenv("NELVO_TEST_RUN_DIR"))
        return;
    const std::string hub = "node " NELVO_SOURCE_DIR "/tests/peers/hub/server.js --keep-running "
                            "--host 127.0.2.1 --port 443 --cert \"$NELVO_TEST_CERT\" --key "
                            "\"$NELVO_TEST_KEY\" --path /api/v1/localDevice/ws --control-port " +
                            std::to_string(controlPort) + " --token " + token;
    const std::string control = "127.0.0.1:" + std::to_string(controlPort);
    const char* run = NELVO_SOURCE_DIR "/tests/env/hermetic-run";
    ::execl(run, run, "--peer", hub.c_str(), "--wait", "127.0.2.1:443", "--wait", control.c_str(),
            "--", NELVO_SOURCE_DIR "/tests/peers/with-secret-service",
            NELVO_SOURCE_DIR "/tests/NelvoLocal/app/desktop/with-tray-host", "--this-bus", "--",
            self, static_cast<char*>(nullptr));
    std::perror("idle_memory_bench: cannot start the hermetic environment");
    std::exit(125);
}

Json control(const Json& request) {
    return test::acceptedHubPeerControl(controlPort, request);
}

QString logPath() {
    return qEnvironmentVariable("NELVO_TEST_RUN_DIR") + QStringLiteral("/companion.log");
}

// The companion's command line, its standard output when it succeeds.
std::optional<QByteArray> commandLine(const QStringList& arguments) {
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(companion, arguments);
    if (!process.waitForFinished(30'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

bool isOnline() {
    const std::optional<QByteArray> status =
        commandLine({QStringLiteral("status"), QStringLiteral("--json")});
    return status && QJsonDocument::fromJson(*status).object().value(QLatin1String("online")) ==
                         QJsonValue(true);
}

// Starts the companion, its output appended to the log.
void launch(QProcess& process, const QStringList& arguments,
            const QProcessEnvironment& environment) {
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(logPath(), QIODevice::Append);
    process.start(companion, arguments);
    if (!process.waitForStarted())
        throw std::runtime_error("cannot start the companion");
}

// Waits until `condition` holds while the companion runs, or throws with `what`.
template <typename Condition>
void waitFor(const QProcess& process, Condition condition, const char* what) {
    for (int round = 0; round < startLimitSeconds * 5; ++round) {
        if (process.state() != QProcess::Running)
            throw std::runtime_error(std::string("the companion ended before ") + what);
        if (condition())
            return;
        QThread::msleep(200);
    }
    throw std::runtime_error(std::string("timed out waiting for ") + what);
}

void stop(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished();
    }
}

// Pairs the companion once, through its command line, with a link from the hub peer: every later
// start comes up paired from the stored connection.
void pair(const QProcessEnvironment& environment) {
    QProcess process;
    launch(process, {QStringLiteral("--headless")}, environment);
    waitFor(
        process, [] { return commandLine({QStringLiteral("status")}).has_value(); },
        "the companion on the bus");
    const std::string link = control({{"op", "pairingLink"}, {"baseURL", server}})["link"];
    if (!commandLine(
            {QStringLiteral("pair"), QString::fromStdString(link), QStringLiteral("--yes")}))
        throw std::runtime_error("the companion did not pair");
    stop(process);
}

// A "Key: value kB" line of a /proc file, or of the sum over its "Key" lines.
long long fileValue(const QString& path, const QList<QByteArray>& keys) {
    long long total = 0;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& line : file.readAll().split('\n'))
            if (keys.contains(line.left(line.indexOf(':') + 1)))
                total += line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toLongLong();
    return total;
}

// The processes `pid` started, such as the companion's broker, and theirs.
QList<qint64> descendantsOf(qint64 pid) {
    QList<qint64> descendants;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks + QLatin1Char('/') + task + QStringLiteral("/children"));
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& child : file.readAll().simplified().split(' '))
                if (!child.isEmpty()) {
                    descendants.append(child.toLongLong());
                    descendants.append(descendantsOf(child.toLongLong()));
                }
    }
    return descendants;
}

// A copy of what the process maps, for a look at where its memory goes.
void keepSmaps(qint64 pid, const QString& label) {
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    QFile copy(qEnvironmentVariable("NELVO_BENCH_KEEP_SMAPS") + QLatin1Char('/') + label +
               QStringLiteral(".smaps"));
    if (smaps.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
        copy.write(smaps.readAll());
}

// How often the threads of some processes woke, from their context switches sampled each
// second: a thread that ends keeps what it had at its last sample, one that starts counts whole.
class WakeupCount {
public:
    explicit WakeupCount(QList<qint64> processes) : processes_(std::move(processes)) {
        sample();
        baseline_ = last_;
    }

    void sample() {
        for (const qint64 pid : processes_) {
            const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
            for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const QString path = tasks + QLatin1Char('/') + task;
                last_[task] =
                    fileValue(path + QStringLiteral("/status"),
                              {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"});
                if (!names_.contains(task)) {
                    QFile comm(path + QStringLiteral("/comm"));
                    if (comm.open(QIODevice::ReadOnly))
                        names_[task] = QStringLiteral("%1/%2 %3")
                                           .arg(pid)
                                           .arg(task)
                                           .arg(QString::fromUtf8(comm.readAll().trimmed()));
                }
            }
        }
    }

    // One line per thread that woke: process/thread, its name and how often.
    void print(const QString& label) const {
        for (auto thread = last_.cbegin(); thread != last_.cend(); ++thread)
            if (const long long woke = thread.value() - baseline_.value(thread.key()))
                std::printf("  %s wake-ups, %s: %lld\n", qPrintable(label),
                            qPrintable(names_.value(thread.key())), woke);
    }

    long long total() const {
        long long total = 0;
        for (auto thread = last_.cbegin(); thread != last_.cend(); ++thread)
            total += thread.value() - baseline_.value(thread.key());
        return total;
    }

private:
    QList<qint64> processes_;
    QHash<QString, long long> baseline_;
    QHash<QString, long long> last_;
    QHash<QString, QString> names_;
};

bool wakeupsPerThread() {
    return qEnvironmentVariableIsSet("NELVO_BENCH_WAKEUP_THREADS");
}

struct Idle {
    double residentMiB;
    double wakeupsPerMinute = 0;
};

// Idles a running program and measures it after `idleSeconds`: its resident pages, and of each
// process it started only the pages no other process maps (pages a forked child still shares with
// its parent by copy-on-write are the parent's, counted there). With `countWakeups` it then idles
// on to a whole minute, the period of the companion's slowest timer, counting how often every
// thread of all of them woke.
Idle measureIdle(const QProcess& process, const QString& label, bool countWakeups) {
    const qint64 pid = process.processId();
    WakeupCount wakeups(QList<qint64>{pid} + descendantsOf(pid));
    for (int second = 0; second < idleSeconds; ++second) {
        QThread::sleep(1);
        wakeups.sample();
    }
    long long residentKiB = fileValue(QStringLiteral("/proc/%1/status").arg(pid), {"VmRSS:"});
    for (const qint64 child : descendantsOf(pid))
        residentKiB += fileValue(QStringLiteral("/proc/%1/smaps_rollup").arg(child),
                                 {"Private_Clean:", "Private_Dirty:"});
    if (qEnvironmentVariableIsSet("NELVO_BENCH_KEEP_SMAPS"))
        keepSmaps(pid, label);
    Idle idle{double(residentKiB) / 1024.0};
    if (countWakeups) {
        for (int second = idleSeconds; second < 60; ++second) {
            QThread::sleep(1);
            wakeups.sample();
        }
        idle.wakeupsPerMinute = double(wakeups.total());
        if (wakeupsPerThread())
            wakeups.print(label);
    }
    return idle;
}

Idle companionIdle(const QString& label, const QStringList& arguments,
                   const QProcessEnvironment& environment, bool countWakeups) {
    QProcess process;
    launch(process, arguments, environment);
    waitFor(process, isOnline, "the companion to be online");
    const Idle idle = measureIdle(process, label, countWakeups);
    stop(process);
    return idle;
}

Idle referenceIdle() {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(NELVO_IDLE_REFERENCE), {});
    if (!process.waitForStarted())
        throw std::runtime_error("cannot start the reference");
    // It has nothing to wait for but its tray icon on the host.
    QThread::sleep(3);
    const Idle idle = measureIdle(process, QStringLiteral("reference"), true);
    stop(process);
    return idle;
}

} // namespace

int main(int argc, char** argv) {
    enterEnvironment(argv[0]);
    QCoreApplication app(argc, argv);
    const QProcessEnvironment desktop = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment headless = desktop;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        headless.remove(QString::fromLatin1(name));
    try {
        control({{"op", "script"},
                 {"method", "Report"},
                 {"replies",
                  {{{"result", {{"rotateCredential", false}, {"queued", Json::array()}}}}}}});
        pair(headless);
        const Idle reference = referenceIdle();
        const Idle tray = companionIdle(QStringLiteral("tray"), {}, desktop, true);
        const Idle alone = companionIdle(QStringLiteral("headless"), {QStringLiteral("--headless")},
                                         headless, wakeupsPerThread());
        std::printf("tray resident memory: ours %.1f MiB, reference %.1f MiB\n", tray.residentMiB,
                    reference.residentMiB);
        std::printf("tray wake-ups per minute while idle: ours %.0f, reference %.0f, allowed for "
                    "the connection and the build check %.1f\n",
                    tray.wakeupsPerMinute, reference.wakeupsPerMinute, protocolWakeupsPerMinute);
        std::printf("headless resident memory (with its broker): %.1f MiB, allowance %.0f MiB\n",
                    alone.residentMiB, headlessAllowanceMiB);
        if (wakeupsPerThread())
            std::printf("headless wake-ups per minute while idle: %.0f\n", alone.wakeupsPerMinute);
        std::printf("idle_tray_memory: ratio %.2f (target %.1f)\n",
                    tray.residentMiB / reference.residentMiB, trayTarget);
        std::printf("idle_headless_memory: ratio %.2f (target 1.0)\n",
                    alone.residentMiB / headlessAllowanceMiB);
        // One added to both sides: an idle program may wake not at all.
        std::printf("idle_tray_wakeups: ratio %.2f (target 1.0)\n",
                    (tray.wakeupsPerMinute + 1) /
                        (reference.wakeupsPerMinute + protocolWakeupsPerMinute + 1));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "idle_memory_bench: %s (the companion's output: %s)\n", error.what(),
                     qPrintable(logPath()));
        QFile log(logPath());
        if (log.open(QIODevice::ReadOnly))
            std::fputs(log.readAll().constData(), stderr);
        return 1;
    }
    return 0;
}
