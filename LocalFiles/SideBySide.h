#pragma once

#include <functional>

namespace nelvo {

// Runs `first` on a thread of its own while `second` runs on the calling one, and returns once both
// have ended. Fails as if they had run one after the other: a failure of `first` wins over one of
// `second`. Throws io when no thread can be started.
void sideBySide(const std::function<void()>& first, const std::function<void()>& second);

} // namespace nelvo
