#include "ui_texts.h"

#include <array>
#include <mutex>

#include "platform/platform.h"

namespace launcher {

namespace {

const char* const kEnglish[kUiTextCount] = {
#include "texts/texts_en.inc"
};
const char* const kGerman[kUiTextCount] = {
#include "texts/texts_de.inc"
};
const char* const kFrench[kUiTextCount] = {
#include "texts/texts_fr.inc"
};
const char* const kSpanish[kUiTextCount] = {
#include "texts/texts_es.inc"
};
const char* const kItalian[kUiTextCount] = {
#include "texts/texts_it.inc"
};

using Table = std::array<const char*, kUiTextCount>;
std::array<Table, 4> g_built;  // German, French, Spanish, Italian with English filled in
std::once_flag g_buildOnce;

const char* const* SourceTable(int code) {
  static const char* const* const tables[5] = {kEnglish, kGerman, kFrench, kSpanish, kItalian};
  return tables[LanguageTableIndex(code)];
}

}  // namespace

const LanguageRecord kLanguages[5] = {
    {3, "Deutsch"}, {1, "English"}, {5, "Español"}, {4, "Français"}, {6, "Italiano"},
};

bool IsLanguageCode(int code) { return code == 1 || (code >= 3 && code <= 6); }

int LanguageTableIndex(int code) { return code >= 3 && code <= 6 ? code - 2 : 0; }

int WindowsUiLanguage() { return platform::UiLanguageCode(); }

int EffectiveLanguage(int setting) { return IsLanguageCode(setting) ? setting : WindowsUiLanguage(); }

const char* LanguageName(int code) {
  static const char* const byCode[6] = {"English", "English", "Deutsch", "Français", "Español", "Italiano"};
  return IsLanguageCode(code) ? byCode[code - 1] : "English";
}

const char* const* UiTextsSource(int code) { return SourceTable(code); }

const char* const* UiTexts(int code) {
  std::call_once(g_buildOnce, [] {
    const int codes[4] = {3, 4, 5, 6};
    for (int t = 0; t < 4; ++t) {
      const char* const* source = SourceTable(codes[t]);
      for (int i = 0; i < kUiTextCount; ++i) g_built[t][i] = source[i] ? source[i] : kEnglish[i];
    }
  });
  const int index = LanguageTableIndex(code);
  return index == 0 ? kEnglish : g_built[index - 1].data();
}

std::string ControlFunctionName(const char* const* texts, int code, int index) {
  for (const auto& section : game::TextOverrides(code))
    for (const auto& entry : section.entries)
      if (entry.function == index) return entry.name;
  return texts[131 + index];
}

}  // namespace launcher
