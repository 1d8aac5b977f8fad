#pragma once
// Files written whole: under a unique temporary name in the target's folder, flushed to disk,
// then moved over the target, so that a reader sees the old file or the new one, never half.

#include <filesystem>
#include <span>
#include <string>

namespace kit::system::detail {

// False with a reason when the file could not be written; the target is then unchanged.
bool WriteFileReplacing(const std::filesystem::path& target, std::span<const uint8_t> bytes,
                        std::string& error);
// Copies source to target the same way.
bool CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target,
                       std::string& error);

}  // namespace kit::system::detail
