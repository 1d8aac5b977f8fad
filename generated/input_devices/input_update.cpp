// The per-poll update of an input device: the hardware's button mask through the button-mask
// table into the game's buttons with their edges, and the raw analog values through the axis
// copies and the control records (dead zones, re-centring, radial dead zones of stick pairs,
// thresholds that press buttons).
#include <algorithm>
#include <cmath>

#include "engine_objects/ref_counting.h"
#include "input_devices/input_device.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using D = InputDevice;
using kit::LoadU32;
using kit::StoreU32;

struct Shape {
  float a, b, z, o;  // axis scale, axis centre, zero, one
  double low, trigger, high;
};

uint32_t ValueAddress(uint32_t device, uint32_t index) { return device + D::kState + 4 * index; }

// A centred axis with a dead zone of p either side, rescaled so that full travel stays full.
float DeadZone(float c, float p, const Shape& k) {
  if (c > p) return (c - p) / (k.o - p);
  if (c < -p) return (c + p) / (k.o - p);
  return k.z;
}

// The radial dead zone of a stick pair: (x, y) inside radius p reads as zero, outside it the
// distance past p is rescaled (at most one) and the direction kept.
void RadialDeadZone(float& x, float& y, float p, const Shape& k) {
  if (x * x + y * y > p * p) {
    const float r = static_cast<float>(std::sqrt(static_cast<double>(x * x + y * y)));
    const double angle = std::atan2(static_cast<double>(y), static_cast<double>(x));
    const float s = std::min((r - p) / (k.o - p), k.o);
    x = static_cast<float>(s * std::cos(angle));
    y = static_cast<float>(s * std::sin(angle));
  } else {
    x = k.z;
    y = k.z;
  }
}

// Applies one control record; returns the value to store at its index.
float ApplyControl(uint8_t* base, uint32_t device, uint32_t record, uint32_t& bits, const Shape& k) {
  const uint32_t index = LoadU32(base, record + D::kControlIndex);
  const uint32_t kind = LoadU32(base, record + D::kControlKind);
  const float p = kit::LoadF32(base, record + D::kControlParameter);
  const uint32_t extra = LoadU32(base, record + D::kControlExtra);
  float v = kit::LoadF32(base, ValueAddress(device, index));
  switch (kind) {
    case 1: return -v;
    case 2: return v > p ? (v - p) / (k.o - p) : k.z;
    case 3: return v > p ? -((v - p) / (k.o - p)) : k.z;
    case 4: return (v - k.b) * k.a;
    case 5: return DeadZone((v - k.b) * k.a, p, k);
    case 8: return -DeadZone((v - k.b) * k.a, p, k);
    case 6:
    case 9: {
      float x = (v - k.b) * k.a;
      float y = (kit::LoadF32(base, ValueAddress(device, extra)) - k.b) * k.a;
      RadialDeadZone(x, y, p, k);
      if (kind == 9) x = -x;
      kit::StoreF32(base, ValueAddress(device, extra), y);
      return x;
    }
    case 7: return -((v - k.b) * k.a);
    case 10:
      if (v >= p) bits |= extra;
      return v;
    case 11:
      if (v <= p) bits |= extra;
      return v;
    case 12: {
      const float c = (v - k.b) * k.a;
      if (c > k.z && c > p) return (c - p) / (k.o - p);
      if (c < k.z && c < -p) return (c + p) / (k.o - p);
      return k.z;
    }
    case 13: {
      const float d = v - k.b;
      const double d1 = d > 0 ? static_cast<double>(d) : k.low;
      return static_cast<float>((d1 - k.b < 0 ? d1 : k.high) * static_cast<double>(k.a));
    }
    case 14: {
      // The trigger: its distance from full travel goes to the trigger's own value slot.
      const float r = std::fma(v, k.a, -k.o);
      const double t = r < 0 ? -static_cast<double>(r) : k.low;
      kit::StoreF32(base, ValueAddress(device, D::kTriggerValue),
                    static_cast<float>(t - k.o < 0 ? t : k.trigger));
      return v;
    }
    default: return v;
  }
}

}  // namespace

KIT_GUEST_DEFINE(InputDevice::Update) {
  const uint32_t device = ctx.r3.u32;
  const uint32_t raw_mask = ctx.r4.u32;
  const uint32_t raw = ctx.r5.u32;
  const Shape k{D::kAxisScale.Get(base),   D::kAxisCentre.Get(base),      D::kZero.Get(base),
                D::kOne.Get(base),         D::kLowFallback.Get(base),     D::kTriggerFallback.Get(base),
                D::kHighFallback.Get(base)};

  uint32_t bits = 0;
  const uint32_t masks = LoadU32(base, device + D::kButtonBindings);
  for (uint32_t i = 0; i < LoadU32(base, device + D::kButtonCount); ++i) {
    const uint32_t entry = masks + D::kBindingSize * i;
    if (LoadU32(base, entry) & raw_mask) bits |= LoadU32(base, entry + 4);
  }
  const uint32_t copies = LoadU32(base, device + D::kAxisBindings);
  for (uint32_t i = 0; i < LoadU32(base, device + D::kAxisCount); ++i) {
    const uint32_t entry = copies + D::kBindingSize * i;
    const uint32_t from = LoadU32(base, entry);
    const uint32_t to = LoadU32(base, entry + 4);
    kit::StoreF32(base, ValueAddress(device, to), kit::LoadF32(base, raw + 4 * from));
  }
  for (uint32_t i = 0; i < LoadU32(base, device + D::kEventCount); ++i) {
    const uint32_t record = device + D::kEvents + D::kEventSize * i;
    const float v = ApplyControl(base, device, record, bits, k);
    kit::StoreF32(base, ValueAddress(device, LoadU32(base, record + D::kControlIndex)), v);
  }
  const uint32_t old = LoadU32(base, device + D::kButtons);
  StoreU32(base, device + D::kButtons, bits);
  StoreU32(base, device + D::kPressed, bits & ~old);
  StoreU32(base, device + D::kReleasedEdges, old & ~bits);
}

KIT_GUEST_DEFINE(InputDevice::FindMaskEntry) {
  const uint32_t device = ctx.r3.u32;
  const uint32_t key = ctx.r4.u32;
  const uint32_t count = LoadU32(base, device + D::kButtonCount);
  const uint32_t entries = LoadU32(base, device + D::kButtonBindings);
  uint32_t found = 0;
  if (key <= count && entries != 0) {
    for (uint32_t i = 0; i < count; ++i) {
      if (LoadU32(base, entries + D::kBindingSize * i) == key) {
        found = entries + D::kBindingSize * i;
        break;
      }
    }
  }
  ctx.r3.u64 = found;
}

KIT_GUEST_DEFINE(InputDevice::Destroy) { RunDeletingDestructor(ctx, base, D::Destruct_address); }

}  // namespace veskara::guest
