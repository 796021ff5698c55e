#include "ServiceWire.h"

#include "Base64.h"
#include "CommandRequest.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

using namespace nelvo;

namespace {

struct SocketPair {
    SocketPair() {
        int ends[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        a = FileDescriptor(ends[0]);
        b = FileDescriptor(ends[1]);
    }
    FileDescriptor a, b;
};

TEST(ServiceWire, FramesArriveWholeAndInOrder) {
    SocketPair pair;
    const std::string big(300'000, 'x');
    writeFrame(pair.a.get(), "{}");
    writeFrame(pair.a.get(), "");
    std::thread writer([&] { writeFrame(pair.a.get(), big); });
    EXPECT_EQ(readFrame(pair.b.get()), "{}");
    EXPECT_EQ(readFrame(pair.b.get()), "");
    EXPECT_EQ(readFrame(pair.b.get()), big);
    writer.join();
    pair.a.reset();
    EXPECT_EQ(readFrame(pair.b.get()), std::nullopt);
}

TEST(ServiceWire, CarriesADescriptor) {
    SocketPair pair;
    const FileDescriptor file(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    writeFrame(pair.a.get(), "with fd", file.get());
    FileDescriptor received;
    EXPECT_EQ(readFrame(pair.b.get(), &received), "with fd");
    ASSERT_TRUE(received.valid());
    EXPECT_NE(received.get(), file.get());
    EXPECT_EQ(::fcntl(received.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
}

TEST(ServiceWire, BrokenFramesAreErrors) {
    {
        SocketPair pair;
        const char cut[] = {0, 0, 0, 9, 'a', 'b'};
        ASSERT_EQ(::write(pair.a.get(), cut, sizeof cut), ssize_t(sizeof cut));
        pair.a.reset();
        EXPECT_THROW(readFrame(pair.b.get()), std::system_error);
    }
    {
        SocketPair pair;
        const char oversized[] = {0x7f, 0, 0, 0};
        ASSERT_EQ(::write(pair.a.get(), oversized, 4), 4);
        EXPECT_THROW(readFrame(pair.b.get()), std::system_error);
    }
}

TEST(ServiceWire, RepliesKeepTheirForm) {
    const ServiceReply result{.result = Json{{"exitCode", 0}, {"stdout", "a/b"}}};
    const ServiceReply decoded = decodeServiceReply(encodeServiceReply(result));
    EXPECT_EQ(decoded.result, result.result);
    EXPECT_EQ(decoded.error, std::nullopt);
    EXPECT_EQ(encodeServiceReply({.error = "offline"}), R"({"error":"offline"})");
    EXPECT_THROW(decodeServiceReply("[1]"), RecordError);
    EXPECT_THROW(decodeServiceReply(R"({"error":3})"), RecordError);
    const ServiceReply empty = decodeServiceReply("{}");
    EXPECT_FALSE(empty.result || empty.error);
}

TEST(CommandRequest, RoundTripsWithTheBookmarkAsBase64) {
    const CommandRequest request{
        .bookmark = std::string("NVB1\0\xff/x", 8),
        .command = {.id = Uuid::random(),
                    .threadId = Uuid::random(),
                    .folderId = Uuid::random(),
                    .operation = "command",
                    .path = "",
                    .command = "printf ok",
                    .deadline = referenceDate + std::chrono::seconds(900'000'000)},
        .writable = true,
    };
    const Json json = toJson(request);
    EXPECT_EQ(json["bookmark"], "TlZCMQD/L3g=");
    EXPECT_EQ(json["command"]["deadline"], 900'000'000.0);
    EXPECT_EQ(commandRequestFromJson(parseJson(encodeJson(json))), request);

    Json bad = json;
    bad["bookmark"] = "not base64!";
    EXPECT_THROW(commandRequestFromJson(bad), RecordError);
    bad = json;
    bad.erase("writable");
    EXPECT_THROW(commandRequestFromJson(bad), RecordError);
}

struct Base64Case {
    const char* name;
    const char* text;
    std::optional<std::string> bytes;
};

void PrintTo(const Base64Case& row, std::ostream* out) {
    *out << row.name;
}

class Base64Decoding : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64Decoding, IsStrict) {
    EXPECT_EQ(decodeBase64(GetParam().text), GetParam().bytes);
    if (GetParam().bytes) {
        EXPECT_EQ(encodeBase64(*GetParam().bytes), GetParam().text);
    }
}

INSTANTIATE_TEST_SUITE_P(Base64, Base64Decoding,
                         ::testing::Values(Base64Case{"Empty", "", std::string()},
                                           Base64Case{"TwoPadding", "YQ==", std::string("a")},
                                           Base64Case{"OnePadding", "YWI=", std::string("ab")},
                                           Base64Case{"NoPadding", "YWJj", std::string("abc")},
                                           Base64Case{"MissingPadding", "YQ", std::nullopt},
                                           Base64Case{"UrlAlphabet", "-_8=", std::nullopt},
                                           Base64Case{"WhiteSpace", "YW Jj", std::nullopt},
                                           Base64Case{"PaddingInside", "Y=Jj", std::nullopt},
                                           // Another spelling of "QQ==" and of "YWI=".
                                           Base64Case{"TwoPaddingBitsSet", "QR==", std::nullopt},
                                           Base64Case{"OnePaddingBitsSet", "YWJ=", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
