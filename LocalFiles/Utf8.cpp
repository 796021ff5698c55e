#include "Utf8.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace nelvo::utf8 {

namespace {

// Walks the text scalar by scalar; `visit(start, end, codePoint)` gets a negative code point for an
// ill-formed subsequence. Stops early when `visit` returns false.
template <typename Visit> void forEachScalar(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        const std::int32_t start = offset;
        UChar32 codePoint;
        U8_NEXT(bytes, offset, length, codePoint);
        if (!visit(static_cast<std::size_t>(start), static_cast<std::size_t>(offset), codePoint))
            return;
    }
}

} // namespace

std::vector<std::size_t> scalarStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    starts.reserve(text.size());
    forEachScalar(text, [&](std::size_t start, std::size_t, UChar32) {
        starts.push_back(start);
        return true;
    });
    return starts;
}

std::string decodeLossy(std::string_view bytes) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    forEachScalar(bytes, [&](std::size_t start, std::size_t end, UChar32 codePoint) {
        if (codePoint < 0)
            out += replacement;
        else
            out.append(bytes.substr(start, end - start));
        return true;
    });
    return out;
}

bool isPrintable(std::string_view text) {
    bool printable = true;
    forEachScalar(text, [&](std::size_t, std::size_t, UChar32 codePoint) {
        if (codePoint < 0) {
            printable = false;
        } else {
            const auto type = u_charType(codePoint);
            printable = type != U_CONTROL_CHAR && type != U_FORMAT_CHAR;
        }
        return printable;
    });
    return printable;
}

std::string canonicalComposed(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return std::string(text);
    std::string out;
    icu::StringByteSink<std::string> sink(&out, static_cast<std::int32_t>(text.size()));
    nfc->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())),
                       sink, nullptr, status);
    return U_FAILURE(status) ? std::string(text) : out;
}

} // namespace nelvo::utf8
