// The game program's tool modes, run as the launcher runs them: achievements cache and content
// installation, without a display.

#include <gtest/gtest.h>

#include <toml++/toml.h>

#include "../../sdk/src/tests_present/xdbf_fixture.h"
#include "../../sdk/src/tests_present/xex_fixture.h"
#include "program_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace veskara::present_test;

constexpr uint32_t kTitleId = 0x5E31A0C4;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<uint8_t> GameImage() {
  kit::testing::XexLayout image;
  image.title_id = kTitleId;
  return kit::test::BuildXexWithAchievements(image, kit::test::SampleAchievementsXdbf());
}

std::vector<uint8_t> Package(const char magic[4]) {
  std::vector<uint8_t> bytes(0xA000, 0x11);
  std::copy(magic, magic + 4, bytes.begin());
  const uint8_t content_type[4] = {0, 0, 0, 2};  // downloadable content
  std::copy(content_type, content_type + 4, bytes.begin() + 0x344);
  return bytes;
}

class ToolModes : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::path(::testing::TempDir()) / ("veskara_present." + std::to_string(getpid())) / info->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::copy_file(VESKARA_PROGRAM_PATH, folder_ / "VeskaraRecomp");
    user_ = folder_ / "ud";
  }
  void TearDown() override {
    fs::remove_all(folder_);
    std::error_code ec;
    fs::remove(folder_.parent_path(), ec);  // the process's folder, once empty
  }

  ProgramRun Run(std::vector<std::string> args) {
    args.push_back("--user_data_root=" + user_.string());
    return RunProgram(folder_, args, "yes");
  }

  fs::path folder_;
  fs::path user_;
};

TEST_F(ToolModes, AchievementsCacheWritesTheDescriptionAndQuitsWithoutAWindow) {
  WriteFile(folder_ / "assets" / "default.xex", GameImage());
  const ProgramRun run = Run({"--achievements_cache_only=true"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(Contains(run.log, "achievements_cache_only: 2 achievements written to " +
                                    (user_ / "achievements").string()))
      << run.log;
  EXPECT_FALSE(Contains(run.log, "Failed to create window"));
  const fs::path file = user_ / "achievements" / "5E31A0C4.info.toml";
  ASSERT_TRUE(fs::is_regular_file(file));
  const toml::table doc = toml::parse_file(file.string());
  const toml::array* list = doc["achievements"].as_array();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list->get(0)->as_table())["label"]["en"].value<std::string>(), "First Steps");
  EXPECT_EQ((*list->get(0)->as_table())["icon"].value<std::string>(), "5E31A0C4/1.png");
  EXPECT_TRUE(fs::is_regular_file(user_ / "achievements" / "5E31A0C4" / "1.png"));
}

TEST_F(ToolModes, AchievementsFlagIsComparedExactly) {
  WriteFile(folder_ / "assets" / "default.xex", GameImage());
  struct Case {
    const char* value;
    bool runs;
  };
  for (const Case& c : {Case{"yes", true}, Case{"1", true}, Case{"Yes", false}, Case{"TRUE", false}}) {
    fs::remove_all(user_);
    const ProgramRun run = Run({std::string("--achievements_cache_only=") + c.value});
    EXPECT_EQ(fs::exists(user_ / "achievements" / "5E31A0C4.info.toml"), c.runs) << c.value;
    // Without the mode the program goes on to open its window, which this run has no display for.
    EXPECT_EQ(run.exit_code, c.runs ? 0 : 1) << c.value << "\n" << run.log;
  }
}

TEST_F(ToolModes, AchievementsCacheThatCannotLoadTheImageFails) {
  const ProgramRun run = Run({"--achievements_cache_only=true"});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_TRUE(Contains(run.log, "achievements_cache_only: failed to load the executable: C0000034")) << run.log;
}

TEST_F(ToolModes, AchievementsCacheOfAnImageWithoutAchievementsFailsAndKeepsNoFalseClaim) {
  kit::testing::XexLayout image;
  image.title_id = kTitleId;
  WriteFile(folder_ / "assets" / "default.xex", kit::testing::BuildXex(image));
  const ProgramRun run = Run({"--achievements_cache_only=true"});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_FALSE(Contains(run.log, "achievements written")) << run.log;
  EXPECT_TRUE(Contains(run.log, "achievements_cache_only: no achievements description was written")) << run.log;
}

TEST_F(ToolModes, ContentPackagesAreInstalledAndAnythingElseRefused) {
  WriteFile(folder_ / "assets" / "default.xex", GameImage());
  WriteFile(folder_ / "dlc" / "pack.live", Package("LIVE"));
  WriteFile(folder_ / "dlc" / "notes.txt", {'h', 'e', 'l', 'l', 'o'});

  const std::string good = (folder_ / "dlc" / "pack.live").string();
  const ProgramRun installed = Run({"--install_content=" + good});
  EXPECT_EQ(installed.exit_code, 0) << installed.output;
  EXPECT_TRUE(Contains(installed.log, "install_content: " + good + " installed for title 5E31A0C4 in " +
                                          user_.string()))
      << installed.log;
  EXPECT_EQ(ReadFile(user_ / "content" / "5E31A0C4" / "00000002" / "pack.live").size(), 0xA000u);

  const std::string bad = (folder_ / "dlc" / "notes.txt").string();
  const ProgramRun refused = Run({"--install_content=" + bad});
  EXPECT_EQ(refused.exit_code, 1) << refused.output;
  EXPECT_TRUE(Contains(refused.log, "install_content: " + bad + " not installed: C000007B")) << refused.log;
  EXPECT_TRUE(Contains(refused.log, "does not begin with LIVE, PIRS or CON")) << refused.log;
  EXPECT_FALSE(fs::exists(user_ / "content" / "5E31A0C4" / "00000002" / "notes.txt"));
}

TEST_F(ToolModes, WithBothFlagsOnlyTheAchievementsCacheRuns) {
  WriteFile(folder_ / "assets" / "default.xex", GameImage());
  WriteFile(folder_ / "dlc" / "pack.live", Package("LIVE"));
  const ProgramRun run =
      Run({"--achievements_cache_only=true", "--install_content=" + (folder_ / "dlc" / "pack.live").string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(Contains(run.log, "achievements_cache_only: 2 achievements written")) << run.log;
  EXPECT_FALSE(Contains(run.log, "install_content:")) << run.log;
  EXPECT_FALSE(fs::exists(user_ / "content"));
}

}  // namespace
