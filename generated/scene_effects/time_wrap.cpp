// The scene effects' time wrap: a time placed into [start, end) by looping or ping-pong.
#include "sequences/sequence.h"
#include "veskara_pch.h"

namespace veskara::guest {

KIT_GUEST_DEFINE(ChannelEvaluators::TimeWrap) {
  const uint32_t mode = ctx.r3.u32;
  const float start = static_cast<float>(ctx.f1.f64);
  const float end = static_cast<float>(ctx.f2.f64);
  const float t = static_cast<float>(ctx.f3.f64);
  float result = start;
  if (mode == 0) {
    result = start + t;
  } else {
    const float length = end - start;
    if (length > 0.0f) {
      const int32_t n = FrameOf(t / length);
      const float r = t - static_cast<float>(n) * length;
      const bool odd = n % 2 != 0;
      if (mode == 1) result = start + r;
      if (mode == 2) result = odd ? end - r : start + r;
    }
  }
  ctx.f1.f64 = result;
}

}  // namespace veskara::guest
