// Random command-buffer packets through the state tracker: the call's scan, the state capture
// and the change list, as after a draw and after a state call.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/memory.h"
#include "state/state_tracker.h"

namespace {

constexpr uint32_t kDevice = 0x40000000;
constexpr uint32_t kRing = 0xA0100000;

brevane::Profile MakeProfile() {
  brevane::Profile p{};
  p.device = {0x0, 0x8, 0x18, 31, 0x30, 0x400, 0x700, 0x1700, 0x2700};
  const brevane::RegisterBlock blocks[8] = {{0x2800, 0x2000, 16}, {0x284C, 0x2100, 21}, {0x28A0, 0x2180, 5},
                                            {0x28B4, 0x2200, 12}, {0x28E4, 0x2280, 21}, {0x2938, 0x2300, 38},
                                            {0x29D0, 0x2380, 8},  {0, 0, 0}};
  std::memcpy(p.register_blocks, blocks, sizeof(blocks));
  p.fields.inline_draws = -1;
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kit::memory::GuestSpace* space = new kit::memory::GuestSpace();
  static const brevane::Profile profile = MakeProfile();
  uint8_t* base = space->base();
  if (size < 9) return 0;
  // The first bytes pick the call and the device's dirty masks; the rest are the packets, in
  // the guest's byte order, also copied into physical memory where packets may point.
  const uint8_t kind = data[0] % 39;
  uint64_t dirty;
  std::memcpy(&dirty, data + 1, 8);
  data += 9;
  size -= 9;
  const uint32_t length = static_cast<uint32_t>(std::min<size_t>(size & ~size_t{3}, 0x10000));
  std::memcpy(kit::memory::HostAddress(base, kRing), data, length);
  std::memcpy(kit::memory::HostAddress(base, 0xA0000000), data, length);
  kit::memory::Store<uint64_t>(base, kDevice + 0x0, dirty);
  kit::memory::Store<uint64_t>(base, kDevice + 0x8, ~dirty);
  kit::memory::Store<uint64_t>(base, kDevice + 0x18, dirty >> 7);

  brevane::StateTracker tracker(profile);
  tracker.set_verify(true);
  for (int pass = 0; pass < 2; ++pass) {
    kit::memory::Store<uint32_t>(base, kDevice + 0x30, kRing - 4);
    tracker.OnCall(kind, kDevice, base, false);
    kit::memory::Store<uint32_t>(base, kDevice + 0x30, kRing + length - 4);
    const brevane::StateTracker::CapturedDraw* draw = tracker.OnReturn(kind, base, false);
    if (draw != nullptr && draw->packets->intact && draw->packet_end - draw->packet_start != length) {
      std::abort();  // a whole range read must be the bytes the call wrote
    }
    std::vector<uint32_t> registers(brevane::kRegisterCount, 0);
    brevane::ApplyRegisterChanges(tracker.changes().data(), tracker.changes().size(), registers.data(),
                                  registers.size());
    std::vector<uint32_t> words;
    tracker.TakeRegisterChanges(words);
  }
  return 0;
}
