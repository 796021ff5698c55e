#include "CredentialRotation.h"

#include <QScopeGuard>

namespace nelvo {

Task<bool> CredentialRotation::handle(bool requested, bool operationActive,
                                      std::function<Task<bool>()> rotate) {
    const auto self = shared_from_this();
    pending_ = pending_ || requested;
    if (!pending_ || operationActive || rotating_)
        co_return false;

    rotating_ = true;
    // Also when `rotate` fails or its task is cancelled: a gate stuck in `rotating` would refuse
    // commands and rotations for the rest of the session.
    const auto done = qScopeGuard([self] { self->rotating_ = false; });
    const bool rotated = co_await rotate();
    if (rotated)
        pending_ = false;
    co_return rotated;
}

} // namespace nelvo
