// The achievements part of a title's XDBF data (the title's SPA resource).
//
// Layout (big-endian): a 24-byte header ("XDBF", version, entry table length, entry count,
// free table length, free count), the entry table (18 bytes each: namespace u16, id u64,
// offset u32, length u32), the free table (8 bytes each), then the data the entries point into.
// Namespace 1 holds the metadata sections ("XACH" achievements, "XSTC" default language),
// namespace 2 the PNG pictures by image id, namespace 3 one "XSTR" string table per language.

#include <cstring>
#include <map>

#include "kit/system/achievement_manager.h"

namespace kit::system {
namespace {

constexpr uint16_t kNamespaceMetadata = 1;
constexpr uint16_t kNamespaceImage = 2;
constexpr uint16_t kNamespaceStringTable = 3;
constexpr uint64_t kIdAchievements = 0x58414348;  // "XACH"
constexpr uint64_t kIdDefaultLanguage = 0x58535443;  // "XSTC"
constexpr uint64_t kTitleImageId = 0x8000;
constexpr size_t kHeaderSize = 24;
constexpr size_t kEntrySize = 18;
constexpr size_t kFreeEntrySize = 8;
constexpr size_t kSectionHeaderSize = 12;  // magic, version, size
constexpr size_t kAchievementRecordSize = 0x24;

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> data) : data_(data) {}
  bool Has(size_t offset, size_t size) const {
    return offset <= data_.size() && size <= data_.size() - offset;
  }
  uint16_t U16(size_t at) const { return uint16_t(data_[at] << 8 | data_[at + 1]); }
  uint32_t U32(size_t at) const { return uint32_t(U16(at)) << 16 | U16(at + 2); }
  uint64_t U64(size_t at) const { return uint64_t(U32(at)) << 32 | U32(at + 4); }
  std::span<const uint8_t> Bytes(size_t at, size_t size) const { return data_.subspan(at, size); }

 private:
  std::span<const uint8_t> data_;
};

struct Entry {
  uint16_t name_space;
  uint64_t id;
  std::span<const uint8_t> data;
};

}  // namespace

const char* XdbfLanguageCode(uint32_t language) {
  static const char* const kCodes[] = {"en", "en", "ja", "de", "fr", "es", "it",
                                       "ko", "zh-Hant", "pt", "zh-Hans", "pl", "ru"};
  return language < std::size(kCodes) ? kCodes[language] : "en";
}

std::optional<AchievementSet> ParseXdbfAchievements(std::span<const uint8_t> data) {
  const Reader in(data);
  if (!in.Has(0, kHeaderSize) || std::memcmp(data.data(), "XDBF", 4) != 0) return std::nullopt;
  const uint64_t table_length = in.U32(8);
  const uint64_t entry_count = in.U32(12);
  const uint64_t free_length = in.U32(16);
  if (entry_count > table_length) return std::nullopt;
  const uint64_t data_start = kHeaderSize + table_length * kEntrySize + free_length * kFreeEntrySize;
  if (data_start > data.size()) return std::nullopt;

  std::vector<Entry> entries;
  for (uint64_t i = 0; i < entry_count; ++i) {
    const size_t at = kHeaderSize + size_t(i) * kEntrySize;
    const uint64_t offset = data_start + in.U32(at + 10);
    const uint32_t length = in.U32(at + 14);
    if (!in.Has(size_t(offset), length)) return std::nullopt;
    entries.push_back({in.U16(at), in.U64(at + 2), in.Bytes(size_t(offset), length)});
  }
  auto find = [&](uint16_t name_space, uint64_t id) -> const Entry* {
    for (const Entry& e : entries) {
      if (e.name_space == name_space && e.id == id) return &e;
    }
    return nullptr;
  };

  AchievementSet set;
  if (const Entry* e = find(kNamespaceMetadata, kIdDefaultLanguage); e && e->data.size() >= 16) {
    set.default_language = XdbfLanguageCode(Reader(e->data).U32(kSectionHeaderSize));
  }

  // Every language's strings by string id.
  std::map<std::string, std::map<uint16_t, std::string>> strings;
  for (const Entry& e : entries) {
    if (e.name_space != kNamespaceStringTable) continue;
    const Reader table(e.data);
    if (!table.Has(0, kSectionHeaderSize + 2) || std::memcmp(e.data.data(), "XSTR", 4) != 0) {
      return std::nullopt;
    }
    auto& language = strings[XdbfLanguageCode(uint32_t(e.id))];
    const uint16_t count = table.U16(kSectionHeaderSize);
    size_t at = kSectionHeaderSize + 2;
    for (uint16_t i = 0; i < count; ++i) {
      if (!table.Has(at, 4)) return std::nullopt;
      const uint16_t id = table.U16(at);
      const uint16_t length = table.U16(at + 2);
      if (!table.Has(at + 4, length)) return std::nullopt;
      const auto bytes = table.Bytes(at + 4, length);
      language[id] = std::string(bytes.begin(), bytes.end());
      at += 4 + length;
    }
  }
  auto texts = [&](uint16_t string_id) {
    std::map<std::string, std::string> by_language;
    for (const auto& [code, table] : strings) {
      if (auto it = table.find(string_id); it != table.end()) by_language[code] = it->second;
    }
    return by_language;
  };
  auto image = [&](uint64_t image_id) {
    const Entry* e = find(kNamespaceImage, image_id);
    return e ? std::vector<uint8_t>(e->data.begin(), e->data.end()) : std::vector<uint8_t>{};
  };

  const Entry* xach = find(kNamespaceMetadata, kIdAchievements);
  if (!xach) return std::nullopt;
  const Reader records(xach->data);
  if (!records.Has(0, kSectionHeaderSize + 2) || std::memcmp(xach->data.data(), "XACH", 4) != 0) {
    return std::nullopt;
  }
  const uint16_t count = records.U16(kSectionHeaderSize);
  if (!records.Has(kSectionHeaderSize + 2, size_t(count) * kAchievementRecordSize)) {
    return std::nullopt;
  }
  for (uint16_t i = 0; i < count; ++i) {
    const size_t at = kSectionHeaderSize + 2 + size_t(i) * kAchievementRecordSize;
    AchievementDefinition a;
    a.id = records.U16(at);
    a.label = texts(records.U16(at + 2));
    a.description = texts(records.U16(at + 4));
    a.unachieved_description = texts(records.U16(at + 6));
    a.icon_png = image(records.U32(at + 8));
    a.gamerscore = records.U16(at + 12);
    a.flags = records.U32(at + 16);
    set.achievements.push_back(std::move(a));
  }
  set.title_png = image(kTitleImageId);
  return set;
}

}  // namespace kit::system
