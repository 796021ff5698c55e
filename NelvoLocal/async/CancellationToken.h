#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace nelvo {

// The cancellation state of one task. Copies share it. Main thread only; work on other threads is
// asked to stop through a std::stop_token instead (see Worker.h).
class CancellationToken {
    struct State;

public:
    // Keeps a callback registered until it is destroyed or reset.
    class [[nodiscard]] Registration {
    public:
        Registration() = default;
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        ~Registration() { reset(); }
        void reset();

    private:
        friend class CancellationToken;
        Registration(std::weak_ptr<State> state, std::uint64_t id)
            : state_(std::move(state)), id_(id) {}
        std::weak_ptr<State> state_;
        std::uint64_t id_ = 0;
    };

    // A token that can be cancelled.
    static CancellationToken create();
    // A token that is never cancelled.
    CancellationToken() = default;

    bool isCancelled() const;
    // Sets the flag and runs every registered callback once, in the order they were registered.
    // Later calls do nothing.
    void cancel() const;
    // Runs `callback` when the token is cancelled; at once if it already is.
    Registration onCancel(std::function<void()> callback) const;
    // Throws TaskCancelled once the token is cancelled.
    void throwIfCancelled() const;

    bool operator==(const CancellationToken&) const = default;

private:
    std::shared_ptr<State> state_;
};

} // namespace nelvo
