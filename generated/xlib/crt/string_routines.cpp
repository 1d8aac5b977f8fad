// The string routines of the console C runtime: the secure copies, comparisons, search and
// number conversion.
#include <algorithm>
#include <cstring>

#include "veskara_pch.h"
#include "xlib/crt/crt.h"
#include "xlib/crt/crt_errors.h"

namespace veskara::guest {
namespace {

using crt::kEinval;
using crt::kErange;

char* HostText(uint8_t* base, uint32_t address) {
  return reinterpret_cast<char*>(kit::HostAddress(base, address));
}

// Copies at most `count` characters of `source` and a terminator into the `room` bytes at
// `out`. Returns 0, or ERANGE (and writes nothing) when they do not fit.
int32_t CopyTerminated(char* out, uint32_t room, const char* source, uint32_t count) {
  const size_t length = strnlen(source, std::min(count, room));
  if (length >= room) return kErange;
  std::memmove(out, source, length);
  out[length] = '\0';
  return 0;
}

// The shared rules of the secure copies: an unusable destination is an error with nothing
// written; any other error leaves the destination empty.
int32_t SecureCopy(kit::PPCContext& ctx, uint8_t* base, uint32_t destination, uint32_t size,
                   uint32_t source, uint32_t count) {
  if (destination == 0 || size == 0) return crt::ReportInvalidParameter(ctx, base, kEinval);
  char* out = HostText(base, destination);
  if (source == 0) {
    out[0] = '\0';
    return crt::ReportInvalidParameter(ctx, base, kEinval);
  }
  const int32_t error = CopyTerminated(out, size, HostText(base, source), count);
  if (error != 0) {
    out[0] = '\0';
    return crt::ReportInvalidParameter(ctx, base, error);
  }
  return 0;
}

constexpr int LowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
constexpr bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Value of a digit character in bases up to 36, or 36 for anything else.
constexpr int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 36;
}

}  // namespace

KIT_GUEST_DEFINE(Crt::StrcpyS) {
  ctx.r3.s64 = SecureCopy(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, UINT32_MAX);
}

KIT_GUEST_DEFINE(Crt::StrncpyS) {
  const auto [destination, size, source, count] =
      kit::Args<uint32_t, uint32_t, uint32_t, uint32_t>(ctx, base);
  // Copying nothing is no error, even without a source (or, with no room, a destination).
  if (count == 0 && destination == 0 && size == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  if (count == 0 && destination != 0 && size != 0) {
    HostText(base, destination)[0] = '\0';
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.s64 = SecureCopy(ctx, base, destination, size, source, count);
}

void Crt::StrcatS(kit::PPCContext& ctx, uint8_t* base) {
  const auto [destination, size, source] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  if (destination == 0 || size == 0) {
    ctx.r3.s64 = crt::ReportInvalidParameter(ctx, base, kEinval);
    return;
  }
  char* out = HostText(base, destination);
  const size_t used = strnlen(out, size);
  if (used == size || source == 0) {  // an unterminated destination, or no source
    out[0] = '\0';
    ctx.r3.s64 = crt::ReportInvalidParameter(ctx, base, kEinval);
    return;
  }
  const int32_t error = CopyTerminated(out + used, static_cast<uint32_t>(size - used),
                                       HostText(base, source), UINT32_MAX);
  if (error != 0) {
    out[0] = '\0';
    ctx.r3.s64 = crt::ReportInvalidParameter(ctx, base, error);
    return;
  }
  ctx.r3.u64 = 0;
}

void Crt::Stricmp(kit::PPCContext& ctx, uint8_t* base) {
  // The console's answer for a missing text: an error and the largest int.
  constexpr int32_t kCompareError = 0x7FFFFFFF;
  if (ctx.r3.u32 == 0 || ctx.r4.u32 == 0) {
    crt::ReportInvalidParameter(ctx, base, kEinval);
    ctx.r3.s64 = kCompareError;
    return;
  }
  const char* a = HostText(base, ctx.r3.u32);
  const char* b = HostText(base, ctx.r4.u32);
  int difference = 0;
  for (size_t i = 0;; ++i) {
    const int ca = LowerAscii(static_cast<unsigned char>(a[i]));
    difference = ca - LowerAscii(static_cast<unsigned char>(b[i]));
    if (difference != 0 || ca == 0) break;
  }
  ctx.r3.s64 = difference;
}

void Crt::Strncmp(kit::PPCContext& ctx, uint8_t* base) {
  const auto* a = reinterpret_cast<const unsigned char*>(HostText(base, ctx.r3.u32));
  const auto* b = reinterpret_cast<const unsigned char*>(HostText(base, ctx.r4.u32));
  const uint32_t count = ctx.r5.u32;
  int difference = 0;
  for (uint32_t i = 0; i < count; ++i) {
    difference = a[i] - b[i];
    if (difference != 0 || a[i] == 0) break;
  }
  ctx.r3.s64 = difference;
}

KIT_GUEST_DEFINE(Crt::Strstr) {
  const uint32_t text = ctx.r3.u32;
  const char* host_text = HostText(base, text);
  const char* found = std::strstr(host_text, HostText(base, ctx.r4.u32));
  ctx.r3.u64 = found ? text + static_cast<uint32_t>(found - host_text) : 0;
}

void Crt::Strtol(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t text = ctx.r3.u32;
  const uint32_t end_slot = ctx.r4.u32;
  int32_t radix = ctx.r5.s32;
  if (text == 0) {
    crt::ReportInvalidParameter(ctx, base, kEinval);
    if (end_slot != 0) kit::StoreU32(base, end_slot, 0);
    ctx.r3.u64 = 0;
    return;
  }
  const char* s = HostText(base, text);
  uint32_t end = text;  // no number: the end is the start of the text
  int64_t value = 0;
  if (radix == 0 || (radix >= 2 && radix <= 36)) {
    size_t i = 0;
    while (IsSpace(s[i])) ++i;
    const bool negative = s[i] == '-';
    if (s[i] == '-' || s[i] == '+') ++i;
    const bool hex_prefix = s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') && DigitValue(s[i + 2]) < 16;
    if ((radix == 0 || radix == 16) && hex_prefix) {
      radix = 16;
      i += 2;
    } else if (radix == 0) {
      radix = s[i] == '0' ? 8 : 10;
    }
    // The magnitude saturates one past the limit, which is how overflow is seen.
    const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    uint64_t magnitude = 0;
    const size_t first_digit = i;
    for (; DigitValue(s[i]) < radix; ++i) {
      magnitude = std::min(magnitude * static_cast<uint64_t>(radix) + static_cast<uint64_t>(DigitValue(s[i])), limit + 1);
    }
    if (i > first_digit) {
      end = text + static_cast<uint32_t>(i);
      if (magnitude > limit) {
        crt::ErrorNumber() = kErange;
        magnitude = limit;
      }
      value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    }
  } else {
    crt::ErrorNumber() = kEinval;
  }
  if (end_slot != 0) kit::StoreU32(base, end_slot, end);
  ctx.r3.s64 = value;
}

}  // namespace veskara::guest
