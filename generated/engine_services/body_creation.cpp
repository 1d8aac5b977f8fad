// Bodies of the game's data-driven objects and the links between them.

#include <cmath>

#include "engine_base/transform_link.h"
#include "engine_objects/class_info.h"
#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "engine_services/engine_services.h"
#include "heap/heap.h"
#include "managers/handle_table.h"
#include "managers/manager.h"
#include "physics/physics_body.h"
#include "save_games/active_object.h"
#include "scene_objects/scene_object.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadF32;
using kit::LoadU32;
using kit::StoreF32;
using kit::StoreU32;

namespace {

constexpr uint32_t kBodySize = 720;
constexpr uint32_t kSourceRecord = 32;  // the source's data record
constexpr uint32_t kRecordObject = 36;  // the record's object
constexpr uint32_t kSlotYield = 16;     // (slot, object, -1, 0): the engine object it stands for
constexpr uint32_t kBodyBaseClassAddress = 0x82559CBC;
constexpr uint32_t kPositionedTypeAddress = 0x820101D4;
constexpr uint32_t kStateHasBody = 0x20;

bool DescendsFrom(kit::PPCContext& ctx, uint8_t* base, uint32_t object, uint32_t wanted) {
  for (uint32_t type = kit::CallVirtualU32(ctx, base, object, 0); type != 0;
       type = LoadU32(base, type + ClassInfo::kTypeParent)) {
    if (type == wanted) return true;
  }
  return false;
}

}  // namespace

KIT_GUEST_DEFINE(CreateBody) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t source = ctx.r4.u32;
  const bool register_it = ctx.r5.u8 != 0;
  const uint32_t spatial = ctx.r6.u32;
  uint32_t body = kit::CallU32(ctx, base, Heap::Alloc_address, kBodySize, 0u);
  if (body != 0) body = kit::CallU32(ctx, base, PhysicsBody::Construct_address, body);
  StoreU32(base, slot, body);
  if (body == 0) return;  // no memory: no body to set up
  AddRef(base, body);
  kit::Call(ctx, base, PhysicsBody::InitFromRecord_address, LoadU32(base, source + kSourceRecord), body);
  kit::Call(ctx, base, PhysicsBody::InitFromSource_address, body, source);
  if (spatial != 0) kit::Call(ctx, base, TransformLink::SetTarget_address, spatial + 108, slot);
  if (register_it) kit::Call(ctx, base, EngineServices::Register_address, EngineServices::kAddress, body);
}

KIT_GUEST_DEFINE(CreateBodyForSource) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t source = ctx.r4.u32;
  const uint32_t hash = ctx.r5.u32;
  const uint32_t requested = ctx.r6.u32;
  const uint32_t text = ctx.r7.u32;
  const uint32_t record = LoadU32(base, source + kSourceRecord);
  if (record == 0) {
    StoreU32(base, slot, 0);
    return;
  }
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t local = frame.Local(0);
  const uint32_t temporary = frame.Local(8);
  StoreU32(base, local, 0);
  StoreU32(base, temporary, 0);
  if (const uint32_t held = LoadU32(base, record + kRecordObject)) {
    kit::CallVirtual(ctx, base, held, kSlotYield, temporary, held, -1, 0u);
    kit::Call(ctx, base, RefPtr::CopyAssign_address, local, temporary);
    ReleaseSlot(ctx, base, temporary);
  } else {
    const uint32_t made =
        kit::CallU32(ctx, base, ClassInfo::CreateInstance_address, source, kBodyBaseClassAddress, requested);
    kit::Call(ctx, base, RefPtr::Assign_address, local, made);
    if (made != 0) {
      kit::Call(ctx, base, ManagedObject::SetSource_address, made, source);
      kit::CallVirtual(ctx, base, made, EngineObject::kSlotSetName, hash, text, 0u);
      const uint32_t manager = kit::CallVirtualU32(ctx, base, source, EngineObject::kSlotManager);
      kit::Call(ctx, base, Manager::PrependMember_address, manager, made);
    }
  }
  const uint32_t object = LoadU32(base, local);
  StoreU32(base, slot, object);
  if (object != 0) AddRef(base, object);  // the result slot holds its own reference
  if (object != 0 && DescendsFrom(ctx, base, object, kPositionedTypeAddress)) {
    StoreU32(base, object + SceneObject::kState, LoadU32(base, object + SceneObject::kState) | kStateHasBody);
    kit::Call(ctx, base, EngineObject::SyncHandleState_address, object);
    kit::Call(ctx, base, CreateBody_address, temporary, source, 0u, object);
    ReleaseSlot(ctx, base, temporary);
  }
  ReleaseSlot(ctx, base, local);
}

KIT_GUEST_DEFINE(CreateBodyLink) {
  const auto [services, body_a, body_b, record_a, record_b, vector, unused, value, owners] =
      kit::Args<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, float, uint32_t>(ctx, base);
  (void)unused;
  if (body_a == 0 && body_b == 0) return;
  constexpr uint32_t kLinkKind = 2;
  const uint32_t link = kit::CallU32(ctx, base, GroupLink::Create_address, kLinkKind, 0u);
  if (link == 0) return;
  const float k1 = LoadF32(base, 0x82001ED0);
  const float k0 = LoadF32(base, 0x82000734);
  struct Side {
    uint32_t body, record, owner;
    float values[3];
  };
  Side sides[2] = {{body_a, record_a, owners ? LoadU32(base, owners) : 0u, {k1, k1, k0}},
                   {body_b, record_b, owners ? LoadU32(base, owners + 4) : 0u, {k1, k1, k0}}};
  static constexpr uint32_t kNames[3] = {0x82010104, 0x82010110, 0x8201011C};
  static constexpr uint32_t kBodyValues[3] = {640, 636, 632};
  kit::GuestFrame frame(ctx, base, 8);
  const uint32_t out = frame.Local(0);
  for (Side& side : sides) {
    if (side.owner != 0) {
      if (const uint32_t data = kit::CallU32(ctx, base, PhysicsBody::GetDataRecord_address, side.owner)) {
        for (uint32_t i = 0; i < 3; ++i) {
          StoreF32(base, out, k0);
          kit::Call(ctx, base, DataRecord::ReadNamed_address, data, kNames[i], out);
          side.values[i] = LoadF32(base, out);
        }
      }
    }
    if (side.body != 0) {
      if (kit::LoadU8(base, side.body + PhysicsBody::kKeepSynced) == 0) {
        kit::Call(ctx, base, PhysicsBody::SetUp_address, side.body);
      }
      for (uint32_t i = 0; i < 3; ++i) {
        const float v = LoadF32(base, side.body + kBodyValues[i]);
        if (!(v < k0)) side.values[i] = v;
      }
    }
  }
  float direction[4];
  for (uint32_t c = 0; c < 4; ++c) direction[c] = LoadF32(base, vector + 4 * c);
  const bool swap = (body_a == 0 && body_b != 0) || (body_a != 0 && body_b != 0 && direction[1] < k0);
  if (swap) {
    std::swap(sides[0], sides[1]);
    for (float& c : direction) c = -c;
  }
  const Side& first = sides[0];
  const Side& second = sides[1];
  const auto client = [](uint32_t body) { return body != 0 ? body + PhysicsBody::kClient : 0u; };
  StoreU32(base, link + GroupLink::kFirst, client(first.body));
  StoreU32(base, link + GroupLink::kSecond, client(second.body));
  StoreF32(base, link + 16, value);
  StoreF32(base, link + 20, first.body != 0 ? LoadF32(base, first.body + 260) : 0.0f);
  std::memmove(kit::HostAddress(base, link + 32), kit::HostAddress(base, first.record), 16);
  std::memmove(kit::HostAddress(base, link + 48), kit::HostAddress(base, second.record), 16);
  for (uint32_t c = 0; c < 4; ++c) StoreF32(base, link + 64 + 4 * c, direction[c]);
  StoreF32(base, link + 80, first.values[2] > second.values[2] ? first.values[2] : second.values[2]);
  StoreF32(base, link + 84, first.values[0] < second.values[0] ? first.values[0] : second.values[0]);
  StoreF32(base, link + 88, first.values[1] < second.values[1] ? first.values[1] : second.values[1]);
  if (first.body != 0 && second.body != 0) {
    const uint32_t group_a = LoadU32(base, first.body + PhysicsBody::kGroup);
    const uint32_t group_b = LoadU32(base, second.body + PhysicsBody::kGroup);
    if (group_a != group_b) kit::Call(ctx, base, EngineServices::MergeGroups_address, services, group_a, group_b);
    kit::Call(ctx, base, ActiveObject::RecordLink_address, LoadU32(base, first.body + PhysicsBody::kGroup), link, 1u);
  } else {
    const uint32_t body = first.body != 0 ? first.body : second.body;
    const uint32_t links = body + PhysicsBody::kLinks;
    const uint32_t count = LoadU32(base, links + 8);
    if (LoadU32(base, links) < count + 1) kit::Call(ctx, base, PtrArrayOps::Grow_address, links, count + 1);
    if (LoadU32(base, links) >= count + 1) {
      StoreU32(base, LoadU32(base, links + 12) + 4 * count, link);
      StoreU32(base, links + 8, count + 1);
    }
  }
}

}  // namespace veskara::guest
