// The guest printf engine over a guest format text and the argument words that follow it.
// Input: the format text, a NUL, then the argument area (8 bytes an argument, big-endian).
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "kit/guest_format.h"
#include "kit/memory.h"

namespace {
constexpr uint32_t kFormat = 0x10000;
constexpr uint32_t kArguments = 0x20000;
constexpr uint32_t kStrings = 0x30000;
constexpr size_t kRoom = 0xFF00;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // String arguments may point anywhere: the null page reads as zeros here, as the rest of the
  // untouched space does, so that only the engine's own faults count.
  static const auto space = [] {
    auto made = std::make_unique<kit::memory::GuestSpace>();
    mprotect(made->base(), kit::memory::kNullPageSize, PROT_READ);
    return made;
  }();
  uint8_t* base = space->base();
  const uint8_t* end = data + size;
  const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t format_length = std::min<size_t>(nul ? size_t(nul - data) : size, kRoom);
  uint8_t* format = kit::memory::HostAddress(base, kFormat);
  std::memcpy(format, data, format_length);
  format[format_length] = 0;
  // Arguments: the rest of the input; string arguments may point at a fixed text.
  const uint8_t* rest = nul ? nul + 1 : end;
  const size_t argument_length = std::min<size_t>(size_t(end - rest), kRoom);
  uint8_t* arguments = kit::memory::HostAddress(base, kArguments);
  std::memset(arguments, 0, kRoom + 8);
  if (argument_length) std::memcpy(arguments, rest, argument_length);
  std::memcpy(kit::memory::HostAddress(base, kStrings), "text", 5);

  char out[256];
  kit::FormatOutput output(out, sizeof out);
  kit::GuestVaList args(base, kArguments);
  kit::FormatGuestText(base, kFormat, args, output);
  return 0;
}
