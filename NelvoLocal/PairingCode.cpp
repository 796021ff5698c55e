#include "PairingCode.h"

#include "CharacterCount.h"
#include "Json.h"
#include "PairingServer.h"

namespace nelvo {

namespace {

constexpr QLatin1StringView prefix("nelvo-local:");
constexpr qsizetype textLimit = 4096;
constexpr qsizetype tokenLength = 97;

bool isBase64Letter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'+' || c == u'/';
}

// Standard Base64 with its padding and nothing else. Qt's own decoder, even when told to abort on
// errors, accepts input without padding, so the shape is checked here first.
std::optional<QByteArray> decodeBase64(QStringView text) {
    if (text.isEmpty() || text.size() % 4 != 0)
        return std::nullopt;
    qsizetype letters = text.size();
    while (letters > 0 && text[letters - 1] == u'=' && text.size() - letters < 2)
        --letters;
    for (qsizetype i = 0; i < letters; ++i) {
        if (!isBase64Letter(text[i]))
            return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

std::optional<PairingCode> fromJson(const QByteArray& bytes) {
    try {
        const Json json = parseJson(std::string_view(bytes.constData(), bytes.size()));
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
    const std::optional<QByteArray> bytes = decodeBase64(QStringView(trimmed).mid(prefix.size()));
    if (!bytes)
        return std::nullopt;
    std::optional<PairingCode> code = fromJson(*bytes);
    if (!code || characterCount(code->pairingToken) != tokenLength)
        return std::nullopt;
    return code;
}

} // namespace nelvo
