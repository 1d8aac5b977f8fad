// The texts of the five languages in the places with a fixed room: the tabs in the header, the
// footer's hints beside the device and version, the settings categories and the home page's
// buttons. Where a Part shortens a text with an ellipsis, the shortened text fits by construction;
// these are the places that have no ellipsis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "app.h"
#include "test_folder.h"
#include "ui/kit.h"
#include "version.h"

namespace launcher {
namespace {

class TextFit : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ASSERT_TRUE(ui::LoadFonts());
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ui::SetScale(1);
  }
  void TearDown() override { ImGui::DestroyContext(); }
};

TEST_F(TextFit, HeaderFooterAndButtonsInEveryLanguage) {
  const float width = 1200;  // the design's window, scale 1
  for (const LanguageRecord& language : kLanguages) {
    const char* const* texts = UiTexts(language.code);
    // Tabs: from 282 points on the left (a bar wider than the middle runs past it), with their
    // glyphs and gaps, clear of the donate button on the right.
    const ui::TextStyle tab{5, 16, 0.04f};
    float tabs = ui::ButtonGlyphSize(4, 24) + 12 + ui::ButtonGlyphSize(5, 24);
    for (int text : {0, 1, 2, 3, 7}) tabs += ui::MeasureText(tab, ui::ToUpper(texts[text])).x + 26 + 6;
    ui::IconButtonStyle donate;
    donate.label = ui::TextStyle{3, 14, 0};
    donate.icon = 7;
    const float middle = width - 2 * 282;
    const float start = 282 + std::max(0.0f, (middle - tabs) / 2);
    EXPECT_LE(start + tabs, width - 28 - ui::IconButtonWidth(donate, texts[8]) - 12) << language.nativeName;
    // Footer: the widest page's hints right-aligned, never over the device and version texts.
    const ui::TextStyle footer{0, 14, 0};
    char version[64];
    std::snprintf(version, sizeof version, texts[9], kReleaseVersion);
    const float left = 56 + ui::MeasureText(footer, texts[379]).x + 16 + ui::MeasureText(footer, version).x;
    for (const std::vector<int>& hints : std::vector<std::vector<int>>{{13, 8, 509, 373, 17},
                                                                        {407, 408, 409, 373, 12},
                                                                        {440, 441, 375, 373, 12},
                                                                        {374, 508, 375}}) {
      float total = 0;
      for (int text : hints) total += 48 + 8 + ui::MeasureText(footer, texts[text]).x + 20;
      EXPECT_LE(left + total, width - 28) << language.nativeName << " hints from " << hints[0];
    }
    // Settings categories: icon, gap and the name within the 220-point button.
    for (int text : {4, 5, 6})
      EXPECT_LE(16 + 20 + 12 + ui::MeasureText(ui::TextStyle{5, 19, 0.04f}, ui::ToUpper(texts[text])).x, 220)
          << language.nativeName << " " << texts[text];
    // Home page: Play and Quit side by side within the left side (the cards start at 1200 - 372).
    const float play = 44 + 30 + 14 + ui::MeasureText(ui::TextStyle{6, 28, 0.06f}, ui::ToUpper(texts[18])).x + 44;
    const float quit = 26 + ui::MeasureText(ui::TextStyle{2, 16, 0}, texts[17]).x + 26;
    EXPECT_LE(56 + play + 14 + quit, width - 372) << language.nativeName;
    // The settings page's reset button beside its hint.
    char reset[96];
    for (int text : {4, 5, 6}) {
      std::snprintf(reset, sizeof reset, texts[390], texts[text]);
      EXPECT_LE(28 + 20 + 8 + ui::MeasureText(ui::TextStyle{2, 14, 0}, reset).x, 260) << language.nativeName;
    }
  }
}

}  // namespace
}  // namespace launcher
