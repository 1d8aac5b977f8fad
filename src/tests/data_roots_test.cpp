#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "kit/cvar.h"
#include "startup/data_roots.h"
#include "test_support.h"

namespace {

using namespace veskara::testing;
namespace fs = std::filesystem;

// Sets two runtime flags for one test and clears them afterwards.
struct RootFlags {
  RootFlags(const std::string& user_data_root, const std::string& cache_root) {
    kit::cvar::SetFlagByName("user_data_root", user_data_root);
    kit::cvar::SetFlagByName("cache_root", cache_root);
  }
  ~RootFlags() {
    kit::cvar::SetFlagByName("user_data_root", "");
    kit::cvar::SetFlagByName("cache_root", "");
  }
};

TEST(GameDataRoot, PortableAssetsFirstThenTheSourceTreeThenPortableAnyway) {
  const fs::path tree = ScratchFolder("Tree");
  const fs::path exe = tree / "build" / "bin";
  fs::create_directories(exe);
  const fs::path tree_assets = tree / "assets";
  fs::create_directories(tree_assets);

  // Nothing anywhere: the folder beside the executable, for the game files check to name.
  EXPECT_EQ(veskara::ResolveGameDataRoot(exe, tree_assets), exe / "assets");
  // The source tree holds the game and the executable lies inside it.
  WriteText(tree_assets / "default.xex", "x");
  EXPECT_EQ(veskara::ResolveGameDataRoot(exe, tree_assets), tree_assets);
  // Compared without regard to case: the executable's folder typed in upper case still matches.
  std::string shouted = exe.string();
  for (char& ch : shouted) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(veskara::ResolveGameDataRoot(shouted, tree_assets), tree_assets);
  // An executable outside the tree does not use it.
  const fs::path elsewhere = ScratchFolder("Elsewhere");
  EXPECT_EQ(veskara::ResolveGameDataRoot(elsewhere, tree_assets), elsewhere / "assets");
  // The game beside the executable wins over the tree.
  fs::create_directories(exe / "assets");
  WriteText(exe / "assets" / "default.xex", "x");
  EXPECT_EQ(veskara::ResolveGameDataRoot(exe, tree_assets), exe / "assets");
  // No build-time setting: the second candidate is skipped.
  EXPECT_EQ(veskara::ResolveGameDataRoot(elsewhere, fs::path()), elsewhere / "assets");
}

TEST(GameDataRoot, NormalizedPathsIgnoreCaseAndEndInASlash) {
  EXPECT_EQ(veskara::NormalizePathForCompare("/Some/Where/../Folder"), "/some/folder/");
  EXPECT_EQ(veskara::NormalizePathForCompare("/A/b/"), "/a/b/");
  EXPECT_EQ(veskara::NormalizePathForCompare(""), "");
}

TEST(UserDataRoot, WritableUserdataBesideTheExecutableIsUsed) {
  struct Case {
    const char* what;
    const char* user_flag;
    const char* cache_flag;
    bool moves_user_data;
    bool moves_cache;
  } cases[] = {
      {"no flags", "", "", true, true},
      {"cache_root given", "", "/given/cache", true, false},
      {"user_data_root given", "/given/user", "", false, false},
  };
  for (const auto& c : cases) {
    const fs::path exe = ScratchFolder("exe");
    RootFlags flags(c.user_flag, c.cache_flag);
    fs::path user = "/per-user/veskara", cache = "/per-user/veskara/cache";
    veskara::ResolveUserDataRoot(exe, user, cache);
    EXPECT_EQ(user, c.moves_user_data ? exe / "userdata" : fs::path("/per-user/veskara")) << c.what;
    EXPECT_EQ(cache, c.moves_cache ? exe / "userdata" / "cache" : fs::path("/per-user/veskara/cache")) << c.what;
    EXPECT_EQ(fs::exists(exe / "userdata"), c.moves_user_data) << c.what;
    EXPECT_FALSE(fs::exists(exe / "userdata" / ".write_test")) << c.what;
  }
}

TEST(UserDataRoot, LeftoverProbeIsRemovedAndUnwritableFolderKeepsTheDefault) {
  const fs::path exe = ScratchFolder("exe");
  fs::create_directories(exe / "userdata");
  WriteText(exe / "userdata" / ".write_test", "left behind");
  fs::path user = "/per-user", cache = "/per-user/cache";
  veskara::ResolveUserDataRoot(exe, user, cache);
  EXPECT_EQ(user, exe / "userdata");
  EXPECT_FALSE(fs::exists(exe / "userdata" / ".write_test"));

  // A file in the way of the folder: it cannot be created, and the defaults stay.
  const fs::path blocked = ScratchFolder("blocked");
  WriteText(blocked / "userdata", "a file");
  fs::path user2 = "/per-user", cache2 = "/per-user/cache";
  veskara::ResolveUserDataRoot(blocked, user2, cache2);
  EXPECT_EQ(user2, fs::path("/per-user"));
  EXPECT_EQ(cache2, fs::path("/per-user/cache"));
}

}  // namespace
