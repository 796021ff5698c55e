#include "HubNegotiation.h"

#include "HubErrors.h"
#include "Json.h"

#include <QUrlQuery>

namespace nelvo::hub_negotiation {

namespace {

// Enough of a refusal's body to carry its reason, not a whole error page.
constexpr qsizetype quotedBodyBytes = 512;

// The server's text, cut and stripped of control characters before it goes into an error.
std::string quoted(const QByteArray& body) {
    QString text = QString::fromUtf8(body.left(quotedBodyBytes)).trimmed();
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return text.toStdString();
}

bool offersTextWebSockets(const Json& transports) {
    for (const Json& transport : transports) {
        if (!transport.is_object() || transport.value("transport", Json()) != "WebSockets")
            continue;
        const Json* formats = json_field::find(transport, "transferFormats");
        if (!formats || !formats->is_array())
            continue;
        for (const Json& format : *formats)
            if (format == "Text")
                return true;
    }
    return false;
}

} // namespace

QUrl negotiateUrl(const QUrl& hubUrl) {
    QUrl url = hubUrl;
    QString path = url.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + QStringLiteral("negotiate"));
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("negotiateVersion"), QStringLiteral("1"));
    url.setQuery(query);
    return url;
}

QUrl webSocketUrl(const QUrl& hubUrl, const QString& connectionToken) {
    QUrl url = hubUrl;
    url.setScheme(hubUrl.scheme() == QStringLiteral("https") ? QStringLiteral("wss")
                                                             : QStringLiteral("ws"));
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("id"),
                       QString::fromLatin1(QUrl::toPercentEncoding(connectionToken)));
    url.setQuery(query);
    return url;
}

QString connectionToken(const QByteArray& body) {
    Json json;
    try {
        json = parseJson(std::string_view(body.constData(), std::size_t(body.size())));
        json_field::requireObject(json, "negotiation answer");
        if (const auto error = json_field::optionalString(json, "error"))
            throw HubTransportError("Negotiation was refused by the server: " + *error);
        if (json_field::find(json, "url"))
            throw HubTransportError(
                "Negotiation redirected to another service, which is not allowed");
        if (!json_field::find(json, "availableTransports") ||
            !offersTextWebSockets(json_field::array(json, "availableTransports")))
            throw HubTransportError("The server does not offer the WebSocket transport");
        // A version 0 server has no separate token: the connection id is used instead.
        const auto token = json_field::optionalString(json, "connectionToken");
        return QString::fromStdString(token ? *token : json_field::string(json, "connectionId"));
    } catch (const RecordError& error) {
        throw HubTransportError(std::string("Negotiation answer is unreadable: ") + error.what());
    }
}

void throwRefusal(const char* step, int httpStatus, const QByteArray& body) {
    std::string text =
        std::string(step) + " failed with status code '" + std::to_string(httpStatus) + "'";
    const std::string reason = quoted(body);
    if (!reason.empty())
        text += ": " + reason;
    if (httpStatus == 401)
        throw HubFailureError(HubFailure::unauthorized, text);
    throw HubTransportError(text);
}

} // namespace nelvo::hub_negotiation
