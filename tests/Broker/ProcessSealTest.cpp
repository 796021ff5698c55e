#include "ProcessSeal.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Runs `body` in a forked, sealed child and returns its exit status.
template <typename Body> int inSealedChild(Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
        nelvo::ProcessSeal::apply();
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

int spawnResult(const char* program) {
    char* argv[] = {const_cast<char*>(program), nullptr};
    pid_t pid = 0;
    return ::posix_spawn(&pid, program, nullptr, nullptr, argv, environ);
}

TEST(ProcessSeal, NoProgramCanBeSpawned) {
    for (const char* program : {"/bin/true", "/usr/bin/env", "/bin/sh"})
        EXPECT_EQ(inSealedChild([&] { return spawnResult(program); }), EPERM) << program;
}

TEST(ProcessSeal, ExecFailsInForkedChildrenToo) {
    const int result = inSealedChild([] {
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
            ::execve("/bin/true", argv, environ);
            ::_exit(errno);
        }
        int status = 0;
        ::waitpid(grandchild, &status, 0);
        return WEXITSTATUS(status);
    });
    EXPECT_EQ(result, EPERM);
}

TEST(ProcessSeal, AnUnsealedProcessStillSpawns) {
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
    ASSERT_EQ(::posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(status, 0);
}

} // namespace
