#include "content/disc_image.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

#include "content/image_file.h"
#include "kit/xex.h"

#ifndef VESKARA_EXPECTED_XEX_CRC32
#define VESKARA_EXPECTED_XEX_CRC32 0
#endif

namespace launcher {
namespace {

constexpr uint64_t kSectorSize = 2048;
constexpr uint64_t kDescriptorOffset = 0x10000;
constexpr std::array<uint64_t, 4> kVolumeBases = {0x0, 0xFD90000, 0x2080000, 0x18300000};
constexpr std::string_view kVolumeMagic = "MICROSOFT*XBOX*MEDIA";
constexpr size_t kEntryHeaderSize = 14;
constexpr uint8_t kDirectoryAttribute = 0x10;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

struct WalkContext {
  ImageFile& image;
  XdvdfsListing& listing;
  uint64_t volumeBase = 0;
  bool failed = false;
  // Byte ranges of the directory tables read so far: a table is read once, so a tree that
  // links back into a table already read (a loop) fails instead of being walked again.
  std::map<uint64_t, uint64_t> tables;

  void Fail(std::string why) {
    if (!failed) listing.fault = std::move(why);
    failed = true;
  }
};

// A name byte run as ISO-8859-1, in UTF-8.
std::string Latin1ToUtf8(const uint8_t* bytes, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    const uint8_t b = bytes[i];
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else {
      out.push_back(static_cast<char>((b >> 6) | 0xC0));
      out.push_back(static_cast<char>(b & 0xBF));
    }
  }
  return out;
}

// A name that stays a plain relative component on every system the game files go to.
bool IsSafeName(const uint8_t* bytes, size_t length) {
  if (length == 0) return false;
  if ((length == 1 && bytes[0] == '.') || (length == 2 && bytes[0] == '.' && bytes[1] == '.')) return false;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t b = bytes[i];
    if (b < 0x20 || std::strchr("<>:\"/\\|?*", b) != nullptr) return false;
  }
  const uint8_t last = bytes[length - 1];
  return last != ' ' && last != '.';
}

// True when [start, end) overlaps a table read before; otherwise records it.
bool ClaimTable(WalkContext& walk, uint64_t start, uint64_t end) {
  auto next = walk.tables.lower_bound(start);
  if (next != walk.tables.end() && next->first < end) return false;
  if (next != walk.tables.begin() && std::prev(next)->second > start) return false;
  walk.tables.emplace(start, end);
  return true;
}

void WalkXdvdfsDirectory(WalkContext& walk, uint32_t sector, uint32_t size, const std::string& prefix, int depth) {
  if (size == 0) return;
  if (depth > kMaxDirectoryDepth) return walk.Fail("folders nest deeper than " + std::to_string(kMaxDirectoryDepth) + " levels");
  if (size > kMaxDirectoryTableSize) return walk.Fail("a directory table is larger than 64 MiB");
  const uint64_t start = walk.volumeBase + uint64_t(sector) * kSectorSize;
  if (!walk.image.Holds(start, size)) return walk.Fail("a directory table lies past the end of the image");
  if (!ClaimTable(walk, start, start + size)) return walk.Fail("a directory table is linked twice (a directory loop)");
  std::vector<uint8_t> table(size);
  if (!walk.image.ReadAt(start, table.data(), size)) return walk.Fail("a directory table cannot be read");

  std::vector<uint32_t> stack = {0};
  std::set<uint32_t> visited;
  while (!stack.empty() && !walk.failed) {
    const uint32_t offset = stack.back();
    stack.pop_back();
    if (!visited.insert(offset).second) continue;
    if (uint64_t(offset) + kEntryHeaderSize > size) return walk.Fail("a directory entry lies past its table's end");
    const uint8_t* entry = table.data() + offset;
    const uint16_t left = Le16(entry);
    const uint16_t right = Le16(entry + 2);
    if (left == 0xFFFF && right == 0xFFFF) continue;
    const uint32_t dataSector = Le32(entry + 4);
    const uint32_t dataSize = Le32(entry + 8);
    const uint8_t attributes = entry[12];
    const uint8_t nameLength = entry[13];
    if (uint64_t(offset) + kEntryHeaderSize + nameLength > size) return walk.Fail("a name runs past its table's end");
    const uint8_t* nameBytes = entry + kEntryHeaderSize;
    const std::string name = Latin1ToUtf8(nameBytes, nameLength);
    if (!IsSafeName(nameBytes, nameLength)) return walk.Fail("the name \"" + name + "\" is not allowed in the game's folder");
    if (walk.listing.directories.size() + walk.listing.files.size() >= kMaxListedEntries)
      return walk.Fail("the image lists more than 100,000 entries");
    if (left != 0) stack.push_back(uint32_t(left) * 4);
    if (right != 0) stack.push_back(uint32_t(right) * 4);

    const std::string path = prefix + name;
    if (attributes & kDirectoryAttribute) {
      walk.listing.directories.push_back(path);
      WalkXdvdfsDirectory(walk, dataSector, dataSize, path + "/", depth + 1);
    } else {
      const uint64_t fileOffset = walk.volumeBase + uint64_t(dataSector) * kSectorSize;
      if (!walk.image.Holds(fileOffset, dataSize)) return walk.Fail("the data of \"" + path + "\" lie past the end of the image");
      walk.listing.files.push_back({path, fileOffset, dataSize});
      walk.listing.totalBytes += dataSize;
    }
  }
}

// Two files whose data share bytes, or a file over a directory table, make no sound image.
bool ExtentsOverlap(const WalkContext& walk, std::string& which) {
  std::vector<std::pair<uint64_t, uint64_t>> extents(walk.tables.begin(), walk.tables.end());
  std::vector<const XdvdfsFile*> owners(extents.size(), nullptr);
  for (const XdvdfsFile& file : walk.listing.files) {
    if (file.size == 0) continue;
    extents.emplace_back(file.offset, file.offset + file.size);
    owners.push_back(&file);
  }
  std::vector<size_t> order(extents.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return extents[a] < extents[b]; });
  for (size_t i = 1; i < order.size(); ++i) {
    if (extents[order[i]].first < extents[order[i - 1]].second) {
      const XdvdfsFile* file = owners[order[i]] ? owners[order[i]] : owners[order[i - 1]];
      which = file ? file->path : std::string("a directory table");
      return true;
    }
  }
  return false;
}

}  // namespace

uint32_t ExpectedXexCrc32() { return VESKARA_EXPECTED_XEX_CRC32; }

uint32_t Crc32(const void* data, size_t length, uint32_t previous) {
  return static_cast<uint32_t>(crc32_z(previous, static_cast<const Bytef*>(data), length));
}

int ScanXdvdfs(const std::filesystem::path& path, XdvdfsListing& listing) {
  listing = XdvdfsListing{};
  ImageFile image(path, ImageFile::Access::Random);
  if (!image.IsOpen()) return 1;

  std::array<uint8_t, kSectorSize> descriptor{};
  bool found = false;
  for (const uint64_t base : kVolumeBases) {
    if (base + kDescriptorOffset + kSectorSize > image.Size()) continue;
    if (!image.ReadAt(base + kDescriptorOffset, descriptor.data(), descriptor.size())) continue;
    if (std::memcmp(descriptor.data(), kVolumeMagic.data(), kVolumeMagic.size()) != 0 ||
        std::memcmp(descriptor.data() + 0x7EC, kVolumeMagic.data(), kVolumeMagic.size()) != 0)
      continue;
    listing.volumeBase = base;
    found = true;
    break;
  }
  if (!found) return 2;

  WalkContext walk{image, listing, listing.volumeBase, false, {}};
  WalkXdvdfsDirectory(walk, Le32(descriptor.data() + 0x14), Le32(descriptor.data() + 0x18), "", 0);
  std::string overlapping;
  if (!walk.failed && ExtentsOverlap(walk, overlapping))
    walk.Fail("the data of \"" + overlapping + "\" overlap other data of the image");
  if (!walk.failed && listing.files.empty()) walk.Fail("the image holds no file");
  return walk.failed ? 3 : 0;
}

bool ReadImageFile(const std::filesystem::path& path, const XdvdfsFile& file, std::vector<uint8_t>& bytes) {
  ImageFile image(path, ImageFile::Access::Random);
  if (!image.IsOpen()) return false;
  if (file.size > kMaxExecutableSize) return false;
  if (!image.Holds(file.offset, file.size)) return false;
  bytes.resize(file.size);
  return file.size == 0 || image.ReadAt(file.offset, bytes.data(), bytes.size());
}

uint32_t ReadXexTitleId(std::span<const uint8_t> xex) {
  const auto header = kit::xex::ParseHeader(xex, nullptr);
  return header ? header->title_id : 0;
}

bool IsExecutablePath(const std::string& path) {
  static constexpr std::string_view kName = "default.xex";
  if (path.size() != kName.size()) return false;
  for (size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kName[i]) return false;
  }
  return true;
}

IsoCheck CheckIso(const std::filesystem::path& image) { return CheckIso(image, ExpectedXexCrc32()); }

IsoCheck CheckIso(const std::filesystem::path& image, uint32_t expectedCrc) {
  IsoCheck check;
  check.imagePath = image;
  std::error_code ec;
  const auto size = std::filesystem::file_size(image, ec);
  check.imageSize = ec ? UINT64_MAX : size;

  const int scan = ScanXdvdfs(image, check.listing);
  if (scan == 2) {
    check.state = IsoCheck::NotXdvdfs;
    return check;
  }
  if (scan != 0) return check;

  const auto executable = std::find_if(check.listing.files.begin(), check.listing.files.end(),
                                       [](const XdvdfsFile& f) { return IsExecutablePath(f.path); });
  if (executable == check.listing.files.end()) {
    check.state = IsoCheck::NoExecutable;
    return check;
  }
  std::vector<uint8_t> bytes;
  if (!ReadImageFile(image, *executable, bytes)) {
    check.listing.fault = executable->size > kMaxExecutableSize ? "default.xex is larger than 256 MiB"
                                                                 : "default.xex cannot be read";
    return check;
  }
  check.titleId = ReadXexTitleId(bytes);
  check.crc = Crc32(bytes.data(), bytes.size(), 0);
  check.versionChecked = expectedCrc != 0;
  if (check.titleId != kGameTitleId)
    check.state = IsoCheck::WrongTitle;
  else if (expectedCrc != 0 && check.crc != expectedCrc)
    check.state = IsoCheck::WrongVersion;
  else
    check.state = IsoCheck::Ok;
  return check;
}

const char* IsoStateName(IsoCheck::State state) {
  static const char* const names[] = {"Ok", "Unreadable", "NotXdvdfs", "NoExecutable", "WrongTitle", "WrongVersion"};
  return state >= 0 && state <= 5 ? names[state] : "?";
}

}  // namespace launcher
