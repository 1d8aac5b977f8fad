#pragma once
// Writes small copies of the game's "Data" folder: an index and two archives holding level
// packages and stand-alone entries, for the level-package readers' tests and fuzz seeds.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace veskara::testing {

inline void PutBe32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  if (bytes.size() < at + 4) bytes.resize(at + 4);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

struct FixtureRecord {
  uint8_t tag = 'O';
  uint32_t key = 0;
  std::vector<uint8_t> stored;  // the bytes as stored (a packed chunk when plain_size != 0)
  uint32_t plain_size = 0;
  int64_t data_offset = -1;     // -1: placed after the previous record's data
  int64_t stored_size = -1;     // -1: the size of `stored`
};

// A "GEOM" level package with a shader table at 160 and a texture table after it.
inline std::vector<uint8_t> LevelPackage(const std::vector<FixtureRecord>& shaders,
                                         const std::vector<FixtureRecord>& textures) {
  const uint32_t shader_table = 160;
  const uint32_t texture_table = shader_table + 28 * static_cast<uint32_t>(shaders.size());
  const uint32_t header_size = texture_table + 28 * static_cast<uint32_t>(textures.size());
  std::vector<uint8_t> bytes(header_size, 0);
  bytes[0] = 'G', bytes[1] = 'E', bytes[2] = 'O', bytes[3] = 'M';
  PutBe32(bytes, 24, header_size);
  PutBe32(bytes, 64, static_cast<uint32_t>(shaders.size()));
  PutBe32(bytes, 68, shader_table - 68);
  PutBe32(bytes, 72, static_cast<uint32_t>(textures.size()));
  PutBe32(bytes, 76, texture_table - 76);
  auto put_table = [&bytes](uint32_t table, const std::vector<FixtureRecord>& records) {
    for (size_t i = 0; i < records.size(); ++i) {
      const auto& r = records[i];
      const size_t at = table + 28 * i;
      const uint32_t offset =
          r.data_offset >= 0 ? static_cast<uint32_t>(r.data_offset) : static_cast<uint32_t>(bytes.size());
      bytes[at] = r.tag;
      PutBe32(bytes, at + 4, r.key);
      PutBe32(bytes, at + 16, offset);
      PutBe32(bytes, at + 20, r.stored_size >= 0 ? static_cast<uint32_t>(r.stored_size)
                                                 : static_cast<uint32_t>(r.stored.size()));
      PutBe32(bytes, at + 24, r.plain_size);
      if (r.data_offset < 0) bytes.insert(bytes.end(), r.stored.begin(), r.stored.end());
    }
  };
  put_table(shader_table, shaders);
  put_table(texture_table, textures);
  return bytes;
}

struct FixtureEntry {
  uint32_t file_id = 0;
  uint32_t type = 0;
  std::vector<uint8_t> data;
  uint32_t archive = 0;
  int64_t size = -1;  // -1: the size of `data`
};

// Writes Data/FileList.bin and the archives (archive 1 only when an entry uses it).
inline void WriteDataFolder(const std::filesystem::path& root, const std::vector<FixtureEntry>& entries) {
  const auto data = root / "Data";
  std::filesystem::create_directories(data);
  std::vector<uint8_t> index(20 + 36 * entries.size(), 0);
  PutBe32(index, 8, static_cast<uint32_t>(entries.size()));
  std::vector<uint8_t> archives[2];
  bool uses_archive1 = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    auto& archive = archives[e.archive & 1];
    uses_archive1 |= e.archive == 1;
    const size_t at = 20 + 36 * i;
    PutBe32(index, at + 4, e.file_id);
    PutBe32(index, at + 8, e.type);
    PutBe32(index, at + 16, e.size >= 0 ? static_cast<uint32_t>(e.size) : static_cast<uint32_t>(e.data.size()));
    PutBe32(index, at + 28, static_cast<uint32_t>(archive.size()));
    PutBe32(index, at + 32, e.archive);
    archive.insert(archive.end(), e.data.begin(), e.data.end());
  }
  auto write = [](const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  };
  write(data / "FileList.bin", index);
  write(data / "FileList.000", archives[0]);
  if (uses_archive1) write(data / "FileList.001", archives[1]);
}

}  // namespace veskara::testing
