#include "AcceptedJournal.h"

#include "CommandFixture.h"
#include "config/StoredKeys.h"

#include <QFile>
#include <QSettings>
#include <array>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace nelvo;
using namespace nelvo::testing_support;
using namespace std::chrono_literals;

namespace {

class AcceptedJournalTest : public CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        docs = approveDirectory(QStringLiteral("Docs"), FolderAccess::view);
    }

    std::filesystem::path settingsDirectory() const {
        return std::filesystem::path(settingsPath().toStdString()).parent_path();
    }
    std::filesystem::path journalPath() const {
        return settingsDirectory() / "accepted-commands.journal";
    }
    QByteArray journalText() const {
        QFile file(QString::fromStdString(journalPath().string()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeJournal(const QByteArray& text) {
        QFile file(QString::fromStdString(journalPath().string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // The map the settings file holds, in its stored form: JSON bytes.
    QByteArray storedMap() const {
        const QVariant value = QSettings(settingsPath(), QSettings::IniFormat)
                                   .value(QLatin1String(stored_keys::acceptedCommands));
        EXPECT_EQ(value.typeId(), QMetaType::QByteArray);
        return value.toByteArray();
    }

    ApprovedFolder docs;
};

// A crash between recording an id and writing the settings file must not let the command run
// again: the companion is stopped, as a crash would leave its files, right after taking it on.
TEST_F(AcceptedJournalTest, ACrashBeforeTheSettingsAreWrittenStillRefusesTheDuplicate) {
    const DeviceCommand offered = command(docs, "list");
    const std::string id = offered.id.text();
    model().receive(offered, hub);
    // Nothing has run yet but receive(): the settings file is not written, the journal is.
    const std::filesystem::path crashed = scratch.filePath(QStringLiteral("crashed")).toStdString();
    std::filesystem::copy(settingsDirectory(), crashed, std::filesystem::copy_options::recursive);
    EXPECT_FALSE(QSettings(QString::fromStdString((crashed / "nelvo-local.conf").string()),
                           QSettings::IniFormat)
                     .value(QLatin1String(stored_keys::acceptedCommands))
                     .toByteArray()
                     .contains(id.c_str()));
    EXPECT_TRUE(journalText().startsWith(QByteArray::fromStdString(id + ' ')));
    runUntilIdle();

    restart();
    std::filesystem::remove_all(settingsDirectory());
    std::filesystem::rename(crashed, settingsDirectory());
    hub = holdingHub();
    runCommand(offered);
    EXPECT_TRUE(hub->callsOf("Accept").empty());

    // Start-up stores the merged map in its usual form, and only then empties the journal.
    restart();
    EXPECT_TRUE(journalText().isEmpty());
    const Json stored = parseJson(storedMap().toStdString());
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored.size(), 1u);
    ASSERT_TRUE(stored.contains(id) && stored[id].is_number());
    EXPECT_TRUE(model().runtime().accepted.contains(id));
}

// A journal cut short or damaged costs only its bad lines; the good ones still refuse their ids,
// and a newer stamp in the settings file is not replaced by an older one from the journal.
TEST_F(AcceptedJournalTest, DamagedLinesAreSkippedAndTheNewestStampWins) {
    const std::string good = Uuid::random().text();
    const std::string inBoth = Uuid::random().text();
    const std::string torn = Uuid::random().text();
    const double now = secondsSinceReferenceDate(clock.wallNow());
    const auto line = [](const std::string& id, double seconds) {
        return QByteArray::fromStdString(id + ' ' + std::to_string(seconds) + '\n');
    };
    storeAccepted({{inBoth, clock.wallNow()}});
    restart();
    writeJournal("\x01\x02 garbage\n" + line(good, now - 60) +
                 line(QString::fromStdString(Uuid::random().text()).toLower().toStdString(), now) +
                 "5B0F1A57-0000-4000-8000-000000000001 yesterday\n"
                 "5B0F1A57-0000-4000-8000-000000000002 1e300\n"
                 "5B0F1A57-0000-4000-8000-000000000003 nan\n"
                 "5B0F1A57-0000-4000-8000-000000000004\n" +
                 line(inBoth, now - 3600) + line(torn, now).chopped(1));

    const AcceptedCommands& remembered = model().runtime().accepted;
    EXPECT_EQ(remembered.size(), 2u);
    ASSERT_TRUE(remembered.contains(good));
    EXPECT_LT(std::chrono::abs(remembered.at(good) - (clock.wallNow() - 60s)), 1ms);
    EXPECT_EQ(remembered.at(inBoth), clock.wallNow());

    DeviceCommand offered = command(docs, "list");
    offered.id = *Uuid::parse(good);
    hub = holdingHub();
    runCommand(offered);
    EXPECT_TRUE(hub->callsOf("Accept").empty());
}

TEST_F(AcceptedJournalTest, AppendsAfterTheStoredMarkKeepTheJournal) {
    std::filesystem::create_directories(settingsDirectory());
    AcceptedJournal journal(journalPath());
    ASSERT_TRUE(journal.append("A", clock.wallNow()));
    const std::uint64_t stored = journal.appends();
    ASSERT_TRUE(journal.append("B", clock.wallNow()));
    journal.emptyUnlessAppendedSince(stored);
    EXPECT_TRUE(journalText().contains("\nB "));
    journal.emptyUnlessAppendedSince(journal.appends());
    EXPECT_TRUE(journalText().isEmpty());
    // Appends go on at the start of the emptied file.
    ASSERT_TRUE(journal.append("C", clock.wallNow()));
    EXPECT_TRUE(journalText().startsWith("C "));

    struct stat status {};
    ASSERT_EQ(::stat(journalPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

enum class Planted { fifo, linkToAFile, directory };

class JournalPlantedTest : public AcceptedJournalTest,
                           public testing::WithParamInterface<Planted> {};

// Something else where the journal belongs is neither followed nor written, nothing blocks, and
// the settings file alone still keeps an id from running twice.
TEST_P(JournalPlantedTest, IsLeftAloneAndTheSettingsFileStillRecords) {
    restart();
    std::filesystem::remove(journalPath());
    const std::filesystem::path elsewhere =
        scratch.filePath(QStringLiteral("elsewhere")).toStdString();
    {
        QFile file(QString::fromStdString(elsewhere.string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    int reader = -1;
    switch (GetParam()) {
    case Planted::fifo:
        ASSERT_EQ(::mkfifo(journalPath().c_str(), 0600), 0);
        // With a reader, a write into the FIFO would succeed and be lost.
        reader = ::open(journalPath().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        break;
    case Planted::linkToAFile:
        std::filesystem::create_symlink(elsewhere, journalPath());
        break;
    case Planted::directory:
        std::filesystem::create_directory(journalPath());
        break;
    }
    const DeviceCommand offered = command(docs, "list");
    hub = holdingHub();
    hub->script("Accept", Json(true));
    runCommand(offered);
    ASSERT_EQ(hub->callsOf("Accept").size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(elsewhere), 0u);
    if (reader >= 0) {
        std::array<char, 64> line{};
        EXPECT_LE(::read(reader, line.data(), line.size()), 0);
        ::close(reader);
    }
    EXPECT_TRUE(storedMap().contains(offered.id.text().c_str()));

    restart();
    hub = holdingHub();
    runCommand(offered);
    EXPECT_TRUE(hub->callsOf("Accept").empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, JournalPlantedTest,
                         testing::Values(Planted::fifo, Planted::linkToAFile, Planted::directory),
                         [](const testing::TestParamInfo<Planted>& info) {
                             switch (info.param) {
                             case Planted::fifo:
                                 return "Fifo";
                             case Planted::linkToAFile:
                                 return "LinkToAFile";
                             case Planted::directory:
                                 return "Directory";
                             }
                             return "Unknown";
                         });

} // namespace
