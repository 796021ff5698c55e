#pragma once

#include "Json.h"

#include <QProcess>
#include <QTcpSocket>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

namespace nelvo::test {

// The hub peer (tests/peers/hub) as the tests drive it through its control port. Inside the
// hermetic environment it is already running over TLS on the production host name, named by
// NELVO_HUB_URL and NELVO_HUB_CONTROL; elsewhere it is started here on 127.0.0.1 over plain ws.
class HubPeer {
public:
    static constexpr const char* token = "test-device-token";

    HubPeer();
    ~HubPeer();

    QUrl hubUrl() const { return hubUrl_; }

    // One control request; fails the test when the peer refuses it.
    Json control(const Json& request);
    void reset() { control({{"op", "reset"}}); }
    void configure(Json settings);
    void script(const std::string& method, Json replies);
    void push(const std::string& target, Json arguments = Json::array());
    Json state() { return control({{"op", "state"}}); }

private:
    std::unique_ptr<QProcess> process_;
    QTcpSocket control_;
    QUrl hubUrl_;
};

// Runs the event loop until `done` holds or `limit` passes; returns whether it holds.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// Runs the event loop for `duration`.
void runFor(std::chrono::milliseconds duration);

} // namespace nelvo::test
