// Pairing links (any web page may open one), the codes they carry, and the stored connection.
#include "Base64.h"
#include "CharacterCount.h"
#include "Connection.h"
#include "FuzzCheck.h"
#include "PairingCode.h"
#include "PairingLink.h"
#include "PairingServer.h"

using namespace nelvo;
using fuzz::check;

namespace {

// The form the workspace writes a code in.
QString encode(const PairingCode& code) {
    const Json json{{"baseURL", code.baseURL.toString(QUrl::FullyEncoded).toStdString()},
                    {"pairingToken", code.pairingToken.toStdString()}};
    return QStringLiteral("nelvo-local:") + QString::fromStdString(encodeBase64(encodeJson(json)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    const auto code = PairingLink::code(text);
    check(!(code && PairingLink::opensWindow(text)), "a link either pairs or opens the window");
    if (code)
        check(!code->isEmpty() && characterCount(*code) < 4096, "a link's code keeps its limit");

    if (const auto decoded = PairingCode::decode(code.value_or(text))) {
        check(PairingServer::isAllowed(decoded->baseURL.toString()),
              "a code names an allowed server");
        check(characterCount(decoded->pairingToken) == 97, "a code carries a whole token");
        check(PairingCode::decode(encode(*decoded)) == decoded,
              "a decoded code encodes to text that decodes to it");
    }

    if (const auto connection = Connection::fromJson(bytes)) {
        check(connection->baseURL.isValid(), "a stored connection has a valid URL");
        check(Connection::fromJson(connection->toJson()) == connection,
              "a stored connection reloads as it was stored");
    }
    return 0;
}
