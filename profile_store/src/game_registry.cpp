#include "profile_store/game_registry.h"

#include <cstdlib>

#include "profile_store/store_files.h"
#include "profile_store/store_text.h"
#include "store_platform.h"

namespace launcher {
namespace fs = std::filesystem;

std::vector<RegisteredGame> ReadGameRegistry(const ProfileStore& store) {
  std::vector<RegisteredGame> games;
  if (store.root.empty()) return games;
  std::error_code ec;
  fs::directory_iterator it(store.root / "games", ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!IsTitleIdName(name)) continue;
    auto table = ReadTomlFile(it->path() / "game.toml");
    if (!table) continue;
    RegisteredGame game;
    game.title_id = static_cast<uint32_t>(std::strtoul(name.c_str(), nullptr, 16));
    game.name = ReadString(*table, "name", "");
    game.accent = static_cast<uint32_t>(ReadInteger(*table, "accent", 0));
    game.icon = ReadString(*table, "icon", "");
    game.launcher = fs::path(ReadString(*table, "launcher", ""));
    game.version = ReadString(*table, "version", "");
    game.seen = ReadInteger(*table, "seen", 0);
    game.folder = it->path();
    std::error_code icon_error;
    const fs::path icon = it->path() / "icon.png";
    if (fs::is_regular_file(fs::symlink_status(icon, icon_error))) game.icon_file = icon;
    games.push_back(std::move(game));
  }
  return games;
}

std::string GameFileText(const RegisteredGame& game) {
  return "# A game whose launcher ran: what the other launchers show of it.\n" + StringLine("name", game.name) +
         "accent = " + std::to_string(game.accent) + "\n" + StringLine("icon", game.icon) +
         StringLine("launcher", game.launcher.string()) + StringLine("version", game.version) +
         IntegerLine("seen", game.seen);
}

bool ProfileStore::RegisterGame(const RegisteredGame& game) const {
  if (read_only || root.empty() || game.title_id == 0) return false;
  return WriteFileReplacing(root / "games" / TitleIdText(game.title_id) / "game.toml", GameFileText(game));
}

bool ProfileStore::SaveGameIcon(uint32_t title_id, std::string_view png_bytes) const {
  if (read_only || title_id == 0 || root.empty() || png_bytes.empty()) return false;
  const fs::path path = root / "games" / TitleIdText(title_id) / "icon.png";
  if (ReadFileBytes(path).value_or(std::string()) == png_bytes) return true;
  return WriteFileReplacing(path, png_bytes);
}

}  // namespace launcher
