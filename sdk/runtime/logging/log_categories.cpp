#include "kit/logging.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace kit {
namespace {

constexpr size_t kEarlyLineLimit = 1000;

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
  std::vector<spdlog::logger*> by_id;  // LogCategoryId -> logger
  std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks;
  // Lines logged before the log file opens (the configuration is read before it), kept until
  // InitLogging writes them into the file.
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> early;
  // Levels for categories present and future (set by InitLogging and the log_level flag).
  spdlog::level::level_enum default_level = spdlog::level::info;
  std::map<std::string, spdlog::level::level_enum, std::less<>> category_levels;
};

Registry& GetRegistry() {
  static Registry* registry = [] {
    auto* r = new Registry();  // lives until exit: loggers are used by exit-time code
    r->sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    r->early = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(kEarlyLineLimit);
    r->sinks.push_back(r->early);
    return r;
  }();
  return *registry;
}

spdlog::level::level_enum LevelFor(const Registry& r, std::string_view name) {
  auto it = r.category_levels.find(name);
  return it == r.category_levels.end() ? r.default_level : it->second;
}

spdlog::logger* RegisterLocked(Registry& r, std::string_view name) {
  if (auto it = r.loggers.find(name); it != r.loggers.end()) return it->second.get();
  auto logger = std::make_shared<spdlog::logger>(std::string(name), r.sinks.begin(), r.sinks.end());
  logger->set_level(LevelFor(r, name));
  auto* raw = logger.get();
  r.loggers.emplace(std::string(name), std::move(logger));
  r.by_id.push_back(raw);
  return raw;
}

}  // namespace

namespace detail {

// Sets levels of every category, present and future, and adds a sink (used by InitLogging).
void ConfigureLevels(spdlog::level::level_enum default_level,
                     std::map<std::string, spdlog::level::level_enum, std::less<>> category_levels) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  r.default_level = default_level;
  r.category_levels = std::move(category_levels);
  for (auto& [name, logger] : r.loggers) logger->set_level(LevelFor(r, name));
}

void SetDefaultLevel(spdlog::level::level_enum level) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  r.default_level = level;
  for (auto& [name, logger] : r.loggers) logger->set_level(LevelFor(r, name));
}

// The sinks the logging system made itself (their pattern is the system's).
std::vector<std::shared_ptr<spdlog::sinks::sink>> OwnSinks() {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  return {r.sinks.front()};
}

std::vector<spdlog::details::log_msg_buffer> TakeEarlyLines() {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  if (!r.early) return {};
  const auto early = std::exchange(r.early, nullptr);
  std::erase(r.sinks, early);
  for (auto& [name, logger] : r.loggers) std::erase(logger->sinks(), early);
  return early->last_raw();
}

}  // namespace detail

spdlog::logger* RegisterLogCategory(std::string_view name) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  return RegisterLocked(r, name);
}

spdlog::logger* GetLoggerRaw(std::string_view name) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.loggers.find(name);
  return it == r.loggers.end() ? nullptr : it->second.get();
}

LogCategoryId RegisterLogCategoryId(std::string_view name) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  spdlog::logger* logger = RegisterLocked(r, name);
  for (size_t i = 0; i < r.by_id.size(); ++i) {
    if (r.by_id[i] == logger) return static_cast<LogCategoryId>(i);
  }
  return 0;  // not reached: RegisterLocked records every logger
}

spdlog::logger* GetLoggerRaw(LogCategoryId id) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  return id < r.by_id.size() ? r.by_id[id] : nullptr;
}

void AddSink(std::shared_ptr<spdlog::sinks::sink> sink) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  r.sinks.push_back(sink);
  for (auto& [name, logger] : r.loggers) logger->sinks().push_back(sink);
}

void FlushLogging() {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  for (auto& [name, logger] : r.loggers) logger->flush();
}

spdlog::level::level_enum CategoryLevel(std::string_view name) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  if (auto it = r.loggers.find(name); it != r.loggers.end()) return it->second->level();
  return LevelFor(r, name);
}

LogCategoryId GetCoreLogCategory() {
  static const LogCategoryId id = RegisterLogCategoryId("core");
  return id;
}

spdlog::logger* CoreLogger() {
  static spdlog::logger* const logger = GetLoggerRaw(GetCoreLogCategory());
  return logger;
}

}  // namespace kit
