#pragma once

#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace nelvo {

// One command-service call in flight. Its possible endings (the reply, the connection closing, the
// time limit) may arrive on any thread and in any order: the first one resumes the caller and every
// later one finds nothing left to resume.
class PendingCommand {
public:
    // The reply's result bytes, or why the call failed.
    using Outcome = std::variant<std::string, std::exception_ptr>;
    using Continuation = std::function<void(Outcome)>;

    explicit PendingCommand(Continuation continuation) : continuation_(std::move(continuation)) {}

    void finish(Outcome outcome) {
        std::optional<Continuation> taken;
        {
            const std::lock_guard guard(lock_);
            taken = std::exchange(continuation_, std::nullopt);
        }
        // Resumed outside the lock: the caller may run anything, including another finish.
        if (taken)
            (*taken)(std::move(outcome));
    }

    template <typename Error> void fail(Error error) { finish(std::make_exception_ptr(error)); }

private:
    std::mutex lock_;
    std::optional<Continuation> continuation_;
};

} // namespace nelvo
