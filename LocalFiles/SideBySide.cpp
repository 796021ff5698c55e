#include "SideBySide.h"

#include "FileFailure.h"

#include <exception>
#include <future>
#include <system_error>

namespace nelvo {

void sideBySide(const std::function<void()>& first, const std::function<void()>& second) {
    std::future<void> firstDone;
    try {
        firstDone = std::async(std::launch::async, first);
    } catch (const std::system_error&) {
        throw FileFailure(FileFailure::io);
    }
    std::exception_ptr secondFailure;
    try {
        second();
    } catch (...) {
        secondFailure = std::current_exception();
    }
    firstDone.get();
    if (secondFailure)
        std::rethrow_exception(secondFailure);
}

} // namespace nelvo
