#pragma once
// Where the runtime keeps saves and achievements: the current profile's folder once this
// installation's data lives in the profile store, else the user data root.

#include <filesystem>
#include <functional>
#include <optional>

#include "profile_store/saves_migration.h"

namespace veskara {

using ProfileDataLookup =
    std::function<std::optional<launcher::ProfileDataLocation>(const std::filesystem::path& user_data_root)>;

// Points the runtime's profile_root and profile_name flags at the current profile when the store
// says this installation's data lives there. A profile_root given by the player wins: the store is
// not asked; a given profile_name is kept.
void ResolveProfileDataRoot(const std::filesystem::path& user_data_root,
                            const ProfileDataLookup& lookup = launcher::ProfileDataFolder);

}  // namespace veskara
