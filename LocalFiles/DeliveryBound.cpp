#include "FileFailure.h"
#include "FileRecords.h"
#include "Utf8.h"

#include <string_view>

namespace nelvo {

namespace {

std::size_t encodedSize(const FileResult& result) {
    return encodeJson(toJson(result)).size();
}

// Byte offsets of each scalar's start, plus the end, so a stream can be cut at n scalars.
std::vector<std::size_t> scalarBoundaries(const std::optional<std::string>& text) {
    std::vector<std::size_t> boundaries;
    if (text)
        boundaries = utf8::scalarStarts(*text);
    boundaries.push_back(text ? text->size() : 0);
    return boundaries;
}

std::optional<std::string> firstScalars(const std::optional<std::string>& text,
                                        const std::vector<std::size_t>& boundaries, std::size_t n) {
    if (!text)
        return std::nullopt;
    const std::size_t scalars = boundaries.size() - 1;
    return text->substr(0, boundaries[std::min(n, scalars)]);
}

} // namespace

FileResult FileResult::boundedForDelivery() const {
    if (encodedSize(*this) <= deliveryBoundBytes)
        return *this;

    const auto outBoundaries = scalarBoundaries(stdoutText);
    const auto errBoundaries = scalarBoundaries(stderrText);
    FileResult cut = *this;
    cut.truncated = true;
    const auto cutAt = [&](std::size_t n) {
        cut.stdoutText = firstScalars(stdoutText, outBoundaries, n);
        cut.stderrText = firstScalars(stderrText, errBoundaries, n);
    };

    std::size_t lo = 0;
    std::size_t hi = std::max(outBoundaries.size(), errBoundaries.size()) - 1;
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        cutAt(mid);
        if (encodedSize(cut) <= deliveryBoundBytes)
            lo = mid;
        else
            hi = mid - 1;
    }
    cutAt(lo);
    if (encodedSize(cut) > deliveryBoundBytes)
        throw FileFailure(FileFailure::tooLarge);
    return cut;
}

} // namespace nelvo
