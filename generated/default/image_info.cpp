#include "image_info.h"

#include "kit/runtime.h"

namespace veskara {

const kit::PPCImageInfo& ImageInfo() {
  static const kit::PPCImageInfo info{
      kCodeBase,
      kCodeSize,
      kImageBase,
      kImageSize,
      kit::runtime::RegisteredFunctionTable().data(),
      0,  // the guest C-runtime heap is not initialised by the runtime
      {},
      nullptr,
      {0x00, 0x01, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01},
      1,
  };
  return info;
}

}  // namespace veskara
