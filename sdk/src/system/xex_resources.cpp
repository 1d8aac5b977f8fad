#include "kit/system/xex_resources.h"

#include <fmt/format.h>

#include "kit/memory.h"

namespace kit::system {
namespace {

uint32_t U32(std::span<const uint8_t> d, size_t at) {
  return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

bool Has(std::span<const uint8_t> d, uint64_t at, uint64_t size) {
  return at <= d.size() && size <= d.size() - at;
}

constexpr size_t kOptionalHeaders = 0x18;
constexpr size_t kResourceEntrySize = 16;  // name[8], address, size

}  // namespace

std::vector<XexResource> ReadXexResources(std::span<const uint8_t> file) {
  std::vector<XexResource> resources;
  if (!Has(file, 0, kOptionalHeaders) || U32(file, 0) != 0x58455832) return resources;
  const uint32_t count = U32(file, 0x14);
  if (!Has(file, kOptionalHeaders, uint64_t(count) * 8)) return resources;
  for (uint32_t i = 0; i < count; ++i) {
    if (U32(file, kOptionalHeaders + i * 8) != kXexHeaderResourceInfo) continue;
    const uint32_t at = U32(file, kOptionalHeaders + i * 8 + 4);
    if (!Has(file, at, 4)) return {};
    const uint32_t size = U32(file, at);
    if (size < 4 || !Has(file, at, size)) return {};
    for (uint64_t e = at + 4; e + kResourceEntrySize <= uint64_t(at) + size; e += kResourceEntrySize) {
      std::string name(reinterpret_cast<const char*>(file.data() + e), 8);
      name.resize(name.find('\0') == std::string::npos ? 8 : name.find('\0'));
      resources.push_back({name, U32(file, e + 8), U32(file, e + 12)});
    }
    break;
  }
  return resources;
}

std::optional<AchievementSet> ReadTitleAchievements(std::span<const uint8_t> xex_file,
                                                    const uint8_t* guest_base, uint32_t title_id,
                                                    uint32_t image_base, uint32_t image_size) {
  const std::string name = fmt::format("{:08X}", title_id);
  for (const XexResource& r : ReadXexResources(xex_file)) {
    if (r.name != name) continue;
    if (r.address < image_base || uint64_t(r.address) + r.size > uint64_t(image_base) + image_size) {
      return std::nullopt;
    }
    return ParseXdbfAchievements(
        std::span(memory::HostAddress(guest_base, r.address), r.size));
  }
  return std::nullopt;
}

}  // namespace kit::system
