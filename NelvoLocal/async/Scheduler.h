#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>

namespace nelvo {

// Resumes coroutines from the main thread's event loop, in a posted pass that also resumes those
// made ready meanwhile (up to a bound), so that nothing is resumed from inside a signal emission, a
// cancellation or a timer callback, and a chain of hand-overs costs one turn of the loop.
class Scheduler {
public:
    // Main thread only.
    static void resumeLater(std::coroutine_handle<> coroutine);
    // Any thread: runs `work` on the main thread's event loop.
    static void postToMainThread(std::function<void()> work);
    // True when no coroutine is waiting to be resumed.
    static bool isIdle();
    // How many resumptions have run so far: a cheap sign of progress.
    static std::uint64_t resumptions();
};

} // namespace nelvo
