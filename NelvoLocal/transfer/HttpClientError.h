#pragma once

#include <QNetworkReply>
#include <stdexcept>

namespace nelvo {

// A request that ended without an HTTP answer: unreachable host, TLS failure, broken connection.
// Passed on as it came; the reply boundary reports it as "file_operation_failed".
class HttpClientError : public std::runtime_error {
public:
    HttpClientError(QNetworkReply::NetworkError code, const QString& message)
        : std::runtime_error(message.toStdString()), code_(code) {}

    QNetworkReply::NetworkError code() const { return code_; }

private:
    QNetworkReply::NetworkError code_;
};

} // namespace nelvo
