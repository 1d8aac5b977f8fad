#include "kit/logging.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/sinks/stdout_color_sinks.h>

namespace kit {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
  std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks;
};

Registry& GetRegistry() {
  static Registry* registry = [] {
    auto* r = new Registry();  // lives until exit: loggers are used by exit-time code
    r->sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    return r;
  }();
  return *registry;
}

}  // namespace

spdlog::logger* RegisterLogCategory(std::string_view name) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  if (auto it = r.loggers.find(name); it != r.loggers.end()) return it->second.get();
  auto logger = std::make_shared<spdlog::logger>(std::string(name), r.sinks.begin(), r.sinks.end());
  logger->set_level(spdlog::level::info);
  auto* raw = logger.get();
  r.loggers.emplace(std::string(name), std::move(logger));
  return raw;
}

spdlog::logger* GetLoggerRaw(std::string_view name) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.loggers.find(name);
  return it == r.loggers.end() ? nullptr : it->second.get();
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

}  // namespace kit
