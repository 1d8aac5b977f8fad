#pragma once
// The lists a render view files its frame's draw work in: draw-record vectors, entry vectors,
// pointer vectors and paged pools of entries and 832-byte blocks, and the settings bytes that
// gate and order them.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// A vector {vtable, capacity, growth step, count, data} of 64-byte draw records.
struct DrawRecordVector {
  static constexpr uint32_t kVtable = 0;
  static constexpr uint32_t kCapacity = 4;
  static constexpr uint32_t kGrowthStep = 8;
  static constexpr uint32_t kCount = 12;
  static constexpr uint32_t kData = 16;
  static constexpr uint32_t kSize = 20;
  static constexpr uint32_t kKeepStep = 0xFFFFFFFF;
  static constexpr uint32_t kVtableAddress = 0x8200F7BC;
  KIT_GUEST_METHOD(Resize, 0x82330700);             // (vector, count, step or kKeepStep)
  KIT_GUEST_METHOD(SetAt, 0x82331608);              // (vector, index, source record)
  KIT_GUEST_DESTRUCTOR(0x82331540);                 // (vector)
  KIT_GUEST_METHOD(DeletingDestructor, 0x823315B8); // (vector, flag) -> vector
};

// The same header over 12-byte entries {vtable, +4 word, +8 object}.
struct DrawEntryVector {
  static constexpr uint32_t kEntrySize = 12;
  static constexpr uint32_t kVtableAddress = 0x8200AFF0;
  KIT_GUEST_METHOD(Resize, 0x823050F0);  // (vector, count, step or keep)
  KIT_GUEST_DESTRUCTOR(0x822FB4E0);       // (vector)
};

struct DrawEntry {
  static constexpr uint32_t kWord = 4;
  static constexpr uint32_t kObject = 8;
  static constexpr uint32_t kSize = 12;
  static constexpr uint32_t kVtableAddress = 0x8200B870;
};

// The same header over 32-bit guest pointers.
struct PtrVector {
  static constexpr uint32_t kVtableAddress = 0x8201522C;
  KIT_GUEST_METHOD(Resize, 0x823B8338);  // (vector, count, step or keep): elements untouched
};

// The view's paged pool of 12-byte entries.
struct DrawEntryPool {
  KIT_GUEST_METHOD(Alloc, 0x82330548);  // (pool) -> constructed entry or 0
  KIT_GUEST_METHOD(Clear, 0x823B3690);  // (pool): every entry handed out destroyed in place
};

// The view's paged pool of 832-byte blocks (the light passes).
struct BlockPool {
  static constexpr uint32_t kBlockSize = 832;
  KIT_GUEST_METHOD(Alloc, 0x82330638);  // (pool) -> constructed block or 0
};
struct LightPassPool {
  KIT_GUEST_METHOD(Clear, 0x8232ED50);  // (pool): destroys every block handed out
};

// Bytes and words of the render settings block that the lists read.
struct DrawListSettings {
  static constexpr kit::GuestGlobal<uint8_t> kDebugGate{0x825BE029};
  static constexpr kit::GuestGlobal<uint32_t> kDebugCounter{0x825BE02C};
  static constexpr kit::GuestGlobal<uint32_t> kDebugAccepted{0x825BE030};
  static constexpr kit::GuestGlobal<uint8_t> kGroupedOrder{0x825BE059};
  static constexpr kit::GuestGlobal<uint8_t> kOrderMainList{0x825BE05A};
  static constexpr kit::GuestGlobal<uint8_t> kRenderMode{0x8265F298};
};

// A drawn object's view depth (+180) against a view matrix (four 16-byte rows): the depth of
// its box centre, or a fixed depth for objects flagged so, plus its bias (+184).
KIT_GUEST_FUNCTION(ComputeViewSortKey, 0x8232E090);  // (object, matrix) -> key bits
struct DrawnObject {
  static constexpr uint32_t kBoxMin = 80;
  static constexpr uint32_t kBoxMax = 96;
  static constexpr uint32_t kDrawFlags = 112;  // word; top byte bit 0x1 fixed depth
  static constexpr uint32_t kExcludedFromLights = 0x04000000;
  static constexpr uint32_t kFixedDepth = 0x01000000;
  static constexpr uint32_t kDepth = 180;  // f32
  static constexpr uint32_t kBias = 184;   // f32
  static constexpr kit::ImageConstant<float> kCentreScale{0x8200134C};
  static constexpr kit::ImageConstant<float> kFixedDepthValue{0x8200AB70};
};

}  // namespace veskara::guest
