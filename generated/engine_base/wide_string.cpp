#include "engine_base/wide_string.h"

#include <algorithm>
#include <vector>

#include "heap/heap.h"
#include "kit/logging.h"
#include "strings/string.h"
#include "veskara_pch.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {
namespace {

using text::Text;

uint32_t Shares(const uint8_t* base, uint32_t t) { return kit::LoadU32(base, t + String::kShareCount); }
uint32_t Capacity(const uint8_t* base, uint32_t t) { return kit::LoadU16(base, t + String::kCapacity); }
uint32_t Length(const uint8_t* base, uint32_t t) { return t ? kit::LoadU16(base, t + String::kLength) : 0; }
void SetLength(uint8_t* base, uint32_t t, uint32_t n) { kit::StoreU16(base, t + String::kLength, static_cast<uint16_t>(n)); }
uint16_t CharAt(const uint8_t* base, uint32_t t, uint32_t i) { return kit::LoadU16(base, t + 2 * i); }
void PutChar(uint8_t* base, uint32_t t, uint32_t i, uint16_t c) { kit::StoreU16(base, t + 2 * i, c); }

uint32_t WideLength(const uint8_t* base, uint32_t t) {
  uint32_t n = 0;
  while (CharAt(base, t, n) != 0) ++n;
  return n;
}

// A block for n characters and the terminator: 2n + 10 bytes, rounded up to 16 when exact,
// else the smallest rung of the ladder above the need (needs of 512 or more as they are).
uint32_t BlockBytes(uint32_t n, bool exact) {
  const uint32_t need = 2 * n + 10;
  if (exact) return (need + 15) & ~15u;
  for (uint32_t size : {32u, 64u, 128u, 256u, 512u}) {
    if (need < size) return size;
  }
  return need;
}

// A new block with one share, length n and its capacity; 0 when the heap has no room.
uint32_t NewBlock(kit::PPCContext& ctx, uint8_t* base, uint32_t n, bool exact) {
  const uint32_t size = BlockBytes(n, exact);
  const uint32_t block = kit::CallU32(ctx, base, Heap::Alloc_address, size, 0u);
  if (block == 0) return 0;
  kit::StoreU32(base, block, 1);
  kit::StoreU16(base, block + 4, static_cast<uint16_t>(n));
  kit::StoreU16(base, block + 6, static_cast<uint16_t>((size - String::kHeaderSize) / 2));
  return block + String::kHeaderSize;
}

// True when the slot holds an unshared block with room for n characters and the terminator.
bool HasOwnRoom(const uint8_t* base, uint32_t slot, uint32_t n) {
  const uint32_t t = Text(base, slot);
  return t != 0 && Shares(base, t) == 1 && Capacity(base, t) > n;
}

// Makes the slot hold a writable text of length n (exact reserve), then copies n characters
// produced by `char_at` and the terminator. A text too long for any block leaves the slot as it was.
template <typename CharAtFn>
void AssignCharacters(kit::PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t n, CharAtFn char_at) {
  if (n > WideString::kMaxLength) return;
  kit::Call(ctx, base, WideString::ReserveExact_address, slot, n, 1u);
  if (!HasOwnRoom(base, slot, n)) return;
  const uint32_t t = Text(base, slot);
  for (uint32_t i = 0; i < n; ++i) PutChar(base, t, i, char_at(i));
  PutChar(base, t, n, 0);
}

void AssignWide(kit::PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t source, uint32_t n) {
  AssignCharacters(ctx, base, slot, n, [&](uint32_t i) { return CharAt(base, source, i); });
}

void AssignNarrow(kit::PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t cstr) {
  const uint32_t n = cstr ? text::CStrLength(base, cstr) : 0;
  AssignCharacters(ctx, base, slot, n, [&](uint32_t i) { return static_cast<uint16_t>(kit::LoadU8(base, cstr + i)); });
}

}  // namespace

KIT_GUEST_DEFINE(WideString::ReserveExact) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t n = ctx.r4.u32;
  const bool exact = ctx.r5.u8 != 0;
  if (n > WideString::kMaxLength) return;  // no block can hold it: the slot stays as it was
  const uint32_t t = Text(base, slot);
  // A block shared with other slots is never written: this slot gets a block of its own.
  if (t != 0 && Shares(base, t) == 1 && Capacity(base, t) >= n + 1) {
    SetLength(base, t, n);
    return;
  }
  if (t != 0) kit::Call(ctx, base, String::Release_address, slot);
  kit::StoreU32(base, slot, NewBlock(ctx, base, n, exact));
}

KIT_GUEST_DEFINE(WideString::Resize) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t n = ctx.r4.u32;
  const uint32_t t = Text(base, slot);
  if (t == 0) {
    kit::Call(ctx, base, WideString::ReserveExact_address, slot, n, 0u);
    return;
  }
  if (Shares(base, t) < 2 && n < Capacity(base, t)) {
    SetLength(base, t, n);
    return;
  }
  if (n > WideString::kMaxLength) return;
  const uint32_t fresh = NewBlock(ctx, base, n, false);
  if (fresh == 0) return;  // no room: the slot keeps its text
  // The old text and its terminator, never more than the new block holds.
  const uint32_t keep = std::min(Length(base, t), n);
  for (uint32_t i = 0; i < keep; ++i) PutChar(base, fresh, i, CharAt(base, t, i));
  PutChar(base, fresh, keep, 0);
  PutChar(base, fresh, n, 0);
  text::DropShare(ctx, base, t);
  kit::StoreU32(base, slot, fresh);
}

KIT_GUEST_DEFINE(WideString::Grow) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t n = std::max(ctx.r4.u32, Length(base, Text(base, slot)));
  kit::Call(ctx, base, WideString::Resize_address, slot, n);
  ctx.r3.u64 = Text(base, slot);
}

KIT_GUEST_DEFINE(WideString::ConstructFromWide) {
  const uint32_t slot = ctx.r3.u32, source = ctx.r4.u32;
  kit::StoreU32(base, slot, 0);
  if (source != 0) AssignWide(ctx, base, slot, source, WideLength(base, source));
}

KIT_GUEST_DEFINE(WideString::ConstructFromWideN) {
  const uint32_t slot = ctx.r3.u32, source = ctx.r4.u32, count = ctx.r5.u32;
  kit::StoreU32(base, slot, 0);
  if (source == 0 || CharAt(base, source, 0) == 0) return;
  AssignWide(ctx, base, slot, source, std::min(WideLength(base, source), count));
}

KIT_GUEST_DEFINE(WideString::InitFromCStr) {
  const uint32_t slot = ctx.r3.u32, cstr = ctx.r4.u32;
  kit::StoreU32(base, slot, 0);
  if (cstr == 0 || kit::LoadU8(base, cstr) == 0) return;
  AssignNarrow(ctx, base, slot, cstr);
}

// A null source assigns the empty text.
KIT_GUEST_DEFINE(WideString::AssignFromWide) {
  const uint32_t slot = ctx.r3.u32, source = ctx.r4.u32;
  AssignWide(ctx, base, slot, source, source ? WideLength(base, source) : 0);
}

KIT_GUEST_DEFINE(String::AssignCStr) { AssignNarrow(ctx, base, ctx.r3.u32, ctx.r4.u32); }

KIT_GUEST_DEFINE(WideString::FormatWide) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t format = ctx.r4.u32;
  const uint32_t arguments = kit::VaStart(ctx, base, 2);
  // The estimate of the text's length from the format and its arguments.
  kit::GuestVaList va(base, arguments);
  uint64_t total = 0;
  uint32_t i = 0;
  auto at = [&](uint32_t k) { return CharAt(base, format, k); };
  auto number = [&]() {
    const uint32_t value = kit::CallU32(ctx, base, WideStrToInt_address, format + 2 * i);
    while (at(i) >= '0' && at(i) <= '9') ++i;
    return value;
  };
  while (at(i) != 0) {
    if (at(i) != '%') {
      ++total;
      ++i;
      continue;
    }
    ++i;
    if (at(i) == '%') {
      ++total;
      ++i;
      continue;
    }
    uint64_t item = 0, width = 0, precision = 0;
    for (;; ++i) {
      if (at(i) == '#') {
        total += 2;
      } else if (at(i) != ' ' && at(i) != '+' && at(i) != '-' && at(i) != '0') {
        break;
      }
    }
    if (at(i) == '*') {
      width = va.NextU32();
      ++i;
    } else {
      width = number();
    }
    if (at(i) == '.') {
      ++i;
      if (at(i) == '*') {
        precision = va.NextU32();
        ++i;
      } else {
        precision = number();
      }
    }
    if (at(i) == 'F' || at(i) == 'L' || at(i) == 'N' || at(i) == 'h' || at(i) == 'l') ++i;
    const uint16_t conversion = at(i);
    if (conversion == 0) break;
    ++i;
    switch (conversion) {
      case 'c':
      case 'C':
        item = 2;
        va.NextU64();
        break;
      case 's':
      case 'S': {
        const uint32_t argument = va.NextU32();
        const uint64_t length = argument == 0    ? 6
                                : conversion == 's' ? WideLength(base, argument)
                                                    : text::CStrLength(base, argument);
        item = std::max<uint64_t>(1, length);
        break;
      }
      case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': case 'p':
        item = std::max<uint64_t>(32, width + precision);
        va.NextU64();
        break;
      case 'e': case 'f': case 'g': case 'G':
        item = std::max<uint64_t>(128, width + precision);
        va.NextU64();
        break;
      case 'n':
        va.NextU64();
        break;
      default:
        if (auto* log = kit::GetLoggerRaw("core")) {
          log->error("String::FormatWide: conversion {} is not supported (format at {:08X})", conversion, format);
        }
        break;
    }
    if (conversion == 'c' || conversion == 'C' || conversion == 's' || conversion == 'S') {
      item = std::max(item, width);
      if (precision != 0 && precision < item) item = precision;
    }
    total += item;
  }
  // A text longer than the estimate gets the room it needs instead of an empty result.
  std::vector<uint16_t> measured;
  const int64_t exact = Crt::FormatWideText(ctx, base, format, arguments, measured);
  const uint64_t room = std::max<uint64_t>(total, exact > 0 ? static_cast<uint64_t>(exact) : 0) + 1;
  const uint64_t needed = std::max<uint64_t>(room, Length(base, Text(base, slot)));
  if (needed > WideString::kMaxLength + 1u) return;
  kit::Call(ctx, base, WideString::Resize_address, slot, static_cast<uint32_t>(needed));
  if (!HasOwnRoom(base, slot, static_cast<uint32_t>(needed) - 1)) return;
  const uint32_t t = Text(base, slot);
  kit::CallHost(ctx, base, &Crt::VswprintfS, t, static_cast<uint32_t>(room), format, arguments);
  SetLength(base, t, WideLength(base, t));
}

KIT_GUEST_DEFINE(WideStrLen) { ctx.r3.u64 = WideLength(base, ctx.r3.u32); }

KIT_GUEST_DEFINE(WideStrCopy) {
  const uint32_t destination = ctx.r3.u32, source = ctx.r4.u32;
  if (source != 0) {
    uint32_t i = 0;
    do {
      PutChar(base, destination, i, CharAt(base, source, i));
    } while (CharAt(base, source, i++) != 0);
  }
  ctx.r3.u64 = destination;
}

KIT_GUEST_DEFINE(WideStrFind) {
  const uint32_t t = ctx.r3.u32, pattern = ctx.r4.u32;
  ctx.r3.u64 = 0;
  if (t == 0 || pattern == 0) return;
  const uint32_t length = WideLength(base, t), pattern_length = WideLength(base, pattern);
  if (pattern_length == 0) return;
  for (uint32_t i = 0; i < length; ++i) {
    if (CharAt(base, t, i) != CharAt(base, pattern, 0)) continue;
    if (i + pattern_length > length) return;
    uint32_t k = 1;
    while (k < pattern_length && CharAt(base, t, i + k) == CharAt(base, pattern, k)) ++k;
    if (k == pattern_length) {
      ctx.r3.u64 = t + 2 * i;
      return;
    }
  }
}

KIT_GUEST_DEFINE(WideStrCompare) {
  const uint32_t a = ctx.r3.u32, b = ctx.r4.u32;
  const uint32_t la = WideLength(base, a), lb = WideLength(base, b);
  for (uint32_t i = 0; i < std::min(la, lb); ++i) {
    const uint16_t ca = CharAt(base, a, i), cb = CharAt(base, b, i);
    if (ca != cb) {
      ctx.r3.s64 = ca < cb ? -1 : 1;
      return;
    }
  }
  ctx.r3.s64 = la < lb ? -1 : la > lb ? 1 : 0;
}

KIT_GUEST_DEFINE(WideStrToInt) {
  const uint32_t t = ctx.r3.u32;
  uint32_t value = 0;
  for (uint32_t i = 0;; ++i) {
    const uint16_t c = CharAt(base, t, i);
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  ctx.r3.u64 = value;
}

KIT_GUEST_DEFINE(FormatText) {
  const uint32_t buffer = ctx.r3.u32, capacity = ctx.r4.u32, format = ctx.r5.u32;
  const uint32_t arguments = kit::VaStart(ctx, base, 3);
  kit::CallHost(ctx, base, &Crt::VswprintfS, buffer, capacity, format, arguments);
}

}  // namespace veskara::guest
