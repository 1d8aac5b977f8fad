#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "kit/cvar.h"
#include "kit_app.h"
#include "kit/logging.h"
#include "options/launcher_options.h"
#include "startup/overlay_language.h"
#include "startup/renderer_entry_points.h"
#include "test_support.h"

namespace {

using namespace veskara::testing;
namespace fs = std::filesystem;

TEST(GpuPluginFile, FirstPresentCandidateElseTheReleaseName) {
  struct Case {
    std::vector<const char*> present;
    const char* chosen;
  } cases[] = {
      {{}, "kitgpu-xenos.so"},
      {{"kitgpu-xenosd.so"}, "kitgpu-xenosd.so"},
      {{"kitgpu-xenosrd.so", "kitgpu-xenosd.so"}, "kitgpu-xenosrd.so"},
      {{"kitgpu-xenos.so", "kitgpu-xenosrd.so"}, "kitgpu-xenos.so"},
  };
  for (const auto& c : cases) {
    const fs::path exe = ScratchFolder("exe");
    for (const char* name : c.present) WriteText(exe / name, "");
    EXPECT_EQ(veskara::FindGpuPluginFile(exe), exe / c.chosen);
  }
}

TEST(GpuPluginFile, LoaderErrorsUseTheSystemNumbers) {
  const fs::path exe = ScratchFolder("exe");
  EXPECT_EQ(veskara::LoadLibraryResident(exe / "kitgpu-xenos.so"), 126u);
  WriteText(exe / "kitgpu-xenos.so", "not a library");
  EXPECT_EQ(veskara::LoadLibraryResident(exe / "kitgpu-xenos.so"), 193u);
}

// Captures the "core" category's lines for one test.
class LauncherOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(brevane::ToolModeRequested());  // also links the renderer's flags
    kit::LinkKitAppFlags();
    sink_ = std::make_shared<kit::LogCaptureSink>();
    sink_->set_pattern("%l|%v");
    kit::AddSink(sink_);
    kit::CoreLogger()->set_level(spdlog::level::info);
    folder_ = ScratchFolder("exe");
  }
  void TearDown() override {
    kit::CoreLogger()->set_level(spdlog::level::info);
    kit::cvar::SetFlagByName("gpu_backend", "any");
    kit::cvar::SetFlagByName("brevane", "true");
    kit::cvar::SetFlagByName("fullscreen", "false");
  }
  // The lines captured since the given total (the ring does not wrap in these tests).
  std::vector<std::string> Lines(uint64_t since = 0) {
    std::lock_guard lock(sink_->lines_mutex);
    std::vector<std::string> lines;
    for (uint64_t i = since; i < sink_->line_count; ++i) lines.push_back(sink_->lines[i].text);
    return lines;
  }
  bool Logged(const std::string& text) {
    for (const auto& line : Lines()) {
      if (line == text) return true;
    }
    return false;
  }
  std::shared_ptr<kit::LogCaptureSink> sink_;
  fs::path folder_;
};

TEST_F(LauncherOptions, BrevaneForcesVulkanOnlyWhenItIsNotAlreadyChosen) {
  struct Case {
    const char* brevane;
    const char* backend;
    const char* result;
    bool logged;
  } cases[] = {
      {"true", "any", "vulkan", true},
      {"true", "d3d12", "vulkan", true},
      {"true", "vulkan", "vulkan", false},
      {"false", "d3d12", "d3d12", false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(kit::cvar::SetFlagByName("brevane", c.brevane));
    ASSERT_TRUE(kit::cvar::SetFlagByName("gpu_backend", c.backend));
    const uint64_t before = sink_->total_lines;
    veskara::LoadLauncherOptions(folder_ / "veskara_options.toml", folder_ / "kitgpu-xenos.so");
    EXPECT_EQ(kit::cvar::QueryText("gpu_backend"), c.result);
    bool logged = false;
    for (const auto& line : Lines(before)) logged |= line == "info|[options] gpu_backend set to vulkan: Brevane draws";
    EXPECT_EQ(logged, c.logged) << c.brevane << " " << c.backend;
  }
}

TEST_F(LauncherOptions, OptionsFileIsAppliedAndSummarised) {
  WriteText(folder_ / "veskara_options.toml", "fullscreen = true\nmonitor = 2\nbrevane = false\n");
  veskara::LoadLauncherOptions(folder_ / "veskara_options.toml", folder_ / "kitgpu-xenos.so");
  EXPECT_TRUE(Logged("warning|[options] Could not load " + (folder_ / "kitgpu-xenos.so").string() + " (126)"));
  EXPECT_TRUE(Logged(
      "info|[options] monitor=2 scale=1x1 display=borderless window=0x0 video_mode=0x0 letterbox=false 60fps=false "
      "no_msaa=false gpu_backend=any brevane=false"));
  kit::cvar::SetFlagByName("monitor", "0");
}

TEST_F(LauncherOptions, AtWarningLevelOnlyTheLoaderWarningIsWritten) {
  kit::CoreLogger()->set_level(spdlog::level::warn);
  veskara::LoadLauncherOptions(folder_ / "veskara_options.toml", folder_ / "kitgpu-xenos.so");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("warning|[options] Could not load ", 0), 0u);
}

TEST(OverlayLanguage, LocalesMapToConsoleLanguageNumbers) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"de_DE.UTF-8", 3}, {"es_ES", 5}, {"fr", 4}, {"it_IT@euro", 6}, {"pt_BR.UTF-8", 1},
      {"en_US", 1},       {"", 1},      {"C", 1},  {"fr_CA:en", 4}};
  for (const auto& [locale, number] : cases) EXPECT_EQ(veskara::OverlayLanguageForLocale(locale), number) << locale;
}

}  // namespace
