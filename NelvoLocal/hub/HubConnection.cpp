#include "HubConnection.h"

#include "HubErrors.h"
#include "async/Scheduler.h"
#include "async/TaskHandle.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QScopedValueRollback>
#include <QTimer>

namespace nelvo {

namespace {

Q_LOGGING_CATEGORY(hubLog, "com.nelvo.local.connection", QtWarningMsg)

// A closing socket gets this long to send its close frame before it is cut.
constexpr int closeGraceMs = 2'000;

std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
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

void HubConnection::received(std::string_view text) {
    // The tasks these frames answer go on at the end, in this turn of the loop rather than the
    // next: a command's round trips are the companion's latency. They may stop or drop this
    // connection; nothing of it is used after that. Not when the socket delivered the frames from
    // inside our own send().
    std::optional<Scheduler::ResumeAtEnd> resumeAtEnd;
    if (!sending_)
        resumeAtEnd.emplace();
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
            hubError<HubTransportError>(std::string("Invalid data from the server: ") + e.what());
        if (state_ == State::starting)
            failStart(failure);
        else
            closeWith(failure);
    }
}

void HubConnection::dispatch(const std::string& record) {
    using hub_protocol::MessageType;
    hub_protocol::Message message = hub_protocol::parseMessage(record);
    switch (static_cast<MessageType>(message.type)) {
    case MessageType::invocation:
        serverInvoked(message);
        break;
    case MessageType::completion:
        completed(std::move(message));
        break;
    case MessageType::close:
        closeWith(message.error ? hubError<HubTransportError>(
                                      "Server returned an error on close: " + *message.error)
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

void HubConnection::completed(hub_protocol::Message message) {
    const auto it = pending_.find(*message.invocationId);
    if (it == pending_.end())
        return;
    InvokeDone done = std::move(it->second);
    pending_.erase(it);
    // Called here, from the event loop's delivery of the frame, not posted for one more turn of
    // the loop: a round trip would otherwise wake the loop twice. The caller may invoke, stop or
    // drop the connection from the callback; neither ends this object before the loop runs again.
    if (message.error)
        done(hubError<HubServerError>(*message.error), Json());
    else
        done(nullptr, std::move(message.result).value_or(Json()));
}

void HubConnection::invoke(const std::string& method, Json arguments, InvokeDone done) {
    if (state_ != State::connected) {
        later([done = std::move(done), method] {
            done(hubError<HubTransportError>("Cannot invoke '" + method +
                                             "': the connection is not connected"),
                 Json());
        });
        return;
    }
    const std::string id = std::to_string(nextInvocationId_++);
    pending_.emplace(id, std::move(done));
    send(hub_protocol::invocation(id, method, std::move(arguments)));
}

void HubConnection::send(const std::string& record) {
    if (!socket_)
        return;
    const QScopedValueRollback sending(sending_, true);
    socket_->sendTextMessage(QString::fromUtf8(record.data(), qsizetype(record.size())));
    // Out now: the TLS socket would otherwise send it only on the event loop's next turn.
    socket_->flush();
    lastSent_ = clock_.now();
}

Task<void> HubConnection::keepAliveAndWatch(QPointer<HubConnection> connection) {
    // Cancelled by releaseTransport(); a wake-up already claimed by the sleep still comes, so the
    // cancellation and the connection are checked after every wait.
    const CancellationToken cancellation = co_await currentCancellation();
    for (;;) {
        if (!connection || cancellation.isCancelled())
            co_return;
        const HubConnectionOptions& options = connection->options_;
        const Instant pingDue = connection->lastSent_ + options.keepAliveInterval;
        const Instant timeoutDue = connection->lastReceived_ + options.serverTimeout;
        co_await connection->clock_.sleepUntil(std::min(pingDue, timeoutDue));
        if (!connection || cancellation.isCancelled())
            co_return;
        const Instant now = connection->clock_.now();
        if (now >= connection->lastReceived_ + connection->options_.serverTimeout) {
            connection->closeWith(hubError<HubTimeoutError>(
                "Server timeout elapsed without receiving a message from the server."));
            co_return;
        }
        // A message sent just after this sleep began moves the ping by less than the sleep's own
        // slack: it goes now rather than after another wake-up of its own.
        const Duration keepAlive = connection->options_.keepAliveInterval;
        if (now + sleepSlack(keepAlive) >= connection->lastSent_ + keepAlive)
            connection->send(hub_protocol::ping());
    }
}

void HubConnection::stop() {
    switch (state_) {
    case State::notStarted:
        state_ = State::closed;
        break;
    case State::starting:
        failStart(
            hubError<HubTransportError>("The connection was stopped before it was established"));
        break;
    case State::connected:
        send(hub_protocol::close());
        closeWith(nullptr);
        break;
    case State::closed:
        break;
    }
}

void HubConnection::closeWith(std::exception_ptr failure) {
    if (state_ != State::connected)
        return;
    state_ = State::closed;
    releaseTransport();
    const std::string cause = failure ? ": " + describe(failure) : "";
    for (auto& [id, done] : pending_) {
        later([done = std::move(done), cause] {
            done(hubError<HubTransportError>(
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
