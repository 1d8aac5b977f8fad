#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/cvar.h"
#include "scratch_dir.h"

namespace {

namespace cvar = kit::cvar;

std::filesystem::path WriteTemp(const std::string& name, const std::string& text) {
  const auto path = kit::testing::ProcessScratchDir() / name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Flags owned by this test file, registered like any definition block.
bool test_bool = false;
int32_t test_int = 7;
std::string& TestText() { static std::string v = "default"; return v; }
std::string& TestLayered() { static std::string v = "default"; return v; }
std::string& TestFileOnly() { static std::string v = "default"; return v; }
std::string& TestChoice() { static std::string v = "any"; return v; }

const cvar::FlagRegistrar bool_flag(cvar::BoolFlag("cvar_test_bool", "Test", "a boolean", test_bool));
const cvar::FlagRegistrar int_flag(cvar::Int32Flag("cvar_test_int", "Test", "an integer", test_int));
const cvar::FlagRegistrar text_flag(cvar::TextFlag("cvar_test_text", "Test", "a text", TestText));
const cvar::FlagRegistrar layered_flag(cvar::TextFlag("cvar_test_layered", "Test", "layers", TestLayered));
const cvar::FlagRegistrar file_only_flag(cvar::TextFlag("cvar_test_file_only", "Test", "files", TestFileOnly));
cvar::FlagRegistrar choice_flag = std::move(
    cvar::FlagRegistrar(cvar::TextFlag("cvar_test_choice", "Test", "a choice", TestChoice))
        .allowed({"any", "d3d12", "vulkan"})
        .lifecycle(cvar::Lifecycle::kStartup));

TEST(Cvar, BooleanSetterAcceptsOnlyTrueYesAndOne) {
  const std::pair<const char*, bool> cases[] = {
      {"true", true}, {"yes", true}, {"1", true}, {"True", false}, {"on", false}, {"0", false}, {"", false}};
  for (const auto& [text, expected] : cases) {
    ASSERT_TRUE(cvar::SetFlagByName("cvar_test_bool", text));
    EXPECT_EQ(test_bool, expected) << text;
    EXPECT_EQ(cvar::Query("cvar_test_bool"), expected ? "true" : "false");
  }
}

TEST(Cvar, IntegerSetterParsesLeadingDigitsAndKeepsValueOnFailure) {
  ASSERT_TRUE(cvar::SetFlagByName("cvar_test_int", "12abc"));
  EXPECT_EQ(test_int, 12);
  EXPECT_FALSE(cvar::SetFlagByName("cvar_test_int", "abc"));
  EXPECT_FALSE(cvar::SetFlagByName("cvar_test_int", "99999999999"));
  EXPECT_EQ(test_int, 12);
  ASSERT_TRUE(cvar::SetFlagByName("cvar_test_int", "-2147483648"));
  EXPECT_EQ(test_int, INT32_MIN);
  EXPECT_EQ(cvar::Query("cvar_test_int"), "-2147483648");
}

TEST(Cvar, ParseIntTextHandlesSignsAndHexForms) {
  const std::pair<const char*, int32_t> cases[] = {
      {"2", 2},   {"-2", -2}, {"0x10", 16}, {"10h", 16},        {"0x10h", 16}, {"--5", 5},
      {"0x", 0},  {"", 0},    {"2147483648", 0}, {"-2147483648", 0}, {"12abc", 12}, {"ffh", 255},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(cvar::ParseIntText(text), expected) << text;
  EXPECT_EQ(cvar::ParseIntText("1f", true), 31);
}

TEST(Cvar, AllowedValuesAndLifecycleAreApplied) {
  EXPECT_FALSE(cvar::SetFlagByName("cvar_test_choice", "opengl"));
  EXPECT_EQ(TestChoice(), "any");
  EXPECT_TRUE(cvar::SetFlagByName("cvar_test_choice", "vulkan"));
  auto entry = cvar::Describe("cvar_test_choice");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->lifecycle, cvar::Lifecycle::kStartup);
  EXPECT_EQ(entry->default_value, "any");
  EXPECT_FALSE(cvar::SetFlagByName("no_such_flag_anywhere", "1"));
  EXPECT_FALSE(cvar::Query("no_such_flag_anywhere"));
}

TEST(Cvar, LayersDefaultsThenFilesInOrderThenCommandLine) {
  const auto first = WriteTemp("first.toml", "cvar_test_layered = \"first\"\ncvar_test_file_only = \"first\"\n");
  const auto second = WriteTemp("second.toml", "cvar_test_layered = \"second\"\ncvar_test_file_only = \"second\"\n");
  const char* argv[] = {"program", "--cvar_test_layered=command", "positional", "--cvar_test_int=5", "-x"};
  const auto rest = cvar::Init(5, argv);
  EXPECT_EQ(rest, (std::vector<std::string>{"positional", "-x"}));
  ASSERT_TRUE(cvar::LoadConfig(first.string()));
  EXPECT_EQ(TestFileOnly(), "first");
  ASSERT_TRUE(cvar::LoadConfig(second.string()));
  EXPECT_EQ(TestLayered(), "command");  // no file overrides the command line
  EXPECT_EQ(TestFileOnly(), "second");  // a later file overrides an earlier one
  EXPECT_EQ(cvar::QuerySource("cvar_test_layered"), cvar::Source::kCommandLine);
  EXPECT_EQ(cvar::QuerySource("cvar_test_file_only"), cvar::Source::kFile);
}

TEST(Cvar, ValuesForFlagsRegisteredLaterAreKept) {
  const auto file = WriteTemp("late.toml", "cvar_test_late = 42\ncvar_test_late_cli = 1\n");
  const char* argv[] = {"program", "--cvar_test_late_cli=9"};
  cvar::Init(2, argv);
  ASSERT_TRUE(cvar::LoadConfig(file.string()));
  int32_t late = 0, late_cli = 0;
  cvar::FlagRegistrar a(cvar::Int32Flag("cvar_test_late", "Test", "late", late));
  cvar::FlagRegistrar b(cvar::Int32Flag("cvar_test_late_cli", "Test", "late", late_cli));
  EXPECT_EQ(late, 42);
  EXPECT_EQ(late_cli, 9);
}

TEST(Cvar, UnreadableOrBrokenFilesApplyNothing) {
  const auto broken = WriteTemp("broken.toml", "cvar_test_text = \"from broken\"\nthis is = = not toml\n");
  EXPECT_FALSE(cvar::LoadConfig(broken.string()));
  EXPECT_FALSE(cvar::LoadConfig((kit::testing::ProcessScratchDir() / "missing.toml").string()));
  EXPECT_EQ(TestText(), "default");
}

TEST(Cvar, RefusedRegistrationLeavesTheFirstFlagRegistered) {
  bool other = false;
  {
    cvar::FlagRegistrar duplicate(cvar::BoolFlag("cvar_test_bool", "Test", "again", other));
    EXPECT_TRUE(duplicate.name().empty());
    duplicate.lifecycle(cvar::Lifecycle::kStartup);
  }
  EXPECT_TRUE(cvar::Query("cvar_test_bool"));
  EXPECT_EQ(cvar::Describe("cvar_test_bool")->lifecycle, cvar::Lifecycle::kLive);
}

TEST(Cvar, ChangeCallbacksRunForSetsFromAnyThread) {
  std::vector<std::string> seen;
  std::mutex mutex;
  const uint64_t id = cvar::RegisterChangeCallback("cvar_test_text", [&](std::string_view name, std::string_view value) {
    std::lock_guard lock(mutex);
    seen.push_back(std::string(name) + "=" + std::string(value));
  });
  std::thread([] { cvar::SetFlagByName("cvar_test_text", "from thread"); }).join();
  cvar::UnregisterChangeCallback(id);
  cvar::SetFlagByName("cvar_test_text", "after");
  EXPECT_EQ(seen, (std::vector<std::string>{"cvar_test_text=from thread"}));
  cvar::SetFlagByName("cvar_test_text", "default");
}

TEST(Cvar, EnvironmentCountsAsCommandLine) {
  setenv("KIT_CVAR_TEST_INT", "31", 1);
  cvar::ApplyEnvironment();
  unsetenv("KIT_CVAR_TEST_INT");
  EXPECT_EQ(test_int, 31);
  const auto file = WriteTemp("env.toml", "cvar_test_int = 4\n");
  ASSERT_TRUE(cvar::LoadConfig(file.string()));
  EXPECT_EQ(test_int, 31);
}

TEST(Cvar, RuntimeFlagsExistWithTheirDefaults) {
  const char* argv[] = {"program"};
  cvar::Init(1, argv);
  EXPECT_EQ(cvar::Query("log_level"), "info");
  EXPECT_EQ(cvar::Query("game_data_root"), "");
  EXPECT_EQ(cvar::Query("log_verbose"), "false");
  EXPECT_FALSE(cvar::SetFlagByName("log_level", "loud"));
}

}  // namespace
