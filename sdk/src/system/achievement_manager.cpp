#include "kit/system/achievement_manager.h"

#include "achievement_unlocks.h"
#include "kit/system/achievements_description.h"
#include "kit/ui/overlay_language.h"

namespace kit::system {

std::string AchievementText(const std::map<std::string, std::string>& texts, const std::string& language,
                            const std::string& default_language) {
  for (const std::string* code : {&language, &default_language}) {
    if (auto it = texts.find(*code); it != texts.end()) return it->second;
  }
  if (auto it = texts.find("en"); it != texts.end()) return it->second;
  return texts.empty() ? std::string() : texts.begin()->second;
}

void AchievementManager::SetDefinitions(AchievementSet set) {
  std::lock_guard lock(mutex_);
  set_ = std::move(set);
  LoadUnlocksLocked();
}

void AchievementManager::SetUnlockStore(std::filesystem::path file, UnlockWriter write) {
  std::lock_guard lock(mutex_);
  unlock_file_ = std::move(file);
  write_unlocks_ = std::move(write);
  LoadUnlocksLocked();
}

void AchievementManager::LoadUnlocksLocked() {
  unlocked_ = unlock_file_.empty() ? detail::UnlockTimes{} : detail::ReadUnlockFile(unlock_file_);
}

void AchievementManager::SaveUnlocks() {
  std::lock_guard save(save_mutex_);
  std::filesystem::path file;
  UnlockWriter write;
  std::string text;
  {
    std::lock_guard lock(mutex_);
    if (unlock_file_.empty() || !write_unlocks_) return;
    file = unlock_file_;
    write = write_unlocks_;
    text = detail::UnlockFileText(unlocked_);
  }
  write(file, text);
}

std::vector<AchievementDefinition> AchievementManager::ListAchievements() const {
  std::lock_guard lock(mutex_);
  return set_.achievements;
}

std::string AchievementManager::default_language() const {
  std::lock_guard lock(mutex_);
  return set_.default_language;
}

uint64_t AchievementManager::RegisterNotificationCallback(NotificationCallback callback) {
  std::lock_guard lock(mutex_);
  const uint64_t id = next_callback_id_++;
  callbacks_.emplace(id, std::move(callback));
  return id;
}

void AchievementManager::UnregisterNotificationCallback(uint64_t id) {
  std::lock_guard lock(mutex_);
  callbacks_.erase(id);
}

bool AchievementManager::Unlock(uint32_t id) {
  AchievementEvent event;
  std::vector<NotificationCallback> callbacks;
  {
    std::lock_guard lock(mutex_);
    const AchievementDefinition* found = nullptr;
    for (const auto& a : set_.achievements) {
      if (a.id == id) found = &a;
    }
    if (!found || unlocked_.count(id)) return false;
    unlocked_[id] = detail::FileTimeNow();
    event.id = id;
    const std::string language = XdbfLanguageCode(ui::GetOverlayLanguage());
    event.label = AchievementText(found->label, language, set_.default_language);
    event.description = AchievementText(found->description, language, set_.default_language);
    event.gamerscore = found->gamerscore;
    for (const auto& [callback_id, callback] : callbacks_) callbacks.push_back(callback);
  }
  // Outside the lock: a callback may ask the manager again.
  SaveUnlocks();
  for (const auto& callback : callbacks) callback(event);
  return true;
}

bool AchievementManager::IsUnlocked(uint32_t id) const {
  std::lock_guard lock(mutex_);
  return unlocked_.count(id) != 0;
}

bool AchievementManager::WriteDescription(const std::filesystem::path& folder,
                                          uint32_t title_id) const {
  AchievementSet copy;
  {
    std::lock_guard lock(mutex_);
    copy = set_;
  }
  return WriteAchievementsDescription(folder, title_id, copy);
}

}  // namespace kit::system
