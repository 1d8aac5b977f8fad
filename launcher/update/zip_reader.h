// Reads release archives: the whole zip file in memory, its central directory, and one entry at a
// time (stored or deflated), checked against its CRC-32. No ZIP64, no encryption, no other
// compression, no entry of 2 GiB or more; every refusal is an English text for the player.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace launcher {

struct ZipEntry {
  std::string name;  // as stored: UTF-8 with slash separators
  uint16_t method = 0;
  uint32_t crc32 = 0;
  uint64_t compressedSize = 0;
  uint64_t size = 0;
  uint64_t localHeaderOffset = 0;
  // The Unix file mode when the archive was written on a Unix system (0 otherwise): it carries the
  // executable bits and tells links from files.
  uint32_t unixMode = 0;

  bool IsExecutable() const { return (unixMode & 0111) != 0; }
  bool IsSymbolicLink() const { return (unixMode & 0170000) == 0120000; }
};

struct ZipArchive {
  std::vector<uint8_t> bytes;
  std::vector<ZipEntry> entries;
};

// Loads the archive and lists its central directory. False with `error` set when it cannot.
bool ReadZip(ZipArchive& archive, const std::filesystem::path& path, std::string& error);
// The same for an archive already in memory (`archive.bytes`).
bool ListZip(ZipArchive& archive, std::string& error);

// The uncompressed bytes of one of the archive's entries, CRC-checked.
bool ExtractZipEntry(const ZipArchive& archive, const ZipEntry& entry, std::vector<uint8_t>& out, std::string& error);

}  // namespace launcher
