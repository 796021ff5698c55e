#include "KeychainHelper.h"

#include "ServiceWire.h"
#include "async/Clock.h"
#include "async/TaskHandle.h"
#include "async/Worker.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>

namespace nelvo::keychain_helper {

namespace {

using keychain_wire::Reply;

Starter& currentStarter() {
    static Starter starter;
    return starter;
}

// The call made last; the next one starts once it has ended.
std::optional<TaskHandle<std::optional<Reply>>>& lastCall() {
    static std::optional<TaskHandle<std::optional<Reply>>> call;
    return call;
}

// Collects one reply frame from the helper's socket as it arrives, on the main thread, and settles
// `frame` with it, or with nothing when the helper closes first or announces more than a reply
// can hold.
class FrameReader {
public:
    FrameReader(int socket, Completion<std::optional<std::string>> frame)
        : socket_(socket), frame_(std::move(frame)), notifier_(socket, QSocketNotifier::Read) {
        ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) | O_NONBLOCK);
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { readAvailable(); });
    }

private:
    void readAvailable() {
        char chunk[4096];
        ssize_t got;
        while ((got = ::read(socket_, chunk, sizeof chunk)) > 0) {
            received_.append(chunk, std::size_t(got));
            if (const auto settled = frameOrRefusal())
                return finish(*settled);
        }
        if (got == 0 || (errno != EAGAIN && errno != EINTR))
            finish(std::nullopt);
    }

    // The whole frame, nothing for a frame that can never be a reply, or no decision yet.
    std::optional<std::optional<std::string>> frameOrRefusal() const {
        if (received_.size() < frameHeaderBytes)
            return std::nullopt;
        const std::size_t length = frameLength(received_);
        if (length > keychain_wire::maxFrameBytes)
            return std::optional<std::string>();
        if (received_.size() < frameHeaderBytes + length)
            return std::nullopt;
        return received_.substr(frameHeaderBytes, length);
    }

    void finish(std::optional<std::string> frame) {
        notifier_.setEnabled(false);
        frame_.succeed(std::move(frame));
    }

    int socket_;
    Completion<std::optional<std::string>> frame_;
    QSocketNotifier notifier_;
    std::string received_;
};

Task<void> giveUpAfterTimeLimit(Completion<std::optional<std::string>> frame) {
    co_await Clock::current().sleepFor(keychain_wire::timeLimit);
    frame.succeed(std::nullopt);
}

Task<std::optional<std::string>> exchange(std::string request) {
    FileDescriptor socket;
    try {
        auto start = [starter = currentStarter()] {
            return starter ? starter() : FileDescriptor();
        };
        socket = co_await runOnWorker(std::move(start));
        if (!socket.valid())
            co_return std::nullopt;
        // A request is a few hundred bytes: a fresh socket's buffer takes it whole.
        writeFrame(socket.get(), request);
        ::shutdown(socket.get(), SHUT_WR);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    Completion<std::optional<std::string>> frame;
    const FrameReader reader(socket.get(), frame);
    const TaskHandle<void> limit = spawn(giveUpAfterTimeLimit(frame));
    std::optional<std::string> reply = co_await frame.wait(WhenCancelled::ignore);
    limit.cancel();
    co_return reply;
}

Task<std::optional<Reply>> callAfter(std::optional<TaskHandle<std::optional<Reply>>> previous,
                                     std::string request) {
    if (previous)
        co_await previous->join();
    const std::optional<std::string> frame = co_await exchange(std::move(request));
    co_return frame ? keychain_wire::decodeReply(*frame) : std::nullopt;
}

} // namespace

void setStarter(Starter starter) {
    currentStarter() = std::move(starter);
}

Task<std::optional<Reply>> call(keychain_wire::Request request, WhenCancelled whenCancelled) {
    const TaskHandle<std::optional<Reply>> started =
        spawn(callAfter(lastCall(), keychain_wire::encodeRequest(request)));
    lastCall() = started;
    if (whenCancelled == WhenCancelled::ignore)
        co_return co_await started.join();
    co_return co_await started.value();
}

} // namespace nelvo::keychain_helper
