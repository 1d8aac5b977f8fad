// The debug text routine: the game's debug channel goes to the kernel's debug output.
#include <cstring>
#include <string_view>

#include "kit/kernel/debug_output.h"
#include "veskara_pch.h"
#include "xlib/xapi/xapi.h"

namespace veskara::guest {

KIT_GUEST_DEFINE(Xapi::OutputDebugStringA) {
  const uint32_t text = ctx.r3.u32;
  if (text == 0) return;
  // The console passes the text as a counted string, whose length is 16 bits.
  const auto* host = reinterpret_cast<const char*>(kit::HostAddress(base, text));
  kit::kernel::DebugOutput(std::string_view(host, strnlen(host, 0xFFFF)));
}

}  // namespace veskara::guest
