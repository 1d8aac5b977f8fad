#include <gtest/gtest.h>

#include <filesystem>

#include "startup/runtime_config_defaults.h"
#include "test_support.h"

namespace {

using veskara::ConfigDefaultsResult;
using veskara::WriteRuntimeConfigDefaults;
using namespace veskara::testing;

const std::filesystem::path kData = std::filesystem::path(VESKARA_TEST_DATA_DIR) / "config";

TEST(RuntimeConfigDefaults, MissingFileGetsTheDefaultTextByteForByte) {
  const auto file = ScratchFolder("exe") / "veskara.toml";
  EXPECT_EQ(WriteRuntimeConfigDefaults(file), ConfigDefaultsResult::kCreated);
  EXPECT_EQ(ReadText(file), ReadText(kData / "default.toml"));
  // A second start finds every key and writes nothing.
  EXPECT_EQ(WriteRuntimeConfigDefaults(file), ConfigDefaultsResult::kUnchanged);
  EXPECT_EQ(ReadText(file), ReadText(kData / "default.toml"));
}

// Each case: <name>.in.toml is the player's file, <name>.out.toml what it must become.
TEST(RuntimeConfigDefaults, ExistingFilesAreCompletedAsTheGoldenFilesShow) {
  const char* cases[] = {"missing_dxbc_switch", "missing_fx_color",  "missing_log_level",
                         "crlf_missing_dxbc_switch", "no_final_line_feed", "commented_out_key",
                         "spaced_key",          "prefix_of_other_key", "player_table", "empty"};
  const auto folder = ScratchFolder("exe");
  for (const char* name : cases) {
    const auto file = folder / "veskara.toml";
    WriteText(file, ReadText(kData / (std::string(name) + ".in.toml")));
    WriteRuntimeConfigDefaults(file);
    EXPECT_EQ(ReadText(file), ReadText(kData / (std::string(name) + ".out.toml"))) << name;
    EXPECT_EQ(WriteRuntimeConfigDefaults(file), ConfigDefaultsResult::kUnchanged) << name;
  }
}

TEST(RuntimeConfigDefaults, UnreadableFileIsLeftAloneNotTreatedAsEmpty) {
  // A folder where the file should be cannot be read as text.
  const auto file = ScratchFolder("exe") / "veskara.toml";
  std::filesystem::create_directory(file);
  WriteText(file / "inside", "kept");
  EXPECT_EQ(WriteRuntimeConfigDefaults(file), ConfigDefaultsResult::kUnreadable);
  EXPECT_TRUE(std::filesystem::is_directory(file));
  EXPECT_EQ(ReadText(file / "inside"), "kept");

  // A link to itself cannot even be inspected.
  const auto loop = file.parent_path() / "loop.toml";
  std::filesystem::create_symlink(loop, loop);
  EXPECT_EQ(WriteRuntimeConfigDefaults(loop), ConfigDefaultsResult::kUnreadable);
  EXPECT_TRUE(std::filesystem::is_symlink(loop));
}

TEST(RuntimeConfigDefaults, UnwritableFolderIsReportedAndNothingIsWritten) {
  // The folder's place is taken by a file, so nothing can be written into it.
  const auto blocked = ScratchFolder("exe") / "blocked";
  WriteText(blocked, "a file");
  EXPECT_EQ(WriteRuntimeConfigDefaults(blocked / "veskara.toml"), ConfigDefaultsResult::kNotWritten);
  EXPECT_EQ(ReadText(blocked), "a file");
}

}  // namespace
