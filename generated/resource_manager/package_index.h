#pragma once
// The package index file, checked before anything of it is used: its counts, offsets, location
// counts and names must lie inside the file. The check is plain host code so that the mount and
// the fuzz target share it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veskara::guest::package_index {

inline constexpr uint32_t kVersion = 9;
inline constexpr uint32_t kHeaderSize = 20;
inline constexpr uint32_t kRecordHeaderSize = 28;
inline constexpr uint32_t kLocationSize = 8;
// Stored name byte = clear byte + its position + the record index - this bias (mod 256).
inline constexpr uint8_t kNameBias = 0x41;

struct Record {
  uint32_t offset;          // of the record in the file
  uint32_t location_count;  // at least 1
  std::string name;         // unscrambled
};

struct Index {
  uint16_t last_data_file;
  std::vector<Record> records;
};

// The index's layout and names, or nothing with the reason in `why`.
std::optional<Index> Check(const uint8_t* data, size_t size, std::string* why);

// The stored form of a name of record `index` (the inverse of what Check reads).
std::string ScrambleName(const std::string& name, uint32_t index);

}  // namespace veskara::guest::package_index
