#include "strings/string.h"

#include <algorithm>

#include "heap/heap.h"
#include "kit/logging.h"
#include "xlib/crt/crt.h"
#include "veskara_pch.h"

namespace veskara::guest {
namespace text {

bool HasOwnRoom(const uint8_t* base, uint32_t slot, uint32_t length) {
  const uint32_t t = Text(base, slot);
  return t != 0 && kit::LoadU32(base, t + String::kShareCount) == 1 &&
         kit::LoadU16(base, t + String::kCapacity) > length;
}

void DropShare(kit::PPCContext& ctx, uint8_t* base, uint32_t t) {
  if (t == 0) return;
  const uint32_t count = kit::LoadU32(base, t + String::kShareCount);
  if (count <= 1) {
    kit::Call(ctx, base, Heap::Free_address, t - String::kHeaderSize);
  } else {
    kit::StoreU32(base, t + String::kShareCount, count - 1);
  }
}

}  // namespace text

namespace {

using text::LengthOf;
using text::Text;

uint32_t Capacity(const uint8_t* base, uint32_t t) { return kit::LoadU16(base, t + String::kCapacity); }
uint32_t Shares(const uint8_t* base, uint32_t t) { return kit::LoadU32(base, t + String::kShareCount); }

// Block size for a text of `length` characters: the size classes, or the exact multiple of 16.
uint32_t BlockSize(uint32_t length, bool exact) {
  const uint32_t total = length + 1 + String::kHeaderSize;
  if (exact) return (total + 15) & ~15u;
  for (uint32_t size : {32u, 64u, 128u, 256u, 512u}) {
    if (total < size) return size;
  }
  return total;
}

// A new block of `size` bytes holding one share and `length` characters (not initialised), or 0
// when the heap has no room. The slot is not touched.
uint32_t NewBlock(kit::PPCContext& ctx, uint8_t* base, uint32_t size, uint32_t length) {
  const uint32_t block = kit::CallU32(ctx, base, Heap::Alloc_address, size, 0u);
  if (block == 0) return 0;
  kit::StoreU32(base, block, 1);
  kit::StoreU16(base, block + 4, static_cast<uint16_t>(length));
  kit::StoreU16(base, block + 6, static_cast<uint16_t>(size - String::kHeaderSize));
  return block + String::kHeaderSize;
}

void SetLength(uint8_t* base, uint32_t t, uint32_t length) {
  kit::StoreU16(base, t + String::kLength, static_cast<uint16_t>(length));
}

void CopyCString(kit::PPCContext& ctx, uint8_t* base, uint32_t destination, uint32_t size,
                 uint32_t source) {
  kit::Call(ctx, base, Crt::StrcpyS_address, destination, size, source);
}

// Copies `count` characters and a terminator.
void CopyCharacters(kit::PPCContext& ctx, uint8_t* base, uint32_t destination, uint32_t source,
                    uint32_t count) {
  if (count) kit::Call(ctx, base, Crt::Memcpy_address, destination, source, count);
  kit::StoreU8(base, destination + count, 0);
}

// Assignment from a C string into a block of the slot's own (an empty C string gives an empty
// block); a null C string leaves the null string.
void AssignFromCString(kit::PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t cstr) {
  if (cstr == 0) {
    text::DropShare(ctx, base, Text(base, slot));
    kit::StoreU32(base, slot, 0);
    return;
  }
  const uint32_t length = text::CStrLength(base, cstr);
  if (length > String::kMaxLength) {  // no block can hold it: the string ends up null
    text::DropShare(ctx, base, Text(base, slot));
    kit::StoreU32(base, slot, 0);
    return;
  }
  kit::Call(ctx, base, String::Reserve_address, slot, length, 1u);
  if (!text::HasOwnRoom(base, slot, length)) return;
  CopyCString(ctx, base, Text(base, slot), length + 1, cstr);
}

// A new exact block holding the first `length` characters of a C string, or the null string
// for length 0. The slot is constructed: whatever it held is not released.
void ConstructCopy(kit::PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t cstr,
                   uint32_t length) {
  kit::StoreU32(base, slot, 0);
  if (length == 0 || length > String::kMaxLength) return;
  kit::Call(ctx, base, String::Reserve_address, slot, length, 1u);
  if (!text::HasOwnRoom(base, slot, length)) return;
  CopyCharacters(ctx, base, Text(base, slot), cstr, length);
}

void MapCase(kit::PPCContext& ctx, uint8_t* base, uint32_t slot, char from, char to) {
  kit::Call(ctx, base, String::MakeUnique_address, slot);
  const uint32_t t = Text(base, slot);
  // A block that is still shared (no room for a private copy) is never written.
  if (t == 0 || Shares(base, t) != 1) return;
  const uint32_t length = LengthOf(base, t);
  for (uint32_t i = 0; i < length; ++i) {
    const uint8_t c = kit::LoadU8(base, t + i);
    if (c >= from && c <= from + 25) kit::StoreU8(base, t + i, static_cast<uint8_t>(c - from + to));
  }
}

}  // namespace

KIT_GUEST_DEFINE(String::ParseDecimalDigits) {
  uint32_t at = ctx.r3.u32;
  uint32_t value = 0;
  for (uint8_t c = kit::LoadU8(base, at); c >= '0' && c <= '9'; c = kit::LoadU8(base, ++at)) {
    value = value * 10 + (c - '0');
  }
  ctx.r3.u64 = value;
}

KIT_GUEST_DEFINE(String::Length) { ctx.r3.u64 = LengthOf(base, Text(base, ctx.r3.u32)); }

KIT_GUEST_DEFINE(String::ReleaseBuffer) {
  const uint32_t t = Text(base, ctx.r3.u32);
  if (t != 0) SetLength(base, t, text::CStrLength(base, t));
}

KIT_GUEST_DEFINE(String::Compare) {
  const uint32_t a = Text(base, ctx.r3.u32);
  const uint32_t b = Text(base, ctx.r4.u32);
  int32_t result = 0;
  if (a != b) {
    const uint32_t la = LengthOf(base, a);
    const uint32_t lb = LengthOf(base, b);
    const uint32_t shorter = std::min(la, lb);
    for (uint32_t i = 0; i < shorter && result == 0; ++i) {
      const int8_t ca = kit::LoadS8(base, a + i);
      const int8_t cb = kit::LoadS8(base, b + i);
      if (ca != cb) result = ca < cb ? -1 : 1;
    }
    if (result == 0 && la != lb) result = lb < la ? 1 : -1;
  }
  ctx.r3.s64 = result;
}

KIT_GUEST_DEFINE(String::Equals) {
  const uint32_t a = Text(base, ctx.r3.u32);
  const uint32_t b = Text(base, ctx.r4.u32);
  bool equal = a == b;
  if (!equal) {
    const uint32_t length = LengthOf(base, a);
    equal = length == LengthOf(base, b);
    for (uint32_t i = 0; equal && i < length; ++i) {
      equal = kit::LoadU8(base, a + i) == kit::LoadU8(base, b + i);
    }
  }
  ctx.r3.u64 = equal ? 1 : 0;
}

KIT_GUEST_DEFINE(String::MakeUnique) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t t = Text(base, slot);
  if (t == 0 || Shares(base, t) <= 1) return;
  const uint32_t size = Capacity(base, t) + String::kHeaderSize;
  const uint32_t copy = kit::CallU32(ctx, base, Heap::Alloc_address, size, 0u);
  if (copy == 0) return;  // the block stays shared; writers test for that
  kit::Call(ctx, base, Crt::Memcpy_address, copy, t - String::kHeaderSize, size);
  kit::StoreU32(base, copy, 1);
  kit::StoreU32(base, t + String::kShareCount, Shares(base, t) - 1);
  kit::StoreU32(base, slot, copy + String::kHeaderSize);
}

KIT_GUEST_DEFINE(String::ToUpper) { MapCase(ctx, base, ctx.r3.u32, 'a', 'A'); }
KIT_GUEST_DEFINE(String::ToLower) { MapCase(ctx, base, ctx.r3.u32, 'A', 'a'); }

KIT_GUEST_DEFINE(String::Reserve) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t length = ctx.r4.u32 & 0xFFFF;
  const bool exact = ctx.r5.u8 != 0;
  const uint32_t t = Text(base, slot);
  if (t != 0 && Shares(base, t) == 1 && Capacity(base, t) >= length + 1) {
    SetLength(base, t, length);
    return;
  }
  text::DropShare(ctx, base, t);
  kit::StoreU32(base, slot, 0);
  if (length > String::kMaxLength) return;  // no 16-bit capacity can describe the block
  kit::StoreU32(base, slot, NewBlock(ctx, base, BlockSize(length, exact), length));
}

KIT_GUEST_DEFINE(String::Resize) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t length = ctx.r4.u32 & 0xFFFF;
  const uint32_t t = Text(base, slot);
  if (t == 0) {
    kit::Call(ctx, base, String::Reserve_address, slot, length, 0u);
    return;
  }
  if (Shares(base, t) < 2 && length < Capacity(base, t)) {
    SetLength(base, t, length);
    return;
  }
  if (length > String::kMaxLength) return;
  const uint32_t fresh = NewBlock(ctx, base, BlockSize(length, false), length);
  if (fresh == 0) return;  // the old block is kept, untouched
  CopyCharacters(ctx, base, fresh, t, std::min(LengthOf(base, t), length));
  text::DropShare(ctx, base, t);
  kit::StoreU32(base, slot, fresh);
}

KIT_GUEST_DEFINE(String::ConstructFromCStr) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t cstr = ctx.r4.u32;
  ConstructCopy(ctx, base, slot, cstr, cstr ? text::CStrLength(base, cstr) : 0);
}

KIT_GUEST_DEFINE(String::ConstructFromCStrN) {
  const auto [slot, cstr, count] = kit::Args<uint32_t, uint32_t, int32_t>(ctx, base);
  int32_t length = cstr ? static_cast<int32_t>(text::CStrLength(base, cstr)) : 0;
  if (count < length) length = count;
  ConstructCopy(ctx, base, slot, cstr, length > 0 ? static_cast<uint32_t>(length) : 0);
}

KIT_GUEST_DEFINE(String::GetBuffer) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t minimum = ctx.r4.u32 & 0xFFFF;
  const uint32_t length = std::max(minimum, LengthOf(base, Text(base, slot)));
  kit::Call(ctx, base, String::Resize_address, slot, length);
  // Without room of its own the caller gets no buffer to write into.
  ctx.r3.u64 = text::HasOwnRoom(base, slot, length) ? Text(base, slot) : 0;
}

KIT_GUEST_DEFINE(String::Assign) { AssignFromCString(ctx, base, ctx.r3.u32, ctx.r4.u32); }

KIT_GUEST_DEFINE(String::Append) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t source_slot = ctx.r4.u32;
  const uint32_t old_length = LengthOf(base, Text(base, slot));
  const uint32_t added = LengthOf(base, Text(base, source_slot));
  const uint32_t length = old_length + added;
  if (length > String::kMaxLength) return;  // too long for a block: the text stays as it is
  kit::Call(ctx, base, String::Resize_address, slot, length);
  if (!text::HasOwnRoom(base, slot, length)) return;
  // Read the source after the resize: a string appended to itself now has a block of its own.
  const uint32_t source = Text(base, source_slot);
  const uint32_t t = Text(base, slot);
  if (source == t) {
    // Appending a string to itself: the first half is the source.
    CopyCharacters(ctx, base, t + old_length, t, added);
  } else {
    CopyCString(ctx, base, t + old_length, added + 1, source ? source : String::kEmptyTextAddress);
  }
}

KIT_GUEST_DEFINE(String::AppendCStr) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t cstr = ctx.r4.u32;
  if (cstr == 0) return;
  const uint32_t old_length = LengthOf(base, Text(base, slot));
  const uint32_t added = text::CStrLength(base, cstr);
  const uint32_t length = old_length + added;
  if (length > String::kMaxLength) return;  // too long for a block: the text stays as it is
  kit::Call(ctx, base, String::Resize_address, slot, length);
  if (!text::HasOwnRoom(base, slot, length)) return;
  CopyCString(ctx, base, Text(base, slot) + old_length, added + 1, cstr);
}

KIT_GUEST_DEFINE(String::ConstructCStrConcat) {
  const auto [slot, cstr, source] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  kit::Call(ctx, base, String::ConstructFromCStr_address, slot, cstr);
  kit::Call(ctx, base, String::Append_address, slot, source);
}

KIT_GUEST_DEFINE(String::ConstructConcat) {
  const auto [slot, source, cstr] = kit::Args<uint32_t, uint32_t, uint32_t>(ctx, base);
  kit::StoreU32(base, slot, Text(base, source));
  kit::Call(ctx, base, String::ConstructShared_address, slot);
  kit::Call(ctx, base, String::AppendCStr_address, slot, cstr);
}

KIT_GUEST_DEFINE(String::GetToken) {
  const uint32_t result = ctx.r3.u32;
  const uint32_t source = Text(base, ctx.r4.u32);
  const uint32_t index = ctx.r5.u32;
  const uint32_t delimiters = Text(base, ctx.r6.u32);
  const bool keep_empty = ctx.r7.u8 != 0;
  // The result is a string returned by value: its slot is constructed here, whatever it held.
  kit::StoreU32(base, result, 0);
  uint32_t number = 0;
  text::WalkTokens(base, source, delimiters, keep_empty, [&](uint32_t start, uint32_t end) {
    if (number++ != index) return true;
    kit::GuestFrame frame(ctx, base, 8);
    const uint32_t token = frame.Local(0);
    kit::Call(ctx, base, String::ConstructFromCStrN_address, token, start, end - start);
    kit::Call(ctx, base, String::AssignShared_address, result, token);
    kit::Call(ctx, base, String::Release_address, token);
    return false;
  });
}

KIT_GUEST_DEFINE(String::Format) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t format = ctx.r4.u32;
  const uint32_t arguments = kit::VaStart(ctx, base, 2);
  kit::GuestVaList va(base, arguments);
  uint64_t total = 0;  // wide enough that no width or precision can wrap it
  uint32_t at = format;
  for (uint8_t c = kit::LoadU8(base, at); c != 0; c = kit::LoadU8(base, at)) {
    ++at;
    if (c != '%') {
      ++total;
      continue;
    }
    if (kit::LoadU8(base, at) == '%') {
      ++at;
      ++total;
      continue;
    }
    uint32_t width = 0;
    bool star_width = false;
    for (uint8_t f = kit::LoadU8(base, at); f != 0 && f <= '0'; f = kit::LoadU8(base, ++at)) {
      if (f == '#') {
        total += 2;
      } else if (f == '*') {
        // A negative width argument means left alignment in that many characters.
        const int32_t w = va.NextS32();
        width = w < 0 ? 0u - static_cast<uint32_t>(w) : static_cast<uint32_t>(w);
        star_width = true;
      } else if (f != ' ' && f != '+' && f != '-' && f != '0') {
        break;
      }
    }
    if (!star_width) {
      width = kit::CallU32(ctx, base, String::ParseDecimalDigits_address, at);
      while (kit::LoadU8(base, at) >= '0' && kit::LoadU8(base, at) <= '9') ++at;
    }
    uint32_t precision = 0;
    if (kit::LoadU8(base, at) == '.') {
      ++at;
      if (kit::LoadU8(base, at) == '*') {
        // A negative precision argument counts as none.
        const int32_t p = va.NextS32();
        precision = p < 0 ? 0u : static_cast<uint32_t>(p);
        ++at;
      } else {
        precision = kit::CallU32(ctx, base, String::ParseDecimalDigits_address, at);
        while (kit::LoadU8(base, at) >= '0' && kit::LoadU8(base, at) <= '9') ++at;
      }
    }
    const uint8_t modifier = kit::LoadU8(base, at);
    if (modifier == 'F' || modifier == 'L' || modifier == 'N' || modifier == 'h' || modifier == 'l') ++at;
    const uint8_t conversion = kit::LoadU8(base, at);
    if (conversion != 0) ++at;
    switch (conversion) {
      case 'c':
      case 'C':
        total += 2;
        va.NextU64();
        break;
      case 's':
      case 'S': {
        const uint32_t argument = va.NextU32();
        uint32_t length = 0;
        if (argument != 0 && conversion == 's') {
          length = text::CStrLength(base, argument);
        } else if (argument != 0) {
          while (kit::LoadU16(base, argument + 2 * length) != 0) ++length;
        }
        length = std::max(length, 1u);
        if (precision != 0) length = std::min(length, precision);
        total += std::max(length, width);
        break;
      }
      case 'd':
      case 'i':
      case 'o':
      case 'p':
      case 'u':
      case 'x':
      case 'X':
        total += std::max<uint64_t>(32u, uint64_t{width} + precision);
        va.NextU64();
        break;
      case 'e':
      case 'f':
      case 'g':
      case 'G':
        total += std::max<uint64_t>(128u, uint64_t{width} + precision);
        va.NextF64();
        break;
      case 'n':
        va.NextU64();
        break;
      default:
        if (auto* log = kit::GetLoggerRaw("core")) {
          log->error("String::Format: conversion '{}' is not supported (format at {:08X})",
                     static_cast<char>(conversion), format);
        }
        break;
    }
  }
  const uint64_t estimate = total + 1;
  const uint32_t room = static_cast<uint32_t>(
      std::min<uint64_t>(std::max<uint64_t>(estimate, LengthOf(base, Text(base, slot))), 0xFFFF));
  kit::Call(ctx, base, String::Resize_address, slot, room);
  if (!text::HasOwnRoom(base, slot, room)) return;
  const uint32_t t = Text(base, slot);
  // The runtime's vsprintf_s has no guest address of its own: it is reached directly.
  kit::CallHost(ctx, base, &Crt::VsprintfS, t, static_cast<uint32_t>(std::min<uint64_t>(estimate, room)), format,
                arguments);
  SetLength(base, t, text::CStrLength(base, t));
}

KIT_GUEST_DEFINE(String::IsEmpty) {
  const uint32_t t = Text(base, ctx.r3.u32);
  ctx.r3.u64 = t == 0 || LengthOf(base, t) == 0 ? 1 : 0;
}

KIT_GUEST_DEFINE(String::ConstructShared) {
  const uint32_t t = Text(base, ctx.r3.u32);
  if (t == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t count = Shares(base, t) + 1;
  kit::StoreU32(base, t + String::kShareCount, count);
  ctx.r3.u64 = count;
}

KIT_GUEST_DEFINE(String::Release) {
  const uint32_t slot = ctx.r3.u32;
  text::DropShare(ctx, base, Text(base, slot));
  kit::StoreU32(base, slot, 0);
}

KIT_GUEST_DEFINE(String::AssignShared) {
  const uint32_t slot = ctx.r3.u32;
  const uint32_t old_text = Text(base, slot);
  const uint32_t t = Text(base, ctx.r4.u32);
  if (old_text == t) return;
  if (t != 0) kit::StoreU32(base, t + String::kShareCount, Shares(base, t) + 1);
  text::DropShare(ctx, base, old_text);
  kit::StoreU32(base, slot, t);
}

}  // namespace veskara::guest
