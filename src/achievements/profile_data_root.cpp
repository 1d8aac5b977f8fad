#include "achievements/profile_data_root.h"

#include "kit/cvar.h"
#include "kit/filesystem.h"

namespace veskara {

void ResolveProfileDataRoot(const std::filesystem::path& user_data_root, const ProfileDataLookup& lookup) {
  if (!kit::cvar::QueryText("profile_root").empty()) return;
  const auto location = lookup(user_data_root);
  if (!location) return;
  kit::cvar::SetFlagByName("profile_root", kit::path_to_utf8(location->folder));
  if (kit::cvar::QueryText("profile_name").empty()) kit::cvar::SetFlagByName("profile_name", location->name);
}

}  // namespace veskara
