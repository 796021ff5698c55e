// Blob links: the URLs the server signs for a transfer.
#include "DeploymentSettings.h"
#include "FileFailure.h"
#include "FuzzCheck.h"
#include "transfer/BlobTransfer.h"

using namespace nelvo;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QUrl url;
    try {
        url = BlobTransfer::link(text);
    } catch (const FileFailure&) {
        return 0;
    }
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    check(url.scheme() == QLatin1String("https") && url.port(443) == 443 &&
              url.userInfo().isEmpty(),
          "a blob link is https on port 443 without user info");
    check((host.endsWith(deployment::blobHostSuffix()) &&
           host.size() > deployment::blobHostSuffix().size()) ||
              BlobTransfer::isFrontDoor(host),
          "a blob link names a storage account or an upload front door");
    return 0;
}
