#pragma once
// A synthetic device object and command buffer in guest memory for the state tracker's tests.

#include <initializer_list>
#include <vector>

#include "kit/testing/guest_test.h"
#include "state/state_tracker.h"

namespace brevane::testing {

// The title's layout, spelled here so that a wrong offset in the code fails the tests.
inline Profile TitleLikeProfile() {
  Profile p{};
  p.device = {0x0, 0x8, 0x18, 31, 0x30, 0x400, 0x700, 0x1700, 0x2700};
  const RegisterBlock blocks[8] = {{0x2800, 0x2000, 16}, {0x284C, 0x2100, 21}, {0x28A0, 0x2180, 5},
                                   {0x28B4, 0x2200, 12}, {0x28E4, 0x2280, 21}, {0x2938, 0x2300, 38},
                                   {0x29D0, 0x2380, 8},  {0, 0, 0}};
  for (int i = 0; i < 8; ++i) p.register_blocks[i] = blocks[i];
  p.fields.inline_draws = -1;
  return p;
}

class TrackerTest : public kit::testing::GuestTest {
 protected:
  static constexpr uint32_t kRing = 0xA0100000;  // the command buffer, in the physical view

  TrackerTest() : tracker(profile) {
    device = Allocate(0x4000);
    SetWritePosition(kRing);
  }

  // The device's command-buffer word holds the last dword written: position - 4.
  void SetWritePosition(uint32_t position) {
    WriteU32(device + 0x30, position - 4);
    cursor = position;
  }
  // Appends packets at the write position and moves it past them.
  void Emit(std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) {
      WriteU32(cursor, w);
      cursor += 4;
    }
    WriteU32(device + 0x30, cursor - 4);
  }
  // One outermost tracked call of `kind` that emits `words`.
  const StateTracker::CapturedDraw* Call(uint8_t kind, std::initializer_list<uint32_t> words) {
    tracker.OnCall(kind, device, base, false);
    Emit(words);
    return tracker.OnReturn(kind, base, false);
  }
  uint32_t Shadowed(uint32_t reg) {
    std::vector<uint32_t> file(kRegisterCount, 0);
    ApplyRegisterChanges(tracker.changes().data(), tracker.changes().size(), file.data(), file.size());
    return file[reg];
  }

  Profile profile = TitleLikeProfile();
  StateTracker tracker;
  uint32_t device = 0;
  uint32_t cursor = 0;
};

inline uint32_t Type0(uint32_t first_register, uint32_t count) { return ((count - 1) << 16) | first_register; }
inline uint32_t Type3(uint32_t opcode, uint32_t payload_dwords) {
  return 0xC0000000u | ((payload_dwords - 1) << 16) | (opcode << 8);
}

}  // namespace brevane::testing
