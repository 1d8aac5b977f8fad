// Slot events: the start of an event in its slot, the instance made or found for it, and the
// makers of instances by kind.
#include "app_loop/object_by_id.h"
#include "engine_objects/class_info.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "sequences/sequence_common.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using S = Sequence;
using Slot = SequenceSlot;
using R = EventRecord;
using C = CallbackSpatialObject;

constexpr uint8_t kFoundObjectKind = 4;
constexpr uint32_t kLocalTime = 40;  // f32 of a scene object that instances start at zero

uint32_t ParamsOf(const uint8_t* base, uint32_t record) { return seq::Relative(base, record + R::kParameters); }

// The maker of an instance kind, 0 for a kind without one.
uint32_t MakerOf(uint8_t kind) {
  switch (kind) {
    case 0: return S::MakeNodeInstance_address;
    case 1: return S::ReadInstance1_address;
    case 2: return S::ReadInstance2_address;
    case 3: return S::ReadInstance3_address;
    case 5: return S::ReadInstance5_address;
    case 6: return S::ReadInstance6_address;
    case 7: case 9: case 10: return S::ReadInstance7_address;
    case 8: return S::ReadInstance8_address;
    case 13: return S::ReadInstance13_address;
    case 15: return S::ReadInstance15_address;
    default: return 0;
  }
}

void ApplyRecord(kit::PPCContext& ctx, uint8_t* base, uint32_t instance, uint32_t record) {
  kit::Call(ctx, base, EventReaders::ApplyFlagRequests_address, instance,
            kit::LoadU16(base, record + R::kFlagRequests));
  const uint32_t params = ParamsOf(base, record);
  const uint32_t script = params ? seq::Relative(base, params + R::kParamScript) : 0;
  if (script != 0) kit::Call(ctx, base, EventReaders::ApplyScriptBlock_address, script, instance);
}

void Store(uint8_t* base, uint32_t out, uint32_t object) {
  if (object != 0) AddRef(base, object);
  kit::StoreU32(base, out, object);
}

bool IsCallbackSpatialObject(kit::PPCContext& ctx, uint8_t* base, uint32_t object) {
  for (uint32_t type = kit::CallVirtualU32(ctx, base, object, 0); type != 0; type = kit::LoadU32(base, type)) {
    if (type == C::kTypeDescriptorAddress) return true;
  }
  return false;
}

void CopyCallback(kit::PPCContext& ctx, uint8_t* base, uint32_t to, uint32_t from) {
  kit::StoreU32(base, to + C::kCallbackFunction, kit::LoadU32(base, from + C::kCallbackFunction));
  kit::StoreU32(base, to + C::kCallbackMask, kit::LoadU32(base, from + C::kCallbackMask));
  kit::Call(ctx, base, RefPtr::CopyAssign_address, to + C::kCallbackContext, from + C::kCallbackContext);
}

// The plain maker: a reader of the event data into a temporary, handed on with a reference.
void ReadInto(kit::PPCContext& ctx, uint8_t* base, uint32_t reader, uint32_t out, uint32_t params,
              void (*after)(kit::PPCContext&, uint8_t*, uint32_t object, uint32_t sequence), uint32_t sequence) {
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t temporary = frame.Local(0);
  kit::StoreU32(base, temporary, 0);
  kit::Call(ctx, base, reader, temporary, params ? params + R::kParamData : 0u);
  const uint32_t object = kit::LoadU32(base, temporary);
  if (object != 0 && after != nullptr) after(ctx, base, object, sequence);
  Store(base, out, object);
  guest::ReleaseSlot(ctx, base, temporary);
}

void TimeZero(kit::PPCContext&, uint8_t* base, uint32_t object, uint32_t) {
  kit::StoreF32(base, object + kLocalTime, S::kTimeZero.Get(base));
}

void InheritCallbackAndTimeZero(kit::PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t sequence) {
  CopyCallback(ctx, base, object, sequence);
  TimeZero(ctx, base, object, sequence);
}

}  // namespace

KIT_GUEST_DEFINE(Sequence::BeginSlotEvent) {
  const uint32_t q = ctx.r3.u32;
  const uint32_t d = ctx.r4.u32;
  const uint32_t record = ctx.r5.u32;
  const uint32_t slot = ctx.r6.u32;
  kit::Call(ctx, base, S::StartSlot_address, slot, q, d, record, 0u);
  const uint8_t kind = kit::LoadU8(base, record + R::kKind);
  kit::StoreU8(base, slot + Slot::kInstanceKind, kit::LoadU8(base, S::kKindTableAddress + kind));
  seq::SetBit(base, q + S::kActive, kit::LoadU8(base, record + R::kSlot), true);
  const seq::Answer answer = seq::SendCallback(ctx, base, q, S::kCodeEventBegins, 0, record, slot);
  if (!(answer.sent && answer.value != 0)) {
    kit::GuestFrame frame(ctx, base, 16);
    const uint32_t temporary = frame.Local(0);
    kit::StoreU32(base, temporary, 0);
    kit::Call(ctx, base, S::MakeSlotInstance_address, temporary, q, slot, record);
    guest::ReleaseSlot(ctx, base, temporary);
  }
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(Sequence::MakeSlotInstance) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t q = ctx.r4.u32;
  const uint32_t slot = ctx.r5.u32;
  const uint32_t record = ctx.r6.u32;
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t made = frame.Local(0);
  kit::StoreU32(base, made, 0);
  if (const uint32_t held = kit::LoadU32(base, slot + Slot::kTarget)) {
    Store(base, made, held);
  } else {
    const uint8_t kind = kit::LoadU8(base, slot + Slot::kInstanceKind);
    const uint32_t maker = MakerOf(kind);
    if (maker == 0) {
      kit::StoreU32(base, out, 0);
      return;
    }
    if (kind == 0) {
      kit::Call(ctx, base, maker, made, q);
    } else {
      kit::Call(ctx, base, maker, made, q, ParamsOf(base, record));
    }
  }
  const uint32_t instance = kit::LoadU32(base, made);
  if (instance == 0) {
    kit::Call(ctx, base, S::ReleaseSlot_address, q, slot, 1u);
    kit::StoreU32(base, out, 0);
    return;
  }
  ApplyRecord(ctx, base, instance, record);
  kit::Call(ctx, base, S::AttachTarget_address, q, made, record);
  Store(base, out, instance);
  guest::ReleaseSlot(ctx, base, made);
}

KIT_GUEST_DEFINE(Sequence::BeginFoundObjectEvent) {
  const uint32_t q = ctx.r3.u32;
  const uint32_t d = ctx.r4.u32;
  const uint32_t record = ctx.r5.u32;
  const uint32_t slot = ctx.r6.u32;
  kit::Call(ctx, base, S::ReleaseSlot_address, q, slot, 1u);
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t found = frame.Local(0);
  kit::StoreU32(base, found, 0);
  const uint32_t params = ParamsOf(base, record);
  kit::Call(ctx, base, EventReaders::FindEventObject_address, found, params ? params + R::kParamData : 0u);
  if (kit::LoadU32(base, found) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  kit::Call(ctx, base, S::AttachTarget_address, q, found, record);
  kit::Call(ctx, base, S::StartSlot_address, slot, q, d, record, 0u);
  kit::StoreU8(base, slot + Slot::kInstanceKind, kFoundObjectKind);
  seq::SetBit(base, q + S::kActive, kit::LoadU8(base, record + R::kSlot), true);
  seq::SendCallback(ctx, base, q, S::kCodeAttached, 0, record, slot);
  guest::ReleaseSlot(ctx, base, found);
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(Sequence::AttachInstance) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t q = ctx.r4.u32;
  const uint32_t slot = ctx.r5.u32;
  const uint32_t record = ctx.r6.u32;
  const uint32_t offered = ctx.r7.u32;
  const uint32_t object = kit::LoadU32(base, offered);
  if (object == 0 || !IsCallbackSpatialObject(ctx, base, object)) {
    kit::Call(ctx, base, S::ReleaseSlot_address, q, slot, 1u);
    kit::StoreU32(base, out, 0);
    return;
  }
  kit::StoreF32(base, object + kLocalTime, S::kTimeZero.Get(base));
  ApplyRecord(ctx, base, object, record);
  kit::Call(ctx, base, S::AttachTarget_address, q, offered, record);
  Store(base, out, object);
}

KIT_GUEST_DEFINE(Sequence::AttachInstanceById) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t q = ctx.r4.u32;
  const uint32_t slot = ctx.r5.u32;
  const uint32_t record = ctx.r6.u32;
  const uint32_t id = ctx.r7.u32;
  const uint32_t argument = ctx.r8.u32;
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t owner = frame.Local(0);
  const uint32_t instance = frame.Local(4);
  kit::StoreU32(base, owner, 0);
  kit::StoreU32(base, instance, 0);
  kit::Call(ctx, base, FindOrCreateById_address, owner, id, 0u);
  const uint32_t object = kit::LoadU32(base, owner);
  if (object == 0) {
    kit::StoreU32(base, out, 0);
    return;
  }
  kit::CallVirtual(ctx, base, object, S::kSlotMakeInstance, instance, id, argument);
  kit::Call(ctx, base, S::AttachInstance_address, out, q, slot, record, instance);
  guest::ReleaseSlot(ctx, base, instance);
  guest::ReleaseSlot(ctx, base, owner);
}

KIT_GUEST_DEFINE(Sequence::MakeNodeInstance) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t q = ctx.r4.u32;
  const uint32_t creator = kit::LoadU32(base, C::kClassInfoAddress + ClassInfo::kClassFunction);
  const uint32_t object = creator ? kit::CallU32(ctx, base, creator, 0u) : 0;
  if (object == 0) {
    kit::StoreU32(base, out, 0);
    return;
  }
  kit::StoreU32(base, object + EngineObject::kFlags,
                kit::LoadU32(base, object + EngineObject::kFlags) | EngineObject::kFlagFromClass);
  Store(base, out, object);
  kit::Call(ctx, base, ManagedObject::SetSource_address, object, kit::LoadU32(base, q + S::kSource));
  kit::CallVirtual(ctx, base, object, S::kSlotInit, 0xFFFFFFFFu, S::kNodeInitTextAddress, 0u);
}

#define VESKARA_PLAIN_MAKER(Name, Reader)                                                    \
  KIT_GUEST_DEFINE(Sequence::Name) {                                                         \
    ReadInto(ctx, base, EventReaders::Reader##_address, ctx.r3.u32, ctx.r5.u32, nullptr, 0); \
  }
VESKARA_PLAIN_MAKER(ReadInstance1, Reader1)
VESKARA_PLAIN_MAKER(ReadInstance5, Reader5)
VESKARA_PLAIN_MAKER(ReadInstance6, Reader6)
VESKARA_PLAIN_MAKER(ReadInstance8, Reader8)
VESKARA_PLAIN_MAKER(ReadInstance13, Reader13)
VESKARA_PLAIN_MAKER(ReadInstance15, Reader15)
#undef VESKARA_PLAIN_MAKER

KIT_GUEST_DEFINE(Sequence::ReadInstance7) {
  ReadInto(ctx, base, EventReaders::Reader7_address, ctx.r3.u32, ctx.r5.u32, &TimeZero, 0);
}

KIT_GUEST_DEFINE(Sequence::ReadInstance2) {
  ReadInto(ctx, base, EventReaders::Reader2_address, ctx.r3.u32, ctx.r5.u32, &InheritCallbackAndTimeZero,
           ctx.r4.u32);
}

KIT_GUEST_DEFINE(Sequence::ReadInstance3) {
  const uint32_t out = ctx.r3.u32;
  const uint32_t q = ctx.r4.u32;
  const uint32_t params = ctx.r5.u32;
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t temporary = frame.Local(0);
  kit::StoreU32(base, temporary, 0);
  kit::Call(ctx, base, S::ReadInstance7_address, temporary, q, params);
  const uint32_t object = kit::LoadU32(base, temporary);
  if (object != 0) CopyCallback(ctx, base, object, q);
  Store(base, out, object);
  guest::ReleaseSlot(ctx, base, temporary);
}

}  // namespace veskara::guest
