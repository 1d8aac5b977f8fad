// Logging set-up: levels from the configuration, the line pattern and the log file.
#include <system_error>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/details/log_msg_buffer.h>
#include <toml++/toml.h>

#include "kit/cvar.h"
#include "kit/logging.h"

namespace kit {

namespace detail {
void ConfigureLevels(spdlog::level::level_enum default_level,
                     std::map<std::string, spdlog::level::level_enum, std::less<>> category_levels);
void SetDefaultLevel(spdlog::level::level_enum level);
std::vector<std::shared_ptr<spdlog::sinks::sink>> OwnSinks();
std::vector<spdlog::details::log_msg_buffer> TakeEarlyLines();
}  // namespace detail

namespace {
// Level texts InitLogging dropped, reported once logging runs.
std::vector<std::string>& DroppedLevels() {
  static std::vector<std::string> v;
  return v;
}
}  // namespace

std::optional<spdlog::level::level_enum> ParseLogLevel(std::string_view text) {
  static constexpr std::pair<std::string_view, spdlog::level::level_enum> kLevels[] = {
      {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug},
      {"info", spdlog::level::info},   {"warn", spdlog::level::warn},
      {"warning", spdlog::level::warn}, {"error", spdlog::level::err},
      {"critical", spdlog::level::critical}, {"off", spdlog::level::off},
  };
  for (const auto& [name, level] : kLevels) {
    if (name == text) return level;
  }
  return std::nullopt;
}

void InitLoggingEarly() {
  for (auto& sink : detail::OwnSinks()) sink->set_pattern(kLogPattern);
  detail::SetDefaultLevel(ParseLogLevel(cvar::QueryText("log_level")).value_or(spdlog::level::info));
}

std::map<std::string, std::string> ParseCategoryLevelsFromConfig(const std::filesystem::path& path) {
  std::map<std::string, std::string> levels;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return levels;
  toml::table parsed;
  try {
    parsed = toml::parse_file(path.string());
  } catch (const toml::parse_error&) {
    return levels;  // LoadConfig reports the parse error
  }
  if (const toml::table* table = parsed["log_levels"].as_table()) {
    for (auto&& [key, node] : *table) {
      if (auto text = node.value<std::string>()) levels.emplace(std::string(key.str()), *text);
    }
  }
  return levels;
}

LogConfig BuildLogConfig(std::string_view level, std::map<std::string, std::string> category_levels) {
  LogConfig config;
  config.level = std::string(level);
  config.category_levels = std::move(category_levels);
  return config;
}

void ApplyLogCvarOverrides(LogConfig& config) {
  if (!ParseLogLevel(config.level)) {
    DroppedLevels().push_back("log_level=" + config.level);
    config.level = "info";
  }
  for (auto it = config.category_levels.begin(); it != config.category_levels.end();) {
    if (ParseLogLevel(it->second)) {
      ++it;
    } else {
      DroppedLevels().push_back(it->first + "=" + it->second);
      it = config.category_levels.erase(it);
    }
  }
}

void InitLogging(const LogConfig& config) {
  std::map<std::string, spdlog::level::level_enum, std::less<>> levels;
  for (const auto& [name, text] : config.category_levels) {
    if (auto level = ParseLogLevel(text)) levels.emplace(name, *level);
  }
  for (auto& sink : detail::OwnSinks()) sink->set_pattern(kLogPattern);
  detail::ConfigureLevels(ParseLogLevel(config.level).value_or(spdlog::level::info), std::move(levels));

  // What was logged before (the configuration files' errors among it) goes into the file first.
  const std::vector<spdlog::details::log_msg_buffer> early = detail::TakeEarlyLines();
  if (!config.log_folder.empty() && !config.app_name.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(config.log_folder, ec);
    const auto file = config.log_folder / (config.app_name + ".log");
    if (std::filesystem::exists(file, ec)) {
      std::filesystem::rename(file, config.log_folder / (config.app_name + ".1.log"), ec);
    }
    try {
      auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.string(), true);
      sink->set_pattern(kLogPattern);
      for (const auto& line : early) sink->log(line);
      AddSink(sink);
    } catch (const spdlog::spdlog_ex& e) {
      KIT_LOG_CORE(spdlog::level::warn, "Could not open the log file {}: {}", file.string(), e.what());
    }
  }
  for (const std::string& dropped : DroppedLevels()) {
    KIT_LOG_CORE(spdlog::level::warn, "Unknown log level ignored: {}", dropped);
  }
  DroppedLevels().clear();
}

void RegisterLogLevelCallback() {
  static const uint64_t id = cvar::RegisterChangeCallback("log_level", [](std::string_view, std::string_view value) {
    if (auto level = ParseLogLevel(value)) detail::SetDefaultLevel(*level);
  });
  (void)id;
}

}  // namespace kit
