// The double-precision math routines of the console C runtime: arguments in f1 (and f2), the
// result in f1. Callers round to single precision themselves where the game does.
#include <cmath>

#include "veskara_pch.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {

KIT_GUEST_DEFINE(Crt::Floor) { ctx.f1.f64 = std::floor(ctx.f1.f64); }
KIT_GUEST_DEFINE(Crt::Ceil) { ctx.f1.f64 = std::ceil(ctx.f1.f64); }
KIT_GUEST_DEFINE(Crt::Fmod) { ctx.f1.f64 = std::fmod(ctx.f1.f64, ctx.f2.f64); }
KIT_GUEST_DEFINE(Crt::Sin) { ctx.f1.f64 = std::sin(ctx.f1.f64); }
KIT_GUEST_DEFINE(Crt::Cos) { ctx.f1.f64 = std::cos(ctx.f1.f64); }
KIT_GUEST_DEFINE(Crt::Tan) { ctx.f1.f64 = std::tan(ctx.f1.f64); }
KIT_GUEST_DEFINE(Crt::Asin) { ctx.f1.f64 = std::asin(ctx.f1.f64); }
KIT_GUEST_DEFINE(Crt::Acos) { ctx.f1.f64 = std::acos(ctx.f1.f64); }
KIT_GUEST_DEFINE(Crt::Atan) { ctx.f1.f64 = std::atan(ctx.f1.f64); }
KIT_GUEST_DEFINE(Crt::Atan2) { ctx.f1.f64 = std::atan2(ctx.f1.f64, ctx.f2.f64); }
KIT_GUEST_DEFINE(Crt::Pow) { ctx.f1.f64 = std::pow(ctx.f1.f64, ctx.f2.f64); }
KIT_GUEST_DEFINE(Crt::Exp) { ctx.f1.f64 = std::exp(ctx.f1.f64); }
void Crt::Log(kit::PPCContext& ctx, uint8_t*) { ctx.f1.f64 = std::log(ctx.f1.f64); }
void Crt::Sqrt(kit::PPCContext& ctx, uint8_t*) { ctx.f1.f64 = std::sqrt(ctx.f1.f64); }

}  // namespace veskara::guest
