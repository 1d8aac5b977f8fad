// Random texture fetch constants: the key derivation, the swizzle and sign decoding and the
// guest layout of whatever key comes out.

#include <cstdint>
#include <cstring>

#include "kit/graphics/gpu_log.h"
#include "kit/graphics/texture_key.h"
#include "kit/graphics/texture_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    kit::graphics::GpuLogger()->set_level(spdlog::level::off);  // invalid constants log on every input
    return true;
  }();
  (void)quiet;
  kit::graphics::FetchConstant fetch = {};
  std::memcpy(fetch.data(), data, size < sizeof(fetch) ? size : sizeof(fetch));
  kit::graphics::TextureKey key;
  uint8_t signs = 0;
  kit::graphics::BindingInfoFromFetchConstant(fetch, key, &signs);
  kit::graphics::FetchConstantAddressModes(fetch);
  kit::graphics::CombineSwizzles(fetch[3] >> 1, fetch[4]);
  if (key.is_valid()) {
    const kit::graphics::GuestLayout layout = kit::graphics::ComputeGuestLayout(
        key.dimension(), key.pitch_32(), key.width(), key.height(), key.depth_or_array_size(), key.tiled(),
        key.format(), key.packed_mips(), key.base_page() != 0, key.mip_max_level());
    (void)layout;
    key.LogAction("Fuzzed");
  }
  return 0;
}
