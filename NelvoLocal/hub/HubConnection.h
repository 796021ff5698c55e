#pragma once

#include "HubClient.h"
#include "HubProtocol.h"
#include "Json.h"
#include "async/Clock.h"
#include "async/Task.h"
#include "async/TaskHandle.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebSocket>
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace nelvo {

struct HubConnectionOptions {
    QUrl url;
    // Sent on the negotiation request and on the WebSocket upgrade.
    QList<std::pair<QByteArray, QByteArray>> headers;
    // The official clients' defaults: a ping after 15 s without sending, the connection given up
    // after 30 s without hearing anything, 15 s for the protocol handshake.
    std::chrono::milliseconds keepAliveInterval{15'000};
    std::chrono::milliseconds serverTimeout{30'000};
    std::chrono::milliseconds handshakeTimeout{15'000};
    // A record the server sends may not exceed this; a welcome with queued commands is far smaller.
    std::size_t maxRecordBytes = 16 * 1024 * 1024;
    // The clock for every time limit above; Clock::current() when absent.
    Clock* clock = nullptr;
};

// A client of the SignalR hub protocol (JSON encoding, WebSocket transport only, no automatic
// reconnection): negotiation, handshake, invocations with completions, server invocations to
// registered handlers, pings both ways and the close message. Lives on the thread that built it.
//
// Every callback runs on that thread from the event loop, never inside the call that registered
// it. Errors are HubError subclasses (HubErrors.h).
class HubConnection : public QObject, public HubClient {
    Q_OBJECT
public:
    enum class State { notStarted, starting, connected, closed };

    // Built not yet started. Owned through the shared pointer, which deletes it from the event
    // loop.
    static std::shared_ptr<HubConnection> build(HubConnectionOptions options);
    ~HubConnection() override;

    void onClosed(ClosedHandler handler) override;
    void on(const std::string& method, Handler handler) override;
    // Negotiates, opens the WebSocket and completes the handshake.
    void start(StartDone done) override;
    // Invokes `method` and reports the server's completion: its result (null when there is none)
    // or the error. A closed connection fails every call still waiting.
    void invoke(const std::string& method, Json arguments, InvokeDone done) override;
    // Closes the connection; harmless when it never started or has already closed.
    void stop() override;

    State state() const { return state_; }

private:
    explicit HubConnection(HubConnectionOptions options);

    void negotiated();
    void openWebSocket(const QString& connectionToken);
    void webSocketOpened();
    void webSocketFailed();
    void webSocketClosed();
    void received(std::string_view text);
    void handshakeAnswered(const std::string& record);
    void dispatch(const std::string& record);
    void serverInvoked(const hub_protocol::Message& message);
    void completed(hub_protocol::Message message);
    void send(const std::string& record);
    // Pings after a quiet keep-alive interval and gives up after the server timeout. Like every
    // task of a connection, it holds the connection weakly: its owner may delete it at any time,
    // even after a wake-up is already on its way.
    static Task<void> keepAliveAndWatch(QPointer<HubConnection> connection);
    // Fails the start with `text` unless it completes within `limit`.
    void armStartDeadline(Duration limit, std::string text);
    static Task<void> failStartAfter(QPointer<HubConnection> connection, Duration limit,
                                     std::string text);

    // Ends a start that has not completed; the connection never counted as started.
    void failStart(std::exception_ptr error);
    // Ends a started connection: pending calls fail, the closed handler runs once.
    void closeWith(std::exception_ptr error);
    void releaseTransport();
    void later(std::function<void()> work);

    HubConnectionOptions options_;
    State state_ = State::notStarted;
    bool handshakeDone_ = false;
    QNetworkAccessManager network_;
    QPointer<QNetworkReply> negotiation_;
    QPointer<QWebSocket> socket_;
    Clock& clock_;
    Instant lastSent_;
    Instant lastReceived_;
    std::optional<TaskHandle<void>> liveness_;
    std::optional<TaskHandle<void>> startDeadline_;
    hub_protocol::RecordBuffer buffer_;
    StartDone startDone_;
    ClosedHandler closedHandler_;
    std::map<std::string, Handler> handlers_;
    std::map<std::string, InvokeDone> pending_;
    unsigned long long nextInvocationId_ = 0;
    // Inside send(): the TLS socket may hand over frames that arrived meanwhile.
    bool sending_ = false;
};

} // namespace nelvo
