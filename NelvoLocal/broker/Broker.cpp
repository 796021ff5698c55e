#include "Broker.h"

#include "FileFailure.h"
#include "InstalledProgram.h"
#include "Json.h"
#include "ServiceWire.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/socket.h>

namespace nelvo::Broker {

namespace {

constexpr const char* serviceProgram = "nelvo-command-service";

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

void startCommandService(int channel, const InstallLayout& layout) {
    const auto path = layout.programs / serviceProgram;
    const FileDescriptor program = InstalledProgram::open(path);
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw FileFailure(FileFailure::io);
    const FileDescriptor companionEnd(ends[0]);
    const FileDescriptor serviceEnd(ends[1]);
    InstalledProgram::start(program, {path.string()}, serviceEnd.get(), false);
    replyOk(channel, companionEnd.get());
}

void relaunch(int channel, const InstallLayout& layout, const Json& request) {
    std::vector<std::string> arguments{layout.companion.string()};
    for (const Json& argument : json_field::array(request, "arguments")) {
        if (!argument.is_string())
            throw RecordError("\"arguments\" holds a value that is not text");
        arguments.push_back(argument.get<std::string>());
    }
    const FileDescriptor program = InstalledProgram::open(layout.companion);
    InstalledProgram::start(program, arguments, -1, true);
    replyOk(channel);
}

void handle(int channel, const InstallLayout& layout, const std::string& frame) {
    try {
        const Json request = parseJson(frame);
        json_field::requireObject(request, "broker request");
        const std::string kind = json_field::string(request, "request");
        if (kind == "commandService")
            return startCommandService(channel, layout);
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
        while (const auto frame = readFrame(channel.get()))
            handle(channel.get(), layout, *frame);
    } catch (const std::exception&) {
        // A broken channel ends the broker like a closed one.
    }
    ::_exit(0);
}

} // namespace nelvo::Broker
