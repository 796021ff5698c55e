#pragma once

#include "Json.h"
#include "async/Async.h"
#include "model/ModelDriver.h"
#include "model/ModelFixture.h"

#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace nelvo::testing_support {

// Replies for the hub peer's script, each completing with one of `values`.
Json results(std::initializer_list<Json> values);

// The companion as a user runs it, against the real peers of the hermetic environment: the hub
// peer over TLS on the production host name, Azurite for the blob transfers, the Secret Service
// for the stored connection, and the real command service and sandbox of this build. Real time.
class SessionTest : public testing::Test {
protected:
    static constexpr const char* peerToken = "test-device-token";
    static inline const QUrl serverUrl{QStringLiteral("https://api.nelvo.com/")};

    void SetUp() override;
    void TearDown() override;

    // One request `op` with `fields` to the hub peer's control port. It runs off the main thread,
    // so the companion keeps working while the peer waits for what the request awaits. (Callers
    // name their Json before a co_await: GCC 12 destroys a braced temporary there twice.)
    static Task<Json> peer(const char* op, Json fields = Json::object());
    static Task<void> script(const char* method, Json replies);
    static Task<void> push(const char* target, Json arguments);
    // Waits for `count` invocations of `target` in all (the peer's log), and returns them.
    static Task<Json> invocations(const std::string& target, int count,
                                  std::chrono::seconds limit = std::chrono::seconds(20));
    // Runs `body` on the event loop to its end.
    template <typename Body> void run(Body body) { waitFor(spawn(std::move(body))); }
    // Until the model satisfies `condition`, or fails the test after `limit`. Name the condition
    // before the co_await, like every Json given to the peer.
    using Condition = std::function<bool(const CompanionModel&)>;
    Task<void> until(Condition condition, std::chrono::seconds limit = std::chrono::seconds(20));
    // Until `file` exists, or fails the test after `limit`.
    Task<void> appears(std::filesystem::path file,
                       std::chrono::seconds limit = std::chrono::seconds(20));

    // Builds the companion with a stored connection to the peer and the work folder approved at
    // Full access, and starts it.
    void startCompanion();
    CompanionModel& model() { return driver_->model(); }

    // A command for the work folder, as the server pushes it.
    Json command(const std::string& operation, const std::string& path,
                 Json extra = Json::object()) const;
    // Pushes `command` and returns its reply from the "Complete" that answers it.
    Task<Json> exchange(Json command, std::chrono::seconds limit = std::chrono::seconds(20));

    std::filesystem::path folder() const;

private:
    // Until `wait` ends, or fails the test naming `what` after `limit`.
    Task<void> within(Task<void> wait, std::chrono::seconds limit, std::string what);

protected:
    QTemporaryDir scratch_;
    Uuid folderId_ = Uuid::random();
    PromptsDouble prompts_;
    std::unique_ptr<ModelDriver> driver_;
};

} // namespace nelvo::testing_support
