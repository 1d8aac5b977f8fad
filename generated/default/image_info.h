#pragma once
// The game's image description, handed to the runtime at set-up.

#include "kit/ppc/image_info.h"

namespace veskara {

inline constexpr uint32_t kCodeBase = 0x82080000;
inline constexpr uint32_t kCodeSize = 0x004C0C54;
inline constexpr uint32_t kImageBase = 0x82000000;
inline constexpr uint32_t kImageSize = 0x01020000;

// The image description, pointing at the guest function table of every translated function
// linked into the program (built on first use).
const kit::PPCImageInfo& ImageInfo();

}  // namespace veskara
