// Writes the fixed header of test content packages: the magic, the content type and size, the
// display names and the two thumbnails, at their places in the header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace launcher::test {

struct PackageHeader {
  std::string magic = "CON ";
  uint32_t contentType = 0x00000002;
  uint64_t contentSize = 0x12345678;
  std::vector<std::u16string> names = {u"Harbour Pack"};  // slots from 0
  std::string packageThumbnail;                          // the bytes as stored
  uint32_t packageThumbnailSize = 0;                     // 0: the data's size
  std::string titleThumbnail;
  uint32_t titleThumbnailSize = 0;
  size_t fileSize = 0xA000;  // the whole file, header and a little content
};

inline void PutBe(std::string& s, size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(v >> (8 * (bytes - 1 - i)));
}

inline std::string PackageBytes(const PackageHeader& h) {
  std::string s(std::max<size_t>(h.fileSize, 4), '\0');
  s.replace(0, 4, h.magic.substr(0, 4));
  auto put = [&](size_t at, uint64_t v, int bytes) {
    if (at + bytes <= s.size()) PutBe(s, at, v, bytes);
  };
  put(0x0344, h.contentType, 4);
  put(0x034C, h.contentSize, 8);
  for (size_t slot = 0; slot < h.names.size(); ++slot)
    for (size_t i = 0; i < h.names[slot].size() && i < 64; ++i) put(0x0411 + slot * 0x80 + 2 * i, h.names[slot][i], 2);
  put(0x1712, h.packageThumbnailSize ? h.packageThumbnailSize : h.packageThumbnail.size(), 4);
  put(0x1716, h.titleThumbnailSize ? h.titleThumbnailSize : h.titleThumbnail.size(), 4);
  if (0x171A + h.packageThumbnail.size() <= s.size()) s.replace(0x171A, h.packageThumbnail.size(), h.packageThumbnail);
  if (0x571A + h.titleThumbnail.size() <= s.size()) s.replace(0x571A, h.titleThumbnail.size(), h.titleThumbnail);
  return s;
}

inline void WritePackage(const std::filesystem::path& path, const PackageHeader& h) {
  std::ofstream(path, std::ios::binary) << PackageBytes(h);
}

// Bytes that begin like a PNG file.
inline std::string PngLike(size_t size, char fill) {
  std::string s = "\x89PNG\r\n\x1a\n";
  s.resize(size, fill);
  return s;
}

}  // namespace launcher::test
