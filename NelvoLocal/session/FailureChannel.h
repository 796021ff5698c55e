#pragma once

#include "async/Completion.h"
#include "hub/HubFailure.h"

#include <optional>

namespace nelvo {

// How one hub session learns that it is over: the first failure put in decides, later ones are
// dropped, and closing without a failure means the connection closed. Copies share the slot. Main
// thread only.
class FailureChannel {
public:
    void put(HubFailure failure) const { outcome_.succeed(failure); }
    void close() const { outcome_.succeed(std::nullopt); }

    // The first failure, or nothing when the channel was closed without one.
    Completion<std::optional<HubFailure>>::Awaiter operator co_await() const {
        return outcome_.wait(WhenCancelled::endWait);
    }

private:
    Completion<std::optional<HubFailure>> outcome_;
};

} // namespace nelvo
