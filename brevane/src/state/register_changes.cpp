#include <string>

#include "kit/logging.h"
#include "kit/memory.h"
#include "state/state_tracker.h"

namespace brevane {

void ApplyRegisterChanges(const uint32_t* words, size_t word_count, uint32_t* file, size_t file_size) {
  if (word_count < 2) return;
  size_t at = 0;
  while (at + 2 <= word_count) {
    const uint32_t header = words[at];
    const uint32_t count = header & 0xFFFFFF;
    const uint32_t first = words[at + 1];
    const uint32_t order = header >> 24;
    // A run that reaches past the list or the register file ends the walk: nothing of it applies.
    if (count > word_count - at - 2 || uint64_t{first} + count > file_size) return;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t value = words[at + 2 + i];
      file[first + i] = order == kRunGuestOrder ? kit::memory::ByteSwap(value) : value;
    }
    at += 2 + count;
  }
}

bool DeviceLayoutComplete(const DeviceLayout& layout, const char* purpose) {
  const struct {
    const char* name;
    bool missing;
  } fields[] = {
      {"command_buffer_write", layout.command_buffer_write == -1},
      {"vs_constants_dirty", layout.vs_constants_dirty == -1},
      {"ps_constants_dirty", layout.ps_constants_dirty == -1},
      {"fetch_constants_dirty", layout.fetch_constants_dirty == -1},
      {"fetch_dirty_slot0_bit", layout.fetch_dirty_slot0_bit < 31 || layout.fetch_dirty_slot0_bit > 63},
      {"fetch_constants", layout.fetch_constants == -1},
      {"vs_float_constants", layout.vs_float_constants == -1},
      {"ps_float_constants", layout.ps_float_constants == -1},
      {"bool_loop_constants", layout.bool_loop_constants == -1},
  };
  std::string missing;
  for (const auto& field : fields) {
    if (!field.missing) continue;
    if (!missing.empty()) missing += ", ";
    missing += field.name;
  }
  if (missing.empty()) return true;
  KIT_LOG_CORE(spdlog::level::warn, "[brevane] {}: the profile's device layout lacks {}; off", purpose, missing);
  return false;
}

}  // namespace brevane
