#pragma once
// The kernel's file services for the game's data: files named by guest paths ("game:\..." or
// "d:\...") are opened under the game data root, read at an offset, sized and closed. A guest
// path never reaches outside the root, and names match without regard to letter case, as the
// console's file system does.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kit::kernel {

// The folder that guest paths resolve under. The runtime sets it from its game data root.
void SetGameFileRoot(std::filesystem::path root);
std::filesystem::path GameFileRoot();

// The host path of a guest path under `root`, or nothing when the path has no known device
// prefix, is empty, or would leave the root. The path is not checked for existence.
std::optional<std::filesystem::path> ResolveGuestFilePath(const std::filesystem::path& root,
                                                          std::string_view guest_path);

// Opens an existing regular file for reading; 0 when there is no such file under the root.
uint32_t OpenGameFile(std::string_view guest_path);
// The size of an open file; nothing for a handle that is not open.
std::optional<uint64_t> GameFileSize(uint32_t handle);
// Reads up to `length` bytes from `offset` into `destination`; the number read (short at the
// end of the file, 0 past it), or nothing for a handle that is not open or a failed read.
std::optional<uint32_t> ReadGameFile(uint32_t handle, uint64_t offset, uint8_t* destination,
                                     uint32_t length);
// False when the handle was not open.
bool CloseGameFile(uint32_t handle);

}  // namespace kit::kernel
