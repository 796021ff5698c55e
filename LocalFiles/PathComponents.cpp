#include "PathComponents.h"

#include "FileFailure.h"
#include "Utf8.h"

namespace nelvo {

std::vector<std::string> pathComponents(std::string_view path, bool allowRoot) {
    const auto refuse = [] { return FileFailure(FileFailure::accessDenied); };
    if (path.size() > maxPathBytes)
        throw refuse();
    if (path.find('\\') != std::string_view::npos)
        throw refuse();
    if (!utf8::isPrintable(path))
        throw refuse();
    if (allowRoot && path.empty())
        return {};

    std::vector<std::string> components;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string_view piece = path.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (piece.empty() || piece == "." || piece == "..")
            throw refuse();
        components.emplace_back(piece);
        if (slash == std::string_view::npos)
            return components;
        start = slash + 1;
    }
}

} // namespace nelvo
