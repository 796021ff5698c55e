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

// The programs the broker will ever start, taken when it is forked, while the companion is not yet
// sealed and has run none of its own code: renaming or rewriting the files afterwards changes
// nothing it runs. A program missing or refused then stays unavailable.
struct Helpers {
    FileDescriptor commandService; // a sealed, execute-only copy
    // Why the command service could not be taken, given to every request for it.
    FileFailure::Case commandServiceUnavailable = FileFailure::io;
    FileDescriptor launcher; // a sealed copy, handed to each command service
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

Helpers takeHelpers(const InstallLayout& layout) {
    Helpers helpers;
    helpers.commandService = takeIfAvailable(
        [&] { return InstalledProgram::sealedCopy(layout.programs / serviceProgram, true); },
        &helpers.commandServiceUnavailable);
    helpers.launcher = takeIfAvailable(
        [&] { return InstalledProgram::sealedCopy(layout.programs / launcherProgram, false); });
    return helpers;
}

void startCommandService(int channel, const Helpers& helpers) {
    if (!helpers.commandService.valid())
        throw FileFailure(helpers.commandServiceUnavailable);
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw FileFailure(FileFailure::io);
    const FileDescriptor companionEnd(ends[0]);
    const FileDescriptor serviceEnd(ends[1]);
    std::vector<int> handed{serviceEnd.get()};
    if (helpers.launcher.valid())
        handed.push_back(helpers.launcher.get());
    const std::string launcherFd =
        helpers.launcher.valid() ? std::to_string(serviceLauncherFd) : "-1";
    InstalledProgram::start(helpers.commandService,
                            {serviceProgram, launcherFdArgument, launcherFd}, handed, false);
    replyOk(channel, companionEnd.get());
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
