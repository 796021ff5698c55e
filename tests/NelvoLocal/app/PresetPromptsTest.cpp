// Answers the command line gives in advance, and what they may answer.
#include "PresetPrompts.h"

#include "model/ModelFixture.h"
#include "pairing/PairingCode.h"
#include "pairing/PairingCodeFixtures.h"
#include "pairing/PairingLink.h"

using namespace nelvo;
using namespace nelvo::testing_support;

namespace {

QString linkWithToken(const QString& token) {
    const QString code =
        testing_codes::encode(testing_codes::codeJson(testing_codes::allowedBase, token));
    return QStringLiteral("nelvo-local://pair?code=") +
           QString::fromLatin1(QUrl::toPercentEncoding(code));
}

QString fingerprintOf(const QString& link) {
    return PairingCode::decode(*PairingLink::code(link))->fingerprint();
}

Question question(Question::Kind kind, const QString& subject) {
    Question asked = Texts::pairing(QUrl(testing_codes::allowedBase));
    asked.kind = kind;
    asked.subject = subject;
    return asked;
}

class PresetPromptsTest : public ModelTest {
protected:
    PresetPrompts presets{prompts};
};

TEST_F(PresetPromptsTest, APresetAnswersOnlyItsOwnQuestionOnceWhileItsRequestWaits) {
    prompts.confirms = false;
    struct Case {
        const char* what;
        Question asked;
        bool answeredInAdvance;
    } const cases[] = {
        {"same kind and subject", question(Question::Kind::pairing, "A"), true},
        {"another subject", question(Question::Kind::pairing, "B"), false},
        {"another kind", question(Question::Kind::keepFolders, "A"), false},
        {"no subject", question(Question::Kind::pairing, ""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.questions.clear();
        const PresetPrompts::Preset preset = presets.preset(Question::Kind::pairing, "A", true);
        EXPECT_EQ(run(presets.confirm(c.asked)), c.answeredInAdvance);
        EXPECT_EQ(prompts.questions.size(), c.answeredInAdvance ? 0u : 1u);
        // Used once: the same question again goes to the front end.
        EXPECT_FALSE(run(presets.confirm(c.asked)));
    }
    {
        const PresetPrompts::Preset withdrawn =
            presets.preset(Question::Kind::fullAccess, "F", true);
    }
    EXPECT_FALSE(run(presets.confirm(question(Question::Kind::fullAccess, "F"))));
}

// A link opened during start-up replaces one the command line already confirmed: the front end
// is asked about the new one, and declining it pairs nothing.
TEST_F(PresetPromptsTest, ALinkReplacingAConfirmedOneIsAskedAbout) {
    modelPrompts = &presets;
    prompts.confirms = false;
    const QString confirmed = linkWithToken(testing_codes::token());
    QString otherToken = testing_codes::token();
    otherToken[0] = u'A';
    const QString replacing = linkWithToken(otherToken);
    ASSERT_NE(fingerprintOf(confirmed), fingerprintOf(replacing));

    const PresetPrompts::Preset pairing =
        presets.preset(Question::Kind::pairing, fingerprintOf(confirmed), true);
    model().startUp();
    model().open(confirmed);
    model().open(replacing);
    runUntil([this] { return !model().loading() && !model().connecting(); });
    settle();

    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0].subject, fingerprintOf(replacing));
    EXPECT_FALSE(model().paired());
    EXPECT_TRUE(savedConnections.empty());
}

TEST_F(PresetPromptsTest, TheConfirmedLinkPairsWithoutAskingTheFrontEnd) {
    modelPrompts = &presets;
    const QString link = linkWithToken(testing_codes::token());
    const PresetPrompts::Preset pairing =
        presets.preset(Question::Kind::pairing, fingerprintOf(link), true);
    model().startUp();
    model().open(link);
    runUntil([this] { return model().paired() && !model().connecting(); });
    EXPECT_TRUE(prompts.questions.empty());
}

} // namespace
