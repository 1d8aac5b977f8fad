#pragma once
// The console C runtime compiled into the game's image: the routines translated code calls, at
// the guest addresses where the game calls them. Arguments and results follow the guest calling
// convention: integers and pointers in r3.., floating values in f1.., results in r3 or f1.
//
// Routines whose guest address is not known yet are plain host functions with the guest calling
// convention; bind one where the game calls it with
//   KIT_GUEST_BIND(address, &veskara::guest::Crt::StrcatS, "Crt::StrcatS");

#include <cstdint>
#include <vector>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct Crt {
  // --- Memory ---------------------------------------------------------------------------------
  KIT_GUEST_METHOD(Memcpy, 0x822A60D8);  // (destination, source, count) -> destination
  static constexpr uint32_t MemcpyB_address = 0x824956B0;  // a second copy of Memcpy
  KIT_GUEST_METHOD(Memmove, 0x824941F0);  // (destination, source, count) -> destination; overlap-safe
  KIT_GUEST_METHOD(Memset, 0x822A6410);   // (destination, byte, count) -> destination
  static constexpr uint32_t MemsetB_address = 0x82495BB0;  // a second copy of Memset

  // --- Strings --------------------------------------------------------------------------------
  // (destination, size, source) -> 0, EINVAL or ERANGE; on an error the destination is emptied.
  KIT_GUEST_METHOD(StrcpyS, 0x824942B0);
  // (destination, size, source, count) -> 0, EINVAL or ERANGE; copies at most count characters.
  KIT_GUEST_METHOD(StrncpyS, 0x824953A8);
  // (destination, size, source) -> 0, EINVAL or ERANGE: appends source to destination.
  static void StrcatS(kit::PPCContext& ctx, uint8_t* base);
  // (text, other) -> <0, 0, >0 comparing without regard to ASCII case.
  static void Stricmp(kit::PPCContext& ctx, uint8_t* base);
  // (text, other, count) -> <0, 0, >0 over at most count characters.
  static void Strncmp(kit::PPCContext& ctx, uint8_t* base);
  // (text, pattern) -> address of the first occurrence of pattern in text, or 0.
  KIT_GUEST_METHOD(Strstr, 0x82497900);
  // (text, end slot or 0, base) -> the 32-bit signed number at the start of text; the end slot
  // receives the address of the first character not used.
  static void Strtol(kit::PPCContext& ctx, uint8_t* base);

  // --- Formatting (flags, width, precision, '*', h l ll I64, d i u o x X c s p f F e E g G %) --
  // (buffer, size, format, ...) -> length, or -1 with the buffer emptied when it does not fit.
  static void SprintfS(kit::PPCContext& ctx, uint8_t* base);
  // (buffer, size, format, va_list) -> as SprintfS.
  static void VsprintfS(kit::PPCContext& ctx, uint8_t* base);
  // (buffer, count in characters, 16-bit format, va_list) -> length, or -1 with the buffer
  // emptied when the text and its terminator do not fit (or on bad arguments). %s and %c take
  // 16-bit text, %S and %C 8-bit text (h and l force either); numbers as in SprintfS.
  static void VswprintfS(kit::PPCContext& ctx, uint8_t* base);
  // The 16-bit text of a 16-bit format into `out`: its length, or -1 on a format error.
  static int64_t FormatWideText(kit::PPCContext& ctx, uint8_t* base, uint32_t format, uint32_t arguments,
                                std::vector<uint16_t>& out);
  // (buffer, count, format, ...) -> length of the whole text; at most count - 1 characters and a
  // terminator are written.
  KIT_GUEST_METHOD(Snprintf, 0x82493E68);
  // (buffer, count, format, va_list) -> as Snprintf.
  KIT_GUEST_METHOD(Vsnprintf, 0x82495228);

  // --- Sorting --------------------------------------------------------------------------------
  // (array, count, element size, comparison) -> nothing. The comparison is a guest function
  // called through the table with the addresses of two elements; it returns <0, 0 or >0.
  KIT_GUEST_METHOD(Qsort, 0x824949D0);

  // --- Math: double precision, arguments in f1 (and f2), result in f1 -------------------------
  KIT_GUEST_METHOD(Floor, 0x82494440);  // (x) -> the largest integral value not above x
  KIT_GUEST_METHOD(Ceil, 0x824955D0);   // (x) -> the smallest integral value not below x
  KIT_GUEST_METHOD(Fmod, 0x82494848);   // (x, y) -> the remainder of x / y, with the sign of x
  KIT_GUEST_METHOD(Sin, 0x824946A0);    // (radians) -> sine
  KIT_GUEST_METHOD(Cos, 0x82494770);    // (radians) -> cosine
  KIT_GUEST_METHOD(Tan, 0x82493EF8);    // (radians) -> tangent
  KIT_GUEST_METHOD(Asin, 0x824945D0);   // (x) -> arc sine in radians
  KIT_GUEST_METHOD(Acos, 0x82494698);   // (x) -> arc cosine in radians
  KIT_GUEST_METHOD(Atan, 0x82493FD0);   // (x) -> arc tangent in radians
  KIT_GUEST_METHOD(Atan2, 0x824940B8);  // (y, x) -> the angle of the point (x, y)
  KIT_GUEST_METHOD(Pow, 0x82496990);    // (x, y) -> x to the power y
  KIT_GUEST_METHOD(Exp, 0x82498C30);    // (x) -> e to the power x
  static void Log(kit::PPCContext& ctx, uint8_t* base);   // (x) -> natural logarithm
  static void Sqrt(kit::PPCContext& ctx, uint8_t* base);  // (x) -> square root

  // --- Exit -----------------------------------------------------------------------------------
  // (exit routine) -> 0 when registered, -1 when not.
  KIT_GUEST_METHOD(Atexit, 0x82493D48);
  // The C runtime's exit processing, run once when the game's main returns: calls the
  // registered exit routines from the last registered to the first, then the runtime's own
  // termination tables in the image.
  KIT_GUEST_METHOD(RunAtexitStubs, 0x82495D10);
};

}  // namespace veskara::guest
