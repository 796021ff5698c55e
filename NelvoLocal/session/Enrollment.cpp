#include "Enrollment.h"

#include "ReportAcknowledgement.h"
#include "async/ReplyWait.h"
#include "hub/HubEndpoint.h"
#include "pairing/ConnectionError.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QScopeGuard>
#include <memory>

namespace nelvo::enrollment {

namespace {

// Keeps no cookie a server sets and sends none.
class NoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
};

ConnectionError unusable(const char* why) {
    return ConnectionError(ConnectionError::transport, QString::fromLatin1(why));
}

Task<Answer> exchange(QNetworkAccessManager& session, QNetworkRequest request) {
    QNetworkReply* reply = session.post(request, QByteArray());
    const auto release = qScopeGuard([reply] { reply->deleteLater(); });
    // A body over the limit is refused as soon as it is known to be over, without reading on.
    const auto oversized = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, oversized] {
        if (reply->bytesAvailable() > maxBodyBytes) {
            *oversized = true;
            reply->abort();
        }
    });
    co_await replyFinished(reply);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (*oversized)
        co_return Answer{.status = status.toInt(), .body = QByteArray(maxBodyBytes + 1, ' ')};
    if (!status.isValid())
        throw ConnectionError(ConnectionError::transport, reply->errorString());
    co_return Answer{.status = status.toInt(), .body = reply->read(maxBodyBytes + 1)};
}

} // namespace

QNetworkRequest request(const PairingCode& code) {
    QUrl url = code.baseURL;
    QString path = url.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + QStringLiteral("localDevice/enroll"));
    QNetworkRequest request(url);
    request.setRawHeader(hub_endpoint::deviceTokenHeader, code.pairingToken.toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

QString deviceToken(const Answer& answer) {
    if (answer.status != 200)
        throw unusable("the server did not answer 200");
    if (answer.body.size() > maxBodyBytes)
        throw unusable("the answer is too large");
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(answer.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw unusable("the answer is not a JSON object");
    const QJsonValue token = document.object().value(QStringLiteral("token"));
    if (!token.isString())
        throw unusable("the answer carries no token");
    return token.toString();
}

QNetworkAccessManager* makeSession(QObject* parent) {
    auto* session = new QNetworkAccessManager(parent);
    session->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    session->setCookieJar(new NoCookies(session));
    session->setStrictTransportSecurityEnabled(false);
    return session;
}

Task<Answer> send(QNetworkAccessManager& session, QNetworkRequest request) {
    std::function<Task<Answer>()> attempt = [&session, request] {
        return exchange(session, request);
    };
    co_return co_await ReportAcknowledgement::wait<Answer>(timeout, std::move(attempt));
}

} // namespace nelvo::enrollment
