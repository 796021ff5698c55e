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
    // Main thread, for the length of a callback the event loop made (a posted function, a socket's
    // data handler): what becomes ready meanwhile is resumed when the outermost of these ends, in
    // this turn of the loop, instead of in a pass posted for the next. Declare it first, so that it
    // ends last: what resumes may end the callback's own objects. Inside a resumption the running
    // pass takes them on.
    class ResumeAtEnd {
    public:
        ResumeAtEnd();
        ~ResumeAtEnd();
        ResumeAtEnd(const ResumeAtEnd&) = delete;
        ResumeAtEnd& operator=(const ResumeAtEnd&) = delete;
    };
    // Any thread: runs `work` on the main thread's event loop.
    static void postToMainThread(std::function<void()> work);
    // True when no coroutine is waiting to be resumed.
    static bool isIdle();
    // How many resumptions have run so far: a cheap sign of progress.
    static std::uint64_t resumptions();
};

} // namespace nelvo
