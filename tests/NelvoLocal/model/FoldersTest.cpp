#include "FolderBookmark.h"
#include "ModelFixture.h"

using namespace nelvo;
using namespace nelvo::testing_support;

namespace {

using FoldersTest = ModelTest;

std::vector<ApprovedFolder> folders(int count) {
    std::vector<ApprovedFolder> list;
    for (int index = 0; index < count; ++index)
        list.push_back(folder(QStringLiteral("F%1").arg(index), false, false));
    return list;
}

TEST_F(FoldersTest, SixteenIsTheLimitAndThePickerIsNotOpenedBeyondIt) {
    approve(folders(15));
    prompts.folder = directory(QStringLiteral("Sixteenth"));
    run(model().addFolder());
    ASSERT_EQ(model().folders().size(), 16);
    EXPECT_EQ(prompts.folderChoices.size(), 1u);

    run(model().addFolder());
    EXPECT_EQ(prompts.folderChoices.size(), 1u);
    EXPECT_EQ(model().folders().size(), 16);
    EXPECT_EQ(model().status(), "You can approve up to 16 folders.");
    EXPECT_FALSE(model().statusIsRoutine());
}

TEST_F(FoldersTest, TheLimitHoldsForFoldersAddedWhileThePickerWasOpen) {
    approve(folders(15));
    prompts.heldFolder.emplace();
    auto adding = spawn(model().addFolder());
    settleTasks();
    approve(folders(16));
    prompts.heldFolder->succeed(directory(QStringLiteral("Seventeenth")));
    waitFor(adding);
    EXPECT_EQ(model().folders().size(), 16);
    EXPECT_EQ(model().status(), Texts::status(Status::folderLimit));
}

TEST_F(FoldersTest, ANewFolderIsViewOnlyWithCommandsWrittenFalse) {
    const QString path = directory(QStringLiteral("Reports"));
    prompts.folder = path;
    run(model().addFolder());
    ASSERT_EQ(model().folders().size(), 1);
    const ApprovedFolder& added = model().folders().front();
    EXPECT_EQ(added.name, "Reports");
    EXPECT_EQ(added.commands, std::optional<bool>(false));
    EXPECT_EQ(accessOf(added), FolderAccess::view);
    EXPECT_EQ(resolveBookmark(added.bookmark.toStdString()).path, path.toStdString());
    EXPECT_EQ(prompts.folderChoices.front().confirmButton, "Add folder");
    EXPECT_TRUE(settingsFileText().contains("commands"));
}

TEST_F(FoldersTest, ApprovingTheSameDirectoryTwiceMakesTwoEntries) {
    prompts.folder = directory(QStringLiteral("Same"));
    run(model().addFolder());
    run(model().addFolder());
    ASSERT_EQ(model().folders().size(), 2);
    EXPECT_NE(model().folders()[0].id, model().folders()[1].id);
}

TEST_F(FoldersTest, CancellingThePickerChangesNothing) {
    prompts.folder.reset();
    run(model().addFolder());
    EXPECT_TRUE(model().folders().isEmpty());
    EXPECT_EQ(model().status(), Texts::status(Status::notConnected));
}

TEST_F(FoldersTest, ADirectoryGoneBeforeItsBookmarkIsMadeIsNotApproved) {
    const QString path = directory(QStringLiteral("Vanishing"));
    QDir(path).removeRecursively();
    prompts.folder = path;
    run(model().addFolder());
    EXPECT_TRUE(model().folders().isEmpty());
    EXPECT_EQ(model().status(), "Could not approve that folder. Select it again.");
    EXPECT_FALSE(model().statusIsRoutine());
}

TEST_F(FoldersTest, LongAndOddNamesAreCutAndKept) {
    const QString longName = QString(10'000, QLatin1Char('n'));
    const QString oddName = QStringLiteral("tab\there\nnew line \u00e9");
    prompts.folder = directory(longName.left(200)); // the file system allows 255 bytes
    run(model().addFolder());
    prompts.folder = directory(oddName);
    run(model().addFolder());
    ASSERT_EQ(model().folders().size(), 2);
    EXPECT_EQ(model().folders()[0].name, QString(100, QLatin1Char('n')));
    EXPECT_EQ(model().folders()[1].name, oddName);
    EXPECT_EQ(ApprovedFolder::nameFor(QStringLiteral("/")), "/");
    EXPECT_EQ(ApprovedFolder::nameFor(QStringLiteral("/home/a/b/")), "b");
    EXPECT_EQ(ApprovedFolder::nameFor(longName), QString(100, QLatin1Char('n')));
    restart();
    EXPECT_EQ(model().folders()[1].name, oddName);
}

struct AccessCase {
    const char* name;
    bool writable;
    std::optional<bool> commands;
    FolderAccess access;
};

class AccessOfTest : public testing::TestWithParam<AccessCase> {};

TEST_P(AccessOfTest, LevelFollowsTheFlags) {
    const ApprovedFolder flags = folder("f", GetParam().writable, GetParam().commands);
    EXPECT_EQ(accessOf(flags), GetParam().access);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, AccessOfTest,
    testing::Values(AccessCase{"ReadOnly", false, false, FolderAccess::view},
                    AccessCase{"CommandsWithoutWrites", false, true, FolderAccess::view},
                    AccessCase{"Writable", true, false, FolderAccess::edit},
                    AccessCase{"WritableCommandsAbsent", true, std::nullopt, FolderAccess::edit},
                    AccessCase{"Full", true, true, FolderAccess::full}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FoldersTest, FullAccessNeedsTheSafetyCheckAndTheUsersYes) {
    const ApprovedFolder docs = folder(QStringLiteral("Docs"), true, false);
    approve({docs});

    run(model().setAccess(docs.id, FolderAccess::full));
    EXPECT_TRUE(prompts.questions.empty()) << "nothing is asked while full access is unavailable";
    EXPECT_EQ(accessOf(model().folders()[0]), FolderAccess::edit);

    model().setCommandsAvailable(true);
    prompts.confirms = false;
    run(model().setAccess(docs.id, FolderAccess::full));
    ASSERT_EQ(prompts.questions.size(), 1u);
    const Question& asked = prompts.questions.front();
    EXPECT_EQ(asked.message, "Give full access to Docs?");
    EXPECT_EQ(asked.confirmButton, "Give full access");
    EXPECT_EQ(asked.declineButton, "Cancel");
    EXPECT_EQ(accessOf(model().folders()[0]), FolderAccess::edit);

    prompts.confirms = true;
    run(model().setAccess(docs.id, FolderAccess::full));
    EXPECT_EQ(accessOf(model().folders()[0]), FolderAccess::full);
}

TEST_F(FoldersTest, EveryLevelChangeIsTwoStoredReports) {
    const ApprovedFolder docs = folder(QStringLiteral("Docs"), false, false);
    approve({folder(QStringLiteral("Before"), false, false), docs});
    model().setCommandsAvailable(true);
    auto hub = connectHub();
    hub->script("Report", HubDouble::welcome(false));

    run(model().setAccess(docs.id, FolderAccess::full));
    run(model().setAccess(docs.id, FolderAccess::view));
    settleTasks();
    const auto sent = reports(*hub);
    ASSERT_EQ(sent.size(), 4u);
    // Each report carries the state its assignment made: writable first, then the commands flag.
    const auto docsIn = [](const Json& report) { return report["folders"][1]; };
    EXPECT_EQ(docsIn(sent[0])["writable"], true);
    EXPECT_EQ(docsIn(sent[0])["commandsAllowed"], false);
    EXPECT_EQ(docsIn(sent[1])["commandsAllowed"], true);
    EXPECT_EQ(docsIn(sent[2])["writable"], false);
    EXPECT_EQ(docsIn(sent[3])["commandsAllowed"], false);
    EXPECT_EQ(model().folders()[1].id, docs.id) << "the folder keeps its place";
    restart();
    EXPECT_EQ(accessOf(model().folders()[1]), FolderAccess::view);
}

TEST_F(FoldersTest, UnknownIdsAndUnchangedLevelsDoNothing) {
    approve({folder(QStringLiteral("Docs"), true, false)});
    auto hub = connectHub();
    run(model().setAccess(Uuid::random(), FolderAccess::view));
    run(model().setAccess(model().folders()[0].id, FolderAccess::edit));
    EXPECT_TRUE(hub->calls().empty());
}

// Lowering and removing stop the running command wherever it runs; raising never does.
TEST_F(FoldersTest, LoweringOrRemovingCancelsTheCommandInAnyFolder) {
    const ApprovedFolder full = folder(QStringLiteral("Full"), true, true);
    const ApprovedFolder other = folder(QStringLiteral("Other"), true, false);
    approve({full, other});
    model().setCommandsAvailable(true);

    startCommand();
    run(model().setAccess(other.id, FolderAccess::full));
    EXPECT_FALSE(model().runtime().operationCancellation->isCancelled());

    run(model().setAccess(full.id, FolderAccess::edit));
    EXPECT_TRUE(commandCancelled());

    startCommand();
    model().removeFolder(Uuid::random());
    EXPECT_TRUE(commandCancelled());
    settleTasks();
}

TEST_F(FoldersTest, RemovingDropsEveryEntryWithThatIdAndStillReports) {
    const ApprovedFolder twice = folder(QStringLiteral("Twice"), false, false);
    const ApprovedFolder kept = folder(QStringLiteral("Kept"), false, false);
    approve({twice, kept, twice});
    auto hub = connectHub();
    model().removeFolder(twice.id);
    EXPECT_EQ(model().folders(), (ApprovedFolders{kept}));
    model().removeFolder(twice.id);
    settleTasks();
    EXPECT_EQ(hub->callsOf("Report").size(), 2u);
    hub->stop();
    settleTasks();
}

// The list may change while the full-access question is open; the answer must land on the folder
// it was about, not on whatever now sits at its old position.
TEST_F(FoldersTest, AnAnswerAfterTheFolderMovedChangesThatFolderOnly) {
    const ApprovedFolder first = folder(QStringLiteral("First"), true, false);
    const ApprovedFolder asked = folder(QStringLiteral("Asked"), true, false);
    approve({first, asked});
    model().setCommandsAvailable(true);
    prompts.held.emplace();
    auto answering = spawn(model().setAccess(asked.id, FolderAccess::full));
    settleTasks();
    model().removeFolder(first.id);
    prompts.held->succeed(true);
    waitFor(answering);
    ASSERT_EQ(model().folders().size(), 1);
    EXPECT_EQ(model().folders()[0].id, asked.id);
    EXPECT_EQ(accessOf(model().folders()[0]), FolderAccess::full);

    const ApprovedFolder gone = folder(QStringLiteral("Gone"), true, false);
    approve({gone});
    prompts.held.emplace();
    answering = spawn(model().setAccess(gone.id, FolderAccess::full));
    settleTasks();
    model().removeFolder(gone.id);
    prompts.held->succeed(true);
    waitFor(answering);
    EXPECT_TRUE(model().folders().isEmpty());
}

TEST_F(FoldersTest, AfterPairingFoldersAreKeptAtViewOrRemoved) {
    const QUrl server(QStringLiteral("https://api.nelvo.com/"));
    run(model().confirmFolders(server));
    EXPECT_TRUE(prompts.questions.empty()) << "no folders, no question";

    approve({folder("A", true, true), folder("B", true, false), folder("C", false, false)});
    auto hub = connectHub();
    prompts.confirms = true;
    run(model().confirmFolders(server));
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0].detail, "This computer is now connected to api.nelvo.com. Kept "
                                           "folders are set to Can view until you change them.");
    EXPECT_EQ(prompts.questions[0].confirmButton, "Keep folders");
    EXPECT_EQ(prompts.questions[0].declineButton, "Remove folders");
    ASSERT_EQ(model().folders().size(), 3);
    for (const ApprovedFolder& kept : model().folders())
        EXPECT_EQ(accessOf(kept), FolderAccess::view);
    settleTasks();
    EXPECT_EQ(hub->callsOf("Report").size(), 6u) << "two assignments per folder";

    prompts.confirms = false;
    run(model().confirmFolders(QUrl(QStringLiteral("file:///nowhere"))));
    EXPECT_TRUE(prompts.questions[1].detail.contains(QStringLiteral("connected to nelvo.")));
    EXPECT_TRUE(model().folders().isEmpty());
    hub->stop();
    settleTasks();
}

} // namespace
