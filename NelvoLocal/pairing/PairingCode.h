#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace nelvo {

// What a pairing link's code names: the server to enroll with and the one-time enrollment token.
struct PairingCode {
    QUrl baseURL;
    QString pairingToken;

    // The code as the workspace writes it: "nelvo-local:" and the standard Base64 of the JSON
    // {"baseURL": …, "pairingToken": …}, white space around it ignored. Nothing when the text is
    // malformed in any way, names a server outside the allow-list, or carries a token of the wrong
    // length.
    static std::optional<PairingCode> decode(const QString& text);

    // Tells this code apart from any other without revealing its token.
    QString fingerprint() const;

    friend bool operator==(const PairingCode&, const PairingCode&) = default;
};

} // namespace nelvo
