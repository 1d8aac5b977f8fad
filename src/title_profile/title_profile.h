#pragma once
// This game's renderer title profile.

#include "title_profile/renderer_profile.h"

namespace veskara {

// The one profile, filled on the first call (also when several threads call first).
const brevane::Profile& GetTitleProfile();

// Every field zero, then this game's values.
void InitTitleProfile(brevane::Profile& profile);

}  // namespace veskara
