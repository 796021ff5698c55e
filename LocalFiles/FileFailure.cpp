#include "FileFailure.h"

#include "TaskCancelled.h"

#include <array>

namespace nelvo {

namespace {

struct FailureText {
    FileFailure::Case kind;
    std::string_view code;
    const char* message;
};

constexpr std::array<FailureText, 7> texts{{
    {FileFailure::accessDenied, "access_denied",
     "Access denied. Check the approved folder and its edit permission."},
    {FileFailure::notFound, "not_found", "The requested file no longer exists."},
    {FileFailure::tooLarge, "too_large", "The file exceeds the 5,000 MiB transfer limit."},
    {FileFailure::conflict, "conflict", "Not saved: the file changed on your Mac."},
    {FileFailure::cancelled, "cancelled",
     "Command stopped. Check the folder for changes made before it stopped."},
    {FileFailure::offline, "offline", "The request expired. Check the file before trying again."},
    {FileFailure::io, "file_operation_failed",
     "Could not confirm completion. Check the file before trying again."},
}};

const FailureText& textOf(FileFailure::Case kind) {
    return texts[static_cast<std::size_t>(kind)];
}

} // namespace

std::optional<FileFailure> FileFailure::fromRawValue(std::string_view code) {
    for (const auto& text : texts)
        if (text.code == code)
            return FileFailure(text.kind);
    return std::nullopt;
}

FileFailure FileFailure::of(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const FileFailure& failure) {
        return failure;
    } catch (const TaskCancelled&) {
        return cancelled;
    } catch (...) {
        return io;
    }
}

FileFailure FileFailure::named(std::string_view code) {
    return fromRawValue(code).value_or(io);
}

std::string_view FileFailure::rawValue() const {
    return textOf(case_).code;
}
std::string_view FileFailure::message() const {
    return textOf(case_).message;
}
const char* FileFailure::what() const noexcept {
    return textOf(case_).message;
}

} // namespace nelvo
