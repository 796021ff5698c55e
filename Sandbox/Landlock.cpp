#include "LandlockAbi.h"
#include "Layers.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace nelvo::sandbox {

namespace {

using namespace nelvo::landlock;

constexpr const char* layer = "Landlock";

constexpr std::uint64_t readTree = fsReadFile | fsReadDir;
constexpr std::uint64_t readFile = fsReadFile;
// Everything inside the folder, except creating device nodes and driving devices.
constexpr std::uint64_t folderRights = fsAll & ~(fsMakeChar | fsMakeBlock | fsIoctlDev);

struct Grant {
    const char* path;
    std::uint64_t rights;
    bool optional; // granted only when the path exists
};

// The system locations a shell and its usual tools need. Merged /usr covers /bin, /sbin and /lib*.
// In /dev only the harmless character devices can be read: reading a terminal would take another
// program's keystrokes, reading a disk would read every file on it, and /dev/shm holds other
// programs' shared memory. /etc stays closed but for the few files the loader, the C library,
// OpenSSL, git and pip insist on.
constexpr Grant systemGrants[] = {
    {"/usr", readTree | fsExecute, false},
    {"/dev", fsReadDir, false},
    {"/dev/null", readFile | fsWriteFile | fsTruncate, false},
    {"/dev/zero", readFile, false},
    {"/dev/full", readFile, true},
    {"/dev/random", readFile, false},
    {"/dev/urandom", readFile, false},
    {"/etc/ld.so.cache", readFile, true},
    {"/etc/localtime", readFile, true},
    {"/etc/locale.alias", readFile, true},
    {"/etc/ssl/openssl.cnf", readFile, true},
    {"/etc/gitconfig", readFile, true},
    // pip, also when it sets up a venv: platform detection, and Python's mimetypes, which fails
    // on an unreadable table.
    {"/etc/debian_version", readFile, true},
    {"/etc/mime.types", readFile, true},
};

long createRuleset(const RulesetAttr* attr, std::size_t size, std::uint32_t flags) {
    return syscall(SYS_landlock_create_ruleset, attr, size, flags);
}

StepResult addRule(int ruleset, const char* path, std::uint64_t rights, bool optional) {
    const int fd = open(path, O_PATH | O_CLOEXEC);
    if (fd < 0) {
        if (optional && errno == ENOENT)
            return std::nullopt;
        return LayerFailure{layer, path, errno};
    }
    const PathBeneathAttr rule{rights, fd};
    const long added = syscall(SYS_landlock_add_rule, ruleset, rulePathBeneath, &rule, 0);
    const int saved = errno;
    close(fd);
    if (added != 0)
        return LayerFailure{layer, path, saved};
    return std::nullopt;
}

} // namespace

StepResult restrictWithLandlock(const char* root, const View& view) {
    const long abi = createRuleset(nullptr, 0, createRulesetVersion);
    if (abi < 0)
        return LayerFailure{layer, "not available in this kernel", errno};
    if (abi < minimumAbi)
        return LayerFailure{layer, "ABI 6 or newer needed (kernel 6.12)", 0};

    const RulesetAttr attr{fsAll, netBindTcp | netConnectTcp,
                           scopeAbstractUnixSocket | scopeSignal};
    const long ruleset = createRuleset(&attr, sizeof attr, 0);
    if (ruleset < 0)
        return LayerFailure{layer, "ruleset", errno};
    const int fd = static_cast<int>(ruleset);

    StepResult failure = addRule(fd, root, folderRights, false);
    for (const Grant& grant : systemGrants)
        if (!failure)
            failure = addRule(fd, grant.path, grant.rights, grant.optional);
    // The private /tmp and the namespace's own procfs show nothing of the user's other programs.
    if (!failure && view.privateTmp)
        failure = addRule(fd, "/tmp", folderRights, false);
    if (!failure && view.privateProc)
        failure = addRule(fd, "/proc", readTree, false);
    // TCP bind and connect are handled with no rule at all: both are refused everywhere.
    if (!failure && syscall(SYS_landlock_restrict_self, fd, 0) != 0)
        failure = LayerFailure{layer, "restrict_self", errno};
    close(fd);
    return failure;
}

} // namespace nelvo::sandbox
