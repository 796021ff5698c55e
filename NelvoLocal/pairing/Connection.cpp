#include "Connection.h"

#include "Json.h"

namespace nelvo {

QByteArray Connection::toJson() const {
    const Json json{{"baseURL", baseURL.toString(QUrl::FullyEncoded).toStdString()},
                    {"token", token.toStdString()}};
    return QByteArray::fromStdString(encodeJson(json));
}

std::optional<Connection> Connection::fromJson(QByteArrayView bytes) {
    try {
        const Json json = parseJson(std::string_view(bytes.data(), bytes.size()));
        json_field::requireObject(json, "connection");
        const QUrl baseURL(QString::fromStdString(json_field::string(json, "baseURL")),
                           QUrl::StrictMode);
        const QString token = QString::fromStdString(json_field::string(json, "token"));
        if (!baseURL.isValid())
            return std::nullopt;
        return Connection{baseURL, token};
    } catch (const RecordError&) {
        return std::nullopt;
    }
}

} // namespace nelvo
