#pragma once

#include "async/Task.h"

#include <functional>
#include <memory>

namespace nelvo {

// Defers a requested credential rotation while a command runs, and keeps two callers from
// rotating at once. Main thread only. Hold it in a shared_ptr (make_shared): a rotation in
// progress keeps its gate alive even if the owner replaces it meanwhile.
class CredentialRotation : public std::enable_shared_from_this<CredentialRotation> {
public:
    // A rotation was requested and has not yet succeeded.
    bool pending() const { return pending_; }
    // A rotation is running now.
    bool rotating() const { return rotating_; }

    // Records `requested`; when a rotation is pending, no operation is active and none is running,
    // runs `rotate` and returns its answer (success clears the request). Otherwise returns false
    // and the request stays pending.
    Task<bool> handle(bool requested, bool operationActive, std::function<Task<bool>()> rotate);

private:
    bool pending_ = false;
    bool rotating_ = false;
};

} // namespace nelvo
