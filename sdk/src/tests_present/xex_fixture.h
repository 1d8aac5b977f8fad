#pragma once
// Small XEX2 images with the title's achievements as a resource, built on the kit's test builder.

#include <cstdint>
#include <vector>

#include "../../tests/xex_builder.h"

namespace kit::test {

// An image whose data starts with the XDBF bytes, listed as the resource named after the title
// id. The resource list takes the place of the image-base header (the load address then comes
// from the security info) and sits in the security info's unused bytes.
inline std::vector<uint8_t> BuildXexWithAchievements(kit::testing::XexLayout image,
                                                     const std::vector<uint8_t>& xdbf,
                                                     uint32_t resource_size_override = 0) {
  image.data = xdbf;
  uint32_t pages = 0;
  for (auto& [kind, count] : image.pages) pages += count;
  while (pages * 0x1000u < xdbf.size()) {
    image.pages.push_back({2, 1});
    ++pages;
  }
  std::vector<uint8_t> out = kit::testing::BuildXex(image);
  auto u32 = [&](size_t at) {
    return uint32_t(out[at]) << 24 | uint32_t(out[at + 1]) << 16 | uint32_t(out[at + 2]) << 8 | out[at + 3];
  };
  const uint32_t security = u32(0x10);
  const uint32_t block = security + 0x20;
  for (uint32_t i = 0; i < u32(0x14); ++i) {
    if (u32(0x18 + i * 8) != 0x00010201) continue;
    kit::testing::PutU32(out, 0x18 + i * 8, 0x000002FF);
    kit::testing::PutU32(out, 0x18 + i * 8 + 4, block);
  }
  char name[9];
  std::snprintf(name, sizeof(name), "%08X", image.title_id);
  kit::testing::PutU32(out, block, 4 + 16);
  for (int i = 0; i < 8; ++i) out[block + 4 + i] = uint8_t(name[i]);
  kit::testing::PutU32(out, block + 12, image.load_address);
  kit::testing::PutU32(out, block + 16,
                       resource_size_override ? resource_size_override : uint32_t(xdbf.size()));
  return out;
}

}  // namespace kit::test
