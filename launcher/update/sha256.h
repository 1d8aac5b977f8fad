// SHA-256 of a file, as the release service publishes it for every archive.
#pragma once

#include <filesystem>
#include <string>

namespace launcher {

// 64 lower-case hexadecimal digits; empty when the file cannot be read or hashing fails.
std::string FileSha256(const std::filesystem::path& path);

}  // namespace launcher
