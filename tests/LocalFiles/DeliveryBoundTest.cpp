#include "FileFailure.h"
#include "FileRecords.h"

#include <gtest/gtest.h>

using namespace nelvo;

namespace {

// {"stdout":"…","exitCode":0} around the output.
constexpr std::size_t envelopeBytes = std::string_view(R"({"stdout":"","exitCode":0})").size();

FileResult commandResult(std::string out, std::optional<std::string> err = std::nullopt) {
    return FileResult{.stdoutText = std::move(out), .stderrText = std::move(err), .exitCode = 0};
}

std::size_t encodedSize(const FileResult& result) {
    return encodeJson(toJson(result)).size();
}

} // namespace

TEST(DeliveryBound, ResultAtTheBoundIsUnchangedAndOneByteMoreIsCut) {
    const FileResult atBound = commandResult(std::string(deliveryBoundBytes - envelopeBytes, 'x'));
    ASSERT_EQ(encodedSize(atBound), deliveryBoundBytes);
    EXPECT_EQ(atBound.boundedForDelivery(), atBound);

    const FileResult over = commandResult(std::string(deliveryBoundBytes - envelopeBytes + 1, 'x'));
    const FileResult cut = over.boundedForDelivery();
    EXPECT_EQ(cut.truncated, true);
    EXPECT_LE(encodedSize(cut), deliveryBoundBytes);
    EXPECT_LT(cut.stdoutText->size(), over.stdoutText->size());
    EXPECT_EQ(over.stdoutText->substr(0, cut.stdoutText->size()), *cut.stdoutText);
}

TEST(DeliveryBound, EscapedSolidusCountsTwice) {
    // 600,000 slashes encode as 1,200,000 bytes: they must be cut although the raw text fits.
    const FileResult cut = commandResult(std::string(600'000, '/')).boundedForDelivery();
    EXPECT_EQ(cut.truncated, true);
    EXPECT_LE(encodedSize(cut), deliveryBoundBytes);
    EXPECT_GT(encodedSize(cut), deliveryBoundBytes - 2);
}

TEST(DeliveryBound, BothStreamsAreCutAtTheSameScalarCount) {
    const FileResult cut =
        commandResult("short output", std::string(deliveryBoundBytes, 'e')).boundedForDelivery();
    EXPECT_EQ(cut.stdoutText, "short output");
    EXPECT_LT(cut.stderrText->size(), deliveryBoundBytes);

    const FileResult both =
        commandResult(std::string(deliveryBoundBytes, 'o'), std::string(deliveryBoundBytes, 'e'))
            .boundedForDelivery();
    EXPECT_EQ(both.stdoutText->size(), both.stderrText->size());
    EXPECT_LE(encodedSize(both), deliveryBoundBytes);
}

TEST(DeliveryBound, MultiByteTextIsCutOnACodePointBoundary) {
    std::string text;
    while (text.size() < deliveryBoundBytes + 10)
        text += "\xE2\x82\xAC"; // €, three bytes
    const FileResult cut = commandResult(text).boundedForDelivery();
    EXPECT_EQ(cut.stdoutText->size() % 3, 0u);
    EXPECT_LE(encodedSize(cut), deliveryBoundBytes);
}

TEST(DeliveryBound, OversizedNonOutputFieldsThrowTooLarge) {
    FileResult result = commandResult("out", "err");
    result.version = std::string(deliveryBoundBytes, 'v');
    try {
        (void)result.boundedForDelivery();
        FAIL() << "expected tooLarge";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure, FileFailure::tooLarge);
    }
}
