#pragma once
// Where the game's files, the user data and the caches live when no flag says so: the portable
// layout beside the executable first.

#include <filesystem>
#include <string>

namespace veskara {

// The assets folder beside the executable when it holds default.xex; else the source tree's
// assets folder when the executable lies inside that tree and it holds default.xex; else the
// assets folder beside the executable anyway (the game files check then tells the player).
std::filesystem::path ResolveGameDataRoot();
std::filesystem::path ResolveGameDataRoot(const std::filesystem::path& exe_folder,
                                          const std::filesystem::path& source_assets);

// Moves the user data into "userdata" beside the executable when that folder can be written
// (and the cache with it, unless cache_root was given). Nothing changes when user_data_root was given.
void ResolveUserDataRoot(std::filesystem::path& user_data_root, std::filesystem::path& cache_root);
void ResolveUserDataRoot(const std::filesystem::path& exe_folder, std::filesystem::path& user_data_root,
                         std::filesystem::path& cache_root);

// Weakly canonical, forward slashes, lower case, ending in "/"; empty when it cannot be made.
std::string NormalizePathForCompare(const std::filesystem::path& path);

}  // namespace veskara
