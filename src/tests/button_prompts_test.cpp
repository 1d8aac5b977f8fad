// The button prompts' vocabulary: styles from the flag or the device in hand, the START word,
// picture operations, the key-picture index, and keyboard bindings drawn as key pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "button_prompts/key_pictures.h"
#include "button_prompts/prompt_images.h"
#include "binding_flags.h"
#include "button_prompts/prompt_styles.h"
#include "kit/cvar.h"
#include "kit/input/active_device.h"
#include "kit/testing/log_capture.h"

namespace veskara {
namespace {

void Bind(uint32_t binding, const std::string& keys) {
  testing::EnsureBindingFlags();
  ASSERT_TRUE(kit::cvar::SetFlagByName(BindingVariable(binding), keys)) << binding;
}

std::u16string StartWord() {
  std::lock_guard lock(StartWordLock());
  return CurrentStartWordLocked();
}

class DeviceInHand {
 public:
  explicit DeviceInHand(kit::input::ActiveDevice device) {
    previous_ = kit::input::SetActiveDeviceSource([device](uint32_t) { return device; });
  }
  ~DeviceInHand() { kit::input::SetActiveDeviceSource(previous_); }

 private:
  kit::input::ActiveDeviceSource previous_;
};

TEST(PromptStyles, FlagSpellingsPickTheStyleAndItsStartWord) {
  Bind(8, "Return,Space");
  struct Case {
    const char* text;
    PromptStyle style;
    std::u16string word;
  };
  const Case cases[] = {
      {"xbox", kXbox360, u""},    {"xbox360", kXbox360, u""},    {"xboxone", kXboxOne, u"MENU"},
      {"xboxseries", kXboxOne, u"MENU"}, {"ps3", kPs3, u""},      {"playstation", kPs3, u""},
      {"ps4", kPs4, u"OPTIONS"},  {"ps5", kPs5, u"OPTIONS"},     {"keyboard", kKeyboard, u"ENTER"},
  };
  kit::testing::LogCapture log("core", spdlog::level::info);
  for (const Case& c : cases) {
    ASSERT_TRUE(kit::cvar::SetFlagByName("veskara_button_prompts", c.text));
    EXPECT_EQ(WantedStyle(), c.style) << c.text;
    EXPECT_EQ(StartWord(), c.word) << c.text;
  }
  EXPECT_TRUE(log.Contains("[prompts] PS4 (veskara_button_prompts = ps4) button prompts"));
  EXPECT_TRUE(log.Contains("[prompts] START reads OPTIONS in the texts set up from now on"));
}

TEST(PromptStyles, OtherTextsFollowTheDeviceInHand) {
  Bind(8, "Space");
  struct Case {
    kit::input::ActiveDevice device;
    PromptStyle style;
    std::u16string word;
    const char* report;
  };
  const Case cases[] = {
      {{}, kXbox360, u"", "Xbox 360 (no controller)"},
      {{1, "DualSense", 0, 6}, kPs5, u"OPTIONS", "PS5 (DualSense, PS5)"},
      {{2, "DualShock 4", 0, 5}, kPs4, u"OPTIONS", "PS4 (DualShock 4, PS4)"},
      {{3, "Sixaxis", 0, 4}, kPs3, u"", "PS3 (Sixaxis, PS3)"},
      {{4, "Xbox Wireless", 0, 3}, kXboxOne, u"MENU", "Xbox One (Xbox Wireless, Xbox One)"},
      {{5, "Pro Controller", 0, 7}, kXbox360, u"+", "Xbox 360 (Pro Controller, Switch Pro)"},
      {{6, "Odd pad", 0, 42}, kXbox360, u"", "Xbox 360 (Odd pad, unknown)"},
      {{7, "Mouse", 1, 0}, kXbox360, u"", "Xbox 360 (Mouse)"},
      {{8, "Keyboard and mouse", 1, 0}, kKeyboard, u"SPACE", "keyboard (Keyboard and mouse)"},
  };
  ASSERT_TRUE(kit::cvar::SetFlagByName("veskara_button_prompts", "ps3"));
  WantedStyle();  // a report that none of the cases repeats
  kit::testing::LogCapture log("core", spdlog::level::info);
  for (const char* text : {"auto", "Auto", "XBOX", " ps4"}) {
    ASSERT_TRUE(kit::cvar::SetFlagByName("veskara_button_prompts", text));
    for (const Case& c : cases) {
      DeviceInHand hand(c.device);
      EXPECT_EQ(WantedStyle(), c.style) << text << " " << c.report;
      EXPECT_EQ(StartWord(), c.word) << c.report;
      EXPECT_TRUE(log.Contains(std::string("[prompts] ") + c.report + " button prompts")) << c.report;
    }
  }
}

TEST(PromptStyles, TheReportRepeatsOnlyWhenItChanges) {
  ASSERT_TRUE(kit::cvar::SetFlagByName("veskara_button_prompts", "auto"));
  DeviceInHand first({1, "Pad one", 0, 2});
  WantedStyle();
  kit::testing::LogCapture log("core", spdlog::level::info);
  WantedStyle();
  EXPECT_TRUE(log.Lines().empty());
  {
    DeviceInHand second({2, "Pad two", 0, 2});
    WantedStyle();
  }
  EXPECT_TRUE(log.Contains("[prompts] Xbox 360 (Pad two, Xbox 360) button prompts"));
}

TEST(PromptStyles, KeyboardStartWord) {
  struct Case {
    const char* binding;
    std::u16string word;
  };
  const Case cases[] = {
      {"Return", u"ENTER"},       {"Enter,Space", u"ENTER"}, {"Space", u"SPACE"},
      {"lctrl, Return", u"LCTRL"}, {" Return", u" RETURN"},  {"", u""},
      {"ABCDEFGHIJKLMNOPQ", u""},  {"ABCDEFGHIJKLMNOP", u"ABCDEFGHIJKLMNOP"},
  };
  for (const Case& c : cases) {
    Bind(8, c.binding);
    EXPECT_EQ(KeyboardStartWord(), c.word) << c.binding;
  }
}

TEST(PromptStyles, SetStartWordLogsChangesOnly) {
  SetStartWord(u"");
  kit::testing::LogCapture log("core", spdlog::level::info);
  SetStartWord(u"MENU");
  SetStartWord(u"MENU");
  SetStartWord(u"");
  const std::vector<std::string> expected = {
      "info|[prompts] START reads MENU in the texts set up from now on",
      "info|[prompts] START reads START in the texts set up from now on"};
  EXPECT_EQ(log.Lines(), expected);
}

TEST(PromptStyles, GlyphTables) {
  EXPECT_EQ(BindingVariable(0), "keybind_a");
  EXPECT_EQ(BindingVariable(22), "keybind_rstick_right");
  EXPECT_EQ(BindingVariable(23), "");
  // Rows the other prompt code relies on: start, back, the four-way pad and the stick axes.
  EXPECT_EQ(kButtonGlyphs[8].code, 0x1C);
  EXPECT_EQ(kButtonGlyphs[9].code, 0x11);
  EXPECT_EQ(kButtonGlyphs[13].code, 0x17);
  EXPECT_EQ(kButtonGlyphs[13].key.kind, 2);
  EXPECT_EQ(kButtonGlyphs[13].key.index, 11);
  EXPECT_EQ(kButtonGlyphs[27].code, 0x0B);
  EXPECT_EQ(kButtonGlyphs[27].key.kind, 1);
  EXPECT_EQ(kButtonGlyphs[27].key.index, 19);
  std::vector<uint16_t> sorted;
  for (const ButtonGlyph& glyph : kButtonGlyphs) sorted.push_back(glyph.code);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, std::vector<uint16_t>(kFontGlyphCodes.begin(), kFontGlyphCodes.end()));
}

// ---- pictures

RgbaImage Filled(uint32_t width, uint32_t height, std::array<uint8_t, 4> pixel) {
  RgbaImage image = MakeImage(width, height);
  for (size_t i = 0; i < image.pixels.size(); i += 4) std::copy(pixel.begin(), pixel.end(), image.pixels.begin() + i);
  return image;
}

std::array<uint8_t, 4> Pixel(const RgbaImage& image, uint32_t x, uint32_t y) {
  const uint8_t* p = image.pixels.data() + (size_t(y) * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(PromptImages, KeyIndexIsReadAsTokensUntilAnEntryIsIncomplete) {
  const auto index = ParseKeyIndex(
      "A 468 0 34 32 210 229 101 96\nEnter 0 68\n35 32 532 0 123 113  A 1 2 3 4 5 6 7 8\n"
      "B 1 2 3 x 5 6 7 8\nC 1 2 3 4 5 6 7 8\n");
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index.at("A").glyph[0], 1u);  // the later entry replaces the earlier one
  EXPECT_EQ(index.at("Enter").sprite[0], 532u);
  EXPECT_EQ(index.at("Enter").sprite[3], 113u);
  EXPECT_TRUE(ParseKeyIndex("Z 1 2 3 4 5 6 7").empty());
  EXPECT_TRUE(ParseKeyIndex("Z 1 2 3 4 5 6 7 99999999999").empty());
}

TEST(PromptImages, MissingResourcesGiveMissingImages) {
  EXPECT_TRUE(LoadResourceImage("PROMPT_NO_SUCH_PICTURE").missing());
  EXPECT_TRUE(LoadResourceText("PROMPT_NO_SUCH_TEXT").empty());
}

TEST(PromptImages, CropCutsAtTheEdges) {
  RgbaImage source = MakeImage(4, 3);
  for (uint32_t i = 0; i < 12; ++i) source.pixels[i * 4] = uint8_t(i);
  EXPECT_TRUE(CropImage(source, 4, 0, 2, 2).missing());
  EXPECT_TRUE(CropImage(source, 0, 3, 2, 2).missing());
  const RgbaImage cut = CropImage(source, 2, 1, 5, 5);
  EXPECT_EQ(cut.width, 2u);
  EXPECT_EQ(cut.height, 2u);
  EXPECT_EQ(Pixel(cut, 0, 0)[0], 6);
  EXPECT_EQ(Pixel(cut, 1, 1)[0], 11);
}

TEST(PromptImages, BlendOverMixesStraightAlpha) {
  RgbaImage destination = Filled(3, 1, {0, 0, 255, 255});
  destination.pixels[8 + 3] = 0;  // third pixel transparent blue
  RgbaImage source = Filled(2, 1, {255, 0, 0, 128});
  BlendOver(destination, source, 1, 0);
  EXPECT_EQ(Pixel(destination, 0, 0), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(Pixel(destination, 1, 0), (std::array<uint8_t, 4>{128, 0, 127, 255}));
  EXPECT_EQ(Pixel(destination, 2, 0), (std::array<uint8_t, 4>{255, 0, 0, 128}));

  RgbaImage clear = MakeImage(2, 2);
  clear.pixels[0] = 9;  // colour under alpha 0 stays as it is
  BlendOver(clear, MakeImage(2, 2), 0, 0);
  EXPECT_EQ(Pixel(clear, 0, 0), (std::array<uint8_t, 4>{9, 0, 0, 0}));
  BlendOver(clear, Filled(4, 4, {1, 2, 3, 255}), -3, -3);  // only the corner lands inside
  EXPECT_EQ(Pixel(clear, 0, 0), (std::array<uint8_t, 4>{1, 2, 3, 255}));
  EXPECT_EQ(Pixel(clear, 1, 1)[3], 0);
}

TEST(PromptImages, DownscaleAveragesColourByAlpha) {
  RgbaImage source = MakeImage(2, 2);
  const std::array<uint8_t, 4> pixels[4] = {{255, 0, 0, 255}, {0, 0, 255, 0}, {0, 255, 0, 255}, {7, 7, 7, 0}};
  for (int i = 0; i < 4; ++i) std::copy(pixels[i].begin(), pixels[i].end(), source.pixels.begin() + i * 4);
  const RgbaImage one = DownscaleImage(source, 1, 1);
  ASSERT_EQ(one.width, 1u);
  EXPECT_EQ(Pixel(one, 0, 0), (std::array<uint8_t, 4>{128, 128, 0, 128}));

  const RgbaImage same = DownscaleImage(source, 2, 2);
  EXPECT_EQ(Pixel(same, 0, 0), pixels[0]);
  EXPECT_EQ(Pixel(same, 1, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));  // transparent becomes black
  const RgbaImage larger = DownscaleImage(source, 3, 2);
  EXPECT_EQ(larger.pixels, source.pixels);

  // Three columns into two: the middle one is split evenly.
  const RgbaImage row = DownscaleImage(Filled(3, 1, {30, 60, 90, 255}), 2, 1);
  EXPECT_EQ(Pixel(row, 1, 0), (std::array<uint8_t, 4>{30, 60, 90, 255}));
}

// ---- key pictures

// Sheets in which every key is a solid block of its own colour.
KeyPictures TestKeys(uint32_t glyph_width = 10) {
  KeyPictures pictures;
  const char* names[] = {"W", "A", "S", "D", "Shift", "Ctrl", "Alt", "Q", "Enter", "3", "Mouse_Simple", "Esc"};
  pictures.glyph_sheet = MakeImage(glyph_width * 12, 30);
  pictures.sprite_sheet = MakeImage(40 * 12, 50);
  for (uint32_t i = 0; i < 12; ++i) {
    KeyRect rect;
    const uint32_t glyph[4] = {i * glyph_width, 0, glyph_width, i == 8 ? 30u : 20u};
    const uint32_t sprite[4] = {i * 40, 0, 40, 30};
    std::copy(glyph, glyph + 4, rect.glyph);
    std::copy(sprite, sprite + 4, rect.sprite);
    pictures.index[names[i]] = rect;
    BlendOver(pictures.glyph_sheet, Filled(glyph[2], glyph[3], {uint8_t(i + 1), 0, 0, 255}), glyph[0], glyph[1]);
    BlendOver(pictures.sprite_sheet, Filled(sprite[2], sprite[3], {uint8_t(i + 1), 0, 0, 255}), sprite[0], 0);
  }
  return pictures;
}

using Names = std::vector<std::string>;

TEST(KeyPicturesTest, BindingAlternatives) {
  const KeyPictures pictures = TestKeys();
  struct Case {
    const char* binding;
    Names names;
  };
  const Case cases[] = {
      {"Return", {"Enter"}},
      {"Numpad3", {"3"}},
      {"Numpad, Return", {"Enter"}},
      {"Ctrl+Shift+Q", {"Ctrl", "Shift", "Q"}},
      {"Super+Q, Escape", {"Esc"}},
      {"Ctrl+", {}},
      {"Control+LAlt", {"Ctrl", "Alt"}},
      {"  ,, RCtrl ", {"Ctrl"}},
      {"F5", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    Bind(0, c.binding);
    EXPECT_EQ(KeysForBinding(pictures, 0), c.names) << c.binding;
  }
  EXPECT_EQ(KeysForBinding(pictures, 23), Names{});
}

TEST(KeyPicturesTest, GroupsOfSticksAndPads) {
  const KeyPictures pictures = TestKeys();
  auto stick = [](const char* up, const char* down, const char* left, const char* right) {
    Bind(15, up);
    Bind(16, down);
    Bind(17, left);
    Bind(18, right);
  };
  stick("W", "S", "A", "D");
  EXPECT_EQ(KeyGroupsForBinding(pictures, {2, 15}), (KeyGroups{{"W"}, {"A", "S", "D"}}));
  EXPECT_EQ(KeyGroupsForBinding(pictures, {1, 15}), (KeyGroups{{"W"}, {"S"}}));
  EXPECT_EQ(KeyNamesText(pictures, {2, 15}), "W A S D");
  stick("Shift+W", "Shift+S", "Shift+A", "Shift+D");
  EXPECT_EQ(KeyGroupsForBinding(pictures, {2, 15}), (KeyGroups{{"Shift"}, {"W"}, {"A", "S", "D"}}));
  stick("Shift+W", "S", "A", "D");
  EXPECT_EQ(KeyGroupsForBinding(pictures, {2, 15}), (KeyGroups{{"Shift", "W"}, {"A", "S", "D"}}));
  stick("W", "S", "F5", "D");
  EXPECT_EQ(KeyGroupsForBinding(pictures, {2, 15}), KeyGroups{});
  EXPECT_EQ(KeyNamesText(pictures, {2, 15}), "");

  // The right stick as the mouse.
  Bind(19, "W");
  Bind(20, "S");
  Bind(21, "A");
  Bind(22, "D");
  ASSERT_TRUE(kit::cvar::SetFlagByName("mnk_mouse", "true"));
  EXPECT_EQ(KeyGroupsForBinding(pictures, {2, 19}), (KeyGroups{{"Mouse_Simple"}}));
  EXPECT_EQ(KeyGroupsForBinding(pictures, {1, 19}), (KeyGroups{{"Mouse_Simple"}}));
  EXPECT_EQ(KeyGroupsForBinding(pictures, {0, 19}), (KeyGroups{{"W"}}));
  ASSERT_TRUE(kit::cvar::SetFlagByName("mnk_mouse", "false"));
  EXPECT_EQ(KeyGroupsForBinding(pictures, {1, 19}), (KeyGroups{{"W"}, {"S"}}));
}

TEST(KeyPicturesTest, RowsAndGlyphs) {
  const KeyPictures pictures = TestKeys();
  const RgbaImage row = ComposeKeyRow(pictures, {"W", "Enter", "A"}, false, 2);
  EXPECT_EQ(row.width, 34u);
  EXPECT_EQ(row.height, 30u);
  EXPECT_EQ(Pixel(row, 0, 5), (std::array<uint8_t, 4>{1, 0, 0, 255}));  // W, centred: rows 5 to 24
  EXPECT_EQ(Pixel(row, 0, 4)[3], 0);
  EXPECT_EQ(Pixel(row, 10, 10)[3], 0);  // the gap
  EXPECT_EQ(Pixel(row, 12, 0), (std::array<uint8_t, 4>{9, 0, 0, 255}));  // Enter
  EXPECT_EQ(Pixel(row, 24, 5), (std::array<uint8_t, 4>{2, 0, 0, 255}));  // A

  Bind(0, "Return");
  const RgbaImage glyph = KeyboardGlyphPicture(pictures, {0, 0}, 32, 124);
  EXPECT_EQ(glyph.width, 12u);
  EXPECT_EQ(glyph.height, 32u);
  EXPECT_EQ(Pixel(glyph, 0, 10)[3], 0);  // a clear column on each side
  EXPECT_EQ(Pixel(glyph, 1, 1), (std::array<uint8_t, 4>{9, 0, 0, 255}));
  EXPECT_EQ(Pixel(glyph, 11, 10)[3], 0);
  Bind(0, "F5");
  EXPECT_TRUE(KeyboardGlyphPicture(pictures, {0, 0}, 32, 124).missing());
}

TEST(KeyPicturesTest, WideGlyphRowsShrinkToFit) {
  const KeyPictures pictures = TestKeys(50);
  Bind(15, "Ctrl+Shift+W");
  Bind(16, "Ctrl+Shift+S");
  Bind(17, "Ctrl+Shift+A");
  Bind(18, "Ctrl+Shift+D");
  // Six keys of 50 with five gaps: 310 wide, scaled by 122 / 310 (122 wide, give or take the
  // rounding of the factor), plus the clear columns.
  const RgbaImage glyph = KeyboardGlyphPicture(pictures, {2, 15}, 32, 124);
  EXPECT_GE(glyph.width, 123u);
  EXPECT_LE(glyph.width, 124u);
  EXPECT_EQ(glyph.height, 32u);
}

TEST(KeyPicturesTest, SpritesStackGroupsCentred) {
  const KeyPictures pictures = TestKeys();
  Bind(15, "W");
  Bind(16, "S");
  Bind(17, "A");
  Bind(18, "D");
  // Rows of 40 and 132 (three keys, two gaps of 6), 30 high with 6 between: 132 x 66, scaled
  // into 112 x 56 and centred.
  const RgbaImage sprite = KeyboardSpritePicture(pictures, {2, 15}, 128, 112);
  ASSERT_EQ(sprite.width, 128u);
  ASSERT_EQ(sprite.height, 128u);
  EXPECT_EQ(Pixel(sprite, 8, 80)[3], 255);    // left edge of the bottom row
  EXPECT_EQ(Pixel(sprite, 7, 80)[3], 0);
  EXPECT_EQ(Pixel(sprite, 64, 37)[3], 255);   // the top row, in the middle
  EXPECT_EQ(Pixel(sprite, 64, 35)[3], 0);
  EXPECT_EQ(Pixel(sprite, 10, 40)[3], 0);     // beside the top row
  EXPECT_TRUE(KeyboardSpritePicture(pictures, {2, 15}, 128, 129).missing());
  EXPECT_TRUE(KeyboardSpritePicture(pictures, {2, 15}, 128, 0).missing());
}

}  // namespace
}  // namespace veskara

namespace veskara {
namespace {

TEST(PromptResources, OurPicturesHaveTheSizesThePromptsNeed) {
  struct Case {
    const char* name;
    uint32_t width, height;
  };
  const Case cases[] = {
      {"PROMPT_XBOX_MENU_GLYPH", 32, 32},     {"PROMPT_XBOX_VIEW_GLYPH", 32, 32},
      {"PROMPT_PS4_OPTIONS_GLYPH", 108, 32},  {"PROMPT_PS4_SHARE_GLYPH", 88, 32},
      {"PROMPT_PS5_OPTIONS_GLYPH", 40, 32},   {"PROMPT_PS5_CREATE_GLYPH", 48, 32},
      {"PROMPT_XBOX_MENU_SPRITE", 128, 128},  {"PROMPT_XBOX_VIEW_SPRITE", 128, 128},
      {"PROMPT_PS4_OPTIONS_SPRITE", 128, 128}, {"PROMPT_PS4_SHARE_SPRITE", 128, 128},
      {"PROMPT_PS5_OPTIONS_SPRITE", 128, 128}, {"PROMPT_PS5_CREATE_SPRITE", 128, 128},
      {"PROMPT_KEYS_GLYPH", 512, 236},        {"PROMPT_KEYS_SPRITE", 1024, 1112},
  };
  for (const Case& c : cases) {
    const RgbaImage image = LoadResourceImage(c.name);
    EXPECT_EQ(image.width, c.width) << c.name;
    EXPECT_EQ(image.height, c.height) << c.name;
    EXPECT_EQ(image.pixels.size(), size_t(c.width) * c.height * 4) << c.name;
  }
}

TEST(PromptResources, EveryKeyHasAPictureInsideBothSheets) {
  KeyPictures pictures;
  ASSERT_TRUE(LoadKeyPictures(pictures));
  const char* names[] = {
      "0", "1", "10", "11", "12", "2", "3", "4", "5", "6", "7", "8", "9", "A", "Alt", "Arrow_Down", "Arrow_Left",
      "Arrow_Right", "Arrow_Up", "Asterisk", "B", "Backspace", "Backspace_Alt", "Bracket_Left", "Bracket_Right", "C",
      "Caps_Lock", "Command", "Ctrl", "D", "Del", "E", "End", "Enter", "Enter_Alt", "Enter_Tall", "Esc", "F", "F1",
      "F10", "F11", "F12", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "G", "H", "Home", "I", "Insert", "J", "K",
      "L", "M", "Mark_Left", "Mark_Right", "Minus", "Mouse_Left", "Mouse_Middle", "Mouse_Right", "Mouse_Simple", "N",
      "Num_Lock", "O", "P", "Page_Down", "Page_Up", "Plus", "Plus_Tall", "Print_Screen", "Q", "Question", "Quote", "R",
      "S", "Semicolon", "Shift", "Shift_Alt", "Slash", "Space", "T", "Tab", "Tilda", "U", "V", "W", "Win", "X", "Y",
      "Z"};
  for (const char* name : names) {
    const auto entry = pictures.index.find(name);
    ASSERT_NE(entry, pictures.index.end()) << name;
    const KeyRect& rect = entry->second;
    EXPECT_LE(rect.glyph[0] + rect.glyph[2], 512u) << name;
    EXPECT_LE(rect.glyph[1] + rect.glyph[3], 236u) << name;
    EXPECT_LE(rect.glyph[3], 32u) << name;
    EXPECT_LE(rect.sprite[0] + rect.sprite[2], 1024u) << name;
    EXPECT_LE(rect.sprite[1] + rect.sprite[3], 1112u) << name;
    // Something is drawn in the middle of every key.
    const RgbaImage key = CropImage(pictures.glyph_sheet, rect.glyph[0], rect.glyph[1], rect.glyph[2], rect.glyph[3]);
    EXPECT_GT(key.pixels[(size_t(key.height / 2) * key.width + key.width / 2) * 4 + 3], 0) << name;
  }

  // A glyph and a sprite for a binding, from our own sheets.
  Bind(0, "Ctrl+Return");
  const RgbaImage glyph = KeyboardGlyphPicture(pictures, {0, 0}, 32, 124);
  EXPECT_EQ(glyph.height, 32u);
  EXPECT_LE(glyph.width, 124u);
  Bind(0, "Return");
  const RgbaImage sprite = KeyboardSpritePicture(pictures, {0, 0}, 128, 112);
  EXPECT_EQ(sprite.width, 128u);
  EXPECT_EQ(sprite.pixels[(64 * 128 + 64) * 4 + 3], 255);
}

}  // namespace
}  // namespace veskara
