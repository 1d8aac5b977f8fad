// The engine's intrusive doubly linked lists.

#include "lists/intrusive_list.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using L = IntrusiveList;
using N = ListNode;

namespace {

uint32_t Prev(const uint8_t* base, uint32_t node) { return LoadU32(base, node + N::kPrevious); }
uint32_t Next(const uint8_t* base, uint32_t node) { return LoadU32(base, node + N::kNext); }

// Unhooks a node from its neighbours and clears both of its links; no header is touched.
void UnlinkNode(uint8_t* base, uint32_t node) {
  const uint32_t previous = Prev(base, node);
  const uint32_t next = Next(base, node);
  if (previous != 0) StoreU32(base, previous + N::kNext, next);
  if (next != 0) StoreU32(base, next + N::kPrevious, previous);
  StoreU32(base, node + N::kPrevious, 0);
  StoreU32(base, node + N::kNext, 0);
}

// Keeps the header's ends right for a node about to be unlinked.
void DetachEnds(uint8_t* base, uint32_t list, uint32_t node) {
  if (LoadU32(base, list + L::kFirst) == node) StoreU32(base, list + L::kFirst, Next(base, node));
  if (LoadU32(base, list + L::kLast) == node) StoreU32(base, list + L::kLast, Prev(base, node));
}

void LinkFront(uint8_t* base, uint32_t list, uint32_t node) {
  const uint32_t first = LoadU32(base, list + L::kFirst);
  StoreU32(base, node + N::kPrevious, 0);
  StoreU32(base, node + N::kNext, first);
  if (first != 0) StoreU32(base, first + N::kPrevious, node);
  StoreU32(base, list + L::kFirst, node);
  if (LoadU32(base, list + L::kLast) == 0) StoreU32(base, list + L::kLast, node);
}

void LinkBack(uint8_t* base, uint32_t list, uint32_t node) {
  const uint32_t last = LoadU32(base, list + L::kLast);
  StoreU32(base, node + N::kNext, 0);
  StoreU32(base, node + N::kPrevious, last);
  if (last != 0) StoreU32(base, last + N::kNext, node);
  StoreU32(base, list + L::kLast, node);
  if (LoadU32(base, list + L::kFirst) == 0) StoreU32(base, list + L::kFirst, node);
}

void LinkBefore(uint8_t* base, uint32_t list, uint32_t position, uint32_t node) {
  if (LoadU32(base, list + L::kFirst) == 0) {
    StoreU32(base, node + N::kPrevious, 0);
    StoreU32(base, node + N::kNext, 0);
    StoreU32(base, list + L::kFirst, node);
    StoreU32(base, list + L::kLast, node);
    return;
  }
  const uint32_t previous = Prev(base, position);
  StoreU32(base, node + N::kNext, position);
  StoreU32(base, node + N::kPrevious, previous);
  if (LoadU32(base, list + L::kFirst) == position) {
    StoreU32(base, list + L::kFirst, node);
  } else {
    StoreU32(base, previous + N::kNext, node);
  }
  StoreU32(base, position + N::kPrevious, node);
}

// Unlinks and returns the node at one end of the list (kFirst or kLast), 0 when empty.
uint32_t PopEnd(uint8_t* base, uint32_t list, uint32_t end) {
  const uint32_t node = LoadU32(base, list + end);
  if (node != 0) {
    DetachEnds(base, list, node);
    UnlinkNode(base, node);
  }
  return node;
}

}  // namespace

KIT_GUEST_DEFINE(ListNode::InsertAfter) {
  const uint32_t node = ctx.r3.u32;
  const uint32_t added = ctx.r4.u32;
  const uint32_t next = Next(base, node);
  StoreU32(base, added + N::kPrevious, node);
  StoreU32(base, added + N::kNext, next);
  if (next != 0) StoreU32(base, next + N::kPrevious, added);
  StoreU32(base, node + N::kNext, added);
}

KIT_GUEST_DEFINE(ListNode::Unlink) { UnlinkNode(base, ctx.r3.u32); }

KIT_GUEST_DEFINE(IntrusiveList::PushFront) { LinkFront(base, ctx.r3.u32, ctx.r4.u32); }

KIT_GUEST_DEFINE(IntrusiveList::PushBack) { LinkBack(base, ctx.r3.u32, ctx.r4.u32); }

KIT_GUEST_DEFINE(IntrusiveList::InsertBefore) { LinkBefore(base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32); }

KIT_GUEST_DEFINE(IntrusiveList::InsertAfter) {
  const auto [list, position, node] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t next = Next(base, position);
  if (next != 0) {
    LinkBefore(base, list, next, node);
  } else {
    LinkBack(base, list, node);
  }
}

KIT_GUEST_DEFINE(IntrusiveList::PopFront) { ctx.r3.u64 = PopEnd(base, ctx.r3.u32, L::kFirst); }

KIT_GUEST_DEFINE(IntrusiveList::PopBack) { ctx.r3.u64 = PopEnd(base, ctx.r3.u32, L::kLast); }

KIT_GUEST_DEFINE(IntrusiveList::Contains) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t node = ctx.r4.u32;
  uint32_t found = 0;
  for (uint32_t n = LoadU32(base, list + L::kFirst); n != 0 && found == 0; n = Next(base, n)) {
    if (n == node) found = 1;
  }
  ctx.r3.u64 = found;
}

KIT_GUEST_DEFINE(IntrusiveList::Count) {
  uint32_t count = 0;
  for (uint32_t n = LoadU32(base, ctx.r3.u32 + L::kFirst); n != 0; n = Next(base, n)) ++count;
  ctx.r3.u64 = count;
}

KIT_GUEST_DEFINE(IntrusiveList::Remove) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t node = ctx.r4.u32;
  DetachEnds(base, list, node);
  UnlinkNode(base, node);
}

KIT_GUEST_DEFINE(OwnedList::PushFront) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t node = ctx.r4.u32;
  StoreU32(base, node + OwnedList::kNodeList, list);
  LinkFront(base, list, node);
}

KIT_GUEST_DEFINE(OwnedList::Remove) {
  const uint32_t node = ctx.r3.u32;
  const uint32_t list = LoadU32(base, node + OwnedList::kNodeList);
  if (list == 0) return;
  DetachEnds(base, list, node);
  UnlinkNode(base, node);
  StoreU32(base, node + OwnedList::kNodeList, 0);
}

KIT_GUEST_DEFINE(ItemList::PushFront) {
  const auto [list, node, item] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  StoreU32(base, node + ItemList::kNodeItem, item != 0 ? item : node);
  LinkFront(base, list, node);
}

}  // namespace veskara::guest
