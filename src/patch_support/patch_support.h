#pragma once
// What the game patches share: their flags' category, guest memory, and the core log.

#include <atomic>
#include <cstdint>
#include <utility>

#include "kit/logging.h"
#include "kit/memory.h"
#include "kit/ppc/context.h"

namespace veskara {

inline constexpr const char* kPatchFlagCategory = "Veskara";

// Host address of guest address 0, or null while the game has no guest memory.
inline uint8_t* PatchGuestBase() { return kit::memory::Base(); }

// Logs to the core category when its level lets the line through.
template <typename... Args>
void PatchLog(spdlog::level::level_enum level, spdlog::format_string_t<Args...> format, Args&&... args) {
  if (auto* log = kit::CoreLogger(); log != nullptr && log->should_log(level))
    log->log(level, format, std::forward<Args>(args)...);
}

// True for the first caller only (a message logged once per run).
inline bool FirstTime(std::atomic<bool>& done) { return !done.exchange(true); }

}  // namespace veskara
