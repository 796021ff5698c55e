#include "Broker.h"

#include "FileFailure.h"
#include "InstalledProgram.h"
#include "Json.h"
#include "ServiceWire.h"
#include "TrustedProgram.h"

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/socket.h>

namespace nelvo::Broker {

namespace {

constexpr const char* serviceProgram = "nelvo-command-service";
constexpr const char* launcherProgram = "nelvo-sandbox";
constexpr const char* keychainProgram = "nelvo-keychain";

void ignoreSignal(int) {}

// Started programs are reaped by the kernel; the broker never waits for a service.
void reapChildrenAutomatically() {
    struct sigaction action {};
    action.sa_handler = ignoreSignal;
    action.sa_flags = SA_NOCLDWAIT | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGCHLD, &action, nullptr);
}

void replyOk(int channel, int attachedFd = -1) {
    writeFrame(channel, encodeJson(Json{{"ok", true}}), attachedFd);
}

// A program started for one call at a time, talking to the companion over a socket of its own.
struct CallProgram {
    FileDescriptor copy; // a sealed, execute-only copy
    // Why the program could not be taken, given to every request for it.
    FileFailure::Case unavailable = FileFailure::io;
};

// The programs the broker will ever start, taken when it is forked, while the companion is not yet
// sealed and has run none of its own code: renaming or rewriting the files afterwards changes
// nothing it runs. A program missing or refused then stays unavailable.
struct Helpers {
    CallProgram commandService;
    FileDescriptor launcher; // a sealed copy, handed to each command service
    CallProgram keychain;
};

template <typename Take>
FileDescriptor takeIfAvailable(Take take, FileFailure::Case* unavailable = nullptr) {
    try {
        return take();
    } catch (const FileFailure& failure) {
        if (unavailable)
            *unavailable = failure.kind();
        return {};
    }
}

CallProgram takeCallProgram(const InstallLayout& layout, const char* name) {
    CallProgram program;
    program.copy =
        takeIfAvailable([&] { return InstalledProgram::sealedCopy(layout.programs / name, true); },
                        &program.unavailable);
    return program;
}

Helpers takeHelpers(const InstallLayout& layout) {
    Helpers helpers;
    helpers.commandService = takeCallProgram(layout, serviceProgram);
    helpers.launcher = takeIfAvailable(
        [&] { return InstalledProgram::sealedCopy(layout.programs / launcherProgram, false); });
    helpers.keychain = takeCallProgram(layout, keychainProgram);
    return helpers;
}

// Starts `program` with its end of a new socket as its first handed descriptor, followed by
// `alsoHanded`, and sends the companion the other end.
void startWithSocket(int channel, const CallProgram& program,
                     const std::vector<std::string>& arguments,
                     const std::vector<int>& alsoHanded = {}) {
    if (!program.copy.valid())
        throw FileFailure(program.unavailable);
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw FileFailure(FileFailure::io);
    const FileDescriptor companionEnd(ends[0]);
    const FileDescriptor programEnd(ends[1]);
    std::vector<int> handed{programEnd.get()};
    handed.insert(handed.end(), alsoHanded.begin(), alsoHanded.end());
    InstalledProgram::start(program.copy, arguments, handed, false);
    replyOk(channel, companionEnd.get());
}

void startCommandService(int channel, const Helpers& helpers) {
    std::vector<int> handed;
    if (helpers.launcher.valid())
        handed.push_back(helpers.launcher.get());
    const std::string launcherFd =
        helpers.launcher.valid() ? std::to_string(serviceLauncherFd) : "-1";
    startWithSocket(channel, helpers.commandService,
                    {serviceProgram, launcherFdArgument, launcherFd}, handed);
}

// A relaunch exists to start the build installed since the companion started, so the companion is
// opened now, not when the broker was forked; it gets the same check as every program the broker
// starts, and the checked descriptor is what runs.
void relaunch(int channel, const InstallLayout& layout, const Json& request) {
    std::vector<std::string> arguments{layout.companion.string()};
    for (const Json& argument : json_field::array(request, "arguments")) {
        if (!argument.is_string())
            throw RecordError("\"arguments\" holds a value that is not text");
        arguments.push_back(argument.get<std::string>());
    }
    const FileDescriptor companion = openTrustedProgram(layout.companion);
    if (!companion.valid()) {
        std::fprintf(stderr, "nelvo-local: not starting %s: it is not installed\n",
                     layout.companion.c_str());
        throw FileFailure(FileFailure::io);
    }
    InstalledProgram::start(companion, arguments, {}, true);
    replyOk(channel);
}

void handle(int channel, const InstallLayout& layout, const Helpers& helpers,
            const std::string& frame) {
    try {
        const Json request = parseJson(frame);
        json_field::requireObject(request, "broker request");
        const std::string kind = json_field::string(request, "request");
        if (kind == "commandService")
            return startCommandService(channel, helpers);
        if (kind == "relaunch")
            return relaunch(channel, layout, request);
        if (kind == "keychainHelper")
            return startWithSocket(channel, helpers.keychain, {keychainProgram});
        throw RecordError("unknown broker request");
    } catch (...) {
        const FileFailure failure = FileFailure::of(std::current_exception());
        writeFrame(channel, encodeJson(Json{{"error", failure.rawValue()}}));
    }
}

} // namespace

void serve(FileDescriptor channel, const InstallLayout& layout) {
    // The sealed companion must not be able to take over this unsealed process by tracing it.
    ::prctl(PR_SET_DUMPABLE, 0);
    reapChildrenAutomatically();
    try {
        const Helpers helpers = takeHelpers(layout);
        // The companion waits for this before it goes on, so nothing it does can come first.
        replyOk(channel.get());
        while (const auto frame = readFrame(channel.get()))
            handle(channel.get(), layout, helpers, *frame);
    } catch (const std::exception&) {
        // A broken channel ends the broker like a closed one.
    }
    ::_exit(0);
}

} // namespace nelvo::Broker
