#pragma once
// Job synchronisation: a console semaphore paired with a count of signals not yet consumed, and
// the job that signals it when the job queue reaches it, so that a thread can wait until all
// that was queued before the job has run.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct CountedSemaphore {
  static constexpr uint32_t kHandle = 0;
  static constexpr uint32_t kCount = 4;  // s32, changed atomically
  static constexpr uint32_t kSize = 8;
  static constexpr uint32_t kMaximum = 255;
  KIT_GUEST_METHOD(Wait, 0x82313108);  // (semaphore, milliseconds or 0xFFFFFFFF) -> 1 or 0
};

struct SemaphoreJob {
  static constexpr uint32_t kSemaphore = 8;
  static constexpr uint32_t kCounter = 12;
  static constexpr uint32_t kSize = 16;
  static constexpr uint32_t kSlotRun = 3;
  static constexpr uint32_t kSlotSignal = 4;
  static constexpr uint32_t kSlotWait = 5;
  static constexpr uint32_t kSlotIsDone = 6;
  static constexpr uint32_t kVtableAddress = 0x8200CFC4;
  KIT_GUEST_CONSTRUCTOR(0x823130A8);        // (job) -> job
  KIT_GUEST_METHOD(Signal, 0x82313190);     // slot 4 (job)
  KIT_GUEST_METHOD(Wait, 0x823131E8);       // slot 5 (job) -> 1 or 0
  KIT_GUEST_METHOD(IsDone, 0x823131F8);     // slot 6 (job) -> 1 or 0
};

// The renderer's two frame jobs of the semaphore-job layout with run operations of their own.
struct FrameFenceJobA {
  static constexpr uint32_t kVtableAddress = 0x8200CFF0;
  KIT_GUEST_CONSTRUCTOR(0x82313620);  // (job) -> job
};
struct FrameFenceJobD {
  static constexpr uint32_t kVtableAddress = 0x8200D00C;
  KIT_GUEST_CONSTRUCTOR(0x82313690);  // (job) -> job
};

}  // namespace veskara::guest
