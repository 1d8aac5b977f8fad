// The tracker's register state: the shadow of the GPU registers brought up to date after each
// call from the device object and the call's packets, the change list the renderer takes with
// each draw, and the shader programs the packets load.

#include <bit>
#include <cstring>

#include <xxhash.h>

#include "kit/memory.h"
#include "kit/ppc/guest.h"
#include "state/state_tracker.h"

namespace brevane {
namespace {

constexpr uint32_t kChunk = 16;

uint64_t ReverseBits(uint64_t v) {
  uint64_t r = 0;
  for (int i = 0; i < 64; ++i) {
    r = (r << 1) | (v & 1);
    v >>= 1;
  }
  return r;
}

uint32_t Offset(int32_t field) { return static_cast<uint32_t>(field); }

}  // namespace

void StateTracker::CopyRegisters(uint32_t first, const uint8_t* base, uint32_t source, uint32_t count) {
  if (first >= kRegisterCount) return;
  count = std::min(count, kRegisterCount - first);
  // Guest words, compared and stored in guest byte order.
  auto source_word = [&](uint32_t i) {
    uint32_t raw;
    std::memcpy(&raw, kit::memory::HostAddress(base, source + 4 * i), 4);
    return raw;
  };
  auto chunk_differs = [&](uint32_t a, uint32_t n) {
    for (uint32_t i = a; i < a + n; ++i) {
      if (shadow_[first + i] != source_word(i)) return true;
    }
    return false;
  };
  uint32_t a = 0;
  while (a < count) {
    uint32_t length = std::min(kChunk, count - a);
    if (!chunk_differs(a, length)) {
      a += length;
      continue;
    }
    uint32_t e = a + length;
    while (e < count) {
      const uint32_t next = std::min(kChunk, count - e);
      if (!chunk_differs(e, next)) break;
      e += next;
    }
    changes_.push_back((kRunGuestOrder << 24) | (e - a));
    changes_.push_back(first + a);
    for (uint32_t i = a; i < e; ++i) {
      const uint32_t word = source_word(i);
      shadow_[first + i] = word;
      changes_.push_back(word);
    }
    a = e;
  }
}

void StateTracker::SetRegister(uint32_t reg, uint32_t value) {
  const uint32_t guest = kit::memory::ByteSwap(value);
  if (shadow_[reg] == guest) return;
  shadow_[reg] = guest;
  RecordChange(reg, value);
}

void StateTracker::RecordChange(uint32_t reg, uint32_t value) {
  if (open_run_ >= 0 && static_cast<size_t>(open_run_) + 2 <= changes_.size()) {
    const size_t i = static_cast<size_t>(open_run_);
    const uint32_t count = changes_[i] & 0xFFFFFF;
    const bool last_run = i + 2 + count == changes_.size();
    if (last_run && changes_[i + 1] + count == reg && count < 0xFFFFFF) {
      ++changes_[i];
      changes_.push_back(value);
      return;
    }
  }
  open_run_ = static_cast<int64_t>(changes_.size());
  changes_.push_back((kRunHostOrder << 24) | 1);
  changes_.push_back(reg);
  changes_.push_back(value);
}

bool StateTracker::FindPacketWrite(uint32_t reg, uint32_t& value) const {
  for (auto it = packets_.registers.rbegin(); it != packets_.registers.rend(); ++it) {
    if (it->reg == reg) {
      value = it->value;
      return true;
    }
  }
  return false;
}

void StateTracker::TakeRegisterChanges(std::vector<uint32_t>& words) {
  changes_.swap(words);
  open_run_ = -1;
  applied_ = 0;
}

const StateTracker::Program* StateTracker::TakeProgram(const ProgramLoad& load, uint8_t kind, const uint8_t* base) {
  std::vector<uint32_t> source(load.dword_count);
  if (load.word_index != kNotCopied) {
    std::memcpy(source.data(), packets_.words.data() + load.word_index, 4 * size_t{load.dword_count});
  } else {
    for (uint32_t i = 0; i < load.dword_count; ++i) {
      std::memcpy(&source[i], kit::memory::HostAddress(base, load.address + 4 * i), 4);
    }
  }
  const uint64_t hash = XXH3_64bits(source.data(), source.size() * 4);
  const Program*& cached = program_cache_[hash & 0xFF];
  if (cached != nullptr && cached->hash == hash && cached->words.size() == load.dword_count &&
      cached->immediate == load.immediate) {
    return cached;
  }
  std::shared_ptr<Program>& entry = program_map_[hash];
  if (entry && entry->words.size() == load.dword_count && entry->immediate == load.immediate) {
    cached = entry.get();
    return cached;
  }
  if (entry) retired_programs_.push_back(std::move(entry));
  auto program = std::make_shared<Program>();
  program->address = load.address;
  program->words = std::move(source);
  program->hash = hash;
  program->kind = kind;
  program->packet_address = load.packet_address;
  program->immediate = load.immediate;
  entry = std::move(program);
  cached = entry.get();
  return cached;
}

void StateTracker::CaptureState(const ObservedCall& call, uint8_t kind, bool draw, const uint8_t* base) {
  const DeviceLayout& layout = profile_.device;
  const uint32_t dev = call.device;
  const uint32_t slot0_bit = static_cast<uint32_t>(layout.fetch_dirty_slot0_bit);
  auto fetch_slot_dirty = [&](uint32_t slot) { return (call.fetch_dirty >> (slot0_bit - slot)) & 1; };
  auto override_set = [&](uint32_t j) { return (fetch_override_bits_[j / 32] >> (j % 32)) & 1; };
  auto set_override = [&](uint32_t j, bool on) {
    if (on) {
      fetch_override_bits_[j / 32] |= 1u << (j % 32);
    } else {
      fetch_override_bits_[j / 32] &= ~(1u << (j % 32));
    }
  };

  // 1. Seed the shadow from the device once.
  if (!seeded_) {
    for (const RegisterBlock& block : profile_.register_blocks) {
      if (block.count != 0) CopyRegisters(block.first_register, base, dev + block.device_offset, block.count);
    }
    CopyRegisters(kFetchConstantsFirst, base, dev + Offset(layout.fetch_constants), kFetchConstantRegisters);
    CopyRegisters(kFloatConstantsFirst, base, dev + Offset(layout.vs_float_constants), 1024);
    CopyRegisters(kPixelFloatConstantsFirst, base, dev + Offset(layout.ps_float_constants), 1024);
    CopyRegisters(kBoolConstantsFirst, base, dev + Offset(layout.bool_loop_constants), kBoolLoopRegisters);
    fetch_override_bits_.fill(0);
    seeded_ = true;
  }

  // 2. A draw takes its dirty float constants from the device.
  if (draw) {
    auto copy_dirty = [&](uint64_t dirty, uint32_t first_register, int32_t field) {
      const uint64_t m = ReverseBits(dirty);
      for (uint32_t i = 0; i < 64;) {
        if (!((m >> i) & 1)) {
          ++i;
          continue;
        }
        uint32_t k = 0;
        while (i + k < 64 && ((m >> (i + k)) & 1)) ++k;
        CopyRegisters(first_register + 16 * i, base, dev + Offset(field) + 64 * i, 16 * k);
        i += k;
      }
    };
    copy_dirty(call.vs_dirty, kFloatConstantsFirst, layout.vs_float_constants);
    copy_dirty(call.ps_dirty, kPixelFloatConstantsFirst, layout.ps_float_constants);
    for (uint32_t s = 0; s < 32; ++s) {
      if (!fetch_slot_dirty(s)) continue;
      for (uint32_t j = 6 * s; j < 6 * s + 6; ++j) set_override(j, false);
    }
  }

  // 3. The call's register writes.
  for (const RegisterWrite& write : packets_.registers) {
    if (write.reg >= kRegisterCount) continue;
    if (draw && write.reg >= kFloatConstantsFirst && write.reg < kFetchConstantsFirst) continue;
    if (write.reg >= kFetchConstantsFirst && write.reg < kFetchConstantsFirst + kFetchConstantRegisters) {
      const uint32_t j = write.reg - kFetchConstantsFirst;
      const uint32_t device_word = kit::LoadU32(base, dev + Offset(layout.fetch_constants) + 4 * j);
      if (!draw || write.value != device_word) {
        fetch_overrides_[j] = write.value;
        set_override(j, true);
      } else {
        set_override(j, false);
      }
    }
    SetRegister(write.reg, write.value);
  }

  // 4. Constants loaded from memory.
  for (const RegisterWrite& write : packets_.loaded_constants) {
    if (write.reg < kRegisterCount) SetRegister(write.reg, write.value);
  }

  // 5. Programs.
  for (const ProgramLoad& load : packets_.program_loads) {
    if (load.type > 1) continue;
    current_programs_[load.type] = TakeProgram(load, kind, base);
  }

  // 6. A draw takes the registers the device keeps, then the fetch values only packets set.
  if (draw) {
    for (const RegisterRun& run : runs_) CopyRegisters(run.first_register, base, dev + run.device_offset, run.count);
    for (uint32_t s = 0; s < 32; ++s) {
      if (!fetch_slot_dirty(s)) continue;
      CopyRegisters(kFetchConstantsFirst + 6 * s, base, dev + Offset(layout.fetch_constants) + 24 * s, 6);
    }
    for (uint32_t j = 0; j < kFetchConstantRegisters; ++j) {
      if (override_set(j)) SetRegister(kFetchConstantsFirst + j, fetch_overrides_[j]);
    }
    CopyRegisters(kBoolConstantsFirst, base, dev + Offset(layout.bool_loop_constants), kBoolLoopRegisters);
  }

  // 7. Verify mode reads a host-order copy. Its next capture starts a run of its own, so that the
  // words applied next always begin with a run header.
  if (verify_) {
    if (changes_.size() >= applied_ + 2) {
      ApplyRegisterChanges(changes_.data() + applied_, changes_.size() - applied_, host_registers_.data(),
                           host_registers_.size());
    }
    applied_ = changes_.size();
    open_run_ = -1;
  }

  // 8. Without the renderer nobody takes the change list.
  if (!renderer_) {
    changes_.clear();
    open_run_ = -1;
    applied_ = 0;
  }
}

}  // namespace brevane
