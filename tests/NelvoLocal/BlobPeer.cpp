#include "BlobPeer.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace nelvo::test::BlobPeer {

namespace {

const QString control = QStringLiteral("http://127.0.0.1:7001");
const QString refusals = QStringLiteral("https://redirector.blob.core.windows.net");

struct Answer {
    int status;
    QByteArray body;
};

Answer call(const QByteArray& method, const QString& path, const QUrlQuery& query,
            const QByteArray& body = {}) {
    static QNetworkAccessManager network;
    QUrl url(control + path);
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                        reply->readAll()};
    reply->deleteLater();
    if (answer.status == 0 || answer.status >= 500)
        ADD_FAILURE() << "blob peer control " << method.constData() << " " << path.toStdString()
                      << ": " << reply->errorString().toStdString() << " "
                      << answer.body.toStdString();
    return answer;
}

QUrlQuery blobQuery(const QString& host, const QString& blob) {
    return QUrlQuery{{QStringLiteral("host"), host}, {QStringLiteral("blob"), blob}};
}

} // namespace

QUrl sas(const QString& host, const QString& blob, const SasOptions& options) {
    QUrlQuery query = blobQuery(host, blob);
    query.addQueryItem(QStringLiteral("permissions"), options.permissions);
    if (options.expired)
        query.addQueryItem(QStringLiteral("expired"), QStringLiteral("1"));
    return QUrl(QString::fromUtf8(call("GET", QStringLiteral("/sas"), query).body),
                QUrl::StrictMode);
}

void put(const QString& host, const QString& blob, const QByteArray& content) {
    EXPECT_EQ(call("PUT", QStringLiteral("/blob"), blobQuery(host, blob), content).status, 201);
}

std::optional<QByteArray> get(const QString& host, const QString& blob) {
    Answer answer = call("GET", QStringLiteral("/blob"), blobQuery(host, blob));
    if (answer.status == 404)
        return std::nullopt;
    return std::move(answer.body);
}

QJsonArray blocks(const QString& host, const QString& blob) {
    return QJsonDocument::fromJson(
               call("GET", QStringLiteral("/blocks"), blobQuery(host, blob)).body)
        .array();
}

QStringList requests(const QString& blob) {
    QStringList list;
    const QUrlQuery query{{QStringLiteral("blob"), blob}};
    for (const QJsonValue& entry :
         QJsonDocument::fromJson(call("GET", QStringLiteral("/requests"), query).body).array())
        list.append(entry.toString());
    return list;
}

QUrl refusal(int status, const QByteArray& body, const QUrl& location) {
    QByteArray text = refusals.toUtf8() + "/status/" + QByteArray::number(status) +
                      "?body=" + body.toPercentEncoding();
    if (!location.isEmpty())
        text += "&location=" + location.toEncoded().toPercentEncoding();
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

QUrl stall() {
    return QUrl(refusals + QStringLiteral("/stall?sig=x"));
}

} // namespace nelvo::test::BlobPeer
