#include "SandboxFixture.h"

using namespace nelvo;
using namespace nelvo::sandboxtest;

namespace {

// What ordinary work in the folder needs, so the policy is not simply "deny everything".
struct Allowed {
    const char* name;
    const char* command;
    const char* output;
    bool needsMountView = false; // mode and time changes are refused without the namespace
};

const Allowed allowed[] = {
    {"MkdirMoveAndRead", "mkdir -p a/b/c && echo hi > a/b/c/f && mv a/b/c/f a/g && cat a/g",
     "hi\n"},
    {"Pipes", "seq 1 100 | sort -rn | head -1", "100\n"},
    {"ProcessSubstitution", "cat <(echo substituted)", "substituted\n"},
    {"SymlinkInside", "echo t > target && ln -s target link && cat link", "t\n"},
    {"RemoveTree", "mkdir -p x/y && touch x/y/z && rm -rf x && [[ ! -e x ]] && echo gone", "gone\n",
     true},
    {"FifoInside", "mkfifo f && (echo through > f &) && cat f", "through\n"},
    {"ExecutableScript",
     "printf '#!/bin/sh\\necho script ran\\n' > s.sh && chmod +x s.sh && ./s.sh", "script ran\n",
     true},
    {"GitInitAndCommit",
     "git init -q repo && cd repo && echo a > a && git add a && "
     "git -c user.name=Tester -c user.email=tester@example.com commit -qm first && "
     "git log --format=%s",
     "first\n"},
    {"Perl", "perl -e 'print 6 * 7, \"\\n\"'", "42\n"},
    {"Python", "python3 -c 'print(6 * 7)'", "42\n"},
    {"DevNull", "echo gone > /dev/null && echo kept", "kept\n"},
    {"SignalsWithinTheSandbox", "sleep 30 & kill $! && wait $!; echo $?", "143\n"},
    {"LocalSocketPair",
     "python3 -c 'import socket; a, b = socket.socketpair(); a.send(b\"ok\"); "
     "print(b.recv(2).decode())'",
     "ok\n"},
};

void PrintTo(const Allowed& row, std::ostream* out) {
    *out << row.name;
}

class InsideFolder : public SandboxFixture, public ::testing::WithParamInterface<Allowed> {};

} // namespace

TEST_P(InsideFolder, Works) {
    if (GetParam().needsMountView && !userNamespacesAvailable())
        GTEST_SKIP()
            << "user namespaces are unavailable: the launcher refuses mode and time changes";
    const FileResult result = run(GetParam().command);
    EXPECT_EQ(result.stdoutText, GetParam().output) << result.stderrText.value_or("");
    EXPECT_EQ(result.exitCode, 0) << result.stderrText.value_or("");
}

INSTANTIATE_TEST_SUITE_P(Cases, InsideFolder, ::testing::ValuesIn(allowed),
                         [](const auto& info) { return std::string(info.param.name); });
