// Start overhead of a sandboxed command: the runner executing `true` through nelvo-sandbox against
// a plain posix_spawn of the same shell, median of many runs each.

#include "CommandCancellation.h"
#include "CommandRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

using namespace nelvo;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int runs = 200;
// Allowed extra start time of a sandboxed command.
constexpr double targetExtraMs = 3.0;

double cpuMs(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The sandbox's first process outlives the launcher by the time it takes to tear its namespaces
// down; this process adopts it (see main), and its processor time counts once it is reaped.
void reapAdoptedProcesses() {
    while (waitpid(-1, nullptr, 0) > 0) {
    }
}

// Processor time per run of the children and of this process: unlike the wall-clock figure it
// hardly moves with the machine's load.
template <typename Body> void printCpuPerRun(const char* name, Body body) {
    const double children = cpuMs(RUSAGE_CHILDREN), self = cpuMs(RUSAGE_SELF);
    for (int run = 0; run < runs; ++run)
        body();
    reapAdoptedProcesses();
    std::printf("%s: processor time per run %.2f ms in children, %.2f ms in this process\n", name,
                (cpuMs(RUSAGE_CHILDREN) - children) / runs, (cpuMs(RUSAGE_SELF) - self) / runs);
}

template <typename Body> double medianMs(Body body) {
    std::vector<double> samples;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        body();
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    reapAdoptedProcesses();
    std::nth_element(samples.begin(), samples.begin() + runs / 2, samples.end());
    return samples[runs / 2];
}

void plainShell() {
    char shell[] = "/bin/zsh", noRcs[] = "-f", command[] = "-c", text[] = "true";
    char* argv[] = {shell, noRcs, command, text, nullptr};
    char path[] = "PATH=/usr/bin:/bin:/usr/sbin:/sbin";
    char* environment[] = {path, nullptr};
    pid_t pid;
    if (posix_spawn(&pid, shell, nullptr, nullptr, argv, environment) == 0)
        waitpid(pid, nullptr, 0);
}

} // namespace

int main() {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Not in /tmp: a folder there keeps the real /tmp, and the private one would go unmeasured.
    const char* base = std::getenv("NELVO_BENCH_DIR");
    std::string pattern = std::string(base ? base : ".") + "/sandbox-bench-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern.data());
    const FileCommand command{.operation = "command",
                              .command = "true",
                              .deadline = std::chrono::system_clock::now() + std::chrono::hours(1)};
    CommandCancellation cancellation;
    if (runCommand(command, folder, true, cancellation).exitCode != 0) {
        std::fprintf(stderr, "sandbox_start: the sandbox cannot run here\n");
        return 1;
    }

    // Interleaved rounds, so both sides see the same machine load.
    double sandboxed = 0, plain = 0;
    for (int round = 0; round < 3; ++round) {
        plain += medianMs(plainShell);
        sandboxed += medianMs([&] { runCommand(command, folder, true, cancellation); });
    }
    printCpuPerRun("plain", plainShell);
    printCpuPerRun("sandboxed", [&] { runCommand(command, folder, true, cancellation); });
    sandboxed /= 3;
    plain /= 3;
    std::filesystem::remove_all(folder);

    std::printf("sandboxed median %.2f ms, plain zsh median %.2f ms, difference %.2f ms (target < "
                "%.1f ms)\n",
                sandboxed, plain, sandboxed - plain, targetExtraMs);
    std::printf("sandbox_start: ratio %.3f (target %.3f)\n", sandboxed / plain,
                (plain + targetExtraMs) / plain);
    return 0;
}
