#pragma once

#include "TaskCancelled.h"

#include <stdexcept>

namespace nelvo {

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
