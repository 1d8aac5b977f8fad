#include "profile_store/profile_store.h"

#include <sys/resource.h>

#include <csignal>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "profile_store/store_files.h"
#include "test_support.h"

namespace launcher {
namespace {
namespace fs = std::filesystem;
using testing::Golden;
using testing::ReadText;
using testing::ScopedEnvironment;
using testing::ScratchFolder;
using testing::WriteText;

void WriteProfileFile(const fs::path& root, const std::string& id, const std::string& body) {
  WriteText(root / "profiles" / id / "profile.toml", body);
}

TEST(ProfileStoreRoot, EnvironmentVariableWinsWhenNotEmpty) {
  ScratchFolder scratch;
  ScopedEnvironment config("XDG_CONFIG_HOME", (scratch / "config").string());
  {
    ScopedEnvironment dir("TARVOSIN_RECOMPS_DIR", std::nullopt);
    EXPECT_EQ(ProfileStoreRoot(), scratch / "config" / "TaRvosin Recomps");
  }
  {
    ScopedEnvironment dir("TARVOSIN_RECOMPS_DIR", "");
    EXPECT_EQ(ProfileStoreRoot(), scratch / "config" / "TaRvosin Recomps");
  }
  {
    // Taken as it stands, even when nothing is there: the store then reads empty.
    ScopedEnvironment dir("TARVOSIN_RECOMPS_DIR", " " + (scratch / "missing").string());
    EXPECT_EQ(ProfileStoreRoot(), fs::path(" " + (scratch / "missing").string()));
    const ProfileStore store = ReadProfileStore();
    EXPECT_FALSE(store.has_index);
    EXPECT_TRUE(store.profiles.empty());
    EXPECT_FALSE(fs::exists(store.root));
  }
}

TEST(ProfileStore, EmptyRootReadsEmptyAndRefusesEveryWrite) {
  ProfileStore store = ReadProfileStoreAt({});
  EXPECT_TRUE(store.profiles.empty());
  EXPECT_FALSE(store.WriteIndex("3.14.3"));
  EXPECT_EQ(store.CreateProfile("Mira", "fox", 0, "3.14.3"), nullptr);
}

TEST(ProfileStore, FilesAreWrittenInTheSharedForm) {
  EXPECT_EQ(IndexFileText("00000000000000A1", "3.14.3"), Golden("store.toml"));
  Profile profile;
  profile.name = "Mira \"M\" K";
  profile.motto = "Fast\\loose";
  profile.avatar = "owl";
  profile.color = -2;
  profile.created = 1700000000;
  profile.last_used = -5;
  profile.showcase = {"5E31A0C4:1", "5E31A0C4:22", "0000ABCD:333", "0000ABCD:4"};
  EXPECT_EQ(ProfileFileText(profile), Golden("profile.toml"));
  EXPECT_EQ(ProfileFileText(Profile{}), Golden("profile_empty_showcase.toml"));
}

TEST(ProfileStore, SchemaDecidesWhetherTheStoreIsWritten) {
  const struct { const char* schema_line; bool read_only; } cases[] = {
      {"schema = 2\n", true},     {"schema = 2.0\n", true},  {"schema = 7\n", true},
      {"schema = 1.5\n", false},  {"schema = \"2\"\n", false}, {"schema = true\n", false},
      {"", false},                {"schema = 1\n", false},
      // Whole numbers beyond the 64-bit range stop at its limit rather than falling back to 1.
      {"schema = 1e300\n", true}, {"schema = -1e300\n", false}, {"schema = inf\n", false},
  };
  for (const auto& c : cases) {
    ScratchFolder scratch;
    WriteText(scratch / "store.toml", std::string(c.schema_line) + "current = \"A\"\n");
    WriteProfileFile(scratch.path(), "A", "name = \"Ann\"\n");
    ProfileStore store = ReadProfileStoreAt(scratch.path());
    EXPECT_TRUE(store.has_index) << c.schema_line;
    EXPECT_EQ(store.read_only, c.read_only) << c.schema_line;
    const std::string before = ReadText(scratch / "store.toml");
    EXPECT_EQ(store.WriteIndex("3.14.3"), !c.read_only) << c.schema_line;
    EXPECT_EQ(store.WriteProfile(store.profiles.at(0)), !c.read_only) << c.schema_line;
    EXPECT_EQ(store.CreateProfile("New", "fox", 0, "3.14.3") != nullptr, !c.read_only) << c.schema_line;
    if (c.read_only) {
      EXPECT_EQ(ReadText(scratch / "store.toml"), before);
    }
  }
}

TEST(ProfileStore, IndexThatIsNotTomlReadsLikeAMissingOne) {
  ScratchFolder scratch;
  WriteText(scratch / "store.toml", "schema = = 2\n[[broken");
  WriteProfileFile(scratch.path(), "OLD", "created = 5\n");
  WriteProfileFile(scratch.path(), "NEW", "created = 9\n");
  ProfileStore store = ReadProfileStoreAt(scratch.path());
  EXPECT_FALSE(store.has_index);
  EXPECT_FALSE(store.read_only);
  EXPECT_EQ(store.current, "OLD");
  ASSERT_TRUE(store.WriteIndex("3.14.3"));
  EXPECT_EQ(ReadText(scratch / "store.toml"), IndexFileText("OLD", "3.14.3"));
}

TEST(ProfileStore, CurrentNamingNoProfileFallsBackToTheOldestInMemoryOnly) {
  ScratchFolder scratch;
  WriteText(scratch / "store.toml", "schema = 1\ncurrent = \"GONE\"\nwriter = \"9\"\n");
  WriteProfileFile(scratch.path(), "B", "created = 20\n");
  WriteProfileFile(scratch.path(), "A", "created = 10\n");
  WriteProfileFile(scratch.path(), "C", "created = -3\n");
  const ProfileStore store = ReadProfileStoreAt(scratch.path());
  ASSERT_EQ(store.profiles.size(), 3u);
  EXPECT_EQ(store.profiles[0].id, "C");
  EXPECT_EQ(store.profiles[1].id, "A");
  EXPECT_EQ(store.profiles[2].id, "B");
  EXPECT_EQ(store.current, "C");
  EXPECT_EQ(store.writer, "9");
  EXPECT_THAT(ReadText(scratch / "store.toml"), ::testing::HasSubstr("GONE"));
}

TEST(ProfileStore, ReadingRulesForProfileKeys) {
  const struct {
    const char* body;
    const char* avatar;
    int32_t color;
    std::vector<std::string> showcase;
  } cases[] = {
      {"avatar = 3\n", "fox", 0, {}},
      {"avatar = \"cat\"\ncolor = 3.0\n", "cat", 3, {}},
      {"color = 3.5\n", "fox", 0, {}},
      {"color = true\n", "fox", 1, {}},
      {"color = 4294967298\n", "fox", 2, {}},
      {"COLOR = 4\nAvatar = \"owl\"\n", "fox", 0, {}},
      {"showcase = [\"a\", \"b\", \"c\", \"d\", \"e\"]\n", "fox", 0, {"a", "b", "c"}},
      {"showcase = [\"a\", 5, \"b\"]\n", "fox", 0, {"a", "b"}},
      {"showcase = \"a\"\n", "fox", 0, {}},
  };
  for (const auto& c : cases) {
    ScratchFolder scratch;
    WriteProfileFile(scratch.path(), "P", c.body);
    const ProfileStore store = ReadProfileStoreAt(scratch.path());
    ASSERT_EQ(store.profiles.size(), 1u) << c.body;
    const Profile& p = store.profiles[0];
    EXPECT_EQ(p.avatar, c.avatar) << c.body;
    EXPECT_EQ(p.color, c.color) << c.body;
    EXPECT_EQ(p.showcase, c.showcase) << c.body;
    EXPECT_EQ(p.folder, scratch / "profiles" / "P");
  }
}

TEST(ProfileStore, OnlyFoldersWithAReadableProfileFileAreProfiles) {
  ScratchFolder scratch;
  WriteProfileFile(scratch.path(), "GOOD", "name = \"Good\"\n");
  WriteProfileFile(scratch.path(), "BROKEN", "name = \n");
  fs::create_directories(scratch / "profiles" / "EMPTY");
  WriteText(scratch / "profiles" / "profile.toml", "name = \"file\"\n");
  WriteProfileFile(scratch.path(), "BADUTF", "name = \"\xFF\"\n");
  const ProfileStore store = ReadProfileStoreAt(scratch.path());
  ASSERT_EQ(store.profiles.size(), 1u);
  EXPECT_EQ(store.profiles[0].id, "GOOD");
  EXPECT_FALSE(store.has_index);
}

TEST(ProfileStore, CreateProfileWritesItAndTheIndex) {
  ScratchFolder scratch;
  ProfileStore store = ReadProfileStoreAt(scratch.path());
  const struct { std::string name; std::string stored; } cases[] = {
      {"  Mira  ", "Mira"},
      {"abcdefghijklmnopqrst", "abcdefghijklmno"},
      {"abcdefghijklmn\xE2\x82\xAC" "xyz", "abcdefghijklmn\xE2\x82\xAC"},
      {"bad \xFF name", "bad \xFF name"},
  };
  for (const auto& c : cases) {
    Profile* created = store.CreateProfile(c.name, "robot", 4, "3.14.3");
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->name, c.stored);
    EXPECT_THAT(created->id, ::testing::MatchesRegex("[0-9A-F]{16}"));
    EXPECT_EQ(store.current, created->id);
    EXPECT_TRUE(store.has_index);
    EXPECT_EQ(ReadText(scratch / "store.toml"), IndexFileText(created->id, "3.14.3"));
    EXPECT_EQ(ReadText(created->folder / "profile.toml"), ProfileFileText(*created));
  }
  // Every file written stays readable, the one with the ill-formed name included.
  const ProfileStore again = ReadProfileStoreAt(scratch.path());
  ASSERT_EQ(again.profiles.size(), 4u);
  EXPECT_EQ(again.current, store.current);
  EXPECT_EQ(again.FindProfile(store.current)->avatar, "robot");
  EXPECT_EQ(again.FindProfile(store.current)->name, "bad \xEF\xBF\xBD name");
  for (const auto& entry : fs::directory_iterator(scratch / "profiles")) {
    for (const auto& file : fs::directory_iterator(entry.path())) {
      EXPECT_EQ(file.path().filename(), "profile.toml") << "a temporary file was left behind";
    }
  }
}

TEST(ProfileStore, WriteProfileRoundTrips) {
  ScratchFolder scratch;
  ProfileStore store = ReadProfileStoreAt(scratch.path());
  Profile* profile = store.CreateProfile("Ann", "photo", 2, "3.14.3");
  ASSERT_NE(profile, nullptr);
  profile->motto = "line\nbreak \"quoted\"";
  profile->showcase = {"5E31A0C4:7"};
  profile->last_used = 1234;
  ASSERT_TRUE(store.WriteProfile(*profile));
  const ProfileStore again = ReadProfileStoreAt(scratch.path());
  ASSERT_EQ(again.profiles.size(), 1u);
  const Profile& read = again.profiles[0];
  EXPECT_EQ(read.motto, profile->motto);
  EXPECT_EQ(read.showcase, profile->showcase);
  EXPECT_EQ(read.last_used, 1234);
  EXPECT_EQ(read.created, profile->created);
  EXPECT_EQ(read.color, 2);
  EXPECT_FALSE(store.WriteProfile(Profile{}));
}

TEST(ProfileStore, DeleteMovesTheFolderToTheTrashAndKeepsTheLastProfile) {
  ScratchFolder scratch;
  ScopedEnvironment data("XDG_DATA_HOME", (scratch / "data").string());
  const fs::path root = scratch / "store";
  WriteText(root / "store.toml", "current = \"B\"\n");
  WriteProfileFile(root, "A", "created = 1\nlast_used = 5\n");
  WriteProfileFile(root, "B", "created = 2\nlast_used = 50\n");
  WriteProfileFile(root, "C", "created = 3\nlast_used = 9\n");
  WriteProfileFile(root, "D", "created = 4\nlast_used = 9\n");
  WriteText(root / "profiles" / "B" / "games" / "5E31A0C4.toml", "seconds = 3\n");
  ProfileStore store = ReadProfileStoreAt(root);

  ASSERT_TRUE(store.DeleteProfile("B", "3.14.3"));
  EXPECT_FALSE(fs::exists(root / "profiles" / "B"));
  const fs::path trash = scratch / "data" / "Trash";
  EXPECT_EQ(ReadText(trash / "files" / "B" / "games" / "5E31A0C4.toml"), "seconds = 3\n");
  EXPECT_THAT(ReadText(trash / "info" / "B.trashinfo"),
              ::testing::MatchesRegex("\\[Trash Info\\]\nPath=/.*/store/profiles/B\nDeletionDate=[0-9T:-]+\n"));
  // Of the others (last used 5, 9, 9) the first of the two used at 9 becomes current.
  EXPECT_EQ(store.current, "C");
  EXPECT_EQ(ReadText(root / "store.toml"), IndexFileText("C", "3.14.3"));

  EXPECT_FALSE(store.DeleteProfile("missing", "3.14.3"));
  ASSERT_TRUE(store.DeleteProfile("A", "3.14.3"));
  ASSERT_TRUE(store.DeleteProfile("C", "3.14.3"));
  EXPECT_FALSE(store.DeleteProfile("D", "3.14.3"));
  EXPECT_TRUE(fs::exists(root / "profiles" / "D" / "profile.toml"));
  EXPECT_EQ(store.current, "D");
}

TEST(ProfileStore, DeletingTwoProfilesOfTheSameNameKeepsBothInTheTrash) {
  ScratchFolder scratch;
  ScopedEnvironment data("XDG_DATA_HOME", (scratch / "data").string());
  for (const char* root : {"one", "two"}) {
    WriteProfileFile(scratch / root, "SAME", "created = 1\n");
    WriteProfileFile(scratch / root, "OTHER", "created = 2\n");
    ProfileStore store = ReadProfileStoreAt(scratch / root);
    ASSERT_TRUE(store.DeleteProfile("SAME", "3.14.3"));
  }
  EXPECT_TRUE(fs::exists(scratch / "data" / "Trash" / "files" / "SAME" / "profile.toml"));
  EXPECT_TRUE(fs::exists(scratch / "data" / "Trash" / "files" / "SAME.2" / "profile.toml"));
  EXPECT_TRUE(fs::exists(scratch / "data" / "Trash" / "info" / "SAME.2.trashinfo"));
}

TEST(WriteFileReplacing, FailureLeavesTheOldFileAndNoTemporaryFile) {
  ScratchFolder scratch;
  const fs::path target = scratch / "folder" / "file.toml";
  ASSERT_TRUE(WriteFileReplacing(target, "old = 1\n"));
  // A file-size limit makes the write fail even for the super-user.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tiny = saved;
  tiny.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  const bool written = WriteFileReplacing(target, "new = 2222222222\n");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadText(target), "old = 1\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch / "folder"), fs::directory_iterator()), 1);
}

TEST(WriteFileReplacing, CreatesMissingFoldersAndReplacesWhole) {
  ScratchFolder scratch;
  const fs::path target = scratch / "a" / "b" / "c.toml";
  ASSERT_TRUE(WriteFileReplacing(target, "first = 1\n"));
  ASSERT_TRUE(WriteFileReplacing(target, "x = 2\n"));
  EXPECT_EQ(ReadText(target), "x = 2\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);
  // A folder in the way of the file cannot be replaced.
  fs::create_directories(scratch / "dir.toml" / "inner");
  EXPECT_FALSE(WriteFileReplacing(scratch / "dir.toml", "x = 1\n"));
}

}  // namespace
}  // namespace launcher
