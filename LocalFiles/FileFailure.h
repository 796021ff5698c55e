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
