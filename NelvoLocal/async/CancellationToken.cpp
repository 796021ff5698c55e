#include "CancellationToken.h"

#include "Errors.h"

#include <map>
#include <utility>

namespace nelvo {

struct CancellationToken::State {
    bool cancelled = false;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::function<void()>> callbacks;
};

CancellationToken::Registration::Registration(Registration&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

CancellationToken::Registration&
CancellationToken::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        reset();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void CancellationToken::Registration::reset() {
    if (auto state = state_.lock())
        state->callbacks.erase(id_);
    state_.reset();
    id_ = 0;
}

CancellationToken CancellationToken::create() {
    CancellationToken token;
    token.state_ = std::make_shared<State>();
    return token;
}

bool CancellationToken::isCancelled() const {
    return state_ && state_->cancelled;
}

void CancellationToken::cancel() const {
    if (!state_ || state_->cancelled)
        return;
    state_->cancelled = true;
    // A callback may register or drop others; run the ones present now, each exactly once.
    auto callbacks = std::move(state_->callbacks);
    state_->callbacks.clear();
    for (auto& [id, callback] : callbacks)
        callback();
}

CancellationToken::Registration CancellationToken::onCancel(std::function<void()> callback) const {
    if (!state_)
        return {};
    if (state_->cancelled) {
        callback();
        return {};
    }
    const auto id = state_->nextId++;
    state_->callbacks.emplace(id, std::move(callback));
    return Registration(state_, id);
}

void CancellationToken::throwIfCancelled() const {
    if (isCancelled())
        throw TaskCancelled();
}

} // namespace nelvo
