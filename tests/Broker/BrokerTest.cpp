#include "BrokerClient.h"
#include "FileFailure.h"
#include "ProcessSeal.h"
#include "ServiceWire.h"
#include "Uuid.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace nelvo;
namespace fs = std::filesystem;

namespace {

// An installation in a temporary directory whose programs are copies of the recording program.
class BrokerTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = fs::temp_directory_path() / ("nelvo-broker-" + Uuid::random().text());
        fs::create_directories(base_ / "libexec");
        layout_ = {.companion = base_ / "nelvo-local", .programs = base_ / "libexec"};
        record_ = base_ / "record.txt";
        ::setenv("NELVO_TEST_RECORD", record_.c_str(), 1);
        ::setenv("NELVO_TEST_SESSION", std::to_string(::getsid(0)).c_str(), 1);
    }
    void TearDown() override { fs::remove_all(base_); }

    void install(const fs::path& where, fs::perms permissions = fs::perms(0755)) {
        fs::copy_file(NELVO_RECORDING_PROGRAM, where);
        fs::permissions(where, permissions);
    }

    // The record once a whole line has arrived, or whatever is there when the wait ends.
    std::string recorded(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        const auto giveUp = std::chrono::steady_clock::now() + wait;
        std::string text;
        do {
            std::ifstream file(record_);
            text.assign(std::istreambuf_iterator<char>(file), {});
            if (text.ends_with('\n'))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < giveUp);
        return text;
    }

    fs::path base_;
    fs::path record_;
    InstallLayout layout_;
};

// A program started for one call gets its socket, the launcher when it is the command service and
// one is installed, and no other descriptor.
struct StartCase {
    const char* name;
    std::vector<const char*> installed;
    FileDescriptor (BrokerClient::*start)();
    const char* record;
};

void PrintTo(const StartCase& row, std::ostream* out) {
    *out << row.name;
}

class StartedProgram : public BrokerTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartedProgram, GetsOnlyItsSocket) {
    for (const char* program : GetParam().installed)
        install(layout_.programs / program);
    BrokerClient broker = BrokerClient::start(layout_);
    const FileDescriptor socket = (broker.*GetParam().start)();
    EXPECT_EQ(readFrame(socket.get()), "ok");
    EXPECT_EQ(recorded(), GetParam().record);
}

INSTANTIATE_TEST_SUITE_P(
    Broker, StartedProgram,
    ::testing::Values(
        StartCase{"ServiceWithTheLauncher",
                  {"nelvo-command-service", "nelvo-sandbox"},
                  &BrokerClient::startCommandService,
                  "started --launcher-fd 4 same-session socket launcher closed-above\n"},
        StartCase{"ServiceWithoutALauncherWhenThereIsNone",
                  {"nelvo-command-service"},
                  &BrokerClient::startCommandService,
                  "started --launcher-fd -1 same-session socket closed-above\n"},
        StartCase{"KeychainHelper",
                  {"nelvo-keychain"},
                  &BrokerClient::startKeychainHelper,
                  "started same-session socket closed-above\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The companion then reads its stored connection as absent: it is not paired.
TEST_F(BrokerTest, KeychainHelperNotInstalledIsAccessDenied) {
    install(layout_.programs / "nelvo-command-service");
    BrokerClient broker = BrokerClient::start(layout_);
    try {
        broker.startKeychainHelper();
        ADD_FAILURE() << "started a keychain helper that is not installed";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure.kind(), FileFailure::accessDenied);
    }
}

TEST_F(BrokerTest, RelaunchStartsTheCompanionInItsOwnSession) {
    install(layout_.companion);
    BrokerClient broker = BrokerClient::start(layout_);
    broker.relaunch({"--from-relaunch", "two words"});
    EXPECT_EQ(recorded(), "started --from-relaunch two words new-session no-socket closed-above\n");
}

// A package upgrade puts a new file in the companion's place while it runs: the relaunch starts
// that one. One that anybody else may write to is refused like any other program.
TEST_F(BrokerTest, RelaunchStartsTheBuildInstalledSinceTheStart) {
    install(layout_.companion);
    BrokerClient broker = BrokerClient::start(layout_);
    fs::rename(layout_.companion, base_ / "old-build");
    install(layout_.companion);
    broker.relaunch({"--new"});
    EXPECT_EQ(recorded(), "started --new new-session no-socket closed-above\n");
}

TEST_F(BrokerTest, RelaunchRefusesACompanionOthersMayRewrite) {
    install(layout_.companion);
    BrokerClient broker = BrokerClient::start(layout_);
    fs::permissions(layout_.companion, fs::perms(0777));
    EXPECT_THROW(broker.relaunch({}), FileFailure);
    EXPECT_EQ(recorded(std::chrono::milliseconds(300)), "");
}

TEST_F(BrokerTest, ExitsWhenTheCompanionGoesAway) {
    std::optional<BrokerClient> broker = BrokerClient::start(layout_);
    broker.reset();
    int status = 0;
    ::alarm(10);
    const pid_t ended = ::waitpid(-1, &status, 0);
    ::alarm(0);
    ASSERT_GT(ended, 0);
    EXPECT_TRUE(WIFEXITED(status));
}

// The one child of `parent`, from the kernel's list of its children.
pid_t onlyChildOf(pid_t parent) {
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                           "/children");
    pid_t child = -1;
    children >> child;
    return child;
}

// In a forked companion stand-in: starts the broker, seals itself if asked, has a service started
// and opens the fresh service's memory for writing. Exits 0 when that succeeded.
int openFreshServiceMemory(const InstallLayout& layout, bool sealed) {
    const pid_t companion = ::fork();
    if (companion == 0) {
        BrokerClient broker = BrokerClient::start(layout);
        if (sealed)
            ProcessSeal::apply();
        const FileDescriptor socket = broker.startCommandService();
        const pid_t service = onlyChildOf(onlyChildOf(::getpid()));
        const FileDescriptor memory(
            ::open(("/proc/" + std::to_string(service) + "/mem").c_str(), O_RDWR | O_CLOEXEC));
        ::_exit(memory.valid() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(companion, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// The moment after its start, before a service could make itself untraceable, is covered by the
// seal's Landlock domain, and by the service being non-dumpable from its first instruction.
TEST_F(BrokerTest, AFreshServiceIsOutOfTheSealedCompanionsReach) {
    install(layout_.programs / "nelvo-command-service");
    if (::geteuid() == 0)
        EXPECT_EQ(openFreshServiceMemory(layout_, false), 0) << "root may open it unsealed";
    else
        EXPECT_EQ(openFreshServiceMemory(layout_, false), 1) << "the service is dumpable";
    EXPECT_EQ(openFreshServiceMemory(layout_, true), 1);
}

struct IdentityCase {
    const char* name;
    // Prepares the service program at `path` so that it fails the identity checks.
    void (*prepare)(BrokerTest& test, const fs::path& path);
    // A missing service once read as a failed operation rather than a denial.
    FileFailure::Case refusal = FileFailure::io;
};

void PrintTo(const IdentityCase& row, std::ostream* out) {
    *out << row.name;
}

class RefusedProgram : public BrokerTest, public ::testing::WithParamInterface<IdentityCase> {
public:
    using BrokerTest::install;
};

TEST_P(RefusedProgram, IsNeverStarted) {
    const fs::path service = layout_.programs / "nelvo-command-service";
    GetParam().prepare(*this, service);
    if (IsSkipped())
        return;
    BrokerClient broker = BrokerClient::start(layout_);
    try {
        broker.startCommandService();
        ADD_FAILURE() << "the broker started a refused program";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure.kind(), GetParam().refusal);
    }
    EXPECT_EQ(recorded(std::chrono::milliseconds(300)), "");
}

INSTANTIATE_TEST_SUITE_P(
    Broker, RefusedProgram,
    ::testing::Values(
        IdentityCase{"Missing", [](BrokerTest&, const fs::path&) {}, FileFailure::accessDenied},
        IdentityCase{"GroupWritable",
                     [](BrokerTest& t, const fs::path& p) {
                         static_cast<RefusedProgram&>(t).install(p, fs::perms(0775));
                     }},
        IdentityCase{"OthersWritable",
                     [](BrokerTest& t, const fs::path& p) {
                         static_cast<RefusedProgram&>(t).install(p, fs::perms(0757));
                     }},
        IdentityCase{"OwnedByAnotherUser",
                     [](BrokerTest& t, const fs::path& p) {
                         static_cast<RefusedProgram&>(t).install(p);
                         if (::chown(p.c_str(), 65534, 65534) != 0)
                             GTEST_SKIP() << "changing the owner needs root";
                     }},
        IdentityCase{"SymbolicLink",
                     [](BrokerTest& t, const fs::path& p) {
                         static_cast<RefusedProgram&>(t).install(p.string() + ".real");
                         fs::create_symlink(p.string() + ".real", p);
                     }},
        IdentityCase{"Directory", [](BrokerTest&, const fs::path& p) { fs::create_directory(p); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A companion able to write its own installation replaces the service program after the broker
// started; the broker still runs what it took at its start. The swapped-in /bin/true answers
// nothing, unlike the recording program.
struct SwapCase {
    const char* name;
    void (*swap)(const fs::path& program);
};

void PrintTo(const SwapCase& row, std::ostream* out) {
    *out << row.name;
}

class SwappedHelper : public BrokerTest, public ::testing::WithParamInterface<SwapCase> {
protected:
    std::optional<std::string> answerOfAStartedService(BrokerClient& broker) {
        const FileDescriptor socket = broker.startCommandService();
        return readFrame(socket.get());
    }
};

TEST_P(SwappedHelper, AfterTheBrokerStartedChangesNothingItRuns) {
    const fs::path service = layout_.programs / "nelvo-command-service";
    install(service);
    BrokerClient broker = BrokerClient::start(layout_);
    GetParam().swap(service);
    EXPECT_EQ(answerOfAStartedService(broker), "ok");
    // The same swap before the start is what the broker then runs.
    BrokerClient later = BrokerClient::start(layout_);
    EXPECT_EQ(answerOfAStartedService(later), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Broker, SwappedHelper,
    ::testing::Values(SwapCase{"RenamedOver",
                               [](const fs::path& program) {
                                   fs::copy_file("/bin/true", program.string() + ".new");
                                   fs::rename(program.string() + ".new", program);
                               }},
                      SwapCase{"RewrittenInPlace",
                               [](const fs::path& program) {
                                   fs::copy_file("/bin/true", program,
                                                 fs::copy_options::overwrite_existing);
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
