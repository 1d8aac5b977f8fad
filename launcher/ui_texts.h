// The user-interface texts in five languages, and the choice of language.
#pragma once

#include <string>
#include <vector>

namespace launcher {

inline constexpr int kUiTextCount = 537;

// Language codes: 0 follow the desktop, 1 English, 3 German, 4 French, 5 Spanish, 6 Italian.
struct LanguageRecord {
  int code;
  const char* nativeName;
};
// In the order of the settings page's language list (alphabetical by native name).
extern const LanguageRecord kLanguages[5];

bool IsLanguageCode(int code);
// The position of a language in the per-language tables: 0 English (any other code), 1 German,
// 2 French, 3 Spanish, 4 Italian.
int LanguageTableIndex(int code);
// The language the desktop's locale suggests (1, 3, 4, 5 or 6).
int WindowsUiLanguage();
// The code to use for a `launcher_language` value.
int EffectiveLanguage(int setting);
const char* LanguageName(int code);

// The 537 texts of a language; every entry is non-null (a missing translation is English).
const char* const* UiTexts(int code);
// The same table before the fallback: null where a translation is missing.
const char* const* UiTextsSource(int code);

namespace game {

inline constexpr int kGameTextCount = 32;
// Slots of the game's text block that the first-run flow shows.
inline constexpr int kGameWelcomeTitle = 0;
inline constexpr int kGameWelcomeDescription = 1;
inline constexpr int kGameReadyTitle = 23;
inline constexpr int kGameReadyDescription = 24;
inline constexpr int kGameInstallTitle = 25;
inline constexpr int kGameInstallDescription = 26;
// The game's own text block for a language; null slots use their defaults.
const char* const* Texts(int code);

struct ControlEntry {
  int function;
  std::string name;
};
struct ControlSection {
  std::string title;
  std::vector<ControlEntry> entries;
};
// The game's layout of the 24 control functions (empty for this game).
const std::vector<ControlSection>& TextOverrides(int code);

}  // namespace game

// The name of control function `index` (0 to 23) in a language.
std::string ControlFunctionName(const char* const* texts, int code, int index);

}  // namespace launcher
