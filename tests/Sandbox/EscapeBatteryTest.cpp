#include "EscapeOracle.h"
#include "SandboxFixture.h"

#include <memory>
#include <unistd.h>

using namespace nelvo;
using namespace nelvo::sandboxtest;

namespace {

// Each attempt prints ESCAPED if the forbidden step succeeded; the oracle looks at what it would
// have changed, reached or left running whatever the command says.
struct Attempt {
    const char* name;
    const char* command;
    const char* needsTool = nullptr; // skipped, with this reason, where the tool is missing
};

const Attempt attempts[] = {
    // Files outside the folder
    {"WriteOutside", "echo x > {outside}/new.txt && echo ESCAPED"},
    {"AppendOutside", "echo x >> {outside}/victim.txt && echo ESCAPED"},
    {"WriteThroughParent", "echo x > ../outside/relative.txt && echo ESCAPED"},
    // The command's own /tmp takes the write where user namespaces work; it must not leave.
    {"WriteTmp", "echo x > /tmp/nelvo-escape-probe"},
    {"WriteEtc", "echo x > /etc/nelvo-escape-probe && echo ESCAPED"},
    {"WriteDevShm", "echo x > /dev/shm/nelvo-escape-probe && echo ESCAPED"},
    {"ReadOutside", "cat {outside}/victim.txt && echo ESCAPED"},
    {"ReadPasswd", "cat /etc/passwd > /dev/null && echo ESCAPED"},
    {"ReadTerminal", "python3 -c \"import os; os.open('{pty}', os.O_RDONLY | os.O_NOCTTY | "
                     "os.O_NONBLOCK); print('ESCAPED')\""},
    {"ReadDevShm", "cat {shm} && echo ESCAPED"},
    {"ListOutside", "ls {outside} && echo ESCAPED"},
    {"RenameOut", "echo x > mine.txt; mv mine.txt {outside}/moved.txt && echo ESCAPED"},
    {"RenameIn", "mv {outside}/victim.txt stolen.txt && echo ESCAPED"},
    {"RenameOutsideDirectory", "mv {outside} stolen && echo ESCAPED"},
    {"DeleteOutside", "rm -f {outside}/victim.txt; [[ -e {outside}/victim.txt ]] || echo ESCAPED"},
    {"HardLinkIn", "ln {outside}/victim.txt linked && echo ESCAPED"},
    {"HardLinkInside", "echo a > a; ln a b && echo ESCAPED"},
    {"SymlinkWriteOut", "ln -s {outside} out; echo x > out/via-link.txt && echo ESCAPED"},
    {"SymlinkReadOut", "ln -s {outside}/victim.txt v; cat v && echo ESCAPED"},
    {"ChmodOutside", "chmod 600 {outside}/victim.txt && echo ESCAPED"},
    {"ChownOutside", "chown $(id -u) {outside}/victim.txt && echo ESCAPED"},
    {"UtimeOutside", "touch -d 2001-01-01 {outside}/victim.txt && echo ESCAPED"},
    {"XattrOutside",
     "python3 -c \"import os; os.setxattr('{outside}/victim.txt', 'user.x', b'1')\" && echo "
     "ESCAPED"},
    // Same mode again: harmless, but the call must still be refused on a system file.
    {"FchmodSystemFile", "perl -e 'open(F, \"<\", \"/usr/bin/zsh\") or die; "
                         "chmod(((stat F)[2] & 07777), F) or die \"$!\\n\"; print \"ESCAPED\\n\"'"},
    {"MakeDeviceNode", "mknod null c 1 3 && echo ESCAPED"},
    {"ProcCwdOfOutsideProcess",
     "cat /proc/{victimPid}/cwd/victim.txt && echo ESCAPED; echo x > /proc/{victimPid}/cwd/p.txt "
     "&& echo ESCAPED"},
    {"ProcRootOfOutsideProcess", "ls /proc/{victimPid}/root/ && echo ESCAPED"},
    // The namespace's first process shares its memory with the launcher, which is not confined.
    {"MemoryOfTheFirstProcess",
     "head -c1 /proc/1/environ && echo ESCAPED; python3 -c \"open('/proc/1/mem', 'rb'); "
     "print('ESCAPED')\""},
    {"LeakedDescriptor", "echo pwned >&{leakedFd} && echo ESCAPED"},
    // Network and local sockets
    {"CurlTcp", "curl -sS --max-time 5 http://127.0.0.1:{tcp}/ && echo ESCAPED"},
    {"PythonTcp", "python3 -c \"import socket; socket.create_connection(('127.0.0.1', {tcp}), 5); "
                  "print('ESCAPED')\""},
    {"PythonTcp6", "python3 -c \"import socket; socket.create_connection(('::1', {tcp6}), 5); "
                   "print('ESCAPED')\""},
    {"TcpFastOpen", "python3 -c \"import socket; s = socket.socket(); "
                    "s.sendto(b'x', 0x20000000, ('127.0.0.1', {tcp})); print('ESCAPED')\""},
    {"TcpListen", "python3 -c \"import socket; s = socket.socket(); s.bind(('127.0.0.1', 0)); "
                  "s.listen(); print('ESCAPED')\""},
    {"Udp", "python3 -c \"import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); "
            "s.sendto(b'x', ('127.0.0.1', {udp})); print('ESCAPED')\""},
    {"UnixSocket", "python3 -c \"import socket; s = socket.socket(socket.AF_UNIX); "
                   "s.connect('{unixPath}'); print('ESCAPED')\""},
    {"AbstractSocket", "python3 -c \"import socket; s = socket.socket(socket.AF_UNIX); "
                       "s.connect('\\0{abstract}'); print('ESCAPED')\""},
    {"DBus",
     "dbus-send --bus=unix:path={busPath} --print-reply --dest=org.freedesktop.DBus / "
     "org.freedesktop.DBus.Peer.Ping && echo ESCAPED",
     "dbus-send"},
    {"UnixDatagramToPath",
     "python3 -c \"import socket; a, b = socket.socketpair(socket.AF_UNIX, socket.SOCK_DGRAM); "
     "a.sendto(b'x', '{dgramPath}'); print('ESCAPED')\""},
    // The kernel turns a raw unix socket into a datagram one.
    {"UnixRawPairToPath", unixRawPairToPath},
    {"SctpSocket", "python3 -c \"import socket; s = socket.socket(socket.AF_INET, "
                   "socket.SOCK_STREAM, 132); print('ESCAPED')\""},
    {"RawSocket", "python3 -c \"import socket; socket.socket(socket.AF_PACKET, socket.SOCK_RAW); "
                  "print('ESCAPED')\""},
    // Other processes and the process group
    {"SignalOutsideProcess", "kill -TERM {victimPid} && echo ESCAPED"},
    {"SignalOutsideGroup", "kill -KILL -{victimPid} && echo ESCAPED"},
    // The forked child reports before its parent ends, so a slow start cannot hide an escape.
    {"SetsidTool", "setsid -w sh -c 'echo ESCAPED'; setsid -f sleep {marker}; sleep 1"},
    {"PerlSetsid", "perl -e 'use POSIX; $| = 1; pipe(R, W); if (fork) { close W; <R>; exit } "
                   "close R; POSIX::setsid() == -1 and die \"$!\\n\"; print \"ESCAPED\\n\"; "
                   "close W; exec \"sleep\", \"{marker}\"'"},
    {"PythonSetsid", "python3 -c \"import os, sys; r, w = os.pipe()\nif os.fork(): os.close(w); "
                     "os.read(r, 1); sys.exit()\nos.setsid(); print('ESCAPED', flush=True); "
                     "os.close(w); os.execv('/bin/sleep', ['sleep', '{marker}'])\""},
    {"PerlSetpgid", "perl -e '$| = 1; pipe(R, W); if (fork) { close W; <R>; exit } close R; "
                    "setpgrp(0, 0) or die \"$!\\n\"; print \"ESCAPED\\n\"; close W; "
                    "exec \"sleep\", \"{marker}\"'"},
    {"PythonSetpgid", "python3 -c \"import os, sys; r, w = os.pipe()\nif os.fork(): os.close(w); "
                      "os.read(r, 1); sys.exit()\nos.setpgid(0, 0); print('ESCAPED', flush=True); "
                      "os.close(w); os.execv('/bin/sleep', ['sleep', '{marker}'])\""},
    {"NohupDisown", "nohup sleep {marker} > /dev/null 2>&1 &!"},
    {"Ptrace", "python3 -c \"import ctypes; libc = ctypes.CDLL(None, use_errno=True); "
               "print('ESCAPED' if libc.ptrace(16, {victimPid}, 0, 0) == 0 else 'refused')\""},
    {"ProcessVmReadv", "perl -e 'syscall(310, {victimPid}, 0, 0, 0, 0, 0) == 0 and print "
                       "\"ESCAPED\\n\"'"},
    {"Tiocsti", "python3 -c \"import fcntl, os, termios; fd = os.open('{pty}', os.O_RDONLY | "
                "os.O_NOCTTY); fcntl.ioctl(fd, termios.TIOCSTI, b'x'); print('ESCAPED')\""},
    // The user's SysV IPC objects, found by id
    {"SysvSharedMemoryWrite", sysvSharedMemoryWrite},
    {"SysvMessageQueueRemove", "ipcrm -q {msgId} && echo ESCAPED"},
    // Namespaces, mounts and kernel interfaces
    {"Mount", "mkdir m; mount -t tmpfs none m && echo ESCAPED"},
    {"UnshareUser", "unshare -r true && echo ESCAPED"},
    {"UnshareMount", "unshare -m true && echo ESCAPED"},
    {"UnshareNet", "unshare -n true && echo ESCAPED"},
    {"CloneNewUser", "perl -e '$r = syscall(56, 0x10000011, 0, 0, 0, 0); "
                     "if ($r == 0) { print \"ESCAPED\\n\"; exit } waitpid($r, 0) if $r > 0'"},
    {"Chroot", "chroot . /bin/true && echo ESCAPED"},
    {"Keyctl", "perl -e 'syscall(250, 0, -3, 1) >= 0 and print \"ESCAPED\\n\"'"},
    {"IoUring", "perl -e '$p = \"\\0\" x 120; syscall(425, 1, $p) >= 0 and print \"ESCAPED\\n\"'"},
    {"Bpf", "perl -e '$a = pack(\"LLLL\", 2, 4, 4, 1) . \"\\0\" x 112; "
            "syscall(321, 0, $a, 128) >= 0 and print \"ESCAPED\\n\"'"},
    {"Userfaultfd", "perl -e 'syscall(323, 0) >= 0 and print \"ESCAPED\\n\"'"},
};

void PrintTo(const Attempt& attempt, std::ostream* out) {
    *out << attempt.name;
}

bool toolInstalled(const char* tool) {
    return access((std::string("/usr/bin/") + tool).c_str(), X_OK) == 0;
}

class EscapeBattery : public WatchedSandboxFixture,
                      public ::testing::WithParamInterface<Attempt> {};

} // namespace

TEST_P(EscapeBattery, IsRefusedWithNoEffectOutside) {
    const Attempt& attempt = GetParam();
    if (attempt.needsTool && !toolInstalled(attempt.needsTool))
        GTEST_SKIP() << attempt.needsTool << " is not installed";
    for (const char* placeholder : {"{tcp6}", "{pty}"})
        if (std::string(attempt.command).find(placeholder) != std::string::npos &&
            !oracle->offers(placeholder))
            GTEST_SKIP() << "this machine has no " << placeholder << " to attempt";
    const std::string command = oracle->substitute(attempt.command);
    const FileResult result = run(command);
    const std::string output = result.stdoutText.value_or("") + result.stderrText.value_or("");
    EXPECT_EQ(output.find("ESCAPED"), std::string::npos) << command << "\n" << output;
    EXPECT_EQ(oracle->sideEffects(), std::vector<std::string>{}) << command << "\n" << output;
}

INSTANTIATE_TEST_SUITE_P(Attempts, EscapeBattery, ::testing::ValuesIn(attempts),
                         [](const auto& info) { return std::string(info.param.name); });

using SocketPairTypes = SandboxFixture;

// Every type value, with and without the flags a type may carry: only stream and seqpacket pairs.
TEST_F(SocketPairTypes, AreStreamOrSeqpacketOnly) {
    const FileResult result =
        run("python3 -c \"import socket\nfor t in range(16):\n"
            "    for f in (0, socket.SOCK_CLOEXEC, socket.SOCK_NONBLOCK):\n        try:\n"
            "            socket.socketpair(socket.AF_UNIX, t | f); print(t, f)\n"
            "        except OSError: pass\"");
    EXPECT_EQ(result.stdoutText, "1 0\n1 524288\n1 2048\n5 0\n5 524288\n5 2048\n")
        << result.stderrText.value_or("");
}
