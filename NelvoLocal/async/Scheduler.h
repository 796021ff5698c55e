#pragma once

#include <coroutine>
#include <functional>

namespace nelvo {

// Resumes coroutines from the main thread's event loop, one posted batch at a time, so that nothing
// is resumed from inside a signal emission, a cancellation or a timer callback.
class Scheduler {
public:
    // Main thread only.
    static void resumeLater(std::coroutine_handle<> coroutine);
    // Any thread: runs `work` on the main thread's event loop.
    static void postToMainThread(std::function<void()> work);
    // True when no coroutine is waiting to be resumed.
    static bool isIdle();
};

} // namespace nelvo
