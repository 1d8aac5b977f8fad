#pragma once
// The guest function table: how a guest address becomes the host function that stands for it.
//
// Translated functions register themselves at their guest addresses during static
// initialisation. The registered functions form the guest function table (sorted by guest
// address, ended by a zero pair), which the image description points at. Installing the table
// fills the fast table in guest memory at 0x83020000: one 64-bit host pointer per 4-byte
// instruction of the code range. Calls look there first and fall back to
// ResolveIndirectFunction, which also knows functions set outside the code range.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/ppc/context.h"
#include "kit/ppc/image_info.h"

namespace kit::runtime {

inline constexpr uint32_t kFastTableBase = 0x83020000;

// Adds a translated function to the process-wide registry (static initialisation).
void RegisterFunction(uint32_t guest, PPCFunc* host, const char* name);

// A translated function as it registered itself.
struct RegisteredFunction {
  uint32_t guest;
  PPCFunc* host;
  const char* name;
};

// Every registered function, sorted by guest address (registrations at one address stay in the
// order they were made).
std::vector<RegisteredFunction> RegisteredFunctions();

// The registered functions as a guest function table: sorted, ended by {0, nullptr}.
// Two registrations at one address stop the program, naming both.
const std::vector<PPCFuncMapping>& RegisteredFunctionTable();

// The name a function was registered under, or empty.
std::string FunctionName(uint32_t guest);

// Makes this table the current one for the guest memory at base and fills its fast table.
// Functions set with SetFunction before stay set.
void InstallFunctionTable(uint8_t* base, const PPCImageInfo& info);

// Forgets the installed table and every function set with SetFunction.
void ResetFunctionTable();

// The host function for a guest address, or null when none is known.
PPCFunc* ResolveIndirectFunction(uint32_t guest);

// Puts a host function at a guest address (any address, inside the code range or not) and
// returns what stood there before (null when nothing did). Null removes the function.
// This is how the renderer's observer stands in for a table entry and how tests put fakes.
PPCFunc* SetFunction(uint32_t guest, PPCFunc* host);

// Stops the program: a call reached a guest address with no function behind it.
[[noreturn]] void UnresolvedCall(uint32_t guest);

// The slow half of a call's lookup, out of line: ResolveIndirectFunction, and UnresolvedCall
// when that finds nothing.
PPCFunc* ResolveCallTarget(uint32_t guest);

namespace detail {
// The installed code range (empty until a table is installed): its first address and its
// length in 4-byte instructions.
extern constinit uint32_t code_base;
extern constinit uint32_t code_words;
}  // namespace detail

// Host address of the fast-table slot of a guest address inside the code range.
inline uint8_t* FastTableSlot(uint8_t* base, uint32_t guest) {
  return base + kFastTableBase + uint64_t(guest - detail::code_base) * 2;
}

// The function in the fast table for a guest address, or null: for an address outside the
// code range, one that is not an instruction's (not a multiple of 4 from the start) or one
// whose slot is empty. Inline in every call, without a call into the runtime.
inline PPCFunc* FastTableFunction(uint8_t* base, uint32_t guest) {
  // Rotated, an offset that is not a multiple of 4 is larger than any instruction index.
  if (std::rotr(guest - detail::code_base, 2) >= detail::code_words) return nullptr;
  PPCFunc* fn;
  std::memcpy(&fn, FastTableSlot(base, guest), sizeof(fn));
  return fn;
}

// The host function for a guest address: the fast table first, then the slow lookup.
inline PPCFunc* LookupFunction(uint8_t* base, uint32_t guest) {
  if (PPCFunc* fn = FastTableFunction(base, guest)) [[likely]] return fn;
  return ResolveIndirectFunction(guest);
}

}  // namespace kit::runtime
