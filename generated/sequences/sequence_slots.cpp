// Sequence slots: starting, evaluating and driving them, attaching and releasing their targets,
// the callback messages and the markers of a timeline.
#include <array>
#include <cstring>

#include "engine_objects/engine_object.h"
#include "engine_objects/managed_object.h"
#include "engine_objects/ref_counting.h"
#include "engine_base/spatial_object.h"
#include "scene/scene.h"
#include "scene_objects/scene_object.h"
#include "script_glue/script_binding.h"
#include "sequences/sequence_common.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using S = Sequence;
using Slot = SequenceSlot;
using L = ChannelList;
using E = ChannelEvaluators;

constexpr uint32_t kMaskTimeCurve = 0x1;
constexpr uint32_t kMaskRotation = 0x4;
constexpr uint32_t kMaskTranslation = 0x8;
constexpr uint32_t kMaskScale = 0x10;
constexpr uint32_t kTargetHidden = 0x200;
constexpr uint32_t kTargetDriven = 0x8;
constexpr uint32_t kScriptSlotFrame = 4;
constexpr uint32_t kBindingSlotWords = 4;

// The channel bits each of operations 2 to 6 carries. Operation 3's two three-component channels
// are taken to be the two bits below its float channel 0x4000.
constexpr std::array<uint32_t, 7> kCommandChannels = {0, 0, 0x78000, 0x7000, 0x60, 0x80, 0xF00};

uint32_t Bits(uint32_t mask) { return static_cast<uint32_t>(__builtin_popcount(mask)); }

float F(const uint8_t* base, uint32_t a) { return kit::LoadF32(base, a); }

// The channel list of a record: its parameter block's first offset; 0 when there is none.
uint32_t ChannelsOf(const uint8_t* base, uint32_t record, uint32_t* params) {
  *params = seq::Relative(base, record + EventRecord::kParameters);
  return *params ? seq::Relative(base, *params + EventRecord::kParamChannels) : 0;
}

using Matrix = std::array<float, 16>;

void RunTransform(kit::PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t command, uint32_t mask,
                  uint32_t& state, uint32_t target, float time) {
  Matrix m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  uint32_t payload = command + L::kPayload;
  const uint32_t slot_mask = kit::LoadU32(base, slot + Slot::kChannelMask);
  kit::GuestFrame frame(ctx, base, 16 + 64);
  const uint32_t out = frame.Local(0);
  const uint32_t matrix = frame.Local(16);
  if (mask & kMaskRotation) {
    if (slot_mask & kMaskRotation) {
      kit::Call(ctx, base, E::RotationEvaluate_address, payload, state, out, static_cast<double>(time));
      const float x = F(base, out), y = F(base, out + 4), z = F(base, out + 8), w = F(base, out + 12);
      const Matrix r = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                        2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                        2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0};
      std::copy(r.begin(), r.begin() + 12, m.begin());
    }
    payload += L::kChannelRecordSize;
    state += Slot::kStateEntrySize;
  }
  if (mask & kMaskTranslation) {
    if (slot_mask & kMaskTranslation) {
      kit::Call(ctx, base, E::VectorEvaluate_address, payload, state, out, static_cast<double>(time));
      m[12] = F(base, out);
      m[13] = F(base, out + 4);
      m[14] = F(base, out + 8);
      m[15] = 1;
    }
    payload += L::kChannelRecordSize;
    state += Slot::kStateEntrySize;
  }
  if (mask & kMaskScale) {
    if (slot_mask & kMaskScale) {
      kit::Call(ctx, base, E::VectorEvaluate_address, payload, state, out, static_cast<double>(time));
      for (int row = 0; row < 3; ++row) {
        const float s = F(base, out + 4 * row);
        for (int column = 0; column < 4; ++column) m[4 * row + column] *= s;
      }
    }
    payload += L::kChannelRecordSize;
    state += Slot::kStateEntrySize;
  }
  if (target != 0) {
    for (uint32_t i = 0; i < 16; ++i) kit::StoreF32(base, matrix + 4 * i, m[i]);
    kit::Call(ctx, base, SpatialObject::SetTransform_address, target, matrix);
  }
}

}  // namespace

KIT_GUEST_DEFINE(Sequence::EvaluateSlot) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t q = ctx.r4.u32;
  const uint32_t d = ctx.r5.u32;
  const uint32_t flags = ctx.r7.u32;
  const float time = static_cast<float>(ctx.f1.f64);
  const uint32_t record = seq::RecordAt(d, kit::LoadU32(base, slot + Slot::kRecord));
  uint32_t params = 0;
  const uint32_t list = ChannelsOf(base, record, &params);
  kit::StoreF32(base, slot + Slot::kLocalTime, time - F(base, slot + Slot::kStartOffset));
  uint32_t state = slot + kit::LoadU16(base, slot + Slot::kStateOffset);
  const uint32_t target = kit::LoadU32(base, slot + Slot::kTarget);
  const uint32_t mask = list ? kit::LoadU32(base, list + L::kMask) : 0;
  kit::StoreU32(base, slot + Slot::kChannelMask, kit::LoadU32(base, slot + Slot::kChannelMask) & mask);
  if (list != 0 && kit::LoadU16(base, list + L::kCount) != 0) {
    for (uint32_t command = list + L::kFirst;;) {
      const uint32_t operation = kit::LoadU16(base, command + L::kCommandOperation);
      const float local = F(base, slot + Slot::kLocalTime);
      if (operation == 0) {
        float t = local;
        if (mask & kMaskTimeCurve) {
          t = static_cast<float>(kit::CallF(ctx, base, E::TimeCurveApply_address, command, state, static_cast<double>(t)));
          state += Slot::kStateEntrySize;
        }
        const float end = F(base, command + L::kRemapLength) * F(base, d + Timeline::kFrameRate);
        const float step = t * F(base, command + L::kSpeed);
        kit::StoreF32(base, slot + Slot::kLocalTime,
                      static_cast<float>(kit::CallF(ctx, base, E::TimeWrap_address,
                                                    kit::LoadU32(base, command + L::kWrapMode), 0.0, double(end),
                                                    double(step))));
      } else if (operation == 1) {
        RunTransform(ctx, base, slot, command, mask, state, target, local);
      } else if (operation < 7) {
        if (target == 0) {
          // Nothing is written through a missing target; the cursor still passes its channels.
          state += Slot::kStateEntrySize * Bits(mask & kCommandChannels[operation]);
        } else {
          kit::GuestFrame frame(ctx, base, 16);
          const uint32_t cursor = frame.Local(0);
          kit::StoreU32(base, cursor, state);
          static constexpr uint32_t kHandlers[7] = {0, 0, E::Command2_address, E::Command3_address,
                                                    E::Command4_address, E::Command5_address, E::Command6_address};
          if (operation <= 3) {
            kit::Call(ctx, base, kHandlers[operation], slot, command, cursor, mask, params, double(local));
          } else {
            kit::Call(ctx, base, kHandlers[operation], slot, command, cursor, mask, double(local));
          }
          state = kit::LoadU32(base, cursor);
        }
      }
      const int16_t next = static_cast<int16_t>(kit::LoadU16(base, command + L::kCommandNext));
      if (next == 0) break;
      command = command + L::kCommandNext + static_cast<uint32_t>(static_cast<int32_t>(next));
    }
  }
  if (target != 0 && kit::LoadU8(base, slot + Slot::kFrozen) == 0) {
    if (!(kit::LoadU32(base, target + EngineObject::kFlags) & kTargetHidden)) {
      const uint32_t parent = kit::LoadU32(base, target + SceneObject::kParent);
      kit::StoreF32(base, target + SceneObject::kEffectiveRate,
                    parent ? F(base, parent + SceneObject::kEffectiveRate) : S::kOne.Get(base));
      const double seconds = F(base, slot + Slot::kLocalTime) / F(base, d + Timeline::kFrameRate);
      kit::CallVirtual(ctx, base, target, S::kSlotSetTime, double(static_cast<float>(seconds)), flags);
    }
    const uint32_t binding = kit::LoadU32(base, target + SceneObject::kScriptBinding);
    if (binding != 0 && kit::LoadU32(base, binding + kBindingSlotWords * kScriptSlotFrame) != 0) {
      kit::Call(ctx, base, ScriptCallSlotFunction_address, binding, kScriptSlotFrame, target);
    }
  }
  seq::SendCallback(ctx, base, q, S::kCodeDriven, 0, record, slot);
}

KIT_GUEST_DEFINE(Sequence::UpdateSlots) {
  const uint32_t q = ctx.r3.u32;
  const uint32_t d = ctx.r4.u32;
  for (uint32_t i = 0; i < seq::SlotCount(base, q); ++i) {
    if (!seq::InSet(base, q + S::kActive, i)) continue;
    const uint32_t slot = seq::SlotAt(base, q, i);
    const uint8_t parent = kit::LoadU8(base, slot + Slot::kParent);
    const bool from_parent = kit::LoadU8(base, slot + Slot::kFromParent) == 1 && parent < seq::SlotCount(base, q);
    const float time = from_parent ? F(base, seq::SlotAt(base, q, parent) + Slot::kLocalTime) : F(base, q + S::kTime);
    kit::Call(ctx, base, S::EvaluateSlot_address, slot, q, d, 0u, 4u, double(time));
  }
}

KIT_GUEST_DEFINE(Sequence::StartSlot) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t q = ctx.r4.u32;
  const uint32_t d = ctx.r5.u32;
  const uint32_t record = ctx.r6.u32;
  const bool run_now = ctx.r7.u8 != 0;
  kit::StoreF32(base, slot + Slot::kLocalTime, 0.0f);
  float t = seq::StartOf(base, record);
  if (!(kit::LoadU16(base, record + EventRecord::kFlags) & EventRecord::kFlagParentIsSequence)) {
    const uint8_t parent = kit::LoadU8(base, record + EventRecord::kParentSlot);
    if (parent < seq::SlotCount(base, q) + kit::LoadU8(base, q + S::kSelfSlot)) {
      t -= F(base, seq::SlotAt(base, q, parent) + Slot::kStartOffset);
    }
  }
  kit::StoreF32(base, slot + Slot::kStartOffset, t);
  kit::StoreU32(base, slot + Slot::kRecord, kit::LoadU32(base, q + S::kCursor));
  kit::StoreU32(base, slot + Slot::kChannelMask, 0xFFFFFFFF);
  if (const uint32_t count = kit::LoadU16(base, slot + Slot::kStateCount)) {
    std::memset(kit::HostAddress(base, slot + kit::LoadU16(base, slot + Slot::kStateOffset)), 0,
                count * Slot::kStateEntrySize);
  }
  if (run_now) kit::Call(ctx, base, S::EvaluateSlot_address, slot, q, d, record, 0u, double(t));
}

KIT_GUEST_DEFINE(Sequence::AttachTarget) {
  const uint32_t q = ctx.r3.u32;
  const uint32_t ref = ctx.r4.u32;
  const uint32_t record = ctx.r5.u32;
  const uint8_t index = kit::LoadU8(base, record + EventRecord::kSlot);
  // A record naming a slot the sequence does not have attaches nothing.
  if (index >= seq::SlotCount(base, q)) return;
  const uint32_t slot = seq::SlotAt(base, q, index);
  const uint32_t target = kit::LoadU32(base, ref);
  if (const uint32_t held = kit::LoadU32(base, slot + Slot::kTarget)) {
    if (held == target) return;
    kit::Call(ctx, base, S::ReleaseSlot_address, q, slot, 1u);
  }
  uint8_t p = kit::LoadU8(base, record + EventRecord::kParentSlot);
  uint32_t parent = q;
  bool slot_parent = false;
  if (!(kit::LoadU16(base, record + EventRecord::kFlags) & EventRecord::kFlagParentIsSequence)) {
    const uint32_t parent_target =
        p < seq::SlotCount(base, q) ? kit::LoadU32(base, seq::SlotAt(base, q, p) + Slot::kTarget) : 0;
    if (parent_target != 0) {
      parent = parent_target;
      slot_parent = true;
    } else {
      p = Slot::kNone;
    }
  }
  AddRef(base, parent);
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t parent_slot = frame.Local(0);
  kit::StoreU32(base, parent_slot, parent);
  if (!kit::CallBool(ctx, base, SceneObject::IsUnderSceneNode_address, parent)) {
    kit::Call(ctx, base, SceneObject::AppendChildRef_address, parent, ref);
  } else {
    kit::Call(ctx, base, Scene::QueueLink_address, Scene::kAddress, ref, parent_slot);
  }
  if (target != 0) {
    kit::StoreU32(base, target + EngineObject::kState, kit::LoadU32(base, target + EngineObject::kState) | kTargetDriven);
    kit::Call(ctx, base, EngineObject::SyncHandleState_address, target);
    const uint32_t flags = kit::LoadU32(base, target + EngineObject::kFlags);
    const bool hidden = kit::LoadU16(base, record + EventRecord::kFlags) & EventRecord::kFlagHidden;
    kit::StoreU32(base, target + EngineObject::kFlags, hidden ? flags | kTargetHidden : flags & ~kTargetHidden);
    kit::Call(ctx, base, EngineObject::SyncHandleFlags_address, target);
  }
  kit::Call(ctx, base, RefPtr::CopyAssign_address, slot + Slot::kTarget, ref);
  kit::StoreU8(base, slot + Slot::kParent, p);
  kit::StoreU8(base, slot + Slot::kFromParent, slot_parent ? 1 : 0);
  kit::StoreU8(base, slot + Slot::kAttached, 1);
  seq::SetBit(base, q + S::kHasTarget, index, true);
  seq::SetBit(base, q + S::kActive, index, true);
  guest::ReleaseSlot(ctx, base, parent_slot);
}

KIT_GUEST_DEFINE(Sequence::ReleaseSlot) {
  const uint32_t q = ctx.r3.u32;
  const uint32_t slot = ctx.r4.u32;
  const bool keep = ctx.r5.u8 != 0;
  if (kit::LoadU8(base, slot + Slot::kFrozen) != 0) return;
  if (const uint32_t target = kit::LoadU32(base, slot + Slot::kTarget)) {
    const uint32_t d = seq::Timeline(base, q);
    const uint32_t record = d ? seq::RecordAt(d, kit::LoadU32(base, slot + Slot::kRecord)) : 0;
    seq::SendCallback(ctx, base, q, S::kCodeReleased, keep ? 0 : 1, record, slot);
    if (keep) kit::Call(ctx, base, RemoveFromScene_address, target);
    kit::Call(ctx, base, RefPtr::Assign_address, slot + Slot::kTarget, 0u);
  }
  const uint8_t index = kit::LoadU8(base, slot + Slot::kIndex);
  seq::SetBit(base, q + S::kHasTarget, index, false);
  seq::SetBit(base, q + S::kActive, index, false);
}

KIT_GUEST_DEFINE(CallbackMessage::Set) {
  const uint32_t message = ctx.r3.u32;
  const uint32_t word3 = ctx.r4.u32;
  const uint32_t sender = ctx.r5.u32;
  const uint32_t word1 = ctx.r6.u32, word2 = ctx.r7.u32, second = ctx.r8.u32;
  kit::Call(ctx, base, RefPtr::Assign_address, message + CallbackMessage::kSender, sender);
  kit::StoreU32(base, message + CallbackMessage::kWord1, word1);
  kit::StoreU32(base, message + CallbackMessage::kWord2, word2);
  kit::Call(ctx, base, RefPtr::Assign_address, message + CallbackMessage::kSecond, second);
  kit::StoreU32(base, message + CallbackMessage::kWord3, word3);
}

KIT_GUEST_DEFINE_DESTRUCTOR(CallbackMessage) {
  const uint32_t message = ctx.r3.u32;
  guest::ReleaseSlot(ctx, base, message + CallbackMessage::kSecond);
  guest::ReleaseSlot(ctx, base, message + CallbackMessage::kSender);
}

KIT_GUEST_DEFINE(Sequence::DispatchMarker) {
  const uint32_t q = ctx.r3.u32;
  const uint32_t marker = ctx.r4.u32;
  const uint32_t code =
      (kit::LoadU16(base, marker + EventRecord::kFlags) & EventRecord::kFlagMarkerCode4) ? S::kCodeFlaggedMarker
                                                                                         : S::kCodeMarker;
  const uint32_t cursor = kit::LoadU32(base, q + S::kCursor);
  const seq::Answer answer = seq::SendCallback(ctx, base, q, code, 0, marker, 0);
  if (answer.sent) {
    switch (answer.value) {
      case 1:
        ctx.r3.s64 = 1;
        return;
      case 2:
        kit::Call(ctx, base, S::EvaluateAt_address, q, double(S::kTimeZero.Get(base)), 0u);
        ctx.r3.s64 = -1;
        return;
      case 3:
        kit::StoreU32(base, q + S::kPlayMode, S::kCatchUp);
        break;
      case 4:
        kit::StoreU32(base, q + S::kPlayMode, 0);
        kit::StoreF32(base, q + S::kTime, seq::StartOf(base, marker));
        break;
      default:
        break;
    }
  }
  ctx.r3.s64 = kit::LoadU32(base, q + S::kCursor) == cursor ? 0 : -1;
}

}  // namespace veskara::guest
