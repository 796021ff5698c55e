#include "PairingCode.h"

#include "Base64.h"
#include "CharacterCount.h"
#include "Json.h"
#include "PairingServer.h"

#include <QCryptographicHash>

namespace nelvo {

namespace {

constexpr QLatin1StringView prefix("nelvo-local:");
constexpr qsizetype textLimit = 4096;
constexpr qsizetype tokenLength = 97;

std::optional<PairingCode> fromJson(std::string_view bytes) {
    try {
        const Json json = parseJson(bytes);
        json_field::requireObject(json, "pairing code");
        const QString baseText = QString::fromStdString(json_field::string(json, "baseURL"));
        const QString token = QString::fromStdString(json_field::string(json, "pairingToken"));
        // The allow-list reads the URL as written, before parsing normalises it.
        if (!PairingServer::isAllowed(baseText))
            return std::nullopt;
        return PairingCode{QUrl(baseText, QUrl::StrictMode), token};
    } catch (const RecordError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<PairingCode> PairingCode::decode(const QString& text) {
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(prefix) || characterCount(trimmed) >= textLimit)
        return std::nullopt;
    // Letters outside ASCII become bytes outside the alphabet, which the strict decoder refuses.
    const std::optional<std::string> bytes =
        decodeBase64(QStringView(trimmed).mid(prefix.size()).toUtf8().toStdString());
    if (!bytes)
        return std::nullopt;
    std::optional<PairingCode> code = fromJson(*bytes);
    if (!code || characterCount(code->pairingToken) != tokenLength)
        return std::nullopt;
    return code;
}

QString PairingCode::fingerprint() const {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(baseURL.toEncoded());
    hash.addData(QByteArrayView("\n"));
    hash.addData(pairingToken.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace nelvo
