#include "content/content_package.h"

#include <cstring>
#include <fstream>
#include <system_error>

namespace launcher {
namespace {

constexpr size_t kPackagePrefix = 0x1711;
constexpr size_t kThumbnailPrefix = 0x971A;
constexpr size_t kContentType = 0x0344;
constexpr size_t kContentSize = 0x034C;
constexpr size_t kDisplayNames = 0x0411;
constexpr size_t kNameSlot = 0x80;
constexpr int kNameSlots = 18;
constexpr size_t kPackageThumbnailSize = 0x1712;
constexpr size_t kTitleThumbnailSize = 0x1716;
constexpr size_t kPackageThumbnail = 0x171A;
constexpr size_t kTitleThumbnail = 0x571A;
constexpr uint32_t kMaxThumbnail = 0x4000;
constexpr uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint64_t Be64(const uint8_t* p) { return uint64_t(Be32(p)) << 32 | Be32(p + 4); }

bool IsPackageMagic(const uint8_t* p) {
  return std::memcmp(p, "LIVE", 4) == 0 || std::memcmp(p, "PIRS", 4) == 0 || std::memcmp(p, "CON ", 4) == 0;
}

// The first `size` bytes of a file; false when fewer can be read.
bool ReadPrefix(const std::filesystem::path& path, std::vector<uint8_t>& bytes, size_t size) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(size, 0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  return static_cast<size_t>(in.gcount()) == size;
}

void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string ReadUtf16BeField(const uint8_t* bytes, size_t length) {
  std::vector<uint16_t> units;
  for (size_t i = 0; 2 * i + 1 < length; ++i) {
    const uint16_t unit = static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    if (unit == 0) break;
    units.push_back(unit);
  }
  while (!units.empty() && units.back() == 0x20) units.pop_back();
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    const uint32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);  // a lone half of a pair
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

bool ReadStfsPackage(const std::filesystem::path& path, DlcPackage& out) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size < kPackagePrefix) return false;
  std::vector<uint8_t> header;
  if (!ReadPrefix(path, header, kPackagePrefix) || !IsPackageMagic(header.data())) return false;
  out.path = path;
  out.file_name = path.filename().string();
  out.content_type = Be32(&header[kContentType]);
  out.content_size = Be64(&header[kContentSize]);
  out.display_name.clear();
  for (int slot = 0; slot < kNameSlots && out.display_name.empty(); ++slot)
    out.display_name = ReadUtf16BeField(&header[kDisplayNames + slot * kNameSlot], kNameSlot);
  if (out.display_name.empty()) out.display_name = out.file_name;
  return true;
}

std::vector<uint8_t> ReadStfsThumbnail(const std::filesystem::path& path) {
  std::vector<uint8_t> header;
  if (!ReadPrefix(path, header, kThumbnailPrefix) || !IsPackageMagic(header.data())) return {};
  const auto take = [&](size_t sizeAt, size_t dataAt) -> std::vector<uint8_t> {
    const uint32_t size = Be32(&header[sizeAt]);
    if (size < 9 || size > kMaxThumbnail || std::memcmp(&header[dataAt], kPngSignature, 8) != 0) return {};
    return std::vector<uint8_t>(header.begin() + static_cast<ptrdiff_t>(dataAt),
                                header.begin() + static_cast<ptrdiff_t>(dataAt + size));
  };
  std::vector<uint8_t> thumbnail = take(kTitleThumbnailSize, kTitleThumbnail);
  if (thumbnail.empty()) thumbnail = take(kPackageThumbnailSize, kPackageThumbnail);
  return thumbnail;
}

}  // namespace launcher
