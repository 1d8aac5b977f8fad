#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "kit/filesystem.h"
#include "kit/string_util.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one scope and restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(Filesystem, ExecutableFolderHoldsTheRunningProgram) {
  const fs::path folder = kit::filesystem::GetExecutableFolder();
  EXPECT_TRUE(fs::exists(folder / "kit_tests")) << folder;
}

TEST(Filesystem, UserFolderFollowsTheXdgDocumentsDirectory) {
  const fs::path home = kit::testing::ProcessScratchDir() / "fs_home";
  fs::create_directories(home / "config");
  ScopedEnv home_env("HOME", home.string());
  ScopedEnv config_env("XDG_CONFIG_HOME", (home / "config").string());
  struct Case {
    const char* dirs_file;  // null: no user-dirs.dirs
    fs::path expected;
  } cases[] = {
      {nullptr, home / "Documents"},
      {"# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home / "Dokumente"},
      {"XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", "/srv/docs"},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", home / "Documents"},
  };
  for (const auto& c : cases) {
    fs::remove(home / "config" / "user-dirs.dirs");
    if (c.dirs_file) std::ofstream(home / "config" / "user-dirs.dirs") << c.dirs_file;
    EXPECT_EQ(kit::filesystem::GetUserFolder(), c.expected) << (c.dirs_file ? c.dirs_file : "none");
  }
}

TEST(Filesystem, PathsRoundTripThroughUtf8) {
  const std::string text = "/spiele/Veskara \xC3\xA9t\xC3\xA9/default.xex";
  EXPECT_EQ(kit::path_to_utf8(kit::to_path(text)), text);
  EXPECT_TRUE(kit::string::utf8_starts_with(text, "/spiele/"));
  EXPECT_TRUE(kit::string::utf8_ends_with(text, ".xex"));
  EXPECT_FALSE(kit::string::utf8_ends_with("xex", ".xex"));
}

}  // namespace
