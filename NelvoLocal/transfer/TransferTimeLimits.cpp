#include "transfer/TransferTimeLimits.h"

#include "async/Clock.h"
#include "transfer/BlobSession.h"

#include <algorithm>

namespace nelvo::BlobTransfer {

TransferTimeLimits::TransferTimeLimits(std::function<void()> expire)
    : state_(std::make_shared<State>(State{.started = Clock::current().now(),
                                           .lastActivity = Clock::current().now(),
                                           .expire = std::move(expire)})),
      watchdog_(spawn([state = state_]() -> Task<void> {
          const auto limit = [&] {
              return std::min(state->lastActivity + idleLimit, state->started + timeout);
          };
          while (Clock::current().now() < limit())
              co_await Clock::current().sleepUntil(limit());
          state->expired = true;
          if (state->expire)
              state->expire();
      })) {}

TransferTimeLimits::~TransferTimeLimits() {
    // A watchdog already woken may still run: it must not reach what the owner had.
    state_->expire = nullptr;
    watchdog_.cancel();
}

void TransferTimeLimits::touch() {
    state_->lastActivity = Clock::current().now();
}

bool TransferTimeLimits::expired() const {
    return state_->expired;
}

} // namespace nelvo::BlobTransfer
