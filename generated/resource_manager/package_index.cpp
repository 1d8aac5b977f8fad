#include "resource_manager/package_index.h"

namespace veskara::guest::package_index {
namespace {

uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool Refuse(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

}  // namespace

std::string ScrambleName(const std::string& name, uint32_t index) {
  std::string stored;
  for (size_t i = 0; i <= name.size(); ++i) {
    const uint8_t clear = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
    stored.push_back(static_cast<char>(static_cast<uint8_t>(clear + i + index - kNameBias)));
  }
  return stored;
}

std::optional<Index> Check(const uint8_t* data, size_t size, std::string* why) {
  if (size < kHeaderSize || size > 0xFFFFFFFFu) {
    Refuse(why, "the index is shorter than its header");
    return std::nullopt;
  }
  if (U32(data) != kVersion) {
    Refuse(why, "the index has format version " + std::to_string(U32(data)) + ", not 9");
    return std::nullopt;
  }
  const uint32_t count = U32(data + 8);
  Index index;
  index.last_data_file = static_cast<uint16_t>(data[14] << 8 | data[15]);
  // Every record takes at least its header and one location.
  if (count > (size - kHeaderSize) / (kRecordHeaderSize + kLocationSize)) {
    Refuse(why, "the index claims " + std::to_string(count) + " records, more than the file holds");
    return std::nullopt;
  }
  const uint64_t table = 16 + uint64_t(U32(data + 16));
  if (table + 4 * uint64_t(count) > size) {
    Refuse(why, "the name-offset table lies outside the index");
    return std::nullopt;
  }
  uint64_t at = kHeaderSize;
  index.records.reserve(count);
  for (uint32_t j = 0; j < count; ++j) {
    if (at + kRecordHeaderSize > size) {
      Refuse(why, "record " + std::to_string(j) + " runs past the end of the index");
      return std::nullopt;
    }
    const uint32_t locations = U32(data + at + 20);
    if (locations == 0 || locations > (size - at - kRecordHeaderSize) / kLocationSize) {
      Refuse(why, "record " + std::to_string(j) + " has " + std::to_string(locations) +
                      " locations, which the index cannot hold");
      return std::nullopt;
    }
    Record record{static_cast<uint32_t>(at), locations, {}};
    const uint64_t slot = table + 4 * uint64_t(j);
    const uint32_t name_at = static_cast<uint32_t>(slot + U32(data + slot));  // wraps as the console's add does
    for (uint32_t i = 0;; ++i) {
      if (uint64_t(name_at) + i >= size) {
        Refuse(why, "the name of record " + std::to_string(j) + " runs past the end of the index");
        return std::nullopt;
      }
      const uint8_t clear = static_cast<uint8_t>(data[name_at + i] - i - j + kNameBias);
      if (clear == 0) break;
      record.name.push_back(static_cast<char>(clear));
    }
    index.records.push_back(std::move(record));
    at += kRecordHeaderSize + uint64_t(locations) * kLocationSize;
  }
  return index;
}

}  // namespace veskara::guest::package_index
