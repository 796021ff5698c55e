#include "FileFailure.h"
#include "async/Errors.h"
#include "transfer/BlobTransfer.h"
#include "transfer/ReadOnlyFile.h"

#include <memory>
#include <openssl/evp.h>

namespace nelvo::BlobTransfer {

namespace {
constexpr std::int64_t readBytes = 1'048'576;
}

Digest digest(const QString& path, std::int64_t limit, const std::stop_token& stop) {
    ReadOnlyFile file(path);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(),
                                                                       EVP_MD_CTX_free);
    if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
    std::int64_t total = 0;
    for (;;) {
        const QByteArray chunk = file.readUpTo(readBytes);
        if (chunk.isEmpty())
            break;
        if (stop.stop_requested())
            throw TaskCancelled();
        total += chunk.size();
        if (total > limit)
            throw FileFailure(FileFailure::io);
        EVP_DigestUpdate(hash.get(), chunk.constData(), chunk.size());
    }
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(hash.get(), value, &length);
    return {QByteArray(reinterpret_cast<const char*>(value), length).toHex(), total};
}

} // namespace nelvo::BlobTransfer
