#include "ModelFixture.h"
#include "config/StoredKeys.h"

#include <QFile>

using namespace nelvo;
using namespace nelvo::testing_support;

namespace {

using StoredValuesTest = ModelTest;

TEST_F(StoredValuesTest, TheSettingsFileFollowsXdgConfigHome) {
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", scratch.path().toUtf8());
    EXPECT_EQ(stored_keys::settingsFilePath(), settingsPath());
    qputenv("XDG_CONFIG_HOME", previous);
}

TEST_F(StoredValuesTest, AFirstLaunchStartsEmptyAndUnpaused) {
    EXPECT_TRUE(model().folders().isEmpty());
    EXPECT_FALSE(model().paused());
    EXPECT_TRUE(model().runtime().accepted.empty());
    EXPECT_TRUE(model().loading());
}

TEST_F(StoredValuesTest, EveryValueSurvivesARestart) {
    const ApprovedFolder legacy = folder(QStringLiteral("Old"), true, std::nullopt);
    const ApprovedFolder full = folder(QStringLiteral("Projekte · ünï"), true, true);
    approve({legacy, full});
    model().togglePause();
    const WallTime acceptedAt = clock.wallNow() + std::chrono::milliseconds(250);
    storeAccepted({{"5B0F1A57-0000-4000-8000-000000000001", acceptedAt}});

    restart();
    EXPECT_EQ(model().folders(), (ApprovedFolders{legacy, full}));
    EXPECT_TRUE(model().paused());
    ASSERT_EQ(model().runtime().accepted.size(), 1u);
    const auto restored = model().runtime().accepted.begin()->second;
    EXPECT_LT(std::chrono::abs(restored - acceptedAt), std::chrono::microseconds(1));
}

TEST_F(StoredValuesTest, StoredFormsAreTheDocumentedJson) {
    ApprovedFolder added = folder(QStringLiteral("Docs"), false, false);
    approve({added, folder(QStringLiteral("Legacy"), true, std::nullopt)});
    const auto elements = parseJson(encodeFolders(model().folders()).toStdString());
    EXPECT_EQ(elements[0].dump(), Json({{"id", added.id.text()},
                                        {"name", "Docs"},
                                        {"bookmark", "TlZCMSBib29rbWFyayBvZiBEb2Nz"},
                                        {"writable", false},
                                        {"commands", false}})
                                      .dump());
    EXPECT_FALSE(elements[1].contains("commands"));
    const std::string id = added.id.text();
    EXPECT_EQ(id, QString::fromStdString(id).toUpper().toStdString());

    const AcceptedCommands accepted{{"A", fromSecondsSinceReferenceDate(1.5)}};
    EXPECT_EQ(encodeAcceptedCommands(accepted), QByteArray(R"({"A":1.5})"));
}

TEST_F(StoredValuesTest, IdsAreReadInEitherCaseAndCommandsMayBeNull) {
    const QByteArray stored =
        R"([{"id":"5b0f1a57-0000-4000-8000-00000000000a","name":"n","bookmark":"","writable":true,"commands":null}])";
    const auto folders = decodeFolders(stored);
    ASSERT_TRUE(folders);
    EXPECT_EQ(folders->at(0).id.text(), "5B0F1A57-0000-4000-8000-00000000000A");
    EXPECT_EQ(folders->at(0).commands, std::nullopt);
}

struct BadFile {
    const char* name;
    QByteArray text;
    friend void PrintTo(const BadFile& row, std::ostream* out) { *out << row.name; }
};

class HandEditedFileTest : public ModelTest, public testing::WithParamInterface<BadFile> {};

// A hand-edited or damaged file: every value that does not decode is ignored, nothing crashes, and
// the next change writes a good value over it.
TEST_P(HandEditedFileTest, BadValuesAreIgnoredThenOverwritten) {
    writeSettingsFile(GetParam().text);
    EXPECT_TRUE(model().folders().isEmpty());
    EXPECT_FALSE(model().paused());
    EXPECT_TRUE(model().runtime().accepted.empty());

    approve({folder(QStringLiteral("New"), false, false)});
    model().togglePause();
    storeAccepted({{"X", clock.wallNow()}});
    restart();
    EXPECT_EQ(model().folders().size(), 1);
    EXPECT_TRUE(model().paused());
    EXPECT_EQ(model().runtime().accepted.size(), 1u);
}

const QByteArray goodFolder =
    R"({\"id\":\"5B0F1A57-0000-4000-8000-000000000001\",\"name\":\"n\",\"bookmark\":\"\",\"writable\":true})";

INSTANTIATE_TEST_SUITE_P(
    Values, HandEditedFileTest,
    testing::Values(
        BadFile{"NotIni", "\x01\x02garbage\xff\n[[[\n"},
        BadFile{"NotJson", "[General]\nfolders=@ByteArray(not json)\npaused=maybe\n"
                           "acceptedCommands=@ByteArray({)\n"},
        BadFile{"NotAnArray", "[General]\nfolders=@ByteArray({})\npaused=1\n"
                              "acceptedCommands=@ByteArray([])\n"},
        BadFile{
            "OneBadElementDropsTheList",
            "[General]\nfolders=\"[" + goodFolder +
                R"(,{\"id\":\"not a uuid\",\"name\":\"n\",\"bookmark\":\"\",\"writable\":true}]")" +
                "\n"},
        BadFile{"BookmarkNotBase64",
                R"([General]
folders="[{\"id\":\"5B0F1A57-0000-4000-8000-000000000001\",\"name\":\"n\",\"bookmark\":\"@@\",\"writable\":true}]")"
                "\n"},
        BadFile{"WrongTypes",
                R"([General]
folders="[{\"id\":\"5B0F1A57-0000-4000-8000-000000000001\",\"name\":7,\"bookmark\":\"\",\"writable\":\"yes\"}]"
acceptedCommands="{\"A\":\"yesterday\"}")"
                "\n"},
        BadFile{"DateBeyondAnyClock", "[General]\nacceptedCommands=\"{\\\"A\\\":1e300}\"\n"},
        BadFile{"UnquotedListSplitByCommas", "[General]\nfolders=[1, 2, 3]\n"}));

TEST_F(StoredValuesTest, AFolderListWrittenAsTextIsRead) {
    writeSettingsFile("[General]\nfolders=\"[" + goodFolder + "]\"\npaused=true\n");
    EXPECT_EQ(model().folders().size(), 1);
    EXPECT_TRUE(model().paused());
}

// Storage that refuses writes must not cost the user the folders they approved in this run.
TEST_F(StoredValuesTest, AFailedWriteLeavesMemoryAuthoritative) {
    QDir(scratch.path()).mkpath(QStringLiteral("nelvo/nelvo-local.conf"));
    approve({folder(QStringLiteral("Kept"), true, false)});
    model().togglePause();
    EXPECT_EQ(model().folders().size(), 1);
    EXPECT_TRUE(model().paused());
    restart();
    EXPECT_TRUE(model().folders().isEmpty());
}

} // namespace
