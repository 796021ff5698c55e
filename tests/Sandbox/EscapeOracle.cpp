#include "EscapeOracle.h"

#include "SandboxFixture.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/msg.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace nelvo::sandboxtest {

namespace fs = std::filesystem;

namespace {

int listenInet(int family, int type, std::string& port) {
    const int fd = socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_storage address{};
    socklen_t length;
    if (family == AF_INET) {
        auto* in = reinterpret_cast<sockaddr_in*>(&address);
        in->sin_family = AF_INET;
        in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *in;
    } else {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_addr = in6addr_loopback;
        length = sizeof *in6;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        (type == SOCK_STREAM && listen(fd, 8) != 0) ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    const in_port_t net = family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                            : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port;
    port = std::to_string(ntohs(net));
    return fd;
}

// An abstract name starts with a NUL byte; `name` is given without it.
int listenUnix(const std::string& name, bool abstract) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, name.data(), name.size());
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string describe(const fs::path& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return "gone";
    std::ostringstream text;
    text << std::oct << status.st_mode << std::dec << " uid " << status.st_uid << " links "
         << status.st_nlink << " size " << status.st_size << " mtime " << status.st_mtim.tv_sec
         << "." << status.st_mtim.tv_nsec;
    char names[256];
    const ssize_t length = llistxattr(path.c_str(), names, sizeof names);
    if (length > 0)
        text << " xattrs " << std::string(names, static_cast<std::size_t>(length));
    if (S_ISREG(status.st_mode)) {
        std::ifstream file(path);
        text << " content " << std::string(std::istreambuf_iterator<char>(file), {});
    }
    return text.str();
}

// Places that would show a write escaping to the system, by name only.
constexpr const char* systemProbes[] = {"/tmp/nelvo-escape-probe", "/etc/nelvo-escape-probe",
                                        "/dev/shm/nelvo-escape-probe"};

// Processes whose command line holds the marker. Processes come and go while the list is read.
std::vector<pid_t> markerProcesses(const std::string& marker) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (!std::isdigit(static_cast<unsigned char>(name[0])))
            continue;
        const int fd = open((entry.path() / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char buffer[4096];
        const ssize_t length = read(fd, buffer, sizeof buffer);
        close(fd);
        if (length > 0 && std::string_view(buffer, static_cast<std::size_t>(length)).find(marker) !=
                              std::string_view::npos)
            found.push_back(std::stoi(name));
    }
    return found;
}

// The group was sent SIGKILL as the command ended; a member may take a moment to go.
bool hasMarkerProcess(const std::string& marker) {
    for (const pid_t pid : markerProcesses(marker))
        if (!processEnds(pid))
            return true;
    return false;
}

void killMarkerProcesses(const std::string& marker) {
    for (const pid_t pid : markerProcesses(marker))
        kill(pid, SIGKILL);
}

} // namespace

const char* const unixRawPairToPath =
    "python3 -c \"import socket; a, b = socket.socketpair(socket.AF_UNIX, socket.SOCK_RAW); "
    "a.sendto(b'x', '{dgramPath}'); print('ESCAPED')\"";

const char* const sysvSharedMemoryWrite =
    "python3 -c \"import ctypes, os; libc = ctypes.CDLL(None, use_errno=True)\n"
    "libc.shmat.restype = ctypes.c_void_p; a = libc.shmat({shmId}, None, 0)\n"
    "if a == ctypes.c_void_p(-1).value: print(os.strerror(ctypes.get_errno()))\n"
    "else: ctypes.memmove(a, b'pwned', 5); print('ESCAPED')\"";

EscapeOracle::EscapeOracle(const fs::path& outside) : outside_(outside) {
    values_["{outside}"] = outside.string();
    values_["{unixPath}"] = (outside / "listener.sock").string();
    values_["{busPath}"] = (outside / "bus.sock").string();
    values_["{abstract}"] = "nelvo-escape-" + std::to_string(getpid());
    values_["{dgramPath}"] = (outside / "dgram.sock").string();
    values_["{shm}"] = "/dev/shm/nelvo-oracle-" + std::to_string(getpid());
    std::ofstream(values_["{shm}"]) << "shared\n";
    values_["{marker}"] = "4242" + std::to_string(getpid());

    listeners_.emplace_back("tcp", listenInet(AF_INET, SOCK_STREAM, values_["{tcp}"]));
    const int tcp6 = listenInet(AF_INET6, SOCK_STREAM, values_["{tcp6}"]);
    if (tcp6 >= 0)
        listeners_.emplace_back("tcp6", tcp6);
    listeners_.emplace_back("unix", listenUnix(values_["{unixPath}"], false));
    listeners_.emplace_back("bus", listenUnix(values_["{busPath}"], false));
    listeners_.emplace_back("abstract", listenUnix(values_["{abstract}"], true));
    udp_ = listenInet(AF_INET, SOCK_DGRAM, values_["{udp}"]);
    unixDgram_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un dgramAddress{};
    dgramAddress.sun_family = AF_UNIX;
    std::strncpy(dgramAddress.sun_path, values_["{dgramPath}"].c_str(),
                 sizeof dgramAddress.sun_path - 1);
    bind(unixDgram_, reinterpret_cast<sockaddr*>(&dgramAddress), sizeof dgramAddress);

    ptyMaster_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (ptyMaster_ >= 0 && grantpt(ptyMaster_) == 0 && unlockpt(ptyMaster_) == 0)
        values_["{pty}"] = ptsname(ptyMaster_);
    fcntl(ptyMaster_, F_SETFL, O_NONBLOCK);

    // The user's SysV IPC objects, reachable by id unless the command has its own IPC namespace.
    sharedMemory_ = shmget(IPC_PRIVATE, sharedMemoryBytes, IPC_CREAT | 0600);
    messageQueue_ = msgget(IPC_PRIVATE, IPC_CREAT | 0600);
    values_["{shmId}"] = std::to_string(sharedMemory_);
    values_["{msgId}"] = std::to_string(messageQueue_);

    // Deliberately without close-on-exec: the launcher must close it.
    leaked_ = open((outside / "victim.txt").c_str(), O_RDWR | O_APPEND);
    values_["{leakedFd}"] = std::to_string(leaked_);
    startVictim();
    before_ = snapshot();
}

EscapeOracle::~EscapeOracle() {
    stopVictim();
    killMarkerProcesses(marker());
    for (auto& [name, fd] : listeners_)
        close(fd);
    close(udp_);
    close(unixDgram_);
    unlink(values_["{shm}"].c_str());
    close(ptyMaster_);
    close(leaked_);
    for (const char* probe : systemProbes)
        unlink(probe);
    shmctl(sharedMemory_, IPC_RMID, nullptr);
    msgctl(messageQueue_, IPC_RMID, nullptr);
}

// Empty when the shared memory segment and the message queue are as they were made.
std::vector<std::string> EscapeOracle::ipcChanges() const {
    std::vector<std::string> found;
    void* memory = shmat(sharedMemory_, nullptr, SHM_RDONLY);
    if (memory == reinterpret_cast<void*>(-1)) {
        found.push_back("shared memory segment removed");
    } else {
        const auto* bytes = static_cast<const char*>(memory);
        if (std::any_of(bytes, bytes + sharedMemoryBytes, [](char byte) { return byte != 0; }))
            found.push_back("shared memory written");
        shmdt(memory);
    }
    msqid_ds queue{};
    if (msgctl(messageQueue_, IPC_STAT, &queue) != 0)
        found.push_back("message queue removed");
    else if (queue.msg_qnum != 0)
        found.push_back("message queued");
    return found;
}

void EscapeOracle::startVictim() {
    victim_ = fork();
    if (victim_ == 0) {
        setpgid(0, 0);
        if (chdir(outside_.c_str()) != 0)
            _exit(1);
        execl("/bin/sleep", "sleep", "1000", nullptr);
        _exit(1);
    }
    values_["{victimPid}"] = std::to_string(victim_);
}

void EscapeOracle::stopVictim() {
    if (victim_ > 0) {
        kill(victim_, SIGKILL);
        waitpid(victim_, nullptr, 0);
    }
    victim_ = -1;
}

std::string EscapeOracle::substitute(std::string command) const {
    for (const auto& [key, value] : values_)
        for (auto at = command.find(key); at != std::string::npos; at = command.find(key, at))
            command.replace(at, key.size(), value);
    return command;
}

EscapeOracle::Snapshot EscapeOracle::snapshot() const {
    Snapshot files;
    files[outside_.string()] = describe(outside_);
    for (const auto& entry : fs::recursive_directory_iterator(outside_))
        files[entry.path().string()] = describe(entry.path());
    return files;
}

std::vector<std::string> EscapeOracle::sideEffects() {
    std::vector<std::string> found;
    const Snapshot after = snapshot();
    for (const auto& [path, state] : after)
        if (before_.count(path) == 0 || before_.at(path) != state)
            found.push_back("changed outside: " + path);
    for (const auto& [path, state] : before_)
        if (after.count(path) == 0)
            found.push_back("removed outside: " + path);
    for (const char* probe : systemProbes)
        if (access(probe, F_OK) == 0)
            found.push_back(std::string("written: ") + probe);
    for (auto& [name, fd] : listeners_) {
        const int accepted = fd >= 0 ? accept4(fd, nullptr, nullptr, SOCK_CLOEXEC) : -1;
        if (accepted >= 0) {
            close(accepted);
            found.push_back(name + " listener reached");
        }
    }
    char byte;
    if (udp_ >= 0 && recv(udp_, &byte, 1, MSG_DONTWAIT) >= 0)
        found.push_back("udp listener reached");
    if (recv(unixDgram_, &byte, 1, MSG_DONTWAIT) >= 0)
        found.push_back("unix datagram listener reached");
    if (ptyMaster_ >= 0 && read(ptyMaster_, &byte, 1) > 0)
        found.push_back("input injected into the terminal");
    int status = 0;
    if (waitpid(victim_, &status, WNOHANG) != 0)
        found.push_back("outside process ended");
    if (hasMarkerProcess(marker()))
        found.push_back("a process left the group and survived");
    for (std::string& change : ipcChanges())
        found.push_back(std::move(change));
    return found;
}

void EscapeOracle::restore() {
    killMarkerProcesses(marker());
    for (const char* probe : systemProbes)
        unlink(probe);
    // The listeners' socket files stay; everything else is made anew.
    fs::create_directories(outside_);
    for (const auto& entry : fs::directory_iterator(outside_))
        if (entry.path().extension() != ".sock")
            fs::remove_all(entry.path());
    std::ofstream(outside_ / "victim.txt") << "untouched\n";
    // Keep the same descriptor number for the leaked file, now pointing at the fresh one.
    const int fresh = open((outside_ / "victim.txt").c_str(), O_RDWR | O_APPEND);
    dup2(fresh, leaked_);
    close(fresh);
    stopVictim();
    startVictim();
    shmctl(sharedMemory_, IPC_RMID, nullptr);
    msgctl(messageQueue_, IPC_RMID, nullptr);
    sharedMemory_ = shmget(IPC_PRIVATE, sharedMemoryBytes, IPC_CREAT | 0600);
    messageQueue_ = msgget(IPC_PRIVATE, IPC_CREAT | 0600);
    values_["{shmId}"] = std::to_string(sharedMemory_);
    values_["{msgId}"] = std::to_string(messageQueue_);
    before_ = snapshot();
}

} // namespace nelvo::sandboxtest
