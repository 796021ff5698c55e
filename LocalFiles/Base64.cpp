#include "Base64.h"

#include <algorithm>
#include <openssl/evp.h>

namespace nelvo {

namespace {

bool isAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

int valueOf(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    return c == '+' ? 62 : 63;
}

// The bits of the last letter that fall into the padding must be zero, so every byte string has
// exactly one encoding ("QR==" is not another spelling of "QQ==").
bool paddingBitsAreZero(std::string_view text, std::size_t padding) {
    if (padding == 0)
        return true;
    const int unusedBits = padding == 2 ? 0x0f : 0x03;
    return (valueOf(text[text.size() - padding - 1]) & unusedBits) == 0;
}

} // namespace

std::string encodeBase64(std::string_view bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    text.resize(std::size_t(written));
    return text;
}

std::optional<std::string> decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    if (!std::all_of(text.begin(), text.end() - std::ptrdiff_t(padding), isAlphabet) ||
        !paddingBitsAreZero(text, padding))
        return std::nullopt;
    // OpenSSL decodes whole groups of four and counts padding as zero bytes; drop them again.
    std::string bytes(3 * (text.size() / 4), '\0');
    const int written =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (written < 0)
        return std::nullopt;
    bytes.resize(std::size_t(written) - padding);
    return bytes;
}

} // namespace nelvo
