// The C runtime's wide formatting over a 16-bit format text (as localised texts from the game's
// files hand it) and the argument words that follow it.
// Input: the format's characters (big-endian pairs) up to a zero pair, then the argument area
// (8 bytes an argument, big-endian).
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "kit/memory.h"
#include "kit/ppc/context.h"
#include "xlib/crt/crt.h"

namespace {
constexpr uint32_t kFormat = 0x10000;
constexpr uint32_t kArguments = 0x30000;
constexpr uint32_t kBuffer = 0x50000;
constexpr uint32_t kStackTop = 0x00F00000;
constexpr size_t kRoom = 0xFF00;
constexpr uint32_t kCapacity = 512;  // characters
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // String arguments may point anywhere: the null page reads as zeros here, as the rest of the
  // untouched space does, so that only the formatting's own faults count.
  static const auto space = [] {
    auto made = std::make_unique<kit::memory::GuestSpace>();
    mprotect(made->base(), kit::memory::kNullPageSize, PROT_READ);
    return made;
  }();
  uint8_t* base = space->base();
  size_t format_bytes = 0;
  while (format_bytes + 1 < size && format_bytes < kRoom && (data[format_bytes] | data[format_bytes + 1]) != 0) {
    format_bytes += 2;
  }
  uint8_t* format = kit::memory::HostAddress(base, kFormat);
  std::memcpy(format, data, format_bytes);
  format[format_bytes] = format[format_bytes + 1] = 0;
  const size_t rest = size > format_bytes + 2 ? size - format_bytes - 2 : 0;
  uint8_t* arguments = kit::memory::HostAddress(base, kArguments);
  std::memset(arguments, 0, kRoom + 8);
  if (rest) std::memcpy(arguments, data + format_bytes + 2, std::min(rest, kRoom));

  kit::PPCContext ctx{};
  ctx.r1.u64 = kStackTop;
  ctx.r3.u64 = kBuffer;
  ctx.r4.u64 = kCapacity;
  ctx.r5.u64 = kFormat;
  ctx.r6.u64 = kArguments;
  veskara::guest::Crt::VswprintfS(ctx, base);
  // Whatever fits is terminated within the buffer; anything else leaves it empty.
  const int64_t length = ctx.r3.s64;
  if (length >= static_cast<int64_t>(kCapacity)) __builtin_trap();
  const uint32_t end = length < 0 ? 0 : static_cast<uint32_t>(length);
  if (kit::memory::Load<uint16_t>(base, kBuffer + 2 * end) != 0) __builtin_trap();
  return 0;
}
