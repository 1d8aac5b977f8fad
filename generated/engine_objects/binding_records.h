#pragma once
// The 72-byte member-binding records that class registrations append to a binding table (a
// PtrArray of record addresses): the record taken from ChunkPool72 and appended in one place.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct BindingRecord {
  static constexpr uint32_t kVtable = 0;  // the value type
  static constexpr uint32_t kName = 4;
  static constexpr uint32_t kKind = 8;
  static constexpr uint32_t kTypeWord = 12;
  static constexpr uint32_t kGetter = 16;  // 64-bit member-function value
  static constexpr uint32_t kSetter = 24;
  static constexpr uint32_t kThird = 32;
  static constexpr uint32_t kWord40 = 40;
  static constexpr uint32_t kTail = 48;  // 24 zero bytes
  static constexpr uint32_t kSize = 72;
};

// Takes a record from the binding pool and appends it to `table`. An empty pool, or a table that
// cannot grow, appends nothing (a null record would stop whoever walks the table) and gives 0.
uint32_t NewBindingRecord(kit::PPCContext& ctx, uint8_t* base, uint32_t table);

// A record whose accessors are 64-bit member-function values.
struct WideBindingRecord {
  uint32_t vtable, name, kind, type_word;
  uint64_t getter, setter, third;
};
void WriteWideBindingRecord(uint8_t* base, uint32_t record, const WideBindingRecord& values);

// The builder shape (table r3, name r4, getter r5, setter r6, kind r7, type word r8, third r9;
// the accessors whole 64-bit values): one record of the value type `vtable` appended to r3.
void AddWideBindingRecord(kit::PPCContext& ctx, uint8_t* base, uint32_t vtable);
// The same arguments as plain 32-bit words: record words {vtable, name, kind, type word, getter,
// setter, third}, the rest of the record cleared.
void AddNarrowBindingRecord(kit::PPCContext& ctx, uint8_t* base, uint32_t vtable);

}  // namespace veskara::guest
