#pragma once

#include "async/Task.h"

#include <QString>
#include <QUrl>
#include <cstdint>

namespace nelvo::BlobTransfer {

// Downloads run on libcurl, which brings a score of libraries (HTTP/2, SSH, LDAP, Kerberos, …)
// that an idle companion should not map. So BlobTransfer::download lives in a module of its own,
// loaded on the first download; this is its one entry point, looked up by this name, with the
// arguments and outcomes of BlobTransfer::download.
using DownloadEntry = Task<void> (*)(QUrl url, QString destination, std::int64_t sizeBytes,
                                     QString sha256);
inline constexpr const char* downloadModuleFile = "nelvo-blob-download.so";
inline constexpr const char* downloadEntryName = "nelvo_blob_download";

} // namespace nelvo::BlobTransfer
