// The profile store that the launchers of several recompiled games and their game programs share
// through files: a root folder with the index store.toml, one folder per profile, the registry of
// games and each profile's achievements, play time and moved saves. A ProfileStore value is a
// snapshot of the files; its writing operations change the snapshot and the files together.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

struct RegisteredGame;

// One player's profile: the folder profiles/<id> and its profile.toml.
struct Profile {
  std::string id;  // the folder's name; never empty
  std::string name;
  std::string motto;
  std::string avatar = "fox";  // fox, owl, cat, robot, skull or photo (avatar.png in the folder)
  int32_t color = 0;           // 0 to 5 in the avatar palette
  int64_t created = 0;         // Unix seconds
  int64_t last_used = 0;       // Unix seconds
  std::vector<std::string> showcase;  // at most three "TITLEID:achievement id" entries
  std::filesystem::path folder;
};

inline constexpr size_t kShowcaseLimit = 3;
inline constexpr size_t kProfileNameLimit = 15;  // code points

class ProfileStore {
 public:
  std::filesystem::path root;  // empty when no root could be found
  bool has_index = false;      // store.toml was read, or this store created a profile
  bool read_only = false;      // written by a newer launcher (schema 2 or more): never written
  std::string current;
  std::string writer;
  std::vector<Profile> profiles;  // ascending by `created` after a read

  // The profile named by `current`, or null. Pointers stay valid until the list changes.
  Profile* CurrentProfile();
  const Profile* CurrentProfile() const;
  Profile* FindProfile(std::string_view id);
  const Profile* FindProfile(std::string_view id) const;

  // Rewrites store.toml with `current` and the writer text.
  bool WriteIndex(std::string_view writer_text) const;
  // Rewrites the profile's profile.toml; neither the index nor the list changes.
  bool WriteProfile(const Profile& profile) const;
  // Creates a profile with a fresh id, makes it current and writes it and the index. Null on
  // failure (see the comments in the implementation for what may remain).
  Profile* CreateProfile(std::string_view name, std::string_view avatar, int32_t color,
                         std::string_view writer_text);
  // Moves the profile's folder to the trash and writes the index. The last profile stays.
  bool DeleteProfile(std::string_view id, std::string_view writer_text);

  // The game registry (games/<TITLEID>).
  bool RegisterGame(const RegisteredGame& game) const;
  bool SaveGameIcon(uint32_t title_id, std::string_view png_bytes) const;

  // The registry's copy of a game's achievements description: games/<TITLEID>/achievements.
  std::filesystem::path GameAchievementsFolder(uint32_t title_id) const;
  // Copies <TITLEID>.info.toml and its icon folder from `source_folder` unless the store's copy is
  // at least as new. True when the store holds an up-to-date copy afterwards.
  bool CopyAchievementsInfo(uint32_t title_id, const std::filesystem::path& source_folder) const;
};

// The store's root: TARVOSIN_RECOMPS_DIR when set and not empty, else "TaRvosin Recomps" in the
// per-user configuration folder; empty when neither exists.
std::filesystem::path ProfileStoreRoot();

// Reads the whole store. Never fails: what cannot be read is left out.
ProfileStore ReadProfileStore();
// The same, from a given root (tests and tools).
ProfileStore ReadProfileStoreAt(const std::filesystem::path& root);

// The text of the files as they are written.
std::string IndexFileText(std::string_view current, std::string_view writer_text);
std::string ProfileFileText(const Profile& profile);

}  // namespace launcher
