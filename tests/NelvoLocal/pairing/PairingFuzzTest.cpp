#include "PairingCode.h"
#include "PairingCodeFixtures.h"
#include "PairingLink.h"
#include "PairingServer.h"

#include <gtest/gtest.h>
#include <random>

using namespace nelvo;
using namespace nelvo::testing_codes;

namespace {

// Characters that matter to URL, Base64 and JSON parsing, plus a few outside ASCII.
const QString alphabet = QStringLiteral("aZ09+/=-_:.@?#&%\"{}[],\\ \t\n\r\x7f"
                                        "\u00e9\u00a0\u2028\U0001F600");

// Small random edits of a valid input, deterministic for a given seed.
class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : random_(seed) {}

    QString mutate(QString text) {
        const int edits = pick(1, 4);
        for (int i = 0; i < edits; ++i) {
            const qsizetype at = text.isEmpty() ? 0 : pick(0, int(text.size()) - 1);
            switch (pick(0, 3)) {
            case 0:
                text.insert(at, alphabet[pick(0, int(alphabet.size()) - 1)]);
                break;
            case 1:
                text.remove(at, pick(1, 8));
                break;
            case 2:
                if (!text.isEmpty())
                    text[at] = alphabet[pick(0, int(alphabet.size()) - 1)];
                break;
            default:
                text.insert(at, text.mid(pick(0, int(text.size())), pick(1, 64)));
            }
        }
        return text;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::mt19937 random_;
};

// Whatever arrives, nothing crashes, and a code only ever comes out whole and allowed.
TEST(PairingFuzz, MutatedLinksAndCodesNeverCrashOrSlipThrough) {
    Mutator mutator(20261216);
    const QByteArray json = codeJson(allowedBase, token());
    const QString code = encode(json);
    const QString link =
        "nelvo-local://pair?code=" + QString::fromLatin1(QUrl::toPercentEncoding(code));
    ASSERT_EQ(PairingLink::code(link), code);

    for (int round = 0; round < 4000; ++round) {
        const QString mutatedLink = mutator.mutate(link);
        if (const std::optional<QString> found = PairingLink::code(mutatedLink)) {
            EXPECT_FALSE(found->isEmpty());
        }
        PairingLink::opensWindow(mutatedLink);
        PairingServer::isAllowed(mutatedLink);

        // Mutating the text mostly breaks the Base64; mutating the JSON inside reaches the
        // record and URL checks.
        for (const QString& mutatedCode :
             {mutator.mutate(code), encode(mutator.mutate(QString::fromUtf8(json)).toUtf8())}) {
            if (const std::optional<PairingCode> decoded = PairingCode::decode(mutatedCode)) {
                EXPECT_TRUE(PairingServer::isAllowed(decoded->baseURL.toString()));
                EXPECT_EQ(decoded->pairingToken.size(), 97);
            }
        }
    }
}

} // namespace
