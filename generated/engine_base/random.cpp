#include "engine_base/random.h"

#include "veskara_pch.h"

namespace veskara::guest {
namespace {

// Two steps of the generator: the high halves of both, the first in the upper 16 bits.
uint32_t TwoSteps(uint8_t* base, uint32_t seed_word) {
  const uint32_t s1 = kit::LoadU32(base, seed_word) * Random::kMultiplier + Random::kIncrement;
  const uint32_t s2 = s1 * Random::kMultiplier + Random::kIncrement;
  kit::StoreU32(base, seed_word, s2);
  return (s1 & 0xFFFF0000u) | (s2 >> 16);
}

}  // namespace

KIT_GUEST_DEFINE(Random::Next) { ctx.r3.u64 = TwoSteps(base, ctx.r3.u32); }

KIT_GUEST_DEFINE(Random::NextFloat) {
  const float value = static_cast<float>(TwoSteps(base, ctx.r3.u32) >> 1);
  ctx.f1.f64 = static_cast<float>(Random::kFloatScale.Get(base) * value);
}

}  // namespace veskara::guest
