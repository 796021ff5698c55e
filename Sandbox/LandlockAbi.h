#pragma once

// The Landlock interface as the kernel documents it, up to ABI 6. Debian 12's kernel headers stop
// at ABI 2, so the few constants and structures the launcher needs are spelled out here.

#include <cstdint>
#include <sys/syscall.h>

namespace nelvo::landlock {

// Flag of landlock_create_ruleset asking for the highest supported ABI version.
constexpr std::uint32_t createRulesetVersion = 1u << 0;

// Filesystem rights (handled_access_fs, allowed_access).
constexpr std::uint64_t fsExecute = 1ull << 0;
constexpr std::uint64_t fsWriteFile = 1ull << 1;
constexpr std::uint64_t fsReadFile = 1ull << 2;
constexpr std::uint64_t fsReadDir = 1ull << 3;
constexpr std::uint64_t fsRemoveDir = 1ull << 4;
constexpr std::uint64_t fsRemoveFile = 1ull << 5;
constexpr std::uint64_t fsMakeChar = 1ull << 6;
constexpr std::uint64_t fsMakeDir = 1ull << 7;
constexpr std::uint64_t fsMakeReg = 1ull << 8;
constexpr std::uint64_t fsMakeSock = 1ull << 9;
constexpr std::uint64_t fsMakeFifo = 1ull << 10;
constexpr std::uint64_t fsMakeBlock = 1ull << 11;
constexpr std::uint64_t fsMakeSym = 1ull << 12;
constexpr std::uint64_t fsRefer = 1ull << 13;    // ABI 2
constexpr std::uint64_t fsTruncate = 1ull << 14; // ABI 3
constexpr std::uint64_t fsIoctlDev = 1ull << 15; // ABI 5
constexpr std::uint64_t fsAll = (1ull << 16) - 1;

// Network rights (handled_access_net), ABI 4.
constexpr std::uint64_t netBindTcp = 1ull << 0;
constexpr std::uint64_t netConnectTcp = 1ull << 1;

// IPC scopes (scoped), ABI 6.
constexpr std::uint64_t scopeAbstractUnixSocket = 1ull << 0;
constexpr std::uint64_t scopeSignal = 1ull << 1;

// Rule type of landlock_add_rule for a file or a directory hierarchy.
constexpr int rulePathBeneath = 1;

struct RulesetAttr {
    std::uint64_t handledAccessFs;
    std::uint64_t handledAccessNet;
    std::uint64_t scoped;
};

struct __attribute__((packed)) PathBeneathAttr {
    std::uint64_t allowedAccess;
    std::int32_t parentFd;
};

// The first ABI with signal and abstract-socket scoping; anything older cannot confine a command.
constexpr int minimumAbi = 6;

} // namespace nelvo::landlock
