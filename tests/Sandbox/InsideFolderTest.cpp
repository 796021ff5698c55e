#include "SandboxFixture.h"

using namespace nelvo;
using namespace nelvo::sandboxtest;

namespace {

// What ordinary work in the folder needs, so the policy is not simply "deny everything".
struct Allowed {
    const char* name;
    const char* command;
    const char* output;
    // Mode and time changes are refused without user namespaces, and there is no private /tmp
    // or /proc then either.
    bool needsUserNamespace = false;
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
    {"StandardStreamsByName", "echo out > /dev/stdout; echo err > /dev/stderr", "out\n"},
    {"RandomBytes", "head -c 4 /dev/urandom | wc -c", "4\n"},
    {"SignalsWithinTheSandbox", "sleep 30 & kill $! && wait $!; echo $?", "143\n"},
    {"LocalSocketPair",
     "python3 -c 'import socket; a, b = socket.socketpair(); a.send(b\"ok\"); "
     "print(b.recv(2).decode())'",
     "ok\n"},
    {"Make", "printf 'all:\\n\\t@echo built\\n' > Makefile && make", "built\n"},
    {"TarRoundTrip",
     "mkdir d && echo t > d/f && tar cf d.tar d && rm -r d && tar xf d.tar && cat d/f", "t\n",
     true},
    // The private /tmp
    {"HereDocument", "cat <<END\nhere\nEND", "here\n", true},
    {"Mktemp", "f=$(mktemp) && echo x > $f && cat $f", "x\n", true},
    {"PythonVenv",
     "python3 -m venv env && env/bin/python -c 'import sys; print(sys.prefix != sys.base_prefix)' "
     "&& env/bin/pip --version > /dev/null && echo pip",
     "True\npip\n", true},
    // The private /proc shows the command's own processes only
    {"PsSeesOnlyTheCommand",
     "ps -o comm= -p 1; ps -e -o pid= | wc -l | read n; (( n < 8 )) && echo few",
     "nelvo-sandbox\nfew\n", true},
    {"FreeUptimeDf", "free -m > /dev/null && uptime > /dev/null && df . > /dev/null && echo ok",
     "ok\n", true},
    {"NodeCpuCount", "node -e 'console.log(require(\"os\").cpus().length > 0)'", "true\n", true},
};

void PrintTo(const Allowed& row, std::ostream* out) {
    *out << row.name;
}

class InsideFolder : public SandboxFixture, public ::testing::WithParamInterface<Allowed> {};

} // namespace

TEST_P(InsideFolder, Works) {
    if (GetParam().needsUserNamespace && !userNamespacesAvailable())
        GTEST_SKIP() << "user namespaces are unavailable: the launcher refuses mode and time "
                        "changes and has no private /tmp and /proc";
    // Setting up a venv with pip takes a while on a loaded machine.
    const FileResult result = run(GetParam().command, std::chrono::seconds(90));
    EXPECT_EQ(result.stdoutText, GetParam().output) << result.stderrText.value_or("");
    EXPECT_EQ(result.exitCode, 0) << result.stderrText.value_or("");
}

INSTANTIATE_TEST_SUITE_P(Cases, InsideFolder, ::testing::ValuesIn(allowed),
                         [](const auto& info) { return std::string(info.param.name); });
