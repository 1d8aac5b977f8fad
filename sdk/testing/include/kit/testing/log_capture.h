#pragma once
// Captures the lines one log category writes while the capture lives.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/logger.h>
#include <spdlog/sinks/ringbuffer_sink.h>

namespace kit::testing {

class LogCapture {
 public:
  // Registers the category if needed and lets `level` and above through while capturing.
  explicit LogCapture(std::string_view category,
                      spdlog::level::level_enum level = spdlog::level::trace);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Captured lines as "level|text" (for example "warning|Unknown trap type 7"), oldest first.
  std::vector<std::string> Lines() const;
  // True when some captured line contains the text.
  bool Contains(std::string_view text) const;

 private:
  spdlog::logger* logger_;
  spdlog::level::level_enum previous_level_;
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

}  // namespace kit::testing
