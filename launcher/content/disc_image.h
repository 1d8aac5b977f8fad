// The player's Xbox 360 disc image: its XDVDFS volume, the listing of its directories and files,
// one listed file's bytes, and the check that it is the release this port was made from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace launcher {

// The game's title identifier (also in the names of its achievements and pipeline files).
inline constexpr uint32_t kGameTitleId = 0x5E31A0C4;

// The CRC-32 of the supported release's default.xex: a build setting shared with the game
// program; 0 when this build does not know it (the version is then not checked).
uint32_t ExpectedXexCrc32();

// CRC-32 of IEEE 802.3 (zlib's crc32), continuing from `previous` (0 starts a new sum).
uint32_t Crc32(const void* data, size_t length, uint32_t previous);

// One listed file: its path below the image root ("Data/FileList.bin"), where its data lie in
// the image file and how many bytes it has.
struct XdvdfsFile {
  std::string path;
  uint64_t offset = 0;
  uint64_t size = 0;
};

struct XdvdfsListing {
  uint64_t volumeBase = 0;
  std::vector<std::string> directories;  // a directory precedes the ones inside it
  std::vector<XdvdfsFile> files;
  uint64_t totalBytes = 0;
  // Why the walk stopped, for the log; empty when it did not fail.
  std::string fault;
};

// Limits of the walk: the deepest table below the root, the largest table, the most entries.
inline constexpr int kMaxDirectoryDepth = 32;
inline constexpr uint64_t kMaxDirectoryTableSize = 0x4000000;
inline constexpr size_t kMaxListedEntries = 100001;
// The largest default.xex that is read whole.
inline constexpr uint64_t kMaxExecutableSize = 0x10000000;

// Finds the volume and lists it: 0 a volume with at least one file; 1 the image cannot be
// opened; 2 no volume descriptor at any base; 3 the tree is damaged or lists no file.
int ScanXdvdfs(const std::filesystem::path& image, XdvdfsListing& listing);

// One listed file's bytes (at most 256 MiB); false when they cannot all be read.
bool ReadImageFile(const std::filesystem::path& image, const XdvdfsFile& file, std::vector<uint8_t>& bytes);

// The title identifier in an executable image's header; 0 when it holds none.
uint32_t ReadXexTitleId(std::span<const uint8_t> xex);

// True when a listed path is the executable image: "default.xex" at the root, in any case.
bool IsExecutablePath(const std::string& path);

struct IsoCheck {
  enum State : int32_t { Ok = 0, Unreadable = 1, NotXdvdfs = 2, NoExecutable = 3, WrongTitle = 4, WrongVersion = 5 };
  State state = Unreadable;
  std::filesystem::path imagePath;
  uint64_t imageSize = UINT64_MAX;
  XdvdfsListing listing;
  uint32_t titleId = 0;
  uint32_t crc = 0;
  // False when this build knows no expected CRC-32 and so accepted any release of the game.
  bool versionChecked = false;
};

// The whole check of one image; shares nothing, so any thread may run it.
IsoCheck CheckIso(const std::filesystem::path& image);
IsoCheck CheckIso(const std::filesystem::path& image, uint32_t expectedCrc);

// The state's name for the log ("Ok", "Unreadable", ...).
const char* IsoStateName(IsoCheck::State state);

}  // namespace launcher
