#include "CommandClient.h"

#include "CommandRequest.h"
#include "CommandTransport.h"
#include "FileFailure.h"
#include "FolderBookmark.h"
#include "async/Clock.h"
#include "async/Completion.h"
#include "async/Scheduler.h"
#include "async/TaskHandle.h"
#include "async/Worker.h"

namespace nelvo {

namespace {

// Ends the call with offline once the reply limit has passed.
Task<void> expireAfterLimit(std::shared_ptr<PendingCommand> pending) {
    co_await Clock::current().sleepFor(CommandClient::replyLimit);
    pending->fail(FileFailure(FileFailure::offline));
}

// Stops the time limit and waits until it has ended, so no timer outlives the call.
Task<void> endLimit(TaskHandle<void> limit) {
    limit.cancel();
    try {
        co_await limit.join();
    } catch (const TaskCancelled&) {
    }
}

// The pending call's outcome, handed to the waiting task on the main thread.
std::shared_ptr<PendingCommand> pendingFor(const Completion<std::string>& answered) {
    return std::make_shared<PendingCommand>([answered](PendingCommand::Outcome outcome) {
        Scheduler::postToMainThread([answered, outcome = std::move(outcome)] {
            if (const auto* bytes = std::get_if<std::string>(&outcome))
                answered.succeed(*bytes);
            else
                answered.fail(std::get<std::exception_ptr>(outcome));
        });
    });
}

} // namespace

Task<FileResult> CommandClient::run(FileCommand command, std::filesystem::path root,
                                    bool writable) const {
    if (!writable || command.deadline <= Clock::current().wallNow())
        throw FileFailure(FileFailure::accessDenied);
    const CommandRequest request{
        .bookmark = makeBookmark(root), .command = command, .writable = true};
    const std::string requestBytes = encodeJson(toJson(request));

    co_await checkCancellation();
    // The broker's round trip waits for a fork and exec: never on the main thread.
    auto connect = connect_;
    const auto transport = std::make_shared<CommandTransport>(co_await runOnWorker(connect));
    const Completion<std::string> answered;
    const auto pending = pendingFor(answered);
    const CancellationToken cancellation = co_await currentCancellation();
    const auto invalidateOnCancel = cancellation.onCancel([transport] { transport->invalidate(); });

    transport->send(requestBytes, pending);
    const auto limit = spawn(expireAfterLimit(pending));
    std::string resultBytes;
    std::exception_ptr failure;
    try {
        // Cancellation acts through the connection, so the wait itself ignores it.
        resultBytes = co_await answered.wait(WhenCancelled::ignore);
    } catch (...) {
        failure = std::current_exception();
    }
    transport->invalidate();
    co_await endLimit(limit);
    if (failure)
        std::rethrow_exception(failure);
    co_return fileResultFromJson(parseJson(resultBytes));
}

} // namespace nelvo
