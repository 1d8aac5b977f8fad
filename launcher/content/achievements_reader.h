// The game's achievements as the game program describes them: where the description lies, the
// current profile's unlocks, the game's own icon, and the game program's run that writes the
// description when it is missing.
#pragma once

#include <filesystem>
#include <optional>

#include "profile_store/achievements_info.h"
#include "services.h"

namespace launcher {

// The achievements folder that holds this game's description ("userdata" beside the launcher,
// else Documents' "veskara"); the first when neither does.
std::filesystem::path AchievementsInfoPath(const std::filesystem::path& launcherFolder);

// Runs the game program's achievements tool mode and waits for it (30 s at most); false when it
// could not be started. `program` empty: the game program beside the launcher.
bool RunAchievementsCacheWriter(const std::filesystem::path& launcherFolder, const std::filesystem::path& program = {});

}  // namespace launcher
