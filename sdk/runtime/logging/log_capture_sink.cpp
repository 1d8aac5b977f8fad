#include "kit/logging.h"

namespace kit {

void LogCaptureSink::sink_it_(const spdlog::details::log_msg& msg) {
  std::string name(msg.logger_name.data(), msg.logger_name.size());
  spdlog::memory_buf_t formatted;
  formatter_->format(msg, formatted);
  std::string text(formatted.data(), formatted.size());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();

  std::lock_guard lock(lines_mutex);
  CapturedLine& slot = lines[next_index];
  slot.level = msg.level;
  slot.logger_name = std::move(name);
  slot.text = std::move(text);
  next_index = (next_index + 1) % kCapacity;
  if (line_count < kCapacity) ++line_count;
  ++total_lines;
}

}  // namespace kit
