// Sequences: construction, set-up from their timeline, pooled creation, deactivation and
// destruction, and the shared views of their fields.
#include <cstring>

#include "app_loop/small_objects.h"
#include "engine_objects/class_info.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/pooled_class.h"
#include "engine_objects/ref_counting.h"
#include "engine_base/spatial_object.h"
#include "heap/chunk_pool.h"
#include "heap/heap.h"
#include "managers/handle_table.h"
#include "managers/manager.h"
#include "renderer_base/renderer_settings.h"
#include "sequences/sequence_common.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace seq {

uint32_t Timeline(const uint8_t* base, uint32_t sequence) {
  const uint32_t source = kit::LoadU32(base, sequence + Sequence::kSource);
  return source ? kit::LoadU32(base, source + Sequence::kSourceTimeline) : 0;
}
uint32_t SlotAt(const uint8_t* base, uint32_t sequence, uint32_t index) {
  return kit::LoadU32(base, sequence + Sequence::kSlotBlock) + SequenceSlot::kSize * index;
}
uint32_t RecordAt(uint32_t data, uint32_t index) { return data + Timeline::kRecords + Timeline::kRecordSize * index; }
uint8_t SlotCount(const uint8_t* base, uint32_t sequence) { return kit::LoadU8(base, sequence + Sequence::kSlotCount); }
uint32_t Relative(const uint8_t* base, uint32_t field) {
  const int32_t offset = kit::LoadS32(base, field);
  return offset ? field + static_cast<uint32_t>(offset) : 0;
}
int16_t StartOf(const uint8_t* base, uint32_t record) {
  return static_cast<int16_t>(kit::LoadU16(base, record + EventRecord::kStart));
}
bool KindEnabled(const uint8_t* base, uint32_t sequence, uint8_t kind) {
  return kind < 32 && (kit::LoadU32(base, sequence + Sequence::kEnabledKinds) & (1u << kind));
}
bool InSet(const uint8_t* base, uint32_t set, uint32_t index) {
  return index < Sequence::kMaxSlots && (kit::LoadU64(base, set + 8 * (index / 64)) >> (index % 64)) & 1;
}
void SetBit(uint8_t* base, uint32_t set, uint32_t index, bool value) {
  if (index >= Sequence::kMaxSlots) return;
  const uint32_t word = set + 8 * (index / 64);
  const uint64_t bit = uint64_t{1} << (index % 64);
  const uint64_t old = kit::LoadU64(base, word);
  kit::StoreU64(base, word, value ? old | bit : old & ~bit);
}

Answer SendCallback(kit::PPCContext& ctx, uint8_t* base, uint32_t sequence, uint32_t code, uint8_t flag,
                    uint32_t word1, uint32_t word2) {
  if (!(kit::LoadU32(base, sequence + CallbackSpatialObject::kCallbackMask) & (1u << code))) return {false, 0};
  kit::GuestFrame frame(ctx, base, CallbackMessage::kSize);
  const uint32_t message = frame.Local(0);
  std::memset(kit::HostAddress(base, message), 0, CallbackMessage::kSize);
  kit::StoreU8(base, message + CallbackMessage::kFlag, flag);
  AddRef(base, sequence);
  kit::StoreU32(base, message + CallbackMessage::kSender, sequence);
  kit::StoreU32(base, message + CallbackMessage::kWord1, word1);
  kit::StoreU32(base, message + CallbackMessage::kWord2, word2);
  const uint32_t function = kit::LoadU32(base, sequence + CallbackSpatialObject::kCallbackFunction);
  const uint32_t answer = function ? kit::CallU32(ctx, base, function, code, message) : 0;
  kit::Call(ctx, base, CallbackMessage::Destruct_address, message);
  return {true, answer};
}

}  // namespace seq

using S = Sequence;
using Slot = SequenceSlot;

KIT_GUEST_DEFINE_CONSTRUCTOR(Sequence) {
  const uint32_t q = ctx.r3.u32;
  kit::Call(ctx, base, SpatialObject::Construct_address, q);
  kit::StoreU32(base, q, CallbackSpatialObject::kVtableAddress);
  kit::StoreU32(base, q + CallbackSpatialObject::kSecondBase, CallbackSpatialObject::kSecondVtableAddress);
  kit::Call(ctx, base, RefEntry::Construct_address, q + CallbackSpatialObject::kCallback);
  kit::StoreU32(base, q, S::kVtableAddress);
  kit::StoreU32(base, q + CallbackSpatialObject::kSecondBase, S::kSecondVtableAddress);
  for (uint32_t field : {S::kSlotBlock, S::kCounters, S::kLinked, S::kCursor, S::kPlayMode, S::kEnabledKinds}) {
    kit::StoreU32(base, q + field, 0);
  }
  kit::StoreU8(base, q + S::kSlotCount, 0);
  kit::StoreU8(base, q + S::kSelfSlot, 0);
  kit::StoreU8(base, q + S::kEndReached, 0);
  kit::StoreF32(base, q + S::kTime, S::kTimeZero.Get(base));
  kit::StoreF32(base, q + S::kFrameRate, S::kTimeZero.Get(base));
  for (uint32_t at = S::kHasTarget; at < S::kActive + 16; at += 4) kit::StoreU32(base, q + at, 0);
  ctx.r3.u64 = q;
}

KIT_GUEST_DEFINE(RefEntry::Construct) {
  const uint32_t entry = ctx.r3.u32;
  for (uint32_t at = 0; at < RefEntry::kSize; at += 4) kit::StoreU32(base, entry + at, 0);
  ctx.r3.u64 = entry;
}

KIT_GUEST_DEFINE(RefEntry::Set) {
  const uint32_t entry = ctx.r3.u32;
  kit::StoreU32(base, entry + RefEntry::kKey, ctx.r4.u32);
  kit::StoreU32(base, entry + RefEntry::kValue, ctx.r5.u32);
  kit::Call(ctx, base, RefPtr::CopyAssign_address, entry + RefEntry::kReference, ctx.r6.u32);
}

KIT_GUEST_DEFINE(RefEntry::Copy) {
  const uint32_t to = ctx.r3.u32;
  const uint32_t from = ctx.r4.u32;
  kit::StoreU32(base, to + RefEntry::kKey, kit::LoadU32(base, from + RefEntry::kKey));
  kit::StoreU32(base, to + RefEntry::kValue, kit::LoadU32(base, from + RefEntry::kValue));
  kit::Call(ctx, base, RefPtr::CopyAssign_address, to + RefEntry::kReference, from + RefEntry::kReference);
}

KIT_GUEST_DEFINE(Sequence::Create) {
  const uint32_t block = kit::CallU32(ctx, base, Heap::Alloc_address, S::kSize, 0u);
  ctx.r3.u64 = block ? kit::CallU32(ctx, base, S::Construct_address, block) : 0;
}

KIT_GUEST_DEFINE(Sequence::CreateForSource) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t source = ctx.r4.u32;
  const uint32_t a = ctx.r5.u32, b = ctx.r6.u32, c = ctx.r7.u32;
  const uint32_t object = kit::CallU32(ctx, base, ClassInfo::CreateInstance_address, source, S::kClassInfoAddress, b);
  kit::StoreU32(base, out, 0);
  if (object == 0) return;
  kit::Call(ctx, base, ManagedObject::SetSource_address, object, source);
  kit::CallVirtual(ctx, base, object, S::kSlotInit, a, c, 0u);
  kit::CallVirtual(ctx, base, object, S::kSlotAfterInit);
  const uint32_t manager = kit::CallVirtualU32(ctx, base, source, EngineObject::kSlotManager);
  if (manager != 0) kit::Call(ctx, base, Manager::AppendMember_address, manager, object);
  AddRef(base, object);
  kit::StoreU32(base, out, object);
}

KIT_GUEST_DEFINE(Sequence::SetLinked) {
  kit::Call(ctx, base, RefPtr::CopyAssign_address, ctx.r3.u32 + S::kLinked, ctx.r4.u32);
}

KIT_GUEST_DEFINE(Sequence::Deactivate) {
  const uint32_t q = ctx.r3.u32;
  const uint8_t count = seq::SlotCount(base, q);
  if (kit::LoadU8(base, q + S::kSelfSlot) && kit::LoadU32(base, q + S::kSlotBlock)) {
    guest::ReleaseSlot(ctx, base, seq::SlotAt(base, q, count) + Slot::kTarget);
  }
  if (kit::LoadU32(base, q + S::kSlotBlock)) {
    for (uint32_t i = 0; i < count; ++i) kit::Call(ctx, base, S::ReleaseSlot_address, q, seq::SlotAt(base, q, i), 0u);
  }
  kit::StoreU32(base, q + CallbackSpatialObject::kCallbackFunction, 0);
  kit::StoreU32(base, q + CallbackSpatialObject::kCallbackMask, 0);
  guest::ReleaseSlot(ctx, base, q + CallbackSpatialObject::kCallbackContext);
  kit::Call(ctx, base, SpatialObject::Deactivate_address, q);
}

KIT_GUEST_DEFINE(Sequence::ClearSlots) {
  const uint32_t q = ctx.r3.u32;
  if (const uint32_t block = kit::LoadU32(base, q + S::kSlotBlock)) {
    for (uint32_t i = 0; i < seq::SlotCount(base, q); ++i) {
      kit::Call(ctx, base, S::ReleaseSlot_address, q, seq::SlotAt(base, q, i), 1u);
    }
    kit::Call(ctx, base, Heap::Free_address, block);
    kit::StoreU32(base, q + S::kSlotBlock, 0);
    // The counters lived in the block.
    kit::StoreU32(base, q + S::kCounters, 0);
  }
  kit::StoreU8(base, q + S::kSlotCount, 0);
  for (uint32_t at = S::kHasTarget; at < S::kActive + 16; at += 4) kit::StoreU32(base, q + at, 0);
}

KIT_GUEST_DEFINE_DESTRUCTOR(Sequence) {
  const uint32_t q = ctx.r3.u32;
  kit::StoreU32(base, q, S::kVtableAddress);
  kit::StoreU32(base, q + CallbackSpatialObject::kSecondBase, S::kSecondVtableAddress);
  kit::Call(ctx, base, S::ClearSlots_address, q);
  guest::ReleaseSlot(ctx, base, q + S::kLinked);
  kit::Call(ctx, base, RefEntry::Destruct_address, q + CallbackSpatialObject::kCallback);
  kit::Call(ctx, base, SpatialObject::Destruct_address, q);
  ctx.r3.u64 = q;
}

KIT_GUEST_DEFINE(Sequence::DestroyAndFree) { RunDeletingDestructor(ctx, base, Sequence::Destruct_address); }

KIT_GUEST_DEFINE(CallbackSpatialObject::DestroyAndFree) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t flags = ctx.r4.u32;
  kit::Call(ctx, base, RefEntry::Destruct_address, object + CallbackSpatialObject::kCallback);
  kit::Call(ctx, base, SpatialObject::Destruct_address, object);
  if (flags & 1) kit::Call(ctx, base, Heap::Free_address, object);
  ctx.r3.u64 = object;
}

KIT_GUEST_DEFINE(Sequence::InitFromData) {
  const uint32_t q = ctx.r3.u32;
  kit::StoreF32(base, q + S::kTime, 0.0f);
  kit::StoreU32(base, q + S::kCursor, 0);
  kit::StoreU8(base, q + S::kEndReached, 0);
  kit::StoreU32(base, q + S::kPlayMode, 0);
  kit::StoreU32(base, q + S::kEnabledKinds, 0xFFFFFFFF);
  const uint32_t d = seq::Timeline(base, q);
  ctx.r3.u64 = 0;
  if (d == 0) return;
  kit::Call(ctx, base, EventReaders::ApplyFlagRequests_address, q, kit::LoadU16(base, d + Timeline::kFlagRequests));
  // A sequence holds at most 128 slots: a timeline that asks for more is cut there.
  uint32_t slots = kit::LoadU8(base, d + Timeline::kSlotCount);
  const bool self = (kit::LoadU32(base, d + Timeline::kSetUpFlags) & 0x2) && slots > 0;
  if (slots > S::kMaxSlots + (self ? 1u : 0u)) slots = S::kMaxSlots + (self ? 1u : 0u);
  const uint32_t entries = kit::LoadU16(base, d + Timeline::kStateEntries);
  const uint32_t counters = kit::LoadU8(base, d + Timeline::kCounterCount);
  const uint32_t tail = (entries * SequenceSlot::kStateEntrySize + counters * 4 + 15) & ~15u;
  const uint32_t size = slots * Slot::kSize + tail;
  const uint32_t block = kit::CallU32(ctx, base, Heap::Alloc_address, size, 0u);
  if (block == 0) return;
  kit::StoreU32(base, q + S::kSlotBlock, block);
  std::memset(kit::HostAddress(base, block), 0, size);
  kit::StoreF32(base, q + S::kFrameRate, kit::LoadF32(base, d + Timeline::kFrameRate));
  kit::StoreU8(base, q + S::kSelfSlot, self ? 1 : 0);
  kit::StoreU8(base, q + S::kSlotCount, static_cast<uint8_t>(slots - (self ? 1 : 0)));
  const uint32_t counts = seq::Relative(base, d + Timeline::kSlotEntryCounts);
  uint32_t area = block + slots * Slot::kSize;
  const uint32_t areas_end = area + entries * SequenceSlot::kStateEntrySize;
  for (uint32_t i = 0; i < slots; ++i) {
    const uint32_t slot = block + i * Slot::kSize;
    uint32_t count = counts ? kit::LoadU16(base, counts + 2 * i) : 0;
    // A slot's entries stay inside the block's entry areas.
    if (area + count * SequenceSlot::kStateEntrySize > areas_end) count = (areas_end - area) / SequenceSlot::kStateEntrySize;
    kit::StoreU8(base, slot + Slot::kInstanceKind, Slot::kNone);
    kit::StoreU8(base, slot + Slot::kIndex, static_cast<uint8_t>(i));
    kit::StoreU8(base, slot + Slot::kParent, Slot::kNone);
    kit::StoreU16(base, slot + Slot::kStateOffset, static_cast<uint16_t>(area - slot));
    kit::StoreU16(base, slot + Slot::kStateCount, static_cast<uint16_t>(count));
    kit::StoreU32(base, slot + Slot::kRecord, 0xFFFFFFFF);
    area += count * SequenceSlot::kStateEntrySize;
  }
  if (self) kit::Call(ctx, base, S::ReserveSelfSlot_address, q, seq::RecordAt(d, 0), d);
  if (counters != 0) {
    const uint32_t table = areas_end;
    std::memset(kit::HostAddress(base, table), 0, counters * 4);
    kit::StoreU32(base, q + S::kCounters, table);
  }
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(Sequence::ReserveSelfSlot) {
  const uint32_t q = ctx.r3.u32;
  const uint32_t first = ctx.r4.u32;
  const uint32_t d = ctx.r5.u32;
  const uint32_t slot = seq::SlotAt(base, q, seq::SlotCount(base, q));
  AddRef(base, q);
  kit::StoreU32(base, slot + Slot::kTarget, q);
  kit::StoreU8(base, slot + Slot::kParent, Slot::kNone);
  kit::StoreU8(base, slot + Slot::kFromParent, 0);
  kit::StoreU8(base, slot + Slot::kFrozen, 1);
  kit::Call(ctx, base, S::StartSlot_address, slot, q, d, first, 1u);
  ctx.r3.u64 = 1;
}

namespace {
void ConstructSequence(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  kit::Call(ctx, base, Sequence::Construct_address, object);
}
}  // namespace

KIT_GUEST_DEFINE(Sequence::PoolCreate) {
  static constexpr PooledClass kPool{S::kPoolGuard, S::kPool, 8, ChunkPool608::Alloc_address,
                                     ChunkPool608::Free_address};
  PooledClassFunction(ctx, base, kPool, &ConstructSequence);
}

// The class's one scripted member: its value read and set through slots 29 and 30.
KIT_GUEST_DEFINE(Sequence::RegisterBindings) {
  kit::Call(ctx, base, BindingRecordAdders::AddFloatRecord_address, HandleTable::kCurrentBindingTable.Get(base),
            S::kMemberDescriptorAddress, uint64_t{Object::ForwardToSlot29_address} << 32,
            uint64_t{Object::ForwardToSlot30_address} << 32, 0u, 0u, uint64_t{0});
}

}  // namespace veskara::guest
