#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "kit/cvar.h"
#include "kit/logging.h"
#include "scratch_dir.h"

namespace {

// A logger of its own that writes only to the capture sink.
struct CaptureFixture {
  std::shared_ptr<kit::LogCaptureSink> sink = std::make_shared<kit::LogCaptureSink>();
  spdlog::logger logger{"capture_test", sink};
  CaptureFixture() {
    sink->set_pattern("%v");
    logger.set_level(spdlog::level::trace);
  }
};

TEST(LogCaptureSink, RingWrapsAfterItsCapacity) {
  CaptureFixture f;
  for (int i = 0; i < 2049; ++i) f.logger.info("line {}", i);
  std::lock_guard lock(f.sink->lines_mutex);
  EXPECT_EQ(f.sink->line_count, 2048u);
  EXPECT_EQ(f.sink->total_lines, 2049u);
  EXPECT_EQ(f.sink->next_index, 1u);
  EXPECT_EQ(f.sink->lines[0].text, "line 2048");  // the newest line
  EXPECT_EQ(f.sink->lines[1].text, "line 1");     // the oldest line still held
  EXPECT_EQ(f.sink->lines[0].logger_name, "capture_test");
}

TEST(LogCaptureSink, TrailingLineBreaksAreRemoved) {
  CaptureFixture f;
  const std::pair<const char*, const char*> cases[] = {
      {"text\r\n\r\n", "text"}, {"\r\n\n", ""}, {"inner\r\nkept", "inner\r\nkept"}};
  for (const auto& [message, stored] : cases) {
    f.logger.warn("{}", message);
    std::lock_guard lock(f.sink->lines_mutex);
    const auto& line = f.sink->lines[(f.sink->next_index + kit::LogCaptureSink::kCapacity - 1) % kit::LogCaptureSink::kCapacity];
    EXPECT_EQ(line.text, stored);
    EXPECT_EQ(line.level, spdlog::level::warn);
  }
}

TEST(LogCaptureSink, DefaultPatternCarriesSourceLocation) {
  auto sink = std::make_shared<kit::LogCaptureSink>();
  spdlog::logger logger("located", sink);
  KIT_LOG(&logger, spdlog::level::info, "[startup] hello {}", 1);
  const int line = __LINE__ - 1;
  std::lock_guard lock(sink->lines_mutex);
  const std::string& text = sink->lines[0].text;
  EXPECT_NE(text.find("[located] [info] [logging_test.cpp:" + std::to_string(line) + " TestBody] [startup] hello 1"),
            std::string::npos)
      << text;
}

TEST(Logging, KitLogSkipsMissingLoggersAndFilteredLevelsWithoutFormatting) {
  int formatted = 0;
  auto count = [&] { return ++formatted; };
  KIT_LOG(static_cast<spdlog::logger*>(nullptr), spdlog::level::err, "{}", count());
  auto sink = std::make_shared<kit::LogCaptureSink>();
  spdlog::logger logger("quiet", sink);
  logger.set_level(spdlog::level::warn);
  KIT_LOG(&logger, spdlog::level::info, "{}", count());
  EXPECT_EQ(formatted, 0);
  EXPECT_EQ(sink->total_lines, 0u);
}

TEST(Logging, LevelsFromConfigApplyToPresentAndFutureCategories) {
  const auto config = kit::testing::ProcessScratchDir() / "levels.toml";
  std::ofstream(config) << "log_level = \"info\"\n[log_levels]\nlevels_present = \"error\"\nlevels_future = \"trace\"\n"
                           "levels_bad = \"loud\"\n";
  kit::RegisterLogCategory("levels_present");
  kit::LogConfig log_config = kit::BuildLogConfig("warn", kit::ParseCategoryLevelsFromConfig(config));
  EXPECT_EQ(log_config.category_levels.size(), 3u);
  kit::ApplyLogCvarOverrides(log_config);
  EXPECT_FALSE(log_config.category_levels.count("levels_bad"));
  kit::InitLogging(log_config);
  EXPECT_EQ(kit::CategoryLevel("levels_present"), spdlog::level::err);
  EXPECT_EQ(kit::RegisterLogCategory("levels_future")->level(), spdlog::level::trace);
  EXPECT_EQ(kit::RegisterLogCategory("levels_other")->level(), spdlog::level::warn);
}

TEST(Logging, LinesLoggedBeforeTheLogFileOpensAreWrittenIntoIt) {
  const auto folder = kit::testing::ProcessScratchDir() / "early";
  std::filesystem::create_directories(folder);
  // The configuration is read before logging starts: its parse error must still reach the file.
  std::ofstream(folder / "veskara.toml") << "log_level = \n";
  EXPECT_FALSE(kit::cvar::LoadConfig((folder / "veskara.toml").string()));
  KIT_LOG_CORE(spdlog::level::warn, "an early warning");
  kit::LogConfig config;
  config.app_name = "early";
  config.log_folder = folder;
  kit::InitLogging(config);
  KIT_LOG_CORE(spdlog::level::warn, "a later warning");
  kit::FlushLogging();
  std::ifstream in(folder / "early.log");
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t parse_error = log.find("Could not load config " + (folder / "veskara.toml").string() + " (line 1)");
  const size_t early = log.find("an early warning");
  const size_t later = log.find("a later warning");
  ASSERT_NE(parse_error, std::string::npos) << log;
  ASSERT_NE(early, std::string::npos) << log;
  ASSERT_NE(later, std::string::npos) << log;
  EXPECT_LT(parse_error, early);
  EXPECT_LT(early, later);
  EXPECT_EQ(log.find("an early warning", early + 1), std::string::npos) << "written once";
}

TEST(Logging, CategoryIdsAreStable) {
  const kit::LogCategoryId core = kit::GetCoreLogCategory();
  EXPECT_EQ(kit::GetCoreLogCategory(), core);
  EXPECT_EQ(kit::GetLoggerRaw(core), kit::GetLoggerRaw("core"));
  EXPECT_EQ(kit::RegisterLogCategoryId("core"), core);
  EXPECT_EQ(kit::GetLoggerRaw(kit::LogCategoryId{60000}), nullptr);
}

}  // namespace
