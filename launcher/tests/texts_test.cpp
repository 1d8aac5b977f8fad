#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "key_names.h"
#include "ui_texts.h"

namespace launcher {
namespace {

// The printf conversions of a text, in order ("%%" is not one).
std::string Placeholders(const char* text) {
  std::string found;
  for (const char* p = text; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("0123456789.-+ #l", *p)) ++p;
    if (*p) found += *p;
  }
  return found;
}

TEST(UiTexts, EveryTextExistsInEveryLanguageWithTheSamePlaceholders) {
  const char* const* english = UiTextsSource(1);
  for (int code : {3, 4, 5, 6}) {
    const char* const* table = UiTextsSource(code);
    for (int i = 0; i < kUiTextCount; ++i) {
      ASSERT_NE(table[i], nullptr) << "language " << code << ", text " << i;
      EXPECT_GT(std::strlen(table[i]), 0u) << "language " << code << ", text " << i;
      if (i != 93) {
        EXPECT_EQ(Placeholders(table[i]), Placeholders(english[i])) << "language " << code << ", text " << i;
      }
    }
  }
}

TEST(UiTexts, SpecialTexts) {
  const char* separators[] = {".", ",", ",", ",", ","};
  const char* weekdays[] = {"Mon,Tue,Wed,Thu,Fri,Sat,Sun", "Mo,Di,Mi,Do,Fr,Sa,So", "Lun,Mar,Mer,Jeu,Ven,Sam,Dim",
                            "Lun,Mar,Mié,Jue,Vie,Sáb,Dom", "Lun,Mar,Mer,Gio,Ven,Sab,Dom"};
  const int codes[] = {1, 3, 4, 5, 6};
  for (int k = 0; k < 5; ++k) {
    const char* const* t = UiTexts(codes[k]);
    EXPECT_STREQ(t[291], separators[k]);
    EXPECT_STREQ(t[369], weekdays[k]);
    const std::string notice = t[333];
    EXPECT_EQ(notice.back(), '\n') << codes[k];
  }
  EXPECT_STREQ(UiTexts(1)[0], "Play");
  EXPECT_STREQ(UiTexts(1)[536], UiTextsSource(1)[536]);
  EXPECT_STREQ(UiTexts(3)[162], "Leertaste");
  EXPECT_STREQ(UiTexts(4)[180], "%s gauche");
  EXPECT_STREQ(UiTexts(5)[169], "RePág");
  EXPECT_STREQ(UiTexts(6)[184], "Clic centrale");
}

TEST(UiTexts, LanguageCodesAndNames) {
  EXPECT_EQ(UiTexts(0), UiTexts(1));
  EXPECT_EQ(UiTexts(2), UiTexts(1));
  EXPECT_STREQ(LanguageName(4), "Français");
  EXPECT_STREQ(LanguageName(2), "English");
  EXPECT_STREQ(LanguageName(0), "English");
  EXPECT_EQ(kLanguages[0].code, 3);
  EXPECT_STREQ(kLanguages[4].nativeName, "Italiano");
  EXPECT_EQ(EffectiveLanguage(5), 5);
}

TEST(UiTexts, AutomaticFollowsTheDesktopLanguage) {
  const std::pair<const char*, int> cases[] = {
      {"de_CH.UTF-8", 3}, {"fr_CA.UTF-8", 4}, {"es_MX.UTF-8", 5}, {"it_IT", 6}, {"pt_BR.UTF-8", 1}, {"ja_JP", 1},
      {"C", 1},
  };
  for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) unsetenv(var);
  for (const auto& [lang, code] : cases) {
    setenv("LANG", lang, 1);
    EXPECT_EQ(EffectiveLanguage(0), code) << lang;
    EXPECT_EQ(EffectiveLanguage(2), code) << lang;
    EXPECT_EQ(EffectiveLanguage(-1), code) << lang;
  }
  setenv("LANGUAGE", "it", 1);
  EXPECT_EQ(EffectiveLanguage(0), 6);
  unsetenv("LANGUAGE");
  unsetenv("LANG");
}

TEST(UiTexts, TheGamesTextsAndControlNames) {
  EXPECT_STREQ(game::Texts(0)[0], "Welcome aboard");
  EXPECT_EQ(game::Texts(1), game::Texts(0));
  EXPECT_EQ(game::Texts(1)[25], nullptr);
  for (int code : {3, 4, 5, 6}) {
    EXPECT_STREQ(game::Texts(code)[2], "Bloom");
    for (int slot = 0; slot < 25; ++slot) EXPECT_NE(game::Texts(code)[slot], nullptr) << code << " " << slot;
  }
  EXPECT_TRUE(game::TextOverrides(3).empty());
  EXPECT_EQ(ControlFunctionName(UiTexts(1), 1, 0), "Move forward");
  EXPECT_EQ(ControlFunctionName(UiTexts(1), 1, 23), "Back");
}

TEST(KeyNames, MapAndDefaults) {
  const std::pair<int, const char*> named[] = {
      {4, "A"},   {29, "Z"},         {30, "1"},        {39, "0"},           {58, "F1"},     {69, "F12"},
      {104, "F13"}, {115, "F24"},    {89, "Numpad1"},  {98, "Numpad0"},     {46, "Plus"},   {86, "NumpadMinus"},
      {40, "Return"}, {88, "NumpadEnter"}, {53, "Backtick"}, {71, "ScrollLock"}, {82, "Up"},
  };
  for (const auto& [code, name] : named) {
    EXPECT_EQ(KeyName(code), name) << code;
    EXPECT_EQ(KeyScancode(name), code) << name;
  }
  EXPECT_EQ(EnsureKeyNames().size(), 105u);
  for (int code : {41, 50, 99, 100, 101, 224, 231}) EXPECT_FALSE(KeyName(code).has_value()) << code;
  EXPECT_FALSE(KeyScancode("Enter").has_value());
  EXPECT_FALSE(KeyScancode("return").has_value());
  EXPECT_STREQ(kKeyBindingDefaults[10].key, "keybind_a");
  EXPECT_STREQ(kKeyBindingDefaults[10].value, "Semicolon,Space");
  EXPECT_STREQ(kKeyBindingDefaults[23].value, "Z,Tab");
}

}  // namespace
}  // namespace launcher
