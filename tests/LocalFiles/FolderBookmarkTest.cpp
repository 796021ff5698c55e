#include "FolderBookmark.h"

#include "Uuid.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace nelvo;
namespace fs = std::filesystem;

namespace {

class FolderBookmarkTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = fs::temp_directory_path() / ("nelvo-bookmark-" + Uuid::random().text());
        fs::create_directories(base_ / "folder");
    }
    void TearDown() override { fs::remove_all(base_); }
    fs::path base_;
};

TEST_F(FolderBookmarkTest, LeadsBackToTheCanonicalFolder) {
    fs::create_directory_symlink(base_ / "folder", base_ / "link");
    const ResolvedFolder resolved = resolveBookmark(makeBookmark(base_ / "link" / "."));
    EXPECT_EQ(resolved.path, fs::canonical(base_ / "folder"));
    EXPECT_FALSE(resolved.stale);
    struct stat a {
    }, b{};
    ASSERT_EQ(::fstat(resolved.directory.get(), &a), 0);
    ASSERT_EQ(::stat((base_ / "folder").c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
}

TEST_F(FolderBookmarkTest, RefusesAFolderThatWasReplaced) {
    const std::string bookmark = makeBookmark(base_ / "folder");
    fs::rename(base_ / "folder", base_ / "moved");
    fs::create_directory(base_ / "folder");
    EXPECT_THROW(resolveBookmark(bookmark), BookmarkError);
}

TEST_F(FolderBookmarkTest, RefusesALinkInThePlaceOfTheFolder) {
    const std::string bookmark = makeBookmark(base_ / "folder");
    fs::rename(base_ / "folder", base_ / "moved");
    fs::create_directory_symlink(base_ / "moved", base_ / "folder");
    EXPECT_THROW(resolveBookmark(bookmark), BookmarkError);
}

// A folder reached through a parent that became a link must be renewed, not refused or kept stale.
TEST_F(FolderBookmarkTest, RenewsABookmarkWhoseParentBecameALink) {
    fs::create_directories(base_ / "old" / "folder");
    const std::string bookmark = makeBookmark(base_ / "old" / "folder");
    fs::rename(base_ / "old", base_ / "new");
    fs::create_directory_symlink(base_ / "new", base_ / "old");

    const ResolvedFolder resolved = resolveBookmark(bookmark);
    EXPECT_TRUE(resolved.stale);
    const std::string renewed = renewBookmark(resolved);
    EXPECT_EQ(renewed.substr(0, 20), bookmark.substr(0, 20)); // the same folder
    const ResolvedFolder again = resolveBookmark(renewed);
    EXPECT_FALSE(again.stale);
    EXPECT_EQ(again.path, fs::canonical(base_ / "new" / "folder"));
}

// A remembered path that is not in canonical form still leads to the folder, but is renewed.
TEST_F(FolderBookmarkTest, ASpelledDifferentlyPathIsStale) {
    const std::string bookmark = makeBookmark(base_ / "folder");
    const std::string canonical = bookmarkedPath(bookmark).string();
    const std::string header = bookmark.substr(0, bookmark.size() - canonical.size());
    for (const std::string& spelled :
         {canonical + "/", canonical + "/.", base_.string() + "//folder",
          base_.string() + "/folder/../folder"}) {
        SCOPED_TRACE(spelled);
        const ResolvedFolder resolved = resolveBookmark(header + spelled);
        EXPECT_TRUE(resolved.stale);
        EXPECT_EQ(renewBookmark(resolved), bookmark);
    }
}

TEST_F(FolderBookmarkTest, RefusesWhatIsNotABookmark) {
    EXPECT_THROW(makeBookmark(base_ / "missing"), BookmarkError);
    for (const std::string& bytes :
         {std::string(), std::string("NVB1"), std::string("XXXX") + std::string(16, '\0') + "/",
          std::string("NVB1") + std::string(16, '\0') + "relative"})
        EXPECT_THROW(resolveBookmark(bytes), BookmarkError);
}

} // namespace
