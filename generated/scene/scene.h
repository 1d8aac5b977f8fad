#pragma once
// The scene record: its queues of pending attaches, moves and removals.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct Scene {
  static constexpr uint32_t kAddress = 0x8263F940;
  // (scene, object slot) -> 1 when the object lies under a scene node or waits in the attach
  // queue.
  KIT_GUEST_METHOD(FindPendingLink, 0x82329EB8);
  // (scene, object slot): queues a removal that detaches and deactivates. Callers elsewhere
  // that call it an add or a show through it hide the object.
  KIT_GUEST_METHOD(QueueDeactivate, 0x8232CE18);
  // (scene, reference slot of the child, reference slot of the parent) -> 1 when queued
  KIT_GUEST_METHOD(QueueLink, 0x8232C790);
};

}  // namespace veskara::guest
