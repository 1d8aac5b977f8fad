#include "startup/overlay_language.h"

#include <cstdlib>
#include <string>

#include "kit/ui/overlay_language.h"

namespace veskara {

uint32_t OverlayLanguageForLocale(std::string_view locale) {
  // LANGUAGE may list several languages ("de:en"); the first one is the user's.
  locale = locale.substr(0, locale.find(':'));
  const std::string_view primary = locale.substr(0, locale.find_first_of("_.@-"));
  if (primary == "de") return 3;
  if (primary == "fr") return 4;
  if (primary == "es") return 5;
  if (primary == "it") return 6;
  return 1;
}

void SetOverlayLanguageFromSystem() {
  std::string_view locale;
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  kit::ui::SetOverlayLanguage(OverlayLanguageForLocale(locale));
}

}  // namespace veskara
