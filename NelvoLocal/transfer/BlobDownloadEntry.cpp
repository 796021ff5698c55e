// The download module's entry point. The module keeps every symbol of its own to itself, so that
// this call reaches its own BlobTransfer::download, not the program's, which loads the module.
#include "transfer/BlobDownloadModule.h"
#include "transfer/BlobTransfer.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT nelvo::Task<void>
nelvo_blob_download(QUrl url, QString destination, std::int64_t sizeBytes, QString sha256) {
    return nelvo::BlobTransfer::download(std::move(url), std::move(destination), sizeBytes,
                                         std::move(sha256));
}

// The entry point's type is the one the program looks it up as.
static_assert(std::is_same_v<decltype(&nelvo_blob_download), nelvo::BlobTransfer::DownloadEntry>);
