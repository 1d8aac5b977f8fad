#include "kit/testing/log_capture.h"

#include <algorithm>

#include "kit/logging.h"

namespace kit::testing {

LogCapture::LogCapture(std::string_view category, spdlog::level::level_enum level)
    : logger_(RegisterLogCategory(category)),
      previous_level_(logger_->level()),
      sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(1024)) {
  sink_->set_pattern("%l|%v");
  logger_->sinks().push_back(sink_);
  logger_->set_level(level);
}

LogCapture::~LogCapture() {
  auto& sinks = logger_->sinks();
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  logger_->set_level(previous_level_);
}

std::vector<std::string> LogCapture::Lines() const {
  std::vector<std::string> lines = sink_->last_formatted();
  for (std::string& line : lines) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  }
  return lines;
}

bool LogCapture::Contains(std::string_view text) const {
  for (const std::string& line : Lines()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace kit::testing
