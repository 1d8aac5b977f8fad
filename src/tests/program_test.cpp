// The game program as a player starts it: a copy of the executable in a folder of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../sdk/tests/xex_builder.h"
#include "../tests_present/program_runner.h"
#include "startup/game_files_check.h"
#include "test_support.h"

namespace {

using namespace veskara::testing;
using veskara::present_test::ProgramRun;

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = ScratchFolder("install");
    std::filesystem::copy_file(VESKARA_PROGRAM_PATH, folder_ / "VeskaraRecomp");
    // The GPU plug-in ships beside the program.
    std::filesystem::copy_file(std::filesystem::path(VESKARA_PROGRAM_PATH).parent_path() / "kitgpu-xenos.so",
                               folder_ / "kitgpu-xenos.so");
  }

  // Runs the program with the arguments and extra environment entries; no display, so message
  // boxes are answered through KIT_MESSAGE_BOX_ANSWER.
  ProgramRun Start(std::vector<std::string> args, const std::string& answer) {
    return veskara::present_test::RunProgram(folder_, std::move(args), answer);
  }

  void WriteXex(const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(folder_ / "assets");
    WriteText(folder_ / "assets" / "default.xex", std::string(bytes.begin(), bytes.end()));
  }

  std::filesystem::path folder_;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(Program, WithoutGameDataExitsWithOneAndSaysWhatIsMissing) {
  const ProgramRun run = Start({}, "ok");
  EXPECT_EQ(run.exit_code, 1) << run.output;
  const auto xex = (folder_ / "assets" / "default.xex").string();
  EXPECT_TRUE(Contains(run.log, "[startup] Game files not found: " + xex + " does not exist")) << run.log;
  EXPECT_TRUE(Contains(run.output, "[message box] Veskara\nGame files not found.\n\nCopy the files of your Veskara "
                                   "(Xbox 360) disc into:\n" + (folder_ / "assets").string() +
                                   "\n\nso that this file exists:\n" + xex))
      << run.output;
  EXPECT_EQ(ReadText(folder_ / "veskara.toml"), ReadText(std::filesystem::path(VESKARA_TEST_DATA_DIR) / "config" / "default.toml"));
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "userdata"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "userdata" / ".write_test"));
  // At the default level the debug lines stay out, the user data line is there.
  EXPECT_TRUE(Contains(run.log, "[startup] User data: " + (folder_ / "userdata").string()));
  EXPECT_FALSE(Contains(run.log, "Cache root:"));
}

TEST_F(Program, UnreadableConfigurationIsLeftAloneAndReported) {
  std::filesystem::create_directory(folder_ / "veskara.toml");
  const ProgramRun run = Start({}, "ok");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "veskara.toml"));
  EXPECT_TRUE(Contains(run.output, "veskara.toml cannot be read; its defaults were not checked")) << run.output;
}

TEST_F(Program, AnotherBuildStartsOnlyWhenThePlayerSaysYes) {
  WriteXex({'n', 'o', 't', ' ', 'a', ' ', 'x', 'e', 'x'});
  if (veskara::ExpectedXexCrc32() == 0) {
    // This build does not know the supported version's checksum: nothing is asked.
    const ProgramRun started = Start({}, "no");
    EXPECT_EQ(started.exit_code, 1);  // it goes on, and then the image cannot be loaded
    EXPECT_FALSE(Contains(started.output, "Start anyway?"));
    EXPECT_TRUE(Contains(started.log, "the version was not checked")) << started.log;
    EXPECT_TRUE(Contains(started.log, "Failed to load XEX (game:\\default.xex): C000007B")) << started.log;
    return;
  }
  const ProgramRun declined = Start({}, "no");
  EXPECT_EQ(declined.exit_code, 1);
  EXPECT_TRUE(Contains(declined.output, "Start anyway?"));
  EXPECT_FALSE(Contains(declined.log, "[options]"));

  const ProgramRun accepted = Start({}, "yes");
  EXPECT_EQ(accepted.exit_code, 1);  // it goes on, and then the image cannot be loaded
  EXPECT_TRUE(Contains(accepted.log, "[options]"));
  EXPECT_TRUE(Contains(accepted.log, "Failed to load XEX (game:\\default.xex): C000007B")) << accepted.log;
}

TEST_F(Program, ConfigurationLayersDefaultsThenFileThenOptionsThenCommandLine) {
  WriteXex({0});
  struct Case {
    const char* what;
    const char* config_value;   // monitor in veskara.toml, or null
    const char* options_value;  // monitor in veskara_options.toml, or null
    const char* command_line;   // --monitor, or null
    const char* shown;
  } cases[] = {
      {"defaults", nullptr, nullptr, nullptr, "monitor=0 "},
      {"veskara.toml", "1", nullptr, nullptr, "monitor=1 "},
      {"options over veskara.toml", "1", "2", nullptr, "monitor=2 "},
      {"command line over both", "1", "2", "3", "monitor=3 "},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(folder_ / "veskara.toml");
    std::filesystem::remove(folder_ / "veskara_options.toml");
    if (c.config_value) WriteText(folder_ / "veskara.toml", std::string("monitor = ") + c.config_value + "\n");
    if (c.options_value) WriteText(folder_ / "veskara_options.toml", std::string("monitor = ") + c.options_value + "\n");
    std::vector<std::string> args;
    if (c.command_line) args.push_back(std::string("--monitor=") + c.command_line);
    const ProgramRun run = Start(args, "yes");
    EXPECT_TRUE(Contains(run.log, std::string("[options] ") + c.shown)) << c.what << "\n" << run.log;
    EXPECT_EQ(Contains(run.log, "does not exist: using veskara.toml"), c.options_value == nullptr) << c.what;
    // Whatever the file held, the defaults were completed.
    EXPECT_TRUE(Contains(ReadText(folder_ / "veskara.toml"), "veskara_fx_motion_blur = true\n")) << c.what;
  }
}

// The game's entry point here has no translated code: the launch stops loudly at it. A game that
// runs and returns is tested with the application under a virtual X server.
TEST_F(Program, PlainImageLoadsAndItsLaunchReachesTheEntryPoint) {
  WriteXex(kit::testing::BuildXex({}));
  const ProgramRun run = Start({"--log_level=debug", "a positional argument"}, "yes");
  EXPECT_NE(run.exit_code, 0) << run.output;
  EXPECT_TRUE(Contains(run.log, "Loaded game:\\default.xex: title 4D5307E6")) << run.log;
  EXPECT_TRUE(Contains(run.output, "82000100")) << run.output;
  EXPECT_TRUE(Contains(run.log, "Cache root:     " + (folder_ / "userdata" / "cache").string()));
  EXPECT_TRUE(Contains(run.log, "[options] gpu_backend set to vulkan: Brevane draws"));
}

TEST_F(Program, ToolModesSkipTheGameFilesCheck) {
  const ProgramRun achievements = Start({"--achievements_cache_only=true"}, "ok");
  EXPECT_FALSE(Contains(achievements.output, "Game files not found.\n")) << achievements.output;
  // Without an executable the mode fails, and says so in its exit code.
  EXPECT_TRUE(Contains(achievements.log, "achievements_cache_only: failed to load the executable")) << achievements.log;
  EXPECT_EQ(achievements.exit_code, 1);
  const ProgramRun install = Start({"--install_content=/nowhere/package"}, "ok");
  EXPECT_TRUE(Contains(install.output, "Game files not found.\n"));
  EXPECT_EQ(install.exit_code, 1);
}

TEST_F(Program, GivenUserDataRootIsUsedAndNoUserdataFolderIsProbed) {
  WriteXex({0});
  const ProgramRun run = Start({"--user_data_root=" + (folder_ / "ud").string(), "--log_level=debug"}, "no");
  EXPECT_TRUE(Contains(run.log, "[startup] User data: " + (folder_ / "ud").string())) << run.log;
  EXPECT_TRUE(Contains(run.log, "Cache root:     " + (folder_ / "ud" / "cache").string()));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "userdata"));
  EXPECT_EQ(run.exit_code, 1);
}

}  // namespace
