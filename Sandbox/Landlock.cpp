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
// /etc stays closed but for the few files the loader, the C library, OpenSSL and git insist on.
constexpr Grant systemGrants[] = {
    {"/usr", readTree | fsExecute, false},
    {"/dev", readTree, false},
    {"/dev/null", fsWriteFile | fsTruncate, false},
    {"/etc/ld.so.cache", readFile, true},
    {"/etc/localtime", readFile, true},
    {"/etc/locale.alias", readFile, true},
    {"/etc/ssl/openssl.cnf", readFile, true},
    {"/etc/gitconfig", readFile, true},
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

StepResult restrictWithLandlock(const char* root) {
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
    // TCP bind and connect are handled with no rule at all: both are refused everywhere.
    if (!failure && syscall(SYS_landlock_restrict_self, fd, 0) != 0)
        failure = LayerFailure{layer, "restrict_self", errno};
    close(fd);
    return failure;
}

} // namespace nelvo::sandbox
