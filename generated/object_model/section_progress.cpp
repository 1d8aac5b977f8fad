// The per-section progress slots of a progress record: their reset, the slot of the current
// section, and the completion fractions derived from their counters and the image's section
// descriptors.

#include <algorithm>
#include <cmath>

#include "object_model/progress_record.h"
#include "veskara_pch.h"

namespace veskara::guest {

using kit::LoadU32;
using kit::StoreU32;
using T = SectionProgressTable;
using L = SectionProgressSlot;

namespace {

constexpr kit::ImageConstant<float> kZero{0x8202EA68};
constexpr kit::ImageConstant<float> kFull{0x8202ECAC};
constexpr kit::ImageConstant<float> kCompletedValue{0x82059EA4};
constexpr kit::ImageConstant<float> kWeightFactor{0x8202ECC4};
constexpr uint32_t kListEnd = 16;
constexpr uint32_t kWeightedLists[] = {0x82579B4C, 0x82579AEC, 0x82579B04, 0, 0x82579B1C};  // kinds 12..16
constexpr uint32_t kNone = 0xFFFFFFFF;

float Fraction(const uint8_t* base, uint32_t slot, uint32_t kind);

float WeightedFraction(const uint8_t* base, uint32_t slot, uint32_t list) {
  float sum = kZero.Get(base);
  for (uint32_t entry = list; LoadU32(base, entry) != kListEnd; entry += 8) {
    const float p = static_cast<float>(kit::LoadS32(base, entry + 4)) * Fraction(base, slot, LoadU32(base, entry));
    sum = static_cast<float>(std::fma(static_cast<double>(p), kWeightFactor.Get(base), static_cast<double>(sum)));
  }
  return sum;
}

float Fraction(const uint8_t* base, uint32_t slot, uint32_t kind) {
  const uint32_t flags = LoadU32(base, slot + L::kFlags);
  const bool completed = (flags & L::kFlagCompleted) != 0;
  const float zero = kZero.Get(base);
  const float full = kFull.Get(base);
  switch (kind) {
    case 6:
      return static_cast<float>(LoadU32(base, slot + L::kCounters + 4 * 6));
    case 8:
    case 9:
      return completed && (flags & (1u << (kind - 8))) == 0 ? full : zero;
    case 10:
      return (flags & 0x4) != 0 ? full : zero;
    case 11:
      return completed ? kCompletedValue.Get(base) : zero;
    case 12:
    case 13:
    case 14:
    case 16:
      return WeightedFraction(base, slot, kWeightedLists[kind - 12]);
    case 15:
      return Fraction(base, slot, 2);
    default:
      break;
  }
  if (kind > 16) return zero;  // no such kind
  const uint32_t descriptor =
      T::kDescriptorsAddress + T::kDescriptorSize * LoadU32(base, slot + L::kDescriptor);
  const uint32_t total = LoadU32(base, descriptor + T::kDescriptorTotals + 4 * kind);
  if (total == 0) return zero;
  const uint32_t counter = std::min(LoadU32(base, slot + L::kCounters + 4 * kind), total);
  return static_cast<float>(counter) * full / static_cast<float>(total);
}

float Average(const uint8_t* base, uint32_t table, uint32_t kind) {
  float sum = kZero.Get(base);
  uint32_t count = 0;
  for (uint32_t i = 0; i < T::kDescribedSlots; ++i) {
    const uint32_t slot = table + T::kSlotSize * i;
    if ((LoadU32(base, slot + L::kFlags) & L::kFlagCompleted) == 0) continue;
    sum += Fraction(base, slot, kind);
    ++count;
  }
  return sum / static_cast<float>(count);  // no completed section: not a number
}

}  // namespace

KIT_GUEST_DEFINE(SectionProgressTable::Reset) {
  const uint32_t table = ctx.r3.u32;
  for (uint32_t i = 0; i < T::kSlotCount; ++i) {
    const uint32_t slot = table + T::kSlotSize * i;
    const bool described = i < T::kDescribedSlots;
    StoreU32(base, slot + L::kSectionId,
             described ? LoadU32(base, T::kDescriptorsAddress + T::kDescriptorSize * i + T::kDescriptorId) : kNone);
    StoreU32(base, slot + L::kDescriptor, described ? i : kNone);
    StoreU32(base, slot + L::kFloat44, kit::LoadU32(base, kZero.address));
    for (uint32_t b = 0; b < L::kCountersSize; b += 4) StoreU32(base, slot + L::kCounters + b, 0);
    StoreU32(base, slot + L::kFlags, 0);
  }
}

KIT_GUEST_DEFINE(SectionProgressTable::FindCurrent) {
  const auto [table, descriptor_out, slot_out] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  const uint32_t current = LoadU32(base, table + T::kCurrentSection);
  ctx.r3.u64 = 0;
  if (current == kNone) return;
  for (uint32_t i = 0; i < T::kDescribedSlots; ++i) {
    const uint32_t descriptor = T::kDescriptorsAddress + T::kDescriptorSize * i;
    if (LoadU32(base, descriptor + T::kDescriptorId) != current) continue;
    StoreU32(base, descriptor_out, descriptor);
    StoreU32(base, slot_out, table + T::kSlotSize * i);
    ctx.r3.u64 = 1;
    return;
  }
}

KIT_GUEST_DEFINE(SectionProgressSlot::GetFraction) { ctx.f1.f64 = Fraction(base, ctx.r3.u32, ctx.r4.u32); }

KIT_GUEST_DEFINE(SectionProgressSlot::GetWeightedFraction) {
  ctx.f1.f64 = WeightedFraction(base, ctx.r3.u32, ctx.r4.u32);
}

KIT_GUEST_DEFINE(SectionProgressTable::AverageFraction) { ctx.f1.f64 = Average(base, ctx.r3.u32, ctx.r4.u32); }

KIT_GUEST_DEFINE(SectionProgressTable::GetOverallStat) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t figure = ctx.r4.u32;
  if (figure < 5) {
    ctx.f1.f64 = Average(base, table, 12 + figure);
    return;
  }
  float sum = kZero.Get(base);
  if (figure == 5) {
    for (uint32_t i = 0; i < T::kDescribedSlots; ++i) {
      sum += static_cast<float>(LoadU32(base, table + T::kSlotSize * i + L::kCounters + 4 * 6));
    }
  }
  ctx.f1.f64 = sum;
}

}  // namespace veskara::guest
