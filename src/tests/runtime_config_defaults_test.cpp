#include <gtest/gtest.h>

#include <toml++/toml.h>

#include <filesystem>
#include <sstream>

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

// Each case: a player's file whose keys and tables the completion must read as TOML does. The
// completed file parses, keeps every value of the player's, and holds each default key once.
TEST(RuntimeConfigDefaults, KeysAndTablesAreFoundByParsingNotByScanningText) {
  const struct { const char* what; std::string text; } cases[] = {
      {"quoted key", "\"brevane\" = false\n"},
      {"dotted key", "veskara_fx_bloom = false\nmy.own.setting = 3\n"},
      {"a default key as a table", "[brevane]\nfallback = true\n"},
      {"byte-order mark", "\xEF\xBB\xBF" "brevane = false\n"},
      {"byte-order mark before a table", "\xEF\xBB\xBF[player]\nname = \"x\"\n"},
      {"array of arrays", "pairs = [\n[1, 2],\n  [3, 4],\n]\nbrevane = false\n"},
      {"multi-line string", "note = \"\"\"\n[not a table]\nlog_level = 1\n\"\"\"\nbrevane = false\n"},
      {"table after a multi-line string", "note = \'\'\'\n[x]\n\'\'\'\n# mine\n[player]\nname = \"y\"\n"},
      {"array of tables", "brevane = false\n[[runs]]\nid = 1\n[[runs]]\nid = 2\n"},
      {"inline table", "window = { width = 5 }\n"},
      {"no final line feed", "brevane = false"},
  };
  const auto defaults = toml::parse(veskara::RuntimeConfigDefaultText());
  for (const auto& c : cases) {
    const auto file = ScratchFolder("exe") / "veskara.toml";
    WriteText(file, c.text);
    EXPECT_EQ(WriteRuntimeConfigDefaults(file), ConfigDefaultsResult::kCompleted) << c.what;
    const std::string completed = ReadText(file);
    toml::table parsed;
    try {
      parsed = toml::parse(completed);
    } catch (const toml::parse_error& e) {
      ADD_FAILURE() << c.what << ": " << e.description() << "\n" << completed;
      continue;
    }
    const toml::table player = toml::parse(c.text);
    for (auto&& [key, node] : player) {
      EXPECT_TRUE(parsed.contains(key.str())) << c.what << ": " << key.str();
      std::ostringstream before, after;
      before << toml::table{{key.str(), node}};
      after << toml::table{{key.str(), *parsed.get(key.str())}};
      EXPECT_EQ(after.str(), before.str()) << c.what;
    }
    for (auto&& [key, node] : defaults) EXPECT_TRUE(parsed.contains(key.str())) << c.what << ": " << key.str();
    EXPECT_EQ(WriteRuntimeConfigDefaults(file), ConfigDefaultsResult::kUnchanged) << c.what;
  }
}

TEST(RuntimeConfigDefaults, FilesThatDoNotParseOrAreReadOnlyAreLeftAlone) {
  const auto folder = ScratchFolder("exe");
  const auto broken = folder / "broken.toml";
  WriteText(broken, "brevane = \n");
  EXPECT_EQ(WriteRuntimeConfigDefaults(broken), ConfigDefaultsResult::kNotParsed);
  EXPECT_EQ(ReadText(broken), "brevane = \n");

  namespace fs = std::filesystem;
  const auto locked = folder / "locked.toml";
  WriteText(locked, "brevane = false\n");
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(WriteRuntimeConfigDefaults(locked), ConfigDefaultsResult::kReadOnly);
  EXPECT_EQ(ReadText(locked), "brevane = false\n");
  EXPECT_EQ(fs::status(locked).permissions(), fs::perms::owner_read | fs::perms::group_read);

  // A completed file keeps the permissions it had.
  const auto own = folder / "own.toml";
  WriteText(own, "brevane = false\n");
  const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(own, mode);
  EXPECT_EQ(WriteRuntimeConfigDefaults(own), ConfigDefaultsResult::kCompleted);
  EXPECT_EQ(fs::status(own).permissions(), mode);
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
