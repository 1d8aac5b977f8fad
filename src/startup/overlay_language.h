#pragma once
// The overlays' language from the user's display language.

#include <cstdint>
#include <string_view>

namespace veskara {

// The console language number for a locale text such as "de_DE.UTF-8" (German 3, French 4,
// Spanish 5, Italian 6, anything else English 1).
uint32_t OverlayLanguageForLocale(std::string_view locale);

// Reads LANGUAGE, LC_ALL, LC_MESSAGES and LANG (the first that is set) and sets the overlay language.
void SetOverlayLanguageFromSystem();

}  // namespace veskara
