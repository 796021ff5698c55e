#pragma once

#include <QByteArray>
#include <QString>

// Pairing codes as the workspace writes them, for tests.
namespace nelvo::testing_codes {

inline const QString allowedBase = QStringLiteral("https://api.nelvo.com/api/v1");

// 97 characters whose Base64 holds both "+" and "/", so that the URL-safe alphabet differs.
inline QString token(qsizetype length = 97) {
    QString text;
    while (text.size() < length)
        text += QStringLiteral("~~~???");
    return text.left(length);
}

inline QByteArray codeJson(const QString& baseURL, const QString& pairingToken) {
    return R"({"baseURL":")" + baseURL.toUtf8() + R"(","pairingToken":")" + pairingToken.toUtf8() +
           R"("})";
}

inline QString encode(const QByteArray& json) {
    return QStringLiteral("nelvo-local:") + QString::fromLatin1(json.toBase64());
}

} // namespace nelvo::testing_codes
