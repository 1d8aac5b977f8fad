#pragma once
// The guest printf engine: formats a guest format text with arguments read from a guest
// va_list. The C runtime's formatting routines and the kernel's debug output wrap it with their
// own buffer and error rules.
//
// Accepted: flags - + space # 0; a width and a precision, each a number or '*' (an int argument;
// a negative width means '-', a negative precision none); the length modifiers h, l, ll and I64
// (and hh) on integers (int, long and no modifier are 32 bits), l and L on floating values; conversions
// d i u o x X c s p f F e E g G and %%. A null %s argument prints "(null)", %p prints a guest
// pointer as eight upper-case hex digits. Anything else, %n among it, is a format error.

#include <cstdint>
#include <string_view>

#include "kit/ppc/guest.h"

namespace kit {

// Where formatted text goes: the first `capacity` characters are stored at `out`, and every
// character produced is counted, so a caller can tell whether the text fitted.
class FormatOutput {
 public:
  FormatOutput(char* out, uint64_t capacity) : out_(out), capacity_(out ? capacity : 0) {}

  void Put(std::string_view text);
  void Repeat(char c, uint64_t count);

  // Characters produced, and of them the ones stored.
  uint64_t length() const { return length_; }
  uint64_t stored() const { return length_ < capacity_ ? length_ : capacity_; }

 private:
  char* out_;
  uint64_t capacity_;
  uint64_t length_ = 0;
};

// Formats the guest text at `format`. Returns false on a format error; the output then holds
// what was produced before it, and `error_at` (when given) the guest address of the '%' of the
// conversion that was refused.
bool FormatGuestText(const uint8_t* base, uint32_t format, GuestVaList& args, FormatOutput& out,
                     uint32_t* error_at = nullptr);

}  // namespace kit
