#pragma once
// The check that the player's default.xex is the build the translated code came from.

#include <cstdint>
#include <filesystem>
#include <span>

namespace veskara {

// CRC-32 (reflected polynomial 0xEDB88320, initial value and result inverted).
uint32_t Crc32(std::span<const uint8_t> data);

// The CRC-32 of the supported default.xex (a build setting).
uint32_t ExpectedXexCrc32();

// True when start-up may go on: default.xex is the expected build, or another build and the
// player chose to start anyway. Missing files and the choice are shown in message boxes.
bool CheckGameFiles(const std::filesystem::path& game_data_root);
bool CheckGameFiles(const std::filesystem::path& game_data_root, uint32_t expected_crc32);

}  // namespace veskara
