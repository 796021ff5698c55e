// BlobTransfer::download in the program: the download module, loaded on the first download.
#include "FileFailure.h"
#include "InstalledModule.h"
#include "transfer/BlobDownloadModule.h"
#include "transfer/BlobTransfer.h"

namespace nelvo::BlobTransfer {

Task<void> download(QUrl url, QString destination, std::int64_t sizeBytes, QString sha256) {
    static const auto entry =
        reinterpret_cast<DownloadEntry>(loadInstalledModule(downloadModuleFile, downloadEntryName));
    // A companion that cannot download fails each download as a local fault, and says why once.
    if (!entry)
        throw FileFailure(FileFailure::io);
    co_await entry(std::move(url), std::move(destination), sizeBytes, std::move(sha256));
}

} // namespace nelvo::BlobTransfer
