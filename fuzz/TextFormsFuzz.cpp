// The small text forms inside records: Base64, UUIDs, folder-relative paths and UTF-8.
#include "Base64.h"
#include "FileFailure.h"
#include "FuzzCheck.h"
#include "PathComponents.h"
#include "Utf8.h"
#include "Uuid.h"

#include <algorithm>
#include <cctype>

using namespace nelvo;
using fuzz::check;

namespace {

void base64(std::string_view text) {
    if (const auto bytes = decodeBase64(text))
        check(encodeBase64(*bytes) == text, "decoded Base64 has exactly one spelling");
    check(decodeBase64(encodeBase64(text)) == std::string(text), "Base64 of any bytes decodes");
}

void uuid(std::string_view text) {
    const auto parsed = Uuid::parse(text);
    if (!parsed)
        return;
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    check(parsed->text() == upper, "a UUID is written as read, in upper case");
}

void path(std::string_view text, bool allowRoot) {
    std::vector<std::string> components;
    try {
        components = pathComponents(text, allowRoot);
    } catch (const FileFailure&) {
        return;
    }
    check(text.size() <= maxPathBytes, "an accepted path keeps within its limit");
    std::string joined;
    for (const auto& component : components) {
        check(!component.empty() && component != "." && component != ".." &&
                  component.find('/') == std::string::npos,
              "a path component names one entry");
        joined += (joined.empty() ? "" : "/") + component;
    }
    check(joined == text, "a path's components spell the path");
    check(allowRoot || !components.empty(), "the root is accepted only when allowed");
}

void utf8Text(std::string_view text) {
    const std::string lossy = utf8::decodeLossy(text);
    check(utf8::decodeLossy(lossy) == lossy, "lossy decoding yields well-formed text");
    if (utf8::isPrintable(text))
        check(lossy == text, "printable text is well-formed");
    const auto starts = utf8::scalarStarts(text);
    check(text.empty() || (!starts.empty() && starts.front() == 0), "scalars start at the start");
    check(std::is_sorted(starts.begin(), starts.end()) &&
              std::adjacent_find(starts.begin(), starts.end()) == starts.end() &&
              (starts.empty() || starts.back() < text.size()),
          "scalar starts rise through the text");
    const std::string composed = utf8::canonicalComposed(lossy);
    check(utf8::canonicalComposed(composed) == composed, "composed text stays composed");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text(data, size);
    base64(text);
    uuid(text);
    path(text, true);
    path(text, false);
    utf8Text(text);
    return 0;
}
