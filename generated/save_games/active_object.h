#pragma once
// Activity groups of simulated objects and the per-frame object lists the engine services run.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// An 80-byte group of simulation clients that are stepped, put to sleep and woken together.
struct ActiveObject {
  static constexpr uint32_t kPrevious = 0;
  static constexpr uint32_t kNext = 4;
  static constexpr uint32_t kMembers = 8;      // PtrArray: count +16, data +20
  static constexpr uint32_t kMemberCount = 16;
  static constexpr uint32_t kSecond = 24;      // PtrArray: count +32
  static constexpr uint32_t kSecondCount = 32;
  static constexpr uint32_t kLinks = 40;       // PtrArray: count +48, data +52
  static constexpr uint32_t kComposition = 56;
  static constexpr uint32_t kKindOne = 60;
  static constexpr uint32_t kKindTwo = 64;
  static constexpr uint32_t kEndBatches = 68;
  static constexpr uint32_t kWord72 = 72;
  static constexpr uint32_t kActive = 76;      // byte
  static constexpr uint32_t kSize = 80;

  KIT_GUEST_METHOD(BeginBatch, 0x8241F460);      // (group, batch time f1)
  KIT_GUEST_METHOD(SetActive, 0x8241F508);       // (group, byte)
  KIT_GUEST_METHOD(Step, 0x8241F5A0);            // (group, step time f1)
  KIT_GUEST_METHOD(CheckSleep, 0x8241F5D0);      // (group)
  KIT_GUEST_METHOD(EndFrame, 0x8241F648);        // (group)
  KIT_GUEST_METHOD(SignalPass, 0x8241F698);      // (group, batch time f1)
  // (group): empties the arrays; also what a merged-away group's contents are released with.
  KIT_GUEST_METHOD(Clear, 0x8241F6F8);
  KIT_GUEST_METHOD(AddMember, 0x8241F840);       // (group, client, byte)
  KIT_GUEST_METHOD(AddLink, 0x8241F940);         // (group, link, byte)
  KIT_GUEST_METHOD(RecordLink, 0x8241F9D0);      // (group, link, byte)
  KIT_GUEST_METHOD(Absorb, 0x8241FA60);          // (survivor, other)
  KIT_GUEST_METHOD(EndBatch, 0x824203D8);        // (group, batch time f1)
  KIT_GUEST_METHOD(RemoveMember, 0x82420468);    // (group, client)
};

struct FrameObjectSet {
  static constexpr uint32_t kAddress = 0x8267A440;
  KIT_GUEST_METHOD(Update, 0x82422E40);  // (set, time f1)
};

struct ScriptObjectList {
  static constexpr uint32_t kAddress = 0x8267A380;
  static constexpr uint32_t kFlagsAddress = 0x8267A418;
  KIT_GUEST_METHOD(UpdateAll, 0x82420988);  // (list, frame time f1)
};

}  // namespace veskara::guest
