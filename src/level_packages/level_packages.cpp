#include "level_packages/level_packages.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "kit/logging.h"
#include "level_packages/krq_chunk.h"

namespace veskara {
namespace {

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

struct IndexEntry {
  uint32_t file_id, type, size, offset, archive;
};

IndexEntry EntryAt(const std::vector<uint8_t>& index, uint32_t i) {
  const uint8_t* e = index.data() + kIndexHeaderSize + size_t{i} * kIndexEntrySize;
  return {Be32(e + 4), Be32(e + 8), Be32(e + 16), Be32(e + 28), Be32(e + 32)};
}

struct PackageRecord {
  uint8_t tag;
  uint32_t key, data_offset, stored_size, plain_size;
};

// A level package's header and tables, read in two steps so that its body is only ever read
// record by record.
class Package {
 public:
  // False for a package too short, without its magic or with a header size out of bounds.
  bool Read(ArchiveSet& archives, const IndexEntry& entry) {
    entry_ = entry;
    if (entry.size < kPackageHeaderMinSize) return false;
    if (!archives.Read(entry.archive, entry.offset, kPackageHeaderMinSize, header_)) return false;
    if (std::memcmp(header_.data(), "GEOM", 4) != 0) return false;
    const uint32_t header_size = Be32(header_.data() + 24);
    if (header_size < kPackageHeaderMinSize || header_size > entry.size) return false;
    return archives.Read(entry.archive, entry.offset, header_size, header_);
  }

  // The table whose offset field sits at `field` (68 shaders, 76 textures); false when it would
  // end beyond the header.
  bool Table(uint32_t field, uint32_t& first, uint32_t& count) const {
    count = Be32(header_.data() + field - 4);
    const uint64_t offset = Be32(header_.data() + field);
    const uint64_t end = uint64_t{count} * kPackageRecordSize + offset + field;
    if (end > header_.size()) return false;
    first = static_cast<uint32_t>(offset + field);
    return true;
  }

  PackageRecord Record(uint32_t first, uint32_t i) const {
    const uint8_t* r = header_.data() + first + size_t{i} * kPackageRecordSize;
    return {r[0], Be32(r + 4), Be32(r + 16), Be32(r + 20), Be32(r + 24)};
  }

  // The record's bytes, unpacked when packed: null when it lies outside the package, its read
  // fails or it does not unpack to its announced size.
  const std::vector<uint8_t>* Data(ArchiveSet& archives, const PackageRecord& record) {
    if (uint64_t{record.data_offset} + record.stored_size > entry_.size) return nullptr;
    if (!archives.Read(entry_.archive, uint64_t{entry_.offset} + record.data_offset,
                       record.stored_size, stored_)) {
      return nullptr;
    }
    if (record.plain_size == 0) return &stored_;
    if (!ReadKrqChunk(stored_.data(), stored_.size(), plain_) || plain_.size() != record.plain_size)
      return nullptr;
    return &plain_;
  }

 private:
  IndexEntry entry_{};
  std::vector<uint8_t> header_;
  std::vector<uint8_t> stored_;
  std::vector<uint8_t> plain_;
};

constexpr uint32_t kShaderTableField = 68;
constexpr uint32_t kTextureTableField = 76;

}  // namespace

bool LoadIndex(const std::filesystem::path& data_folder, std::string_view label,
               std::vector<uint8_t>& entries, uint32_t& entry_count) {
  const auto path = data_folder / "FileList.bin";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (auto* log = kit::CoreLogger()) log->warn("[veskara] {}: {} is missing", label, path.string());
    return false;
  }
  entries.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const uint32_t count = entries.size() >= kIndexHeaderSize ? Be32(entries.data() + 8) : 0;
  if (count == 0 ||
      entries.size() < kIndexHeaderSize + uint64_t{count} * kIndexEntrySize) {
    if (auto* log = kit::CoreLogger())
      log->warn("[veskara] {}: FileList.bin is not the game's index", label);
    return false;
  }
  entry_count = count;
  return true;
}

void ArchiveSet::Open(const std::filesystem::path& data_folder) {
  streams_[0].open(data_folder / "FileList.000", std::ios::binary);
  streams_[1].open(data_folder / "FileList.001", std::ios::binary);
}

bool ArchiveSet::Read(uint32_t archive, uint64_t offset, uint32_t size, std::vector<uint8_t>& out) {
  if (archive > 1 || !streams_[archive].is_open()) return false;
  auto& in = streams_[archive];
  in.clear();
  // Past the file's end nothing can be read: refuse before sizing the buffer for it.
  in.seekg(0, std::ios::end);
  const auto file_size = static_cast<uint64_t>(in.tellg());
  if (!in || offset > file_size || size > file_size - offset) return false;
  out.resize(size);
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(out.data()), size);
  return in.gcount() == static_cast<std::streamsize>(size);
}

void ReadPackagedShaders(const std::filesystem::path& game_data_root,
                         const brevane::PackagedShaderSink& sink) {
  const auto data_folder = game_data_root / "Data";
  std::vector<uint8_t> index;
  uint32_t entry_count = 0;
  if (!LoadIndex(data_folder, "shaders", index, entry_count)) return;
  ArchiveSet archives;
  archives.Open(data_folder);
  uint32_t records = 0, packages = 0, entries = 0, unreadable = 0;
  std::vector<uint8_t> bytes;
  Package package;
  for (uint32_t i = 0; i < entry_count; ++i) {
    const IndexEntry entry = EntryAt(index, i);
    if (entry.type == kEntryTypeShader) {
      if (archives.Read(entry.archive, entry.offset, entry.size, bytes)) {
        ++entries;
        sink(bytes);
      } else {
        ++unreadable;
      }
      continue;
    }
    if (entry.type != kEntryTypeLevelPackage) continue;
    if (!package.Read(archives, entry)) {
      ++unreadable;
      continue;
    }
    ++packages;
    uint32_t first = 0, count = 0;
    if (!package.Table(kShaderTableField, first, count)) {
      ++unreadable;
      continue;
    }
    for (uint32_t r = 0; r < count; ++r) {
      const PackageRecord record = package.Record(first, r);
      const std::vector<uint8_t>* data = record.tag == 'O' ? package.Data(archives, record) : nullptr;
      if (data == nullptr) {
        ++unreadable;
        continue;
      }
      ++records;
      sink(*data);
    }
  }
  if (auto* log = kit::CoreLogger()) {
    log->info("[veskara] shaders: {} records in {} level packages and {} entry, {} unreadable",
              records, packages, entries, unreadable);
  }
}

void ReadPackagedTextures(std::map<uint32_t, std::vector<uint8_t>>& textures,
                          const std::filesystem::path& game_data_root, uint32_t file_id,
                          const std::vector<uint32_t>& wanted_keys) {
  const auto data_folder = game_data_root / "Data";
  std::vector<uint8_t> index;
  uint32_t entry_count = 0;
  if (!LoadIndex(data_folder, "textures", index, entry_count)) return;
  ArchiveSet archives;
  archives.Open(data_folder);
  for (uint32_t i = 0; i < entry_count; ++i) {
    const IndexEntry entry = EntryAt(index, i);
    if (entry.file_id != file_id) continue;
    Package package;
    uint32_t first = 0, count = 0;
    if (entry.type != kEntryTypeLevelPackage || !package.Read(archives, entry) ||
        !package.Table(kTextureTableField, first, count)) {
      return;
    }
    for (uint32_t r = 0; r < count; ++r) {
      const PackageRecord record = package.Record(first, r);
      if (std::find(wanted_keys.begin(), wanted_keys.end(), record.key) == wanted_keys.end())
        continue;
      if (const auto* data = package.Data(archives, record)) textures[record.key] = *data;
    }
    return;
  }
}

}  // namespace veskara
