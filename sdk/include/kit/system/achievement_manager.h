#pragma once
// The title's achievements: their definitions (read from the title's XDBF data), which are
// unlocked, and the notifications raised when one is.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kit::system {

// One achievement as the title defines it. Texts are UTF-8 by language code ("en", "de", ...).
struct AchievementDefinition {
  uint32_t id = 0;
  int32_t gamerscore = 0;
  // Bit 0x8: shown with its texts before it is unlocked; clear: secret until unlocked.
  uint32_t flags = 0;
  std::map<std::string, std::string> label;
  std::map<std::string, std::string> description;
  std::map<std::string, std::string> unachieved_description;
  std::vector<uint8_t> icon_png;  // empty when the title has no picture for it
};

// Everything the title's XDBF data says about its achievements.
struct AchievementSet {
  std::string default_language = "en";
  std::vector<AchievementDefinition> achievements;
  std::vector<uint8_t> title_png;
};

// Reads the achievements, their texts and pictures from a title's XDBF data. None when the
// data is not XDBF or is damaged (every offset and length is checked against the data).
std::optional<AchievementSet> ParseXdbfAchievements(std::span<const uint8_t> data);

// Language code of an XDBF language number (1 English, 2 Japanese, ... 12 Russian).
const char* XdbfLanguageCode(uint32_t language);

// One of an achievement's texts in a language: that language's, else the title's default
// language's, else English, else the first there is; empty when there is none.
std::string AchievementText(const std::map<std::string, std::string>& texts, const std::string& language,
                            const std::string& default_language);

// Raised when an achievement is unlocked; its texts are in the overlay language.
struct AchievementEvent {
  uint32_t id = 0;
  std::string label;
  std::string description;
  int32_t gamerscore = 0;
};

class AchievementManager {
 public:
  using NotificationCallback = std::function<void(const AchievementEvent&)>;

  void SetDefinitions(AchievementSet set);
  std::vector<AchievementDefinition> ListAchievements() const;
  std::string default_language() const;

  // Callbacks run on the thread that unlocks; ids start at 1.
  uint64_t RegisterNotificationCallback(NotificationCallback callback);
  void UnregisterNotificationCallback(uint64_t id);

  // Unlocks an achievement the title defines. False when it is unknown or already unlocked;
  // only a new unlock raises a notification.
  bool Unlock(uint32_t id);
  bool IsUnlocked(uint32_t id) const;

  // Writes the achievements description <TITLEID>.info.toml and the pictures into folder.
  bool WriteDescription(const std::filesystem::path& folder, uint32_t title_id) const;

  // Where the player's unlocks of the title are kept: they are read from the unlock state file
  // now (and again when the definitions change), and each new unlock passes the file's whole new
  // text to write. An empty file keeps unlocks in memory only.
  using UnlockWriter = std::function<bool(const std::filesystem::path& file, const std::string& text)>;
  void SetUnlockStore(std::filesystem::path file, UnlockWriter write);

 private:
  void LoadUnlocksLocked();
  void SaveUnlocks();

  mutable std::mutex mutex_;
  AchievementSet set_;
  std::map<uint32_t, int64_t> unlocked_;  // FILETIME of the unlock by id (0: not known)
  std::filesystem::path unlock_file_;
  UnlockWriter write_unlocks_;
  std::mutex save_mutex_;  // one save at a time, each with the newest state
  std::map<uint64_t, NotificationCallback> callbacks_;
  uint64_t next_callback_id_ = 1;
};

}  // namespace kit::system
