#pragma once
// Growable vectors of counted references: {vtable, capacity, growth step (0 = automatic),
// count, elements}. The keyed vector's elements are {key, reference}; the plain vector's are
// one reference each. Both resize the same way.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct KeyedRefVector {
  static constexpr uint32_t kVtable = 0;
  static constexpr uint32_t kCapacity = 4;
  static constexpr uint32_t kGrowthStep = 8;
  static constexpr uint32_t kCount = 12;
  static constexpr uint32_t kData = 16;
  static constexpr uint32_t kSize = 20;
  static constexpr uint32_t kElementKey = 0;
  static constexpr uint32_t kElementRef = 4;
  static constexpr uint32_t kElementSize = 8;
  static constexpr uint32_t kKeepStep = 0xFFFFFFFF;
  static constexpr uint32_t kVtableAddress = 0x8200DBFC;
  KIT_GUEST_METHOD(Resize, 0x82317FA8);  // (vector, new count, growth step or kKeepStep)
  KIT_GUEST_METHOD(Reset, 0x823161F0);   // (vector)
  KIT_GUEST_DESTRUCTOR(0x8231E528);      // (vector)
  KIT_GUEST_METHOD(Clear, 0x82314808);        // (vector, free-storage byte)
  KIT_GUEST_METHOD(RemoveRange, 0x823148C0);  // (vector, first index, count)
};

struct RefPtrVector {
  static constexpr uint32_t kCapacity = 4;
  static constexpr uint32_t kGrowthStep = 8;
  static constexpr uint32_t kCount = 12;
  static constexpr uint32_t kData = 16;
  static constexpr uint32_t kSize = 20;
  static constexpr uint32_t kElementSize = 4;
  KIT_GUEST_METHOD(Resize, 0x8231D3A8);    // (vector, new count, growth step or 0xFFFFFFFF)
  static constexpr uint32_t kBaseVtableAddress = 0x820136B4;
  KIT_GUEST_DESTRUCTOR(0x8237C758);  // (vector): capacity, step and count stay
  KIT_GUEST_METHOD(DeletingDestructor, 0x8237C800);  // (vector, flags) -> vector
  KIT_GUEST_METHOD(Clear, 0x82410490);           // (vector, free-storage byte)
  KIT_GUEST_METHOD(DestroyAndFree, 0x82314998);  // (vector, flags)
  KIT_GUEST_METHOD(RemoveRange, 0x823B8C00);     // (vector, first index, count)
};

namespace refvector {
// Resizes a reference vector whose elements are `element_size` bytes with the reference at
// `ref_offset`. A heap that cannot supply the storage leaves the vector as it was: callers
// that append check the count before writing the new element.
void Resize(kit::PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t count, uint32_t step,
            uint32_t element_size, uint32_t ref_offset);
// Resizes a vector of plain records of `element_size` bytes: `construct` prepares each record
// that joins; records that leave are kept as they are (a smaller count only lowers the count).
// The same growth rule and the same refusal when the heap cannot supply the storage.
void ResizeRecords(kit::PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t count, uint32_t step,
                   uint32_t element_size, void (*construct)(uint8_t* base, uint32_t element));
// The same, with `destroy` run on each record that leaves (also when the vector is emptied).
void ResizeRecords(kit::PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t count, uint32_t step,
                   uint32_t element_size, void (*construct)(uint8_t* base, uint32_t element),
                   void (*destroy)(uint8_t* base, uint32_t element));
// The same, with a construction that runs guest code.
void ResizeRecords(kit::PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t count, uint32_t step,
                   uint32_t element_size, void (*construct)(kit::PPCContext& ctx, uint8_t* base, uint32_t element));
// Releases every reference and empties the vector; the storage is freed with `free_storage`.
void Empty(kit::PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t element_size, uint32_t ref_offset,
           bool free_storage);
// Releases every reference, frees the storage and leaves the vector empty.
void Clear(kit::PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t element_size, uint32_t ref_offset);

// Elements holding up to three counted references: the element size and the references' offsets
// in the order they are released.
struct Layout {
  uint32_t size;
  uint32_t refs[3];
  uint32_t ref_count;
};
void Resize(kit::PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t count, uint32_t step, const Layout& layout);
void Empty(kit::PPCContext& ctx, uint8_t* base, uint32_t vector, const Layout& layout, bool free_storage);
// Releases elements [index, index + n) and moves the later ones down; returns the new count.
uint32_t EraseRange(kit::PPCContext& ctx, uint8_t* base, uint32_t vector, uint32_t index, uint32_t n,
                    const Layout& layout);
}  // namespace refvector

}  // namespace veskara::guest
