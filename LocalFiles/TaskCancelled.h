#pragma once

#include <exception>

namespace nelvo {

// The error a wait ends with when its task is cancelled. Declared here, free of the task library,
// so that the reply boundary (FileFailure::of), which the Qt-free service shares, can name it.
class TaskCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "the task was cancelled"; }
};

} // namespace nelvo
