#include "startup/data_roots.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "kit/cvar.h"
#include "kit/filesystem.h"

namespace veskara {
namespace {

bool HasDefaultXex(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::exists(folder / "default.xex", ec);
}

}  // namespace

std::string NormalizePathForCompare(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  if (ec) return {};
  std::string text = kit::path_to_utf8(canonical);
  if (text.empty()) return text;
  std::replace(text.begin(), text.end(), '\\', '/');
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  if (text.back() != '/') text.push_back('/');
  return text;
}

std::filesystem::path ResolveGameDataRoot(const std::filesystem::path& exe_folder,
                                          const std::filesystem::path& source_assets) {
  const std::filesystem::path assets = exe_folder / "assets";
  if (HasDefaultXex(assets)) return assets;
  if (!source_assets.empty()) {
    const std::string tree = NormalizePathForCompare(source_assets.parent_path());
    const std::string exe = NormalizePathForCompare(exe_folder);
    if (tree.size() >= 2 && exe.rfind(tree, 0) == 0 && HasDefaultXex(source_assets)) return source_assets;
  }
  return assets;
}

std::filesystem::path ResolveGameDataRoot() {
  return ResolveGameDataRoot(kit::filesystem::GetExecutableFolder(), VESKARA_SOURCE_ASSETS_DIR);
}

void ResolveUserDataRoot(const std::filesystem::path& exe_folder, std::filesystem::path& user_data_root,
                         std::filesystem::path& cache_root) {
  if (!kit::cvar::QueryText("user_data_root").empty()) return;
  const std::filesystem::path candidate = exe_folder / "userdata";
  std::error_code ec;
  std::filesystem::create_directories(candidate, ec);
  const std::filesystem::path probe = candidate / ".write_test";
  {
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    if (!out) return;
  }
  std::filesystem::remove(probe, ec);
  user_data_root = candidate;
  if (kit::cvar::QueryText("cache_root").empty()) cache_root = candidate / "cache";
}

void ResolveUserDataRoot(std::filesystem::path& user_data_root, std::filesystem::path& cache_root) {
  ResolveUserDataRoot(kit::filesystem::GetExecutableFolder(), user_data_root, cache_root);
}

}  // namespace veskara
