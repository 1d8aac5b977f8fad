#pragma once
// Builds small XEX2 images for tests: a header with the optional headers the loader reads,
// a security info with page descriptors, and the image data.

#include <cstdint>
#include <vector>

namespace kit::testing {

struct XexLayout {
  uint32_t load_address = 0x82000000;
  uint32_t entry_point = 0x82000100;
  uint32_t title_id = 0x4D5307E6;
  uint16_t encryption = 0;
  uint16_t compression = 0;
  // Page descriptors: {section kind, page count} with 4 KB pages.
  std::vector<std::pair<uint8_t, uint32_t>> pages = {{1, 2}, {2, 1}};
  std::vector<uint8_t> data = {0xDE, 0xAD, 0xBE, 0xEF};
};

inline void PutU32(std::vector<uint8_t>& out, size_t offset, uint32_t value) {
  if (out.size() < offset + 4) out.resize(offset + 4);
  out[offset] = uint8_t(value >> 24);
  out[offset + 1] = uint8_t(value >> 16);
  out[offset + 2] = uint8_t(value >> 8);
  out[offset + 3] = uint8_t(value);
}

inline std::vector<uint8_t> BuildXex(const XexLayout& layout) {
  constexpr uint32_t kOptional = 0x18;
  constexpr uint32_t kOptionalCount = 4;
  constexpr uint32_t kFormat = kOptional + kOptionalCount * 8;  // 0x38
  constexpr uint32_t kExecution = kFormat + 8;                  // 0x40
  constexpr uint32_t kSecurity = kExecution + 24;               // 0x58
  const uint32_t security_size = 0x184 + uint32_t(layout.pages.size()) * 24;
  const uint32_t data_offset = (kSecurity + security_size + 0xF) & ~0xFu;
  uint32_t image_size = 0;
  for (auto& [kind, count] : layout.pages) image_size += count * 0x1000;

  std::vector<uint8_t> out(data_offset, 0);
  PutU32(out, 0x00, 0x58455832);
  PutU32(out, 0x08, data_offset);
  PutU32(out, 0x10, kSecurity);
  PutU32(out, 0x14, kOptionalCount);
  const uint32_t headers[kOptionalCount][2] = {{0x000003FF, kFormat},
                                               {0x00010100, layout.entry_point},
                                               {0x00010201, layout.load_address},
                                               {0x00040006, kExecution}};
  for (uint32_t i = 0; i < kOptionalCount; ++i) {
    PutU32(out, kOptional + i * 8, headers[i][0]);
    PutU32(out, kOptional + i * 8 + 4, headers[i][1]);
  }
  PutU32(out, kFormat, 8);
  PutU32(out, kFormat + 4, uint32_t(layout.encryption) << 16 | layout.compression);
  PutU32(out, kExecution + 12, layout.title_id);
  PutU32(out, kSecurity + 0x004, image_size);
  PutU32(out, kSecurity + 0x10C, 0x10000000);  // 4 KB pages
  PutU32(out, kSecurity + 0x110, layout.load_address);
  PutU32(out, kSecurity + 0x180, uint32_t(layout.pages.size()));
  for (size_t i = 0; i < layout.pages.size(); ++i) {
    PutU32(out, kSecurity + 0x184 + i * 24, layout.pages[i].second << 4 | layout.pages[i].first);
  }
  out.resize(data_offset);
  out.insert(out.end(), layout.data.begin(), layout.data.end());
  return out;
}

}  // namespace kit::testing
