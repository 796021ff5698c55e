// Opening a hub connection: negotiation, the WebSocket upgrade and the protocol handshake, each
// under a time limit, and how a start that fails is reported.
#include "HubConnection.h"
#include "HubErrors.h"
#include "HubNegotiation.h"
#include "async/TaskHandle.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QRegularExpression>

namespace nelvo {

namespace {

// Qt reports a refused upgrade only as text, e.g. "... Unhandled http status code: 401 (...)".
int refusedUpgradeStatus(const QString& errorText) {
    static const QRegularExpression status(QStringLiteral("status code: (\\d{3})"));
    const auto match = status.match(errorText);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// A real negotiation answer is a few hundred bytes. A longer one is refused while it arrives rather
// than buffered to its end.
constexpr qint64 maxNegotiationBytes = 8 * 1024;

std::exception_ptr oversizedNegotiation(const QNetworkReply& reply) {
    if (reply.bytesAvailable() <= maxNegotiationBytes)
        return nullptr;
    return hubError<HubTransportError>("Negotiation answer exceeds " +
                                       std::to_string(maxNegotiationBytes) + " bytes");
}

} // namespace

void HubConnection::start(StartDone done) {
    if (state_ != State::notStarted) {
        later([done = std::move(done)] {
            done(hubError<HubTransportError>("A hub connection can be started only once"));
        });
        return;
    }
    state_ = State::starting;
    startDone_ = std::move(done);

    QNetworkRequest request(hub_negotiation::negotiateUrl(options_.url));
    for (const auto& [name, value] : options_.headers)
        request.setRawHeader(name, value);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("text/plain;charset=UTF-8"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    armStartDeadline(options_.serverTimeout, "Negotiation timed out");
    negotiation_ = network_.post(request, QByteArray());
    connect(negotiation_, &QNetworkReply::readyRead, this, [this] {
        if (const auto failure = negotiation_ ? oversizedNegotiation(*negotiation_) : nullptr)
            failStart(failure);
    });
    connect(negotiation_, &QNetworkReply::finished, this, &HubConnection::negotiated);
}

void HubConnection::negotiated() {
    QNetworkReply* reply = negotiation_;
    negotiation_ = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    if (state_ != State::starting)
        return;
    if (const auto failure = oversizedNegotiation(*reply)) {
        failStart(failure);
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    try {
        if (status == 0)
            throw HubTransportError("Negotiation failed: " + reply->errorString().toStdString());
        const QByteArray body = reply->readAll();
        if (status != 200)
            hub_negotiation::throwRefusal("Negotiation", status, body);
        openWebSocket(hub_negotiation::connectionToken(body));
    } catch (const HubError&) {
        failStart(std::current_exception());
    }
}

void HubConnection::openWebSocket(const QString& connectionToken) {
    const QUrl url = hub_negotiation::webSocketUrl(options_.url, connectionToken);
    QNetworkRequest request(url);
    for (const auto& [name, value] : options_.headers)
        request.setRawHeader(name, value);
    // Cookies the server set on negotiation (load-balancer affinity) go with the upgrade, so it
    // reaches the server that holds the negotiated connection.
    QUrl cookieUrl = url;
    cookieUrl.setScheme(url.scheme() == QStringLiteral("wss") ? QStringLiteral("https")
                                                              : QStringLiteral("http"));
    QByteArray cookies;
    for (const QNetworkCookie& cookie : network_.cookieJar()->cookiesForUrl(cookieUrl))
        cookies +=
            (cookies.isEmpty() ? "" : "; ") + cookie.toRawForm(QNetworkCookie::NameAndValueOnly);
    if (!cookies.isEmpty())
        request.setRawHeader("Cookie", cookies);

    socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket_->setMaxAllowedIncomingMessageSize(options_.maxRecordBytes + 1);
    connect(socket_, &QWebSocket::connected, this, &HubConnection::webSocketOpened);
    connect(socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &HubConnection::webSocketFailed);
    connect(socket_, &QWebSocket::disconnected, this, &HubConnection::webSocketClosed);
    connect(socket_, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
        const QByteArray bytes = text.toUtf8();
        received(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    });
    connect(socket_, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& bytes) {
        received(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    });
    // The upgrade and the protocol handshake together get the handshake's time.
    armStartDeadline(options_.handshakeTimeout,
                     "Server handshake timeout elapsed without an answer");
    socket_->open(request);
}

void HubConnection::webSocketOpened() {
    if (state_ != State::starting)
        return;
    send(hub_protocol::handshakeRequest());
}

void HubConnection::webSocketFailed() {
    if (!socket_)
        return;
    const QString text = socket_->errorString();
    if (state_ == State::starting) {
        const int status = refusedUpgradeStatus(text);
        try {
            if (status != 0)
                hub_negotiation::throwRefusal("WebSocket upgrade", status, QByteArray());
            throw HubTransportError("WebSocket failed to open: " + text.toStdString());
        } catch (const HubError&) {
            failStart(std::current_exception());
        }
        return;
    }
    closeWith(hubError<HubTransportError>("WebSocket failed: " + text.toStdString()));
}

void HubConnection::webSocketClosed() {
    if (!socket_)
        return;
    const auto code = socket_->closeCode();
    const std::string text = "WebSocket closed with status code: " + std::to_string(int(code)) +
                             " (" + socket_->closeReason().toStdString() + ")";
    if (state_ == State::starting) {
        failStart(hubError<HubTransportError>(text + " before the handshake completed"));
        return;
    }
    // A server that closes cleanly without a close message ends the connection without an error.
    closeWith(code == QWebSocketProtocol::CloseCodeNormal ? nullptr
                                                          : hubError<HubTransportError>(text));
}

void HubConnection::handshakeAnswered(const std::string& record) {
    if (const auto refusal = hub_protocol::handshakeError(record)) {
        failStart(hubError<HubTransportError>("Server returned handshake error: " + *refusal));
        return;
    }
    handshakeDone_ = true;
    state_ = State::connected;
    startDeadline_->cancel();
    startDeadline_.reset();
    // Nothing else goes over the negotiation's HTTP connection until the next start. Kept, it
    // holds the manager's thread and wakes the idle companion when the server closes it.
    network_.clearConnectionCache();
    liveness_ = spawn(keepAliveAndWatch(this));
    later([done = std::move(startDone_)] { done(nullptr); });
}

void HubConnection::armStartDeadline(Duration limit, std::string text) {
    if (startDeadline_)
        startDeadline_->cancel();
    startDeadline_ = spawn(failStartAfter(this, limit, std::move(text)));
}

Task<void> HubConnection::failStartAfter(QPointer<HubConnection> connection, Duration limit,
                                         std::string text) {
    const CancellationToken cancellation = co_await currentCancellation();
    if (!connection)
        co_return;
    co_await connection->clock_.sleepFor(limit);
    // Cancelled (a later step armed its own limit, or the start ended) after the sleep had
    // already ended: not this limit's failure.
    if (connection && !cancellation.isCancelled())
        connection->failStart(hubError<HubTimeoutError>(text));
}

void HubConnection::failStart(std::exception_ptr failure) {
    if (state_ != State::starting)
        return;
    state_ = State::closed;
    releaseTransport();
    later([done = std::move(startDone_), failure] { done(failure); });
}

} // namespace nelvo
