#include "managers/name_file.h"

namespace veskara::guest::name_file {
namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// Reads a number in `radix` (0: by its prefix, as %i does) from text[at]; the value wraps to 32
// bits as the console's scan stores it.
bool ReadNumber(std::string_view text, size_t& at, int radix, uint32_t* value) {
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  auto hex_prefix = [&] {
    return at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X');
  };
  if (radix == 0) {
    radix = hex_prefix() ? 16 : (at < text.size() && text[at] == '0') ? 8 : 10;
  }
  if (radix == 16 && hex_prefix() && at + 2 < text.size() && DigitValue(text[at + 2]) < 16) at += 2;
  uint32_t result = 0;
  size_t digits = 0;
  while (at < text.size() && DigitValue(text[at]) < radix) {
    result = result * static_cast<uint32_t>(radix) + static_cast<uint32_t>(DigitValue(text[at]));
    ++at;
    ++digits;
  }
  if (digits == 0) return false;
  *value = negative ? 0u - result : result;
  return true;
}

}  // namespace

int ScanInteger(std::string_view format, std::string_view text, uint32_t* value) {
  size_t at = 0;
  for (size_t f = 0; f < format.size(); ++f) {
    const char c = format[f];
    if (IsSpace(c)) {
      while (at < text.size() && IsSpace(text[at])) ++at;
      continue;
    }
    if (c != '%' || (f + 1 < format.size() && format[f + 1] == '%')) {
      if (c == '%') ++f;
      if (at >= text.size() || text[at] != c) return 0;
      ++at;
      continue;
    }
    ++f;
    while (f < format.size() && format[f] >= '0' && format[f] <= '9') ++f;  // a width changes nothing here
    while (f < format.size() && (format[f] == 'h' || format[f] == 'l')) ++f;
    if (f >= format.size()) return 0;
    int radix;
    switch (format[f]) {
      case 'd': case 'u': radix = 10; break;
      case 'i': radix = 0; break;
      case 'x': case 'X': radix = 16; break;
      case 'o': radix = 8; break;
      default: return 0;
    }
    while (at < text.size() && IsSpace(text[at])) ++at;
    uint32_t number = 0;
    if (!ReadNumber(text, at, radix, &number)) return 0;
    *value = number;
    return 1;
  }
  return 0;
}

}  // namespace veskara::guest::name_file
