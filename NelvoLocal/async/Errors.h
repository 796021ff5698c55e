#pragma once

#include <stdexcept>

namespace nelvo {

// The error a wait ends with when its task is cancelled. At the reply boundary it reads
// "cancelled".
class TaskCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "the task was cancelled"; }
};

// A time limit passed before the awaited answer arrived. Failure records call this "timeout".
class TimedOut : public std::runtime_error {
public:
    TimedOut() : std::runtime_error("the request timed out") {}
};

// The object a task was waiting on was deleted before it delivered; the wait cannot end otherwise.
class AwaitedObjectDestroyed : public std::runtime_error {
public:
    AwaitedObjectDestroyed() : std::runtime_error("the awaited object was deleted") {}
};

} // namespace nelvo
