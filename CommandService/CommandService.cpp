#include "CommandService.h"

#include "CommandRequest.h"
#include "FolderBookmark.h"
#include "FolderFiles.h"
#include "ProcessTree.h"
#include "ProtocolLimits.h"
#include "ServiceWire.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>

namespace nelvo::CommandService {

namespace {

using Clock = std::chrono::system_clock;

ServiceReply failure(const FileFailure& error) {
    return ServiceReply{.error = std::string(error.rawValue())};
}

ServiceReply failureOf(std::exception_ptr error) {
    return failure(FileFailure::of(std::move(error)));
}

// Runs one command on a worker thread and signals `done` when its reply is ready.
class Worker {
public:
    Worker(CommandRequest request, ResolvedFolder folder)
        : request_(std::move(request)), folder_(std::move(folder)),
          done_(::eventfd(0, EFD_CLOEXEC)) {
        thread_ = std::thread([this] { run(); });
    }
    ~Worker() {
        if (thread_.joinable())
            thread_.join();
    }

    int doneFd() const { return done_.get(); }
    CommandCancellation& cancellation() { return cancellation_; }
    ServiceReply reply() {
        thread_.join();
        return std::move(*reply_);
    }

private:
    void run() {
        try {
            const FileResult result = FolderFiles::perform(request_.command, folder_.path,
                                                           request_.writable, {}, cancellation_);
            reply_ = ServiceReply{.result = toJson(result)};
        } catch (...) {
            reply_ = failureOf(std::current_exception());
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(done_.get(), &one, sizeof one);
    }

    CommandRequest request_;
    ResolvedFolder folder_;
    CommandCancellation cancellation_;
    FileDescriptor done_;
    std::optional<ServiceReply> reply_;
    std::thread thread_;
};

[[noreturn]] void stopEverythingAndExit(Worker& worker) {
    worker.cancellation().cancel();
    ProcessTree::killAll();
    // The worker may still be inside the command; ending the process here ends it too.
    std::_Exit(0);
}

void send(int socket, const ServiceReply& reply) {
    try {
        writeFrame(socket, encodeServiceReply(reply));
    } catch (const std::exception&) {
        // The companion left before the answer: it no longer waits for one.
    }
}

int answer(int socket, const ServiceReply& reply) {
    send(socket, reply);
    ProcessTree::killAll();
    return 0;
}

// Waits for the worker's reply while watching the socket and the time limit.
int supervise(int socket, Worker& worker, Clock::time_point stopAt) {
    while (true) {
        pollfd watched[2] = {{worker.doneFd(), POLLIN, 0}, {socket, POLLIN | POLLRDHUP, 0}};
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(stopAt - Clock::now());
        const int ready = ::poll(watched, 2, int(std::clamp<long>(left.count(), 0, 1000)));
        if (ready < 0 && errno != EINTR)
            stopEverythingAndExit(worker);
        if (watched[0].revents)
            return answer(socket, worker.reply());
        // Anything on the socket while the command runs is the companion going away.
        if (watched[1].revents)
            stopEverythingAndExit(worker);
        if (Clock::now() >= stopAt) {
            // The command overran its deadline: stop it before saying so.
            worker.cancellation().cancel();
            ProcessTree::killAll();
            send(socket, failure(FileFailure::offline));
            std::_Exit(0);
        }
    }
}

} // namespace

int serve(int socket) {
    ProcessTree::adoptOrphans();
    const auto received = Clock::now();
    std::optional<std::string> frame;
    try {
        frame = readFrame(socket);
    } catch (const std::exception&) {
        return 1;
    }
    if (!frame)
        return 0;

    CommandRequest request;
    ResolvedFolder folder;
    try {
        request = commandRequestFromJson(parseJson(*frame));
        folder = resolveBookmark(request.bookmark);
    } catch (...) {
        return answer(socket, failureOf(std::current_exception()));
    }
    // The service answers within this time of receiving a request, whatever the command does.
    const auto stopAt = std::min(request.command.deadline, received + limits::serviceAnswer);
    Worker worker(std::move(request), std::move(folder));
    return supervise(socket, worker, stopAt);
}

} // namespace nelvo::CommandService
