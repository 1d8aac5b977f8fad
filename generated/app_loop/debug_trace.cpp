#include "app_loop/debug_trace.h"

#include "engine_sync/critical_section.h"
#include "kit/logging.h"
#include "xlib/crt/crt.h"
#include "xlib/xapi/xapi.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace {

using T = DebugTrace;

// Where the game breaks into its debugger, the port reports the misuse and goes on: a debug
// break must never stop the program.
void ReportMisuse(kit::PPCContext& ctx, uint8_t* base, uint32_t text, uint32_t severity, uint32_t channel) {
  kit::Call(ctx, base, Xapi::OutputDebugStringA_address, text);
  KIT_LOG(kit::RegisterLogCategory("cpu"), spdlog::level::warn,
          "Trace with severity {} on channel {} refused; the game would break into its debugger here", severity,
          channel);
}

}  // namespace

KIT_GUEST_DEFINE(DebugTrace::PrintV) {
  const uint32_t severity = ctx.r3.u32;
  const uint32_t channel = ctx.r4.u32;
  const uint32_t format = ctx.r5.u32;
  const uint32_t arguments = ctx.r6.u32;
  CriticalSectionScope lock(ctx, base, T::kLockAddress);
  if (channel >= T::kChannels) {
    ReportMisuse(ctx, base, T::kBadChannelTextAddress, severity, channel);
    return;
  }
  if (severity == 0 && kit::LoadU8(base, T::kChannelEnableAddress + channel) == 0) return;
  if (severity >= T::kSeverities) {
    ReportMisuse(ctx, base, T::kBadSeverityTextAddress, severity, channel);
    return;
  }
  const uint32_t prefix = kit::LoadU32(base, T::kPrefixTableAddress + 4 * (T::kSeverities * channel + severity));
  const int32_t written = static_cast<int32_t>(kit::CallHostVariadic(
      ctx, base, &Crt::SprintfS, T::kBufferAddress, T::kBufferSize, T::kPrefixFormatAddress, prefix));
  const uint32_t used = written > 0 ? static_cast<uint32_t>(written) : 0;
  if (used < T::kBufferSize) {
    kit::CallHost(ctx, base, &Crt::VsprintfS, T::kBufferAddress + used, T::kBufferSize - used, format, arguments);
  }
  kit::Call(ctx, base, Xapi::OutputDebugStringA_address, T::kBufferAddress);
}

KIT_GUEST_DEFINE(DebugTrace::Print) {
  const uint32_t severity = ctx.r3.u32;
  const uint32_t format = ctx.r4.u32;
  const uint32_t arguments = kit::VaStart(ctx, base, 2);
  kit::Call(ctx, base, T::PrintV_address, severity, 0u, format, arguments);
}

KIT_GUEST_DEFINE(DebugTrace::PrintLevel4) {
  const uint32_t argument = ctx.r3.u32;
  kit::CallVariadic(ctx, base, T::Print_address, 4u, T::kSoundFormatAddress, argument);
}

}  // namespace veskara::guest
