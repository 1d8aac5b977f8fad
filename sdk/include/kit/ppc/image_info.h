#pragma once
// The image description and the guest function table that the runtime is set up with.

#include <cstddef>
#include <cstdint>

#include "kit/ppc/context.h"

namespace kit {

namespace system {
class KernelState;
}

// One entry of the guest function table. The table is sorted by guest address and ends with
// a pair whose guest address is 0 and whose host function is null.
struct PPCFuncMapping {
  uint64_t guest;
  PPCFunc* host;
};
static_assert(sizeof(PPCFuncMapping) == 16);

// Where the translated code and the executable image lie in the guest address space.
// 56 bytes, in the layout the runtime reads.
struct PPCImageInfo {
  uint32_t code_base;   // guest address of the first byte of translated code
  uint32_t code_size;   // size of the code range in bytes
  uint32_t image_base;  // guest address where the executable image is loaded
  uint32_t image_size;  // size of the image in bytes
  const PPCFuncMapping* function_mappings;
  uint8_t init_crt_heap;  // 1: initialise the guest C-runtime heap after loading the image
  uint8_t reserved[7];
  void (*post_setup)(system::KernelState*);  // called with the kernel state after set-up
  uint8_t flags[8];
  uint64_t value;
};
static_assert(sizeof(PPCImageInfo) == 56);
static_assert(offsetof(PPCImageInfo, function_mappings) == 16);
static_assert(offsetof(PPCImageInfo, init_crt_heap) == 24);
static_assert(offsetof(PPCImageInfo, post_setup) == 32);
static_assert(offsetof(PPCImageInfo, flags) == 40);
static_assert(offsetof(PPCImageInfo, value) == 48);

}  // namespace kit
