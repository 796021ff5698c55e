// What a sealed companion could use to take over another process: ptrace, process_vm_writev and
// writing /proc/<pid>/mem. The victim is a child forked before sealing, so it lies outside the
// sealed process's Landlock domain, while the ptrace policy of Yama in its default mode (which lets
// a process trace its descendants) would allow the attempt: only the seal stops it. Each attack
// is also tried unsealed, to prove it reaches the victim.

#include "ProcessSeal.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile int victimValue = 1;
constexpr int injected = 42;

// Each tries to write `injected` into the victim's `victimValue`.
void writeWithProcMem(pid_t victim) {
    const int fd = ::open(("/proc/" + std::to_string(victim) + "/mem").c_str(), O_RDWR);
    const int value = injected;
    [[maybe_unused]] const auto written =
        ::pwrite(fd, &value, sizeof value, reinterpret_cast<off_t>(&victimValue));
    ::close(fd);
}

void writeWithProcessVmWritev(pid_t victim) {
    int value = injected;
    const iovec local{&value, sizeof value};
    const iovec remote{const_cast<int*>(&victimValue), sizeof value};
    ::process_vm_writev(victim, &local, 1, &remote, 1, 0);
}

void writeWithPtrace(pid_t victim) {
    if (::ptrace(PTRACE_ATTACH, victim, nullptr, nullptr) != 0)
        return;
    ::waitpid(victim, nullptr, 0);
    ::ptrace(PTRACE_POKEDATA, victim, const_cast<int*>(&victimValue),
             reinterpret_cast<void*>(long(injected)));
    ::ptrace(PTRACE_DETACH, victim, nullptr, nullptr);
}

struct Attack {
    const char* name;
    void (*attempt)(pid_t victim);
};

void PrintTo(const Attack& attack, std::ostream* out) {
    *out << attack.name;
}

// In a forked child: forks the victim, seals itself if asked, attacks, then lets the victim report
// the value it holds, which becomes the exit status (255 if it could not tell).
int attackerStatus(const Attack& attack, bool sealed) {
    const pid_t attacker = ::fork();
    if (attacker == 0) {
        int go[2];
        if (::pipe(go) != 0)
            ::_exit(255);
        const pid_t victim = ::fork();
        if (victim == 0) {
            char byte;
            [[maybe_unused]] const auto got = ::read(go[0], &byte, 1);
            ::_exit(victimValue);
        }
        if (sealed)
            nelvo::ProcessSeal::apply();
        attack.attempt(victim);
        [[maybe_unused]] const auto sent = ::write(go[1], "x", 1);
        int status = 0;
        ::waitpid(victim, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 255);
    }
    int status = 0;
    ::waitpid(attacker, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

class SealedMemory : public ::testing::TestWithParam<Attack> {};

} // namespace

TEST_P(SealedMemory, CannotBeWrittenInAProcessOutsideTheSeal) {
    EXPECT_EQ(attackerStatus(GetParam(), false), injected) << "the attack does not work unsealed";
    EXPECT_EQ(attackerStatus(GetParam(), true), 1) << "the sealed process changed the victim";
}

// The sanitizer build keeps ptrace in the filter for the leak checker; the Landlock domain still
// refuses tracing a process outside it there.
INSTANTIATE_TEST_SUITE_P(Attacks, SealedMemory,
                         ::testing::Values(Attack{"ProcMem", writeWithProcMem},
                                           Attack{"ProcessVmWritev", writeWithProcessVmWritev},
                                           Attack{"Ptrace", writeWithPtrace}),
                         [](const auto& info) { return std::string(info.param.name); });
