#pragma once
// Messages repeated per object are capped: 32 lines of one kind, the last one saying that the
// kind is not logged again.

#include <atomic>
#include <cstdint>
#include <string>

#include "kit/logging.h"

namespace brevane {

class CappedMessage {
 public:
  static constexpr uint32_t kLimit = 32;

  // Logs the line at `level` through "core" unless the kind has used up its lines.
  template <typename... Args>
  void Log(spdlog::level::level_enum level, fmt::format_string<Args...> format, Args&&... args) {
    const uint32_t n = count_.fetch_add(1, std::memory_order_relaxed);
    if (n >= kLimit) return;
    std::string text = fmt::format(format, std::forward<Args>(args)...);
    if (n + 1 == kLimit) text += " (not logged again)";
    KIT_LOG_CORE(level, "{}", text);
  }

 private:
  std::atomic<uint32_t> count_{0};
};

}  // namespace brevane
