// Sequence playback: evaluation at a time, playing forward record by record with jumps and the
// end, the time controls and the backward seek.
#include <array>
#include <vector>

#include "engine_objects/ref_counting.h"
#include "scene_objects/scene_object.h"
#include "sequences/sequence_common.h"
#include "sound/sound_manager.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using S = Sequence;
using Slot = SequenceSlot;
using R = EventRecord;

uint8_t KindOf(const uint8_t* base, uint32_t record) { return kit::LoadU8(base, record + R::kKind); }
float F(const uint8_t* base, uint32_t a) { return kit::LoadF32(base, a); }

// The slot a record names, or 0 when the sequence has no such slot.
uint32_t SlotOf(const uint8_t* base, uint32_t q, uint32_t record) {
  const uint8_t index = kit::LoadU8(base, record + R::kSlot);
  return index < seq::SlotCount(base, q) ? seq::SlotAt(base, q, index) : 0;
}

// A sound event entered after its start frame starts only when its picked sound is flagged.
bool SoundStillStarts(kit::PPCContext& ctx, uint8_t* base, uint32_t record) {
  const uint32_t params = seq::Relative(base, record + R::kParameters);
  const uint32_t entry =
      kit::CallU32(ctx, base, EventReaders::PickEntry_address, params ? params + R::kParamData : 0u);
  if (entry == 0) return false;
  kit::GuestFrame frame(ctx, base, 16);
  const uint32_t found = frame.Local(0);
  kit::StoreU32(base, found, 0);
  kit::Call(ctx, base, SoundManager::FindSound_address, found, SoundManager::kAddress, kit::LoadU32(base, entry));
  const uint32_t sound = kit::LoadU32(base, found);
  const bool flagged = sound != 0 && kit::LoadU8(base, sound + SoundManager::kSoundFlagged) != 0;
  guest::ReleaseSlot(ctx, base, found);
  return flagged;
}

void BeginByKind(kit::PPCContext& ctx, uint8_t* base, uint32_t q, uint32_t d, uint32_t record, uint32_t slot) {
  if (KindOf(base, record) == R::kFoundObject) {
    kit::Call(ctx, base, S::BeginFoundObjectEvent_address, q, d, record, slot);
  } else {
    kit::Call(ctx, base, S::BeginSlotEvent_address, q, d, record, slot);
  }
}

// The loop counter a jump entry uses, or 0 when the sequence has no such counter.
uint32_t CounterOf(const uint8_t* base, uint32_t q, uint32_t d, uint32_t entry) {
  const uint8_t index = kit::LoadU8(base, entry + JumpEntry::kCounter);
  const uint32_t counters = kit::LoadU32(base, q + S::kCounters);
  return counters != 0 && index < kit::LoadU8(base, d + Timeline::kCounterCount) ? counters + 4 * index : 0;
}

}  // namespace

KIT_GUEST_DEFINE(Sequence::EvaluateAt) {
  const uint32_t q = ctx.r3.u32;
  const float time = static_cast<float>(ctx.f1.f64);
  const uint32_t flags = ctx.r5.u32;
  const uint32_t d = seq::Timeline(base, q);
  if (d == 0) return;
  const int32_t frame = FrameOf(time);
  kit::StoreF32(base, q + S::kTime, time);
  std::array<uint32_t, S::kMaxSlots> occupant{};
  std::array<uint32_t, S::kMaxSlots> occupant_index{};
  std::array<bool, S::kMaxSlots> occupied{};
  std::vector<uint32_t> markers;
  uint32_t visited = 0;
  if (seq::StartOf(base, seq::RecordAt(d, 0)) <= frame) {
    for (uint32_t n = 0;; ++n) {
      const uint32_t record = seq::RecordAt(d, n);
      const uint8_t kind = KindOf(base, record);
      if (kind == R::kEnd) break;
      const int32_t start = seq::StartOf(base, record);
      const int32_t end = start + kit::LoadU16(base, record + R::kLength);
      if (start <= frame && frame < end && seq::KindEnabled(base, q, kind) && kind >= 2 && kind <= 15) {
        if (kind == R::kMarker) {
          if (frame == start) markers.push_back(record);
        } else {
          const uint8_t slot = kit::LoadU8(base, record + R::kSlot);
          if (slot < S::kMaxSlots) {
            occupant[slot] = record;
            occupant_index[slot] = n;
            occupied[slot] = true;
          }
        }
      }
      ++visited;
      if (seq::StartOf(base, seq::RecordAt(d, n + 1)) > frame) break;
    }
  }
  for (uint32_t i = 0; i < seq::SlotCount(base, q); ++i) {
    const uint32_t slot = seq::SlotAt(base, q, i);
    const bool holds = seq::InSet(base, q + S::kHasTarget, i);
    if (!occupied[i]) {
      if (holds) kit::Call(ctx, base, S::ReleaseSlot_address, q, slot, 1u);
      continue;
    }
    const uint32_t record = occupant[i];
    kit::StoreU32(base, q + S::kCursor, occupant_index[i]);
    if (!(holds && kit::LoadU32(base, slot + Slot::kRecord) == occupant_index[i])) {
      if (holds) kit::Call(ctx, base, S::ReleaseSlot_address, q, slot, 1u);
      if (KindOf(base, record) != R::kSound || seq::StartOf(base, record) == frame ||
          SoundStillStarts(ctx, base, record)) {
        BeginByKind(ctx, base, q, d, record, slot);
      }
    }
    kit::Call(ctx, base, S::StartSlot_address, slot, q, d, record, 0u);
    const uint8_t parent = kit::LoadU8(base, slot + Slot::kParent);
    const bool from_parent = kit::LoadU8(base, slot + Slot::kFromParent) != 0 && parent < seq::SlotCount(base, q);
    const float slot_time = from_parent ? F(base, seq::SlotAt(base, q, parent) + Slot::kLocalTime) : F(base, q + S::kTime);
    kit::Call(ctx, base, S::EvaluateSlot_address, slot, q, d, record, flags, double(slot_time));
  }
  for (uint32_t marker : markers) kit::Call(ctx, base, S::DispatchMarker_address, q, marker);
  kit::StoreU8(base, q + S::kEndReached, 0);
  kit::StoreU32(base, q + S::kCursor, visited);
}

KIT_GUEST_DEFINE(Sequence::Advance) {
  const uint32_t q = ctx.r3.u32;
  const uint32_t d = ctx.r4.u32;
  const float step = static_cast<float>(ctx.f1.f64);
  if (kit::LoadU32(base, q + S::kPlayMode) == S::kStopped) return;
  for (;;) {
    const uint32_t cursor = kit::LoadU32(base, q + S::kCursor);
    const uint32_t record = seq::RecordAt(d, cursor);
    const uint8_t kind = KindOf(base, record);
    if (!seq::KindEnabled(base, q, kind)) {
      kit::StoreU32(base, q + S::kCursor, cursor + 1);
      continue;
    }
    if (kit::LoadU32(base, q + S::kPlayMode) == S::kCatchUp) {
      kit::StoreF32(base, q + S::kTime, seq::StartOf(base, record));
    } else if (seq::StartOf(base, record) > static_cast<int16_t>(FrameOf(F(base, q + S::kTime)))) {
      kit::Call(ctx, base, S::UpdateSlots_address, q, d);
      kit::StoreF32(base, q + S::kTime, F(base, q + S::kTime) + step);
      if (kit::LoadU32(base, q + S::kPlayMode) == S::kCatchUp) continue;
      return;
    }
    const uint32_t slot = SlotOf(base, q, record);
    if (kind == R::kMarker || kind == R::kJump) {
      const int32_t result = static_cast<int32_t>(
          kind == R::kMarker ? kit::CallU32(ctx, base, S::DispatchMarker_address, q, record)
                             : kit::CallU32(ctx, base, S::RunJumpEvent_address, q, record, d));
      if (result > 0) return;
      if (result == 0) kit::StoreU32(base, q + S::kCursor, cursor + 1);
      continue;
    }
    if (kind == R::kEnd) {
      kit::StoreU8(base, q + S::kEndReached, 1);
      if (kit::LoadU32(base, q + S::kLinked) != 0) {
        const seq::Answer answer =
            seq::SendCallback(ctx, base, q, S::kCodeMarker, 0, kit::LoadU32(base, q + S::kLinked) + 8, 0);
        if (answer.sent && answer.value != 0) return;
      }
      if (kit::LoadU16(base, d + Timeline::kFlags) & 1) kit::Call(ctx, base, RemoveFromScene_address, q);
      return;
    }
    // Records naming a slot the sequence does not have are passed over.
    if (kind >= 2 && kind <= 15 && slot != 0) {
      BeginByKind(ctx, base, q, d, record, slot);
    } else if (kind == R::kRelease && slot != 0) {
      kit::Call(ctx, base, S::ReleaseSlot_address, q, slot, 1u);
    }
    kit::StoreU32(base, q + S::kCursor, kit::LoadU32(base, q + S::kCursor) + 1);
  }
}

KIT_GUEST_DEFINE(Sequence::RunJumpEvent) {
  const uint32_t q = ctx.r3.u32;
  const uint32_t record = ctx.r4.u32;
  const uint32_t d = ctx.r5.u32;
  const seq::Answer answer = seq::SendCallback(ctx, base, q, S::kCodeJump, 0, record, 0);
  if (answer.sent) {
    if (answer.value == 1) {
      ctx.r3.s64 = 0;
      return;
    }
    if (answer.value == 2) {
      ctx.r3.s64 = 1;
      return;
    }
    if (answer.value == 3) {
      kit::Call(ctx, base, S::EvaluateAt_address, q, 0.0, 0u);
      ctx.r3.s64 = -1;
      return;
    }
  }
  const uint32_t table = seq::Relative(base, d + Timeline::kJumpTable);
  const uint32_t entry = table ? table + JumpEntry::kSize * kit::LoadU8(base, record + R::kSlot) : 0;
  const uint32_t counter = entry ? CounterOf(base, q, d, entry) : 0;
  // A jump without its table entry or loop counter does not jump.
  if (counter == 0) {
    ctx.r3.s64 = 0;
    return;
  }
  const int32_t count = kit::LoadS32(base, counter);
  if (count > 0) {
    kit::StoreU32(base, counter, static_cast<uint32_t>(count - 1));
    if (count - 1 == 0) {
      ctx.r3.s64 = 0;
      return;
    }
  } else {
    kit::StoreU32(base, counter, kit::LoadU32(base, entry + JumpEntry::kRepeat));
  }
  kit::Call(ctx, base, S::EvaluateAt_address, q, double(kit::LoadU16(base, entry + JumpEntry::kTarget)), 0u);
  ctx.r3.s64 = -1;
}

KIT_GUEST_DEFINE(Sequence::SetTime) {
  const uint32_t q = ctx.r3.u32;
  float t = static_cast<float>(ctx.f1.f64);
  const uint32_t flags = ctx.r5.u32;
  const uint32_t d = seq::Timeline(base, q);
  if (d == 0) return;
  const float rate = F(base, q + S::kFrameRate);
  if (flags & 0x10) t = t * (static_cast<float>(kit::LoadU32(base, d + Timeline::kFrameCount)) / rate);
  if (!(flags & 0x8)) {
    t = static_cast<float>(kit::CallF(ctx, base, ChannelEvaluators::TimeWrap_address,
                                      kit::LoadU32(base, d + Timeline::kWrapMode), 0.0,
                                      double(F(base, d + Timeline::kLength)),
                                      double(F(base, d + Timeline::kTimeScale) * t)));
  }
  const float target = rate * t;
  if (!(flags & 0x2) || (flags & 0x4)) {
    kit::Call(ctx, base, S::EvaluateAt_address, q, double(target), flags);
    return;
  }
  const float delta = target - F(base, q + S::kTime);
  if (delta < 0) {
    kit::Call(ctx, base, S::SeekTo_address, q, d, flags, double(target));
  } else if (delta > 0) {
    kit::StoreF32(base, q + S::kTime, F(base, q + S::kTime) + delta);
    kit::Call(ctx, base, S::Advance_address, q, d, 0.0);
  }
}

KIT_GUEST_DEFINE(Sequence::Tick) {
  const uint32_t q = ctx.r3.u32;
  const uint32_t d = seq::Timeline(base, q);
  if (d == 0 || kit::LoadU32(base, q + S::kSlotBlock) == 0) return;
  const uint32_t mode = kit::LoadU32(base, d + Timeline::kWrapMode);
  if (mode != 0) {
    const float data_rate = F(base, d + Timeline::kFrameRate);
    const float wrapped = static_cast<float>(
        kit::CallF(ctx, base, ChannelEvaluators::TimeWrap_address, mode, 0.0,
                   double(F(base, d + Timeline::kLength) * data_rate),
                   double(F(base, d + Timeline::kTimeScale) * F(base, q + S::kTime))));
    if (F(base, q + S::kTime) > wrapped) {
      if (mode == 1) kit::Call(ctx, base, S::EvaluateAt_address, q, 0.0, 0u);
      kit::CallVirtual(ctx, base, q, S::kSlotSetTime, double(wrapped / data_rate), 0u);
    }
  }
  kit::Call(ctx, base, S::Advance_address, q, d,
            double(F(base, q + S::kTimeStep) * F(base, q + S::kFrameRate)));
}

KIT_GUEST_DEFINE(Sequence::SeekTo) {
  const uint32_t q = ctx.r3.u32;
  const uint32_t d = ctx.r4.u32;
  const uint32_t flags = ctx.r5.u32;
  const float target = static_cast<float>(ctx.f1.f64);
  const int32_t current = FrameOf(F(base, q + S::kTime));
  const int32_t goal = FrameOf(target);
  auto start_at_cursor = [&] { return seq::StartOf(base, seq::RecordAt(d, kit::LoadU32(base, q + S::kCursor))); };
  if (!(goal > start_at_cursor())) {
    for (;;) {
      const uint32_t cursor = kit::LoadU32(base, q + S::kCursor);
      const uint32_t record = seq::RecordAt(d, cursor);
      const uint8_t kind = KindOf(base, record);
      if (seq::StartOf(base, record) < current && seq::KindEnabled(base, q, kind)) {
        if (kind == R::kSound) {
          if (const uint32_t slot = SlotOf(base, q, record)) {
            if (kit::LoadU32(base, slot + Slot::kTarget)) kit::Call(ctx, base, S::ReleaseSlot_address, q, slot, 1u);
            kit::Call(ctx, base, S::BeginSlotEvent_address, q, d, record, slot);
          }
        } else if (kind == R::kMarker || kind == R::kJump) {
          const int32_t result = static_cast<int32_t>(
              kind == R::kMarker ? kit::CallU32(ctx, base, S::DispatchMarker_address, q, record)
                                 : kit::CallU32(ctx, base, S::RunJumpEvent_address, q, record, d));
          if (result > 0) {
            kit::Call(ctx, base, S::EvaluateAt_address, q, double(seq::StartOf(base, record)), flags);
            return;
          }
          if (result < 0) return;
        }
      }
      if (cursor == 0) break;
      kit::StoreU32(base, q + S::kCursor, cursor - 1);
      if (goal > start_at_cursor()) break;
    }
  }
  kit::Call(ctx, base, S::EvaluateAt_address, q, double(target), flags);
}

}  // namespace veskara::guest
