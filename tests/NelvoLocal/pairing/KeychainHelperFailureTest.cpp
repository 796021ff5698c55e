// The stored connection when the keyring helper misbehaves: every way it can fail maps to the
// outcomes of a keyring that cannot be reached (load: not paired; save: a keychain error; delete:
// done), and a helper that never answers holds the keyring calls up for the time limit only.

#include "FileFailure.h"
#include "KeychainHelper.h"
#include "QtPrinters.h"
#include "ServiceWire.h"
#include "StoredConnection.h"
#include "async/VirtualClock.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

using namespace nelvo;

namespace {

const Connection connection{QUrl("https://api.nelvo.com/api/v1"), QStringLiteral("device-token")};

std::string frameOf(std::string_view payload) {
    const auto length = std::uint32_t(payload.size());
    std::string frame{char(length >> 24), char(length >> 16), char(length >> 8), char(length)};
    return frame.append(payload);
}

// A helper's whole side of the conversation, written before the companion reads: `output`, then
// the end of its output (it ended), or nothing more for as long as the test runs (it hangs).
struct HelperBehaviour {
    const char* name;
    bool installed = true;
    std::string output;
    bool hangs = false;
};

void PrintTo(const HelperBehaviour& row, std::ostream* out) {
    *out << row.name;
}

// The bound would let this through if nothing else did: a reply carrying a connection that
// decodes, only too long.
std::string oversizedReply() {
    const std::string padded =
        R"({"baseURL":"https://api.nelvo.com/api/v1","token":"device-token","pad":")" +
        std::string(100 * 1024, 'x') + "\"}";
    return frameOf(encodeJson(Json{{"ok", true}, {"secret", padded}}));
}

const HelperBehaviour failures[] = {
    {.name = "NotInstalled", .installed = false},
    {.name = "EndsWithoutReply"},
    {.name = "Garbage", .output = "Segmentation fault (core dumped)\n"},
    {.name = "HalfAFrame", .output = frameOf(R"({"ok":true})").substr(0, 7)},
    {.name = "Oversized", .output = oversizedReply()},
    {.name = "NotJson", .output = frameOf("ok")},
    {.name = "OkAsText", .output = frameOf(R"({"ok":"true"})")},
    {.name = "UnknownKey", .output = frameOf(R"({"ok":true,"saved":true})")},
    {.name = "ErrorWithOk", .output = frameOf(R"({"ok":true,"error":"locked"})")},
    {.name = "SecretNotText", .output = frameOf(R"({"ok":true,"secret":true})")},
    {.name = "KeyringRefused", .output = frameOf(R"({"error":"The keyring is locked"})")},
};

class FakeHelpers {
public:
    explicit FakeHelpers(HelperBehaviour behaviour) : behaviour_(std::move(behaviour)) {
        keychain_helper::setStarter([this] { return start(); });
    }
    ~FakeHelpers() { keychain_helper::setStarter({}); }

    int started() const { return int(starts_.size()); }
    // When each helper was started, on the clock in use.
    std::vector<Instant> starts() const { return starts_; }
    // What the last helper was asked, once the call has ended.
    std::optional<Json> lastRequest() const {
        char buffer[4096];
        const ssize_t got = ::recv(helperEnds_.back().get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (got < 4)
            return std::nullopt;
        return parseJson(std::string_view(buffer + 4, std::size_t(got - 4)));
    }

private:
    // On a worker thread; the clock stands still while it runs.
    FileDescriptor start() {
        starts_.push_back(Clock::current().now());
        if (!behaviour_.installed)
            throw FileFailure(FileFailure::accessDenied);
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            throw FileFailure(FileFailure::io);
        FileDescriptor helperEnd(ends[1]);
        const auto& output = behaviour_.output;
        if (!output.empty() &&
            ::send(helperEnd.get(), output.data(), output.size(), 0) != ssize_t(output.size()))
            throw FileFailure(FileFailure::io);
        if (!behaviour_.hangs)
            ::shutdown(helperEnd.get(), SHUT_WR);
        helperEnds_.push_back(std::move(helperEnd));
        return FileDescriptor(ends[0]);
    }

    HelperBehaviour behaviour_;
    std::vector<Instant> starts_; // one call at a time, so never written concurrently
    std::vector<FileDescriptor> helperEnds_;
};

class KeychainHelperFailure : public testing::TestWithParam<HelperBehaviour> {};

TEST_P(KeychainHelperFailure, ReadsAsUnreachableKeyring) {
    const FakeHelpers helpers(GetParam());
    EXPECT_EQ(stored::load(), std::nullopt);
    const std::optional<ConnectionError> error = stored::save(connection);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ConnectionError::keychain);
    EXPECT_FALSE(error->detail().contains("device-token"));
    stored::remove();
    EXPECT_EQ(helpers.started(), 3);
}

INSTANTIATE_TEST_SUITE_P(Helpers, KeychainHelperFailure, testing::ValuesIn(failures),
                         [](const auto& info) { return std::string(info.param.name); });

// The table above is only worth something if a helper that answers properly is believed.
TEST(KeychainHelper, ProperRepliesAreBelieved) {
    const std::string stored = connection.toJson().toStdString();
    {
        const FakeHelpers helpers(
            {.name = "found",
             .output = frameOf(encodeJson(Json{{"ok", true}, {"secret", stored}}))});
        EXPECT_EQ(stored::load(), connection);
    }
    const FakeHelpers helpers({.name = "done", .output = frameOf(R"({"ok":true})")});
    EXPECT_EQ(stored::save(connection), std::nullopt);
    EXPECT_EQ(helpers.lastRequest(), (Json{{"operation", "save"}, {"secret", stored}}));
    EXPECT_EQ(stored::load(), std::nullopt); // no secret: no item
}

// A hung helper costs each call the time limit and no more, and the calls after it wait their
// turn: the keyring never sees two at once.
TEST(KeychainHelper, HungHelperEndsAtTheTimeLimitAndCallsStayInOrder) {
    VirtualClock clock;
    const ScopedClock useClock(clock);
    const Instant start = clock.now();
    const FakeHelpers helpers({.name = "hangs", .hangs = true});

    const TaskHandle<std::optional<Connection>> loading = spawn([] { return Connection::load(); });
    const TaskHandle<void> saving = spawn([] { return connection.save(); });
    EXPECT_EQ(waitFor(loading), std::nullopt);
    EXPECT_THROW(waitFor(saving), ConnectionError);
    EXPECT_EQ(clock.now(), start + 2 * keychain_wire::timeLimit);
    EXPECT_EQ(helpers.starts(), (std::vector<Instant>{start, start + keychain_wire::timeLimit}));
    EXPECT_EQ(clock.pendingSleeps(), 0U);
}

} // namespace
