#pragma once

#include <exception>
#include <optional>
#include <string_view>

namespace nelvo {

// The file layer's only error. Its raw code travels on the wire; its message is shown to people.
class FileFailure final : public std::exception {
public:
    enum Case { accessDenied, notFound, tooLarge, conflict, cancelled, offline, io };

    FileFailure(Case c) : case_(c) {}

    // The reply boundary: the failure a reply names for whatever a command threw. A FileFailure
    // stands for itself, a cancelled task for cancelled, anything else for io. Every place that
    // turns an error into a wire code or a sentence goes through here.
    static FileFailure of(std::exception_ptr error);
    // The failure a wire code names; io for a code this build does not know.
    static FileFailure named(std::string_view code);
    static std::optional<FileFailure> fromRawValue(std::string_view code);

    Case kind() const { return case_; }
    std::string_view rawValue() const;
    std::string_view message() const;
    const char* what() const noexcept override;

    bool operator==(const FileFailure& other) const { return case_ == other.case_; }

private:
    Case case_;
};

} // namespace nelvo
