#pragma once
// Log categories over spdlog.
//
// A category is a named logger registered once (for example "core", "cpu"); every category
// writes to the same sinks. Code formats its messages with fmt-style placeholders. Lines carry
// their source file, line and function when logged through KIT_LOG.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/sink.h>

namespace kit {

// Registers a category; registering a name twice keeps the first logger. Returns it.
spdlog::logger* RegisterLogCategory(std::string_view name);

// The logger of a registered category, or null (a null logger drops the line).
spdlog::logger* GetLoggerRaw(std::string_view name);

// Adds a sink to every category, present and future.
void AddSink(std::shared_ptr<spdlog::sinks::sink> sink);

// Flushes every category.
void FlushLogging();

// A registered category by number, for code that keeps a small handle.
using LogCategoryId = uint16_t;
LogCategoryId RegisterLogCategoryId(std::string_view name);
// Null for a number that names no category.
spdlog::logger* GetLoggerRaw(LogCategoryId id);

// Every line's layout: time, category, level, source file:line and function, then the text.
inline constexpr const char* kLogPattern = "[%Y-%m-%d %H:%M:%S.%e] [%n] [%l] [%s:%# %!] %v";

// How logging runs after start-up.
struct LogConfig {
  std::string level = "info";                         // the level of every category without its own
  std::map<std::string, std::string> category_levels;  // category name -> level text
  std::string app_name;                                // names the log file
  std::filesystem::path log_folder;                    // empty: no log file
};

// A level text ("trace" ... "off"), or nullopt when it names none.
std::optional<spdlog::level::level_enum> ParseLogLevel(std::string_view text);

// Before the configuration files are read: the line pattern, and the level of the log_level flag.
void InitLoggingEarly();
// The [log_levels] table of a TOML file (category = "level"); empty when the file is missing,
// unreadable or has no such table.
std::map<std::string, std::string> ParseCategoryLevelsFromConfig(const std::filesystem::path& path);
LogConfig BuildLogConfig(std::string_view level, std::map<std::string, std::string> category_levels);
// Drops level texts that name no level (the category then follows the global level), with a
// warning once logging runs.
void ApplyLogCvarOverrides(LogConfig& config);
// Applies the levels to every category, present and future, and opens <app_name>.log in the log
// folder (created when missing; the previous run's log is kept as <app_name>.1.log).
void InitLogging(const LogConfig& config);
// Follows later changes of the log_level flag.
void RegisterLogLevelCallback();
// The level a category logs at after InitLogging (for tests and the overlays).
spdlog::level::level_enum CategoryLevel(std::string_view name);

// The "core" category of the program's own code (start-up, patches, renderer).
LogCategoryId GetCoreLogCategory();
spdlog::logger* CoreLogger();

// One captured line of the console overlay.
struct CapturedLine {
  spdlog::level::level_enum level = spdlog::level::info;
  std::string logger_name;
  std::string text;
};

// Keeps the most recent lines in a fixed ring for the console overlay. Readers take lines_mutex.
class LogCaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  static constexpr size_t kCapacity = 2048;
  LogCaptureSink() { set_pattern(kLogPattern); }

  std::array<CapturedLine, kCapacity> lines;
  uint64_t next_index = 0;
  uint64_t line_count = 0;
  uint64_t total_lines = 0;
  std::mutex lines_mutex;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override {}
};

}  // namespace kit

// Logs through a category's logger with the line's source location; the arguments are only
// formatted when the logger exists and lets the level through.
#define KIT_LOG(category_logger, lvl, ...)                                                                   \
  do {                                                                                              \
    if (::spdlog::logger* kit_log_l_ = (category_logger); kit_log_l_ && kit_log_l_->should_log(lvl))         \
      kit_log_l_->log(::spdlog::source_loc{__FILE__, __LINE__, static_cast<const char*>(__func__)}, \
                      lvl, __VA_ARGS__);                                                            \
  } while (0)
#define KIT_LOG_CORE(lvl, ...) KIT_LOG(::kit::CoreLogger(), lvl, __VA_ARGS__)
