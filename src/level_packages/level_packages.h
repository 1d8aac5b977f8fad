#pragma once
// The game's level-package archives: the index "Data/FileList.bin" and the archives
// "FileList.000" and "FileList.001" beside it, with readers for the shader and texture records
// of the level packages inside.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>
#include <vector>

#include "title_profile/renderer_profile.h"

namespace veskara {

inline constexpr uint32_t kIndexHeaderSize = 20;
inline constexpr uint32_t kIndexEntrySize = 36;
inline constexpr uint32_t kEntryTypeLevelPackage = 0x27A0;
inline constexpr uint32_t kEntryTypeShader = 0x0F;
inline constexpr uint32_t kPackageHeaderMinSize = 160;
inline constexpr uint32_t kPackageRecordSize = 28;

// Reads "FileList.bin" from `data_folder` whole. False, with a warning naming `label`, when it
// is missing or is not the game's index.
bool LoadIndex(const std::filesystem::path& data_folder, std::string_view label,
               std::vector<uint8_t>& entries, uint32_t& entry_count);

// The two archives, opened for reading; one that does not open fails every read.
class ArchiveSet {
 public:
  void Open(const std::filesystem::path& data_folder);
  // Reads `size` bytes at `offset` of archive 0 or 1 into `out`; true only for all of them.
  bool Read(uint32_t archive, uint64_t offset, uint32_t size, std::vector<uint8_t>& out);

 private:
  std::ifstream streams_[2];
};

// Hands every shader record of every level package, and every stand-alone shader entry, to
// `sink`, then logs what it found.
void ReadPackagedShaders(const std::filesystem::path& game_data_root,
                         const brevane::PackagedShaderSink& sink);

// Stores into `textures` every texture record whose key is wanted, from the level package whose
// index entry (the first with that id) has `file_id`.
void ReadPackagedTextures(std::map<uint32_t, std::vector<uint8_t>>& textures,
                          const std::filesystem::path& game_data_root, uint32_t file_id,
                          const std::vector<uint32_t>& wanted_keys);

}  // namespace veskara
