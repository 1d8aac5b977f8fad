#include "kit/guest_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/memory.h"

namespace kit {
namespace {

// Widths and precisions are ints on the console.
constexpr uint64_t kMaxField = 0x7FFFFFFF;
// Past this many digits after the point every digit of a double is 0 (the smallest subnormal
// has 1074), so longer precisions are formatted to it and padded with zeros.
constexpr int64_t kMaxExactDigits = 1100;

enum class Length { kDefault, kChar, kShort, kLong, kLongLong, kLongDouble };

struct Field {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  bool zero = false;
  uint64_t width = 0;
  int64_t precision = -1;  // -1: none given
  Length length = Length::kDefault;
};

// Writes a field of `body_length` characters, padded to the width. `put_body` writes the body;
// when zero padding applies, `put_prefix` writes what stands before the zeros (sign, 0x).
template <typename PutPrefix, typename PutBody>
void PutPadded(FormatOutput& out, const Field& field, uint64_t body_length, bool zero_pad,
               PutPrefix put_prefix, PutBody put_body) {
  const uint64_t padding = field.width > body_length ? field.width - body_length : 0;
  if (field.left) {
    put_prefix();
    put_body();
    out.Repeat(' ', padding);
  } else if (zero_pad) {
    put_prefix();
    out.Repeat('0', padding);
    put_body();
  } else {
    out.Repeat(' ', padding);
    put_prefix();
    put_body();
  }
}

void PutInteger(FormatOutput& out, const Field& field, uint64_t magnitude, std::string_view prefix,
                unsigned radix, bool upper) {
  const char* digit_chars = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[64];
  size_t count = 0;
  for (uint64_t v = magnitude; v != 0; v /= radix) digits[count++] = digit_chars[v % radix];
  std::reverse(digits, digits + count);
  const uint64_t minimum = field.precision < 0 ? 1 : static_cast<uint64_t>(field.precision);
  uint64_t zeros = minimum > count ? minimum - count : 0;
  if (radix == 8 && field.alternate && zeros == 0 && (count == 0 || digits[0] != '0')) zeros = 1;
  const uint64_t body = prefix.size() + zeros + count;
  PutPadded(
      out, field, body, field.zero && field.precision < 0, [&] { out.Put(prefix); },
      [&] {
        out.Repeat('0', zeros);
        out.Put(std::string_view(digits, count));
      });
}

std::string_view SignPrefix(const Field& field, bool negative) {
  if (negative) return "-";
  if (field.plus) return "+";
  if (field.space) return " ";
  return "";
}

// One floating conversion by the host's formatter, which gives the C library's digits.
void PutFloating(FormatOutput& out, const Field& field, char conversion, double value) {
  int64_t precision = field.precision < 0 ? 6 : field.precision;
  uint64_t extra_zeros = 0;
  if (precision > kMaxExactDigits) {
    // %g drops trailing zeros unless '#' keeps them.
    const bool keeps_zeros = field.alternate || (conversion != 'g' && conversion != 'G');
    extra_zeros = keeps_zeros ? static_cast<uint64_t>(precision - kMaxExactDigits) : 0;
    precision = kMaxExactDigits;
  }
  std::string host_format = "%";
  if (field.plus) host_format += '+';
  if (field.space) host_format += ' ';
  if (field.alternate) host_format += '#';
  host_format += '.';
  host_format += std::to_string(precision);
  host_format += conversion;
  const int size = std::snprintf(nullptr, 0, host_format.c_str(), value);
  std::vector<char> text(static_cast<size_t>(size) + 1);
  std::snprintf(text.data(), text.size(), host_format.c_str(), value);
  std::string_view body(text.data(), static_cast<size_t>(size));
  if (!std::isfinite(value)) extra_zeros = 0;

  // The zeros past the exact digits belong before an exponent.
  const size_t exponent = body.find_first_of("eE");
  const std::string_view mantissa = body.substr(0, exponent);
  const std::string_view tail = exponent == std::string_view::npos ? "" : body.substr(exponent);
  const size_t sign_length = !body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ') ? 1 : 0;
  PutPadded(
      out, field, body.size() + extra_zeros, field.zero && std::isfinite(value),
      [&] { out.Put(body.substr(0, sign_length)); },
      [&] {
        out.Put(mantissa.substr(sign_length));
        out.Repeat('0', extra_zeros);
        out.Put(tail);
      });
}

void PutText(FormatOutput& out, const Field& field, std::string_view text) {
  PutPadded(out, field, text.size(), false, [] {}, [&] { out.Put(text); });
}

// Reads a run of decimal digits, saturating at kMaxField.
uint64_t ReadNumber(const char*& f) {
  uint64_t value = 0;
  for (; *f >= '0' && *f <= '9'; ++f) value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(*f - '0'), kMaxField);
  return value;
}

// Reads flags, width, precision and length of a conversion; f is past the '%'.
Field ReadField(const char*& f, GuestVaList& args) {
  Field field;
  for (;; ++f) {
    if (*f == '-') field.left = true;
    else if (*f == '+') field.plus = true;
    else if (*f == ' ') field.space = true;
    else if (*f == '#') field.alternate = true;
    else if (*f == '0') field.zero = true;
    else break;
  }
  if (*f == '*') {
    ++f;
    const int64_t width = args.NextS32();
    if (width < 0) field.left = true;
    field.width = static_cast<uint64_t>(width < 0 ? -width : width);
  } else {
    field.width = ReadNumber(f);
  }
  if (*f == '.') {
    ++f;
    if (*f == '*') {
      ++f;
      const int32_t precision = args.NextS32();
      field.precision = precision < 0 ? -1 : precision;
    } else {
      field.precision = static_cast<int64_t>(ReadNumber(f));
    }
  }
  if (f[0] == 'h' && f[1] == 'h') {
    field.length = Length::kChar;
    f += 2;
  } else if (f[0] == 'h') {
    field.length = Length::kShort;
    f += 1;
  } else if (f[0] == 'l' && f[1] == 'l') {
    field.length = Length::kLongLong;
    f += 2;
  } else if (f[0] == 'l') {
    field.length = Length::kLong;
    f += 1;
  } else if (f[0] == 'L') {
    field.length = Length::kLongDouble;
    f += 1;
  } else if (f[0] == 'I' && f[1] == '6' && f[2] == '4') {
    field.length = Length::kLongLong;
    f += 3;
  }
  return field;
}

bool IsIntegerLength(Length length) { return length != Length::kLongDouble; }

// The integer argument of a conversion, as the console passes it: int, short, long (32 bits)
// or long long, each in its own 8-byte slot.
int64_t NextSigned(GuestVaList& args, Length length) {
  const uint64_t slot = args.NextU64();
  switch (length) {
    case Length::kChar: return static_cast<int8_t>(slot);
    case Length::kShort: return static_cast<int16_t>(slot);
    case Length::kLongLong: return static_cast<int64_t>(slot);
    default: return static_cast<int32_t>(slot);
  }
}
uint64_t NextUnsigned(GuestVaList& args, Length length) {
  const uint64_t slot = args.NextU64();
  switch (length) {
    case Length::kChar: return static_cast<uint8_t>(slot);
    case Length::kShort: return static_cast<uint16_t>(slot);
    case Length::kLongLong: return slot;
    default: return static_cast<uint32_t>(slot);
  }
}

bool FormatConversion(const uint8_t* base, char conversion, const Field& field,
                      GuestVaList& args, FormatOutput& out) {
  switch (conversion) {
    case 'd':
    case 'i': {
      if (!IsIntegerLength(field.length)) return false;
      const int64_t value = NextSigned(args, field.length);
      const uint64_t magnitude = value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
      PutInteger(out, field, magnitude, SignPrefix(field, value < 0), 10, false);
      return true;
    }
    case 'u':
    case 'o':
    case 'x':
    case 'X': {
      if (!IsIntegerLength(field.length)) return false;
      const uint64_t value = NextUnsigned(args, field.length);
      const unsigned radix = conversion == 'u' ? 10 : conversion == 'o' ? 8 : 16;
      std::string_view prefix;
      if (field.alternate && value != 0 && radix == 16) prefix = conversion == 'x' ? "0x" : "0X";
      PutInteger(out, field, value, prefix, radix, conversion == 'X');
      return true;
    }
    case 'p': {
      if (field.length != Length::kDefault) return false;
      Field pointer = field;
      pointer.precision = 8;
      PutInteger(out, pointer, args.NextU32(), "", 16, true);
      return true;
    }
    case 'c': {
      if (field.length != Length::kDefault && field.length != Length::kShort) return false;
      const char c = static_cast<char>(args.NextU32());
      PutText(out, field, std::string_view(&c, 1));
      return true;
    }
    case 's': {
      if (field.length != Length::kDefault && field.length != Length::kShort) return false;
      const uint32_t address = args.NextU32();
      const char* text = address == 0 ? "(null)" : reinterpret_cast<const char*>(memory::HostAddress(base, address));
      const size_t length = field.precision < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(field.precision));
      PutText(out, field, std::string_view(text, length));
      return true;
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
      if (field.length == Length::kShort || field.length == Length::kLongLong) return false;
      PutFloating(out, field, conversion, args.NextF64());
      return true;
    case '%':
      out.Put("%");
      return true;
    default:
      return false;
  }
}

}  // namespace

void FormatOutput::Put(std::string_view text) {
  if (!text.empty() && length_ < capacity_) {
    std::memcpy(out_ + length_, text.data(), std::min<uint64_t>(text.size(), capacity_ - length_));
  }
  length_ += text.size();
}

void FormatOutput::Repeat(char c, uint64_t count) {
  if (length_ < capacity_) std::memset(out_ + length_, c, std::min(count, capacity_ - length_));
  length_ += count;
}

bool FormatGuestText(const uint8_t* base, uint32_t format, GuestVaList& args, FormatOutput& out,
                     uint32_t* error_at) {
  const char* const start = reinterpret_cast<const char*>(memory::HostAddress(base, format));
  const char* f = start;
  while (*f != '\0') {
    const char* literal_end = std::strchr(f, '%');
    if (literal_end == nullptr) literal_end = f + std::strlen(f);
    out.Put(std::string_view(f, static_cast<size_t>(literal_end - f)));
    f = literal_end;
    if (*f == '\0') break;
    const char* percent = f;
    ++f;
    const Field field = ReadField(f, args);
    if (*f == '\0' || !FormatConversion(base, *f, field, args, out)) {
      if (error_at) *error_at = format + static_cast<uint32_t>(percent - start);
      return false;
    }
    ++f;
  }
  return true;
}

}  // namespace kit
