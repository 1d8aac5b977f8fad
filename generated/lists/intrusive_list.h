#pragma once
// The doubly linked lists the engine embeds in its objects. Nodes live inside the listed
// objects; the lists never allocate and never lock.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// A plain node, embedded at any offset of its object.
struct ListNode {
  static constexpr uint32_t kPrevious = 0;
  static constexpr uint32_t kNext = 4;
  static constexpr uint32_t kSize = 8;

  KIT_GUEST_METHOD(InsertAfter, 0x8233AE38);  // (node, new node); the list header is untouched
  KIT_GUEST_METHOD(Unlink, 0x8233AE58);       // (node); the list header is untouched
};

// The list header.
struct IntrusiveList {
  static constexpr uint32_t kFirst = 0;
  static constexpr uint32_t kLast = 4;
  static constexpr uint32_t kSize = 8;

  KIT_GUEST_METHOD(PushFront, 0x8233AE88);     // (list, node)
  KIT_GUEST_METHOD(PushBack, 0x8233AEC0);      // (list, node)
  KIT_GUEST_METHOD(InsertBefore, 0x8233AEF8);  // (list, node in list, new node)
  KIT_GUEST_METHOD(InsertAfter, 0x8233AF60);   // (list, node in list, new node)
  KIT_GUEST_METHOD(PopFront, 0x8233AFA8);      // (list) -> node or 0
  KIT_GUEST_METHOD(PopBack, 0x8233B008);       // (list) -> node or 0
  KIT_GUEST_METHOD(Contains, 0x8233B068);      // (list, node) -> 1 or 0
  KIT_GUEST_METHOD(Count, 0x8233B098);         // (list) -> number of nodes
  KIT_GUEST_METHOD(Remove, 0x8233B1A8);        // (list, node)
};

// A 12-byte node that remembers the list holding it at +8.
struct OwnedList {
  static constexpr uint32_t kNodeList = 8;
  static constexpr uint32_t kNodeSize = 12;

  KIT_GUEST_METHOD(Remove, 0x8233B0C0);     // (node)
  KIT_GUEST_METHOD(PushFront, 0x8233B128);  // (list, node)
};

// A 12-byte node that carries the object it stands for at +8.
struct ItemList {
  static constexpr uint32_t kNodeItem = 8;
  static constexpr uint32_t kNodeSize = 12;

  KIT_GUEST_METHOD(PushFront, 0x8233B160);  // (list, node, item or 0 for the node itself)
};

}  // namespace veskara::guest
