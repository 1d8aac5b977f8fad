#pragma once
// Paths of the running program and the user, and path <-> UTF-8 text.

#include <filesystem>
#include <string>
#include <string_view>

namespace kit::filesystem {

// The folder of the running executable.
std::filesystem::path GetExecutableFolder();
// The user's documents folder: the XDG documents directory (user-dirs.dirs), else $HOME/Documents.
std::filesystem::path GetUserFolder();

}  // namespace kit::filesystem

namespace kit {

std::string path_to_utf8(const std::filesystem::path& path);
std::filesystem::path to_path(std::string_view utf8);

}  // namespace kit
