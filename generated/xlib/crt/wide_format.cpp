// The wide formatted print of the console C runtime: vswprintf_s over 16-bit big-endian text.
// Text and string conversions are handled here; every numeric conversion is handed, as an
// 8-bit conversion of its own, to the guest printf engine and its digits widened.
#include <string>
#include <vector>

#include "kit/guest_format.h"
#include "veskara_pch.h"
#include "xlib/crt/crt.h"
#include "xlib/crt/crt_errors.h"

namespace veskara::guest {
namespace {

constexpr uint32_t kSpecRoom = 64;  // the longest 8-bit conversion handed on, terminator included
// No text of 16-bit characters is longer: a field or text beyond it cannot be stored anywhere.
constexpr uint64_t kLongest = 0x10000;

uint16_t CharAt(const uint8_t* base, uint32_t text, uint32_t i) { return kit::LoadU16(base, text + 2 * i); }

bool IsDigit(uint16_t c) { return c >= '0' && c <= '9'; }

// Appends `text` padded to `width` (on the right with '-').
void PutPadded(std::vector<uint16_t>& out, const std::vector<uint16_t>& text, int64_t width, bool left) {
  const int64_t pad = width > static_cast<int64_t>(text.size()) ? width - static_cast<int64_t>(text.size()) : 0;
  if (!left) out.insert(out.end(), static_cast<size_t>(pad), ' ');
  out.insert(out.end(), text.begin(), text.end());
  if (left) out.insert(out.end(), static_cast<size_t>(pad), ' ');
}

}  // namespace

int64_t Crt::FormatWideText(kit::PPCContext& ctx, uint8_t* base, uint32_t format, uint32_t arguments,
                            std::vector<uint16_t>& out) {
  kit::GuestVaList va(base, arguments);
  kit::GuestFrame frame(ctx, base, kSpecRoom);
  const uint32_t spec_at = frame.Local(0);
  uint32_t i = 0;
  for (;;) {
    const uint16_t c = CharAt(base, format, i);
    if (c == 0) break;
    if (c != '%') {
      out.push_back(c);
      ++i;
      continue;
    }
    const uint32_t start = i++;
    if (CharAt(base, format, i) == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    bool left = false;
    while (true) {
      const uint16_t f = CharAt(base, format, i);
      if (f != '-' && f != '+' && f != ' ' && f != '#' && f != '0') break;
      left = left || f == '-';
      ++i;
    }
    int64_t width = 0;
    int64_t precision = -1;
    // '*' values are read here for strings; numeric conversions re-read them through the engine,
    // so the argument list is rewound for those.
    const uint32_t va_at_spec = va.address();
    if (CharAt(base, format, i) == '*') {
      width = va.NextS32();
      if (width < 0) left = true, width = -width;
      ++i;
    } else {
      while (IsDigit(CharAt(base, format, i))) width = width * 10 + (CharAt(base, format, i++) - '0');
    }
    if (CharAt(base, format, i) == '.') {
      ++i;
      precision = 0;
      if (CharAt(base, format, i) == '*') {
        precision = va.NextS32();
        ++i;
      } else {
        while (IsDigit(CharAt(base, format, i))) precision = precision * 10 + (CharAt(base, format, i++) - '0');
      }
    }
    char size = 0;
    while (true) {
      const uint16_t m = CharAt(base, format, i);
      if (m != 'h' && m != 'l' && m != 'w' && m != 'L' && m != 'I' && m != '6' && m != '4') break;
      if (size == 0 || m == 'h' || m == 'l' || m == 'w') size = static_cast<char>(m);
      ++i;
    }
    const uint16_t conversion = CharAt(base, format, i++);
    std::vector<uint16_t> item;
    if (conversion == 's' || conversion == 'S' || conversion == 'c' || conversion == 'C') {
      // Lower case is the wide form, upper case the narrow one; h and l/w force either.
      const bool upper = conversion == 'S' || conversion == 'C';
      const bool wide = size == 'h' ? false : (size == 'l' || size == 'w') ? true : !upper;
      if (conversion == 'c' || conversion == 'C') {
        const uint32_t value = va.NextU32();
        item.push_back(static_cast<uint16_t>(wide ? value & 0xFFFF : value & 0xFF));
      } else {
        const uint32_t text = va.NextU32();
        if (text == 0) {
          for (char n : std::string_view("(null)")) item.push_back(static_cast<uint8_t>(n));
        } else {
          for (uint32_t k = 0; precision < 0 || k < static_cast<uint64_t>(precision); ++k) {
            const uint16_t ch = wide ? CharAt(base, text, k) : kit::LoadU8(base, text + k);
            if (ch == 0) break;
            item.push_back(ch);
          }
        }
      }
      if (width > static_cast<int64_t>(kLongest)) return -1;
      PutPadded(out, item, width, left);
      if (out.size() > kLongest) return -1;
      continue;
    }
    // A numeric conversion: the same characters as an 8-bit conversion for the engine.
    const uint32_t spec_length = i - start;
    if (spec_length + 1 > kSpecRoom) return -1;
    for (uint32_t k = 0; k < spec_length; ++k) {
      const uint16_t ch = CharAt(base, format, start + k);
      if (ch > 0x7F) return -1;
      kit::StoreU8(base, spec_at + k, static_cast<uint8_t>(ch));
    }
    kit::StoreU8(base, spec_at + spec_length, 0);
    kit::GuestVaList numbers(base, va_at_spec);
    std::string digits(256, '\0');
    kit::FormatOutput output(digits.data(), digits.size());
    if (!kit::FormatGuestText(base, spec_at, numbers, output)) return -1;
    if (output.length() > kLongest) return -1;
    if (output.length() > output.stored()) {  // a very wide field: measure, then format in full
      digits.assign(output.length(), '\0');
      kit::GuestVaList again(base, va_at_spec);
      kit::FormatOutput full(digits.data(), digits.size());
      kit::FormatGuestText(base, spec_at, again, full);
    }
    for (uint64_t k = 0; k < output.length(); ++k) out.push_back(static_cast<uint8_t>(digits[k]));
    va = numbers;
    if (out.size() > kLongest) return -1;
  }
  return static_cast<int64_t>(out.size());
}

void Crt::VswprintfS(kit::PPCContext& ctx, uint8_t* base) {
  const uint32_t buffer = ctx.r3.u32, count = ctx.r4.u32, format = ctx.r5.u32, arguments = ctx.r6.u32;
  if (buffer == 0 || count == 0) {
    crt::ReportInvalidParameter(ctx, base, crt::kEinval);
    ctx.r3.s64 = -1;
    return;
  }
  std::vector<uint16_t> text;
  const int64_t length = format != 0 ? FormatWideText(ctx, base, format, arguments, text) : -1;
  if (length < 0 || static_cast<uint64_t>(length) > count - 1u) {
    kit::StoreU16(base, buffer, 0);
    crt::ReportInvalidParameter(ctx, base, length < 0 ? crt::kEinval : crt::kErange);
    ctx.r3.s64 = -1;
    return;
  }
  for (uint32_t k = 0; k < text.size(); ++k) kit::StoreU16(base, buffer + 2 * k, text[k]);
  kit::StoreU16(base, buffer + 2 * static_cast<uint32_t>(length), 0);
  ctx.r3.s64 = length;
}

}  // namespace veskara::guest
