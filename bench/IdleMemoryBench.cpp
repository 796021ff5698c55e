// Resident memory and wake-ups of the companion's tray front end idling with its window never
// opened, next to a minimal Qt Widgets tray program, both under the same tray host and display;
// and the resident memory of the headless companion idling, next to a minimal Qt service on the
// session bus that can speak HTTPS.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr double memoryTarget = 1.1;
constexpr int idleSeconds = 10;

// Sums a "Key:   value" line over every thread of the process (wake-ups) or reads it once (memory).
long long statusValue(qint64 pid, const char* key, bool allThreads) {
    QStringList files;
    if (allThreads) {
        const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            files.append(tasks + QLatin1Char('/') + task + QStringLiteral("/status"));
    } else {
        files.append(QStringLiteral("/proc/%1/status").arg(pid));
    }
    long long total = 0;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith(key))
                total += line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    }
    return total;
}

// The memory only a process holds, in KiB: its resident pages that no other process maps. Pages a
// forked child still shares with its parent (copy-on-write) are the parent's, counted there.
long long privateKiB(qint64 pid) {
    long long total = 0;
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.startsWith("Private_Clean:") || line.startsWith("Private_Dirty:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toLongLong();
    return total;
}

// The processes `pid` started, such as the companion's broker.
QList<qint64> childrenOf(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<qint64> children;
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& child : file.readAll().simplified().split(' '))
            if (!child.isEmpty())
                children.append(child.toLongLong());
    return children;
}

struct Idle {
    double residentMiB;
    double wakeupsPerMinute;
};

// A program started with `arguments`, its settings in a scratch directory. A process it started
// (the companion's broker) adds what it holds of its own: the pages it shares with its parent are
// counted once.
Idle measure(const QString& program, const QStringList& arguments = {}) {
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        std::fprintf(stderr, "idle_memory: cannot start %s\n", qPrintable(program));
        std::exit(1);
    }
    // Start-up first, then a quiet stretch whose wake-ups are counted.
    QThread::sleep(3);
    const long long before = statusValue(process.processId(), "voluntary_ctxt_switches:", true) +
                             statusValue(process.processId(), "nonvoluntary_ctxt_switches:", true);
    QThread::sleep(idleSeconds);
    const long long after = statusValue(process.processId(), "voluntary_ctxt_switches:", true) +
                            statusValue(process.processId(), "nonvoluntary_ctxt_switches:", true);
    long long residentKiB = statusValue(process.processId(), "VmRSS:", false);
    for (const qint64 child : childrenOf(process.processId()))
        residentKiB += privateKiB(child);
    const Idle idle{double(residentKiB) / 1024.0, double(after - before) * 60.0 / idleSeconds};
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
    return idle;
}

} // namespace

int main(int argc, char** argv) {
    // A display and a tray host of its own: the programs must not land on the user's desktop.
    if (!qEnvironmentVariableIsSet("NELVO_BENCH_INSIDE")) {
        qputenv("NELVO_BENCH_INSIDE", "1");
        execl(NELVO_WITH_TRAY_HOST, NELVO_WITH_TRAY_HOST, "--", argv[0], nullptr);
        std::perror("idle_memory: cannot start the display and tray host");
        return 1;
    }
    QCoreApplication app(argc, argv);
    const Idle reference = measure(QStringLiteral(NELVO_IDLE_REFERENCE));
    const Idle ours = measure(QStringLiteral(NELVO_IDLE_COMPANION));
    const Idle headlessReference = measure(QStringLiteral(NELVO_IDLE_HEADLESS_REFERENCE));
    const Idle headless =
        measure(QStringLiteral(NELVO_IDLE_HEADLESS), {QStringLiteral("--headless")});
    std::printf("tray resident memory: ours %.1f MiB, reference %.1f MiB\n", ours.residentMiB,
                reference.residentMiB);
    std::printf("tray wake-ups per minute while idle: ours %.0f, reference %.0f\n",
                ours.wakeupsPerMinute, reference.wakeupsPerMinute);
    std::printf("headless resident memory (with its broker): ours %.1f MiB, reference %.1f MiB\n",
                headless.residentMiB, headlessReference.residentMiB);
    std::printf("idle_tray_memory: ratio %.2f (target %.1f)\n",
                ours.residentMiB / reference.residentMiB, memoryTarget);
    std::printf("idle_headless_memory: ratio %.2f (target %.1f)\n",
                headless.residentMiB / headlessReference.residentMiB, memoryTarget);
    // One added to both sides: an idle program may wake not at all.
    std::printf("idle_tray_wakeups: ratio %.2f (target 1.0)\n",
                (ours.wakeupsPerMinute + 1) / (reference.wakeupsPerMinute + 1));
    return 0;
}
