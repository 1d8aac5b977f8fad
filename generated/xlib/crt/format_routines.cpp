// The formatted-print routines of the console C runtime: the secure sprintf_s and vsprintf_s,
// and the bounded snprintf and vsnprintf.
#include "veskara_pch.h"
#include "xlib/crt/crt.h"
#include "xlib/crt/crt_errors.h"
#include "kit/guest_format.h"

namespace veskara::guest {
namespace {

char* HostText(uint8_t* base, uint32_t address) {
  return reinterpret_cast<char*>(kit::HostAddress(base, address));
}

// The secure form: the whole text and its terminator fit the buffer, or the buffer is left
// empty and the result is -1 with EINVAL (bad arguments or format) or ERANGE (too small).
int32_t FormatSecure(kit::PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t size,
                     uint32_t format, uint32_t arguments) {
  if (buffer == 0 || size == 0) {
    crt::ReportInvalidParameter(ctx, base, crt::kEinval);
    return -1;
  }
  char* out = HostText(base, buffer);
  int32_t error = crt::kEinval;
  if (format != 0) {
    kit::FormatOutput output(out, size - 1);
    kit::GuestVaList args(base, arguments);
    if (kit::FormatGuestText(base, format, args, output)) {
      if (output.length() <= size - 1) {
        out[output.length()] = '\0';
        return static_cast<int32_t>(output.length());
      }
      error = crt::kErange;
    }
  }
  out[0] = '\0';
  crt::ReportInvalidParameter(ctx, base, error);
  return -1;
}

// The bounded form: at most count - 1 characters and a terminator are written (nothing when
// count is 0) and the result is the length of the whole text; -1 with EINVAL on bad arguments
// or a format error, which also leaves the buffer empty.
int32_t FormatBounded(kit::PPCContext& ctx, uint8_t* base, uint32_t buffer, uint32_t count,
                      uint32_t format, uint32_t arguments) {
  if (buffer == 0 && count != 0) {
    crt::ReportInvalidParameter(ctx, base, crt::kEinval);
    return -1;
  }
  char* out = count != 0 ? HostText(base, buffer) : nullptr;
  bool ok = false;
  kit::FormatOutput output(out, count != 0 ? count - 1 : 0);
  if (format != 0) {
    kit::GuestVaList args(base, arguments);
    ok = kit::FormatGuestText(base, format, args, output);
  }
  if (out) out[ok ? output.stored() : 0] = '\0';
  if (!ok) {
    crt::ReportInvalidParameter(ctx, base, crt::kEinval);
    return -1;
  }
  return output.length() > 0x7FFFFFFF ? -1 : static_cast<int32_t>(output.length());
}

}  // namespace

void Crt::SprintfS(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t arguments = kit::VaStart(ctx, base, 3);
  ctx.r3.s64 = FormatSecure(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, arguments);
}

void Crt::VsprintfS(kit::PPCContext& ctx, uint8_t* base) {
  ctx.r3.s64 = FormatSecure(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32);
}

KIT_GUEST_DEFINE(Crt::Snprintf) {
  const uint32_t arguments = kit::VaStart(ctx, base, 3);
  ctx.r3.s64 = FormatBounded(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, arguments);
}

KIT_GUEST_DEFINE(Crt::Vsnprintf) {
  ctx.r3.s64 = FormatBounded(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32);
}

}  // namespace veskara::guest
