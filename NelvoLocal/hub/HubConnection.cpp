#include "HubConnection.h"

#include "HubErrors.h"
#include "HubNegotiation.h"
#include "async/TaskHandle.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

namespace nelvo {

namespace {

Q_LOGGING_CATEGORY(hubLog, "com.nelvo.local.connection", QtWarningMsg)

// A closing socket gets this long to send its close frame before it is cut.
constexpr int closeGraceMs = 2'000;

template <typename Error> std::exception_ptr error(const std::string& text) {
    return std::make_exception_ptr(Error(text));
}

std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Qt reports a refused upgrade only as text, e.g. "... Unhandled http status code: 401 (...)".
int refusedUpgradeStatus(const QString& errorText) {
    static const QRegularExpression status(QStringLiteral("status code: (\\d{3})"));
    const auto match = status.match(errorText);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace

std::shared_ptr<HubConnection> HubConnection::build(HubConnectionOptions options) {
    return std::shared_ptr<HubConnection>(new HubConnection(std::move(options)),
                                          [](HubConnection* connection) {
                                              // Nobody is left to hear from it.
                                              connection->closedHandler_ = nullptr;
                                              connection->stop();
                                              connection->deleteLater();
                                          });
}

HubConnection::HubConnection(HubConnectionOptions options)
    : options_(std::move(options)), clock_(options_.clock ? *options_.clock : Clock::current()),
      buffer_(options_.maxRecordBytes) {
    network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HubConnection::~HubConnection() {
    releaseTransport();
}

void HubConnection::onClosed(ClosedHandler handler) {
    closedHandler_ = std::move(handler);
}

void HubConnection::on(const std::string& method, Handler handler) {
    handlers_[method] = std::move(handler);
}

void HubConnection::start(StartDone done) {
    if (state_ != State::notStarted) {
        later([done = std::move(done)] {
            done(error<HubTransportError>("A hub connection can be started only once"));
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
    closeWith(error<HubTransportError>("WebSocket failed: " + text.toStdString()));
}

void HubConnection::webSocketClosed() {
    if (!socket_)
        return;
    const auto code = socket_->closeCode();
    const std::string text = "WebSocket closed with status code: " + std::to_string(int(code)) +
                             " (" + socket_->closeReason().toStdString() + ")";
    if (state_ == State::starting) {
        failStart(error<HubTransportError>(text + " before the handshake completed"));
        return;
    }
    // A server that closes cleanly without a close message ends the connection without an error.
    closeWith(code == QWebSocketProtocol::CloseCodeNormal ? nullptr
                                                          : error<HubTransportError>(text));
}

void HubConnection::received(std::string_view text) {
    if (state_ != State::starting && state_ != State::connected)
        return;
    lastReceived_ = clock_.now();
    try {
        buffer_.append(text);
        while (state_ == State::starting || state_ == State::connected) {
            const auto record = buffer_.next();
            if (!record)
                break;
            if (handshakeDone_)
                dispatch(*record);
            else
                handshakeAnswered(*record);
        }
    } catch (const RecordError& e) {
        const auto failure =
            error<HubTransportError>(std::string("Invalid data from the server: ") + e.what());
        if (state_ == State::starting)
            failStart(failure);
        else
            closeWith(failure);
    }
}

void HubConnection::handshakeAnswered(const std::string& record) {
    if (const auto refusal = hub_protocol::handshakeError(record)) {
        failStart(error<HubTransportError>("Server returned handshake error: " + *refusal));
        return;
    }
    handshakeDone_ = true;
    state_ = State::connected;
    startDeadline_->cancel();
    startDeadline_.reset();
    liveness_ = spawn([this] { return keepAliveAndWatch(); });
    later([done = std::move(startDone_)] { done(nullptr); });
}

void HubConnection::dispatch(const std::string& record) {
    using hub_protocol::MessageType;
    const hub_protocol::Message message = hub_protocol::parseMessage(record);
    switch (static_cast<MessageType>(message.type)) {
    case MessageType::invocation:
        serverInvoked(message);
        break;
    case MessageType::completion:
        completed(message);
        break;
    case MessageType::close:
        closeWith(message.error ? error<HubTransportError>("Server returned an error on close: " +
                                                           *message.error)
                                : nullptr);
        break;
    default:
        // Pings only prove the server is there; streams and stateful reconnection are never
        // requested, and newer message types are ignored.
        break;
    }
}

void HubConnection::serverInvoked(const hub_protocol::Message& message) {
    const auto handler = handlers_.find(message.target);
    if (handler == handlers_.end()) {
        qCWarning(hubLog, "No handler for the server method '%s'", message.target.c_str());
    } else {
        try {
            handler->second(message.arguments);
        } catch (const RecordError& e) {
            qCWarning(hubLog, "Dropped a '%s' invocation whose arguments do not decode: %s",
                      message.target.c_str(), e.what());
        }
    }
    // The server waits for a result only when it sent an id; our handlers have none to give.
    if (message.invocationId && state_ == State::connected)
        send(hub_protocol::completionError(*message.invocationId,
                                           "Client didn't provide a result."));
}

void HubConnection::completed(const hub_protocol::Message& message) {
    const auto it = pending_.find(*message.invocationId);
    if (it == pending_.end())
        return;
    InvokeDone done = std::move(it->second);
    pending_.erase(it);
    if (message.error) {
        later([done = std::move(done), text = *message.error] {
            done(error<HubServerError>(text), Json());
        });
        return;
    }
    later([done = std::move(done), result = message.result.value_or(Json())] {
        done(nullptr, result);
    });
}

void HubConnection::invoke(const std::string& method, Json arguments, InvokeDone done) {
    if (state_ != State::connected) {
        later([done = std::move(done), method] {
            done(error<HubTransportError>("Cannot invoke '" + method +
                                          "': the connection is not connected"),
                 Json());
        });
        return;
    }
    const std::string id = std::to_string(nextInvocationId_++);
    pending_.emplace(id, std::move(done));
    send(hub_protocol::invocation(id, method, arguments));
}

void HubConnection::send(const std::string& record) {
    if (!socket_)
        return;
    socket_->sendTextMessage(QString::fromUtf8(record.data(), qsizetype(record.size())));
    lastSent_ = clock_.now();
}

Task<void> HubConnection::keepAliveAndWatch() {
    // Cancelled by releaseTransport(); the cancelled sleep throws before `this` is touched again.
    for (;;) {
        const Instant pingDue = lastSent_ + options_.keepAliveInterval;
        const Instant timeoutDue = lastReceived_ + options_.serverTimeout;
        co_await clock_.sleepUntil(std::min(pingDue, timeoutDue));
        const Instant now = clock_.now();
        if (now >= lastReceived_ + options_.serverTimeout) {
            closeWith(error<HubTimeoutError>(
                "Server timeout elapsed without receiving a message from the server."));
            co_return;
        }
        if (now >= lastSent_ + options_.keepAliveInterval)
            send(hub_protocol::ping());
    }
}

void HubConnection::armStartDeadline(Duration limit, std::string text) {
    if (startDeadline_)
        startDeadline_->cancel();
    startDeadline_ = spawn([this, limit, text = std::move(text)]() -> Task<void> {
        co_await clock_.sleepFor(limit);
        failStart(error<HubTimeoutError>(text));
    });
}

void HubConnection::stop() {
    switch (state_) {
    case State::notStarted:
        state_ = State::closed;
        break;
    case State::starting:
        failStart(error<HubTransportError>("The connection was stopped before it was established"));
        break;
    case State::connected:
        send(hub_protocol::close());
        closeWith(nullptr);
        break;
    case State::closed:
        break;
    }
}

void HubConnection::failStart(std::exception_ptr failure) {
    if (state_ != State::starting)
        return;
    state_ = State::closed;
    releaseTransport();
    later([done = std::move(startDone_), failure] { done(failure); });
}

void HubConnection::closeWith(std::exception_ptr failure) {
    if (state_ != State::connected)
        return;
    state_ = State::closed;
    releaseTransport();
    const std::string cause = failure ? ": " + describe(failure) : "";
    for (auto& [id, done] : pending_) {
        later([done = std::move(done), cause] {
            done(error<HubTransportError>(
                     "Invocation canceled due to the underlying connection being closed" + cause),
                 Json());
        });
    }
    pending_.clear();
    if (closedHandler_)
        later([handler = std::move(closedHandler_), failure] { handler(failure); });
}

void HubConnection::releaseTransport() {
    for (auto* task : {&liveness_, &startDeadline_}) {
        if (*task)
            (*task)->cancel();
        task->reset();
    }
    if (negotiation_) {
        QNetworkReply* reply = negotiation_;
        negotiation_ = nullptr;
        reply->abort();
        reply->deleteLater();
    }
    if (QWebSocket* socket = socket_) {
        socket_ = nullptr;
        socket->disconnect(this);
        // Lets the close frame (and a final close message) leave before the socket goes.
        socket->setParent(nullptr);
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(closeGraceMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->close(QWebSocketProtocol::CloseCodeNormal);
        else
            socket->abort();
    }
}

void HubConnection::later(std::function<void()> work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

} // namespace nelvo
