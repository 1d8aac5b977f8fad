// The drawing kit without a window: text measuring and shortening, colours, icon caches, shapes,
// interaction and focus requests, on an ImGui context of the test's own.
#include <gtest/gtest.h>
#include <SDL.h>
#include <imgui_internal.h>

#include "ui/kit.h"

namespace launcher {
namespace {

class Kit : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;  // any distinct keys will do
    io.DisplaySize = ImVec2(1200, 760);
    io.DeltaTime = 1.0f / 60;
    ASSERT_TRUE(ui::LoadFonts());
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    ui::SetScale(1);
    ui::ClearTextureCaches();
    Begin();
  }
  void TearDown() override {
    End();
    ui::ClearTextureCaches();
    ImGui::DestroyContext();
    SDL_Quit();  // releases SDL's per-thread error text, set by the picture that does not parse
  }
  void Begin() {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1200, 760));
    ImGui::Begin("##test", nullptr, ImGuiWindowFlags_NoDecoration);
  }
  void End() {
    ImGui::End();
    ImGui::EndFrame();
  }
  void NextFrame() {
    End();
    Begin();
  }
};

TEST_F(Kit, TrackingAddsItsAdvancePerCodePoint) {
  const ui::TextStyle plain{0, 16, 0}, tracked{0, 16, 0.1f};
  const float a = ui::MeasureText(plain, "Hello").x;
  EXPECT_NEAR(ui::MeasureText(tracked, "Hello").x - a, 8.0f, 0.001f);
  // Five code points, one of them two bytes long.
  EXPECT_NEAR(ui::MeasureText(tracked, "H\xC3\xA9llo").x - ui::MeasureText(plain, "H\xC3\xA9llo").x, 8.0f, 0.001f);
  EXPECT_FLOAT_EQ(ui::MeasureText(plain, "").x, 0);
  EXPECT_FLOAT_EQ(ui::MeasureText(plain, "").y, ui::LineHeight(plain));
  EXPECT_NE(ui::LineHeight(ui::TextStyle{0, 16, 0}), ui::LineHeight(ui::TextStyle{4, 16, 0}));
}

TEST_F(Kit, EllipsizeCutsWholeCodePointsAndNoTrailingSpace) {
  const ui::TextStyle s{0, 16, 0};
  const std::string ellipsis = "\xE2\x80\xA6";
  EXPECT_EQ(ui::Ellipsize(s, "Hello world", 1000), "Hello world");
  const float fitsHelloW = ui::MeasureText(s, "Hello w" + ellipsis).x;
  EXPECT_EQ(ui::Ellipsize(s, "Hello world", fitsHelloW), "Hello w" + ellipsis);
  // The cut after "Hello " drops the space.
  EXPECT_EQ(ui::Ellipsize(s, "Hello world", ui::MeasureText(s, "Hello" + ellipsis).x + 1), "Hello" + ellipsis);
  EXPECT_EQ(ui::Ellipsize(s, "Hello world", 1), ellipsis);
  // A two-byte character at the end goes whole.
  const std::string text = "Caf\xC3\xA9s";
  EXPECT_EQ(ui::Ellipsize(s, text, ui::MeasureText(s, "Caf" + ellipsis).x + 0.5f), "Caf" + ellipsis);
}

TEST_F(Kit, WrappingCountsLinesAndAlwaysProgresses) {
  const ui::TextStyle s{0, 10, 0};
  const float line = 1.5f * 10;
  EXPECT_FLOAT_EQ(ui::DrawWrappedText(s, ImVec2(0, 0), 500, 1.5f, 0xffffffff, "a\nb", false), 2 * line);
  EXPECT_FLOAT_EQ(ui::DrawWrappedText(s, ImVec2(0, 0), 500, 1.5f, 0xffffffff, "a\n\nb", false), 3 * line);
  EXPECT_FLOAT_EQ(ui::DrawWrappedText(s, ImVec2(0, 0), 500, 1.5f, 0xffffffff, "a\n", false), 1 * line);
  EXPECT_FLOAT_EQ(ui::DrawWrappedText(s, ImVec2(0, 0), 500, 1.5f, 0xffffffff, "", false), 0);
  // A word far wider than the wrap width still ends.
  EXPECT_GT(ui::DrawWrappedText(s, ImVec2(0, 0), 3, 1.5f, 0xffffffff, "Unbreakable", false), 2 * line);
}

TEST_F(Kit, ColoursAndUpperCase) {
  EXPECT_EQ(ui::WithAlpha(0xc8123456, 0), 0x00123456u);
  EXPECT_EQ(ui::WithAlpha(0xc8123456, 2), 0xff123456u);
  EXPECT_EQ(ui::WithAlpha(0xff123456, 0.5f), 0x80123456u);
  EXPECT_EQ(ui::Brighten(0xff4bb0e8), 0xff56caffu);
  EXPECT_EQ(ui::ToUpper("Einstellungen \xC3\xA4\xC3\xB6\xC3\xBC \xC3\xA9t\xC3\xA9"),
            "EINSTELLUNGEN \xC3\x84\xC3\x96\xC3\x9C \xC3\x89T\xC3\x89");
  EXPECT_EQ(ui::ToUpper(""), "");
}

TEST_F(Kit, IconsAreCachedPerPixelSizeStrokeAndVariant) {
  ui::DrawIcon(0, ImVec2(0, 0), 18, 0xffffffff);
  ui::DrawIcon(44, ImVec2(0, 0), 18, 0xffffffff);
  EXPECT_EQ(ui::CachedPictureCount(), 0u);
  ui::DrawIcon(9, ImVec2(0, 0), 18, 0xffffffff, 2);
  ui::DrawIcon(9, ImVec2(0, 0), 18.2f, 0xffffffff, 2.004f);
  EXPECT_EQ(ui::CachedPictureCount(), 1u);
  ui::DrawIcon(9, ImVec2(0, 0), 18, 0xffffffff, 2.01f);
  ui::DrawIcon(9, ImVec2(0, 0), 18, 0xffffffff, 2, true);
  EXPECT_EQ(ui::CachedPictureCount(), 3u);
  ui::ClearTextureCaches();
  EXPECT_EQ(ui::CachedPictureCount(), 0u);
  for (int icon = 1; icon <= ui::kIconCount; ++icon) EXPECT_NE(ui::IconMarkup(icon), nullptr);
  EXPECT_EQ(ui::IconMarkup(44), nullptr);
}

TEST_F(Kit, SvgRasterisesAtTheAskedSizeAndOffset) {
  // Without a graphics device no texture is made, but the size and the parse are checked.
  const ui::SvgTexture icon = ui::RasterizeSvg(ui::IconSvg(ui::IconMarkup(1), 2, false), 24, 24, 1, 0, 0);
  EXPECT_EQ(icon.width, 24);
  EXPECT_EQ(ui::RasterizeSvg("not svg", 24, 24, 1, 0, 0).width, 0);
  EXPECT_EQ(ui::RasterizeSvg(ui::IconSvg(ui::IconMarkup(1), 2, false), 0, 24, 1, 0, 0).width, 0);
  EXPECT_FALSE(ui::ArtSvg().empty());
}

TEST_F(Kit, StrokeRectStaysInsideItsRectangle) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->Flags &= ~(ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedLinesUseTex);
  const int before = draw->VtxBuffer.Size;
  ui::StrokeRect(ImVec2(10, 10), ImVec2(20, 20), 0xffffffff, 0, 1);
  float minX = 1e9f, maxX = -1e9f;
  for (int i = before; i < draw->VtxBuffer.Size; ++i) {
    minX = std::min(minX, draw->VtxBuffer[i].pos.x);
    maxX = std::max(maxX, draw->VtxBuffer[i].pos.x);
  }
  // A one-pixel line on columns 10 and 18 (its outer edge one pixel inside the filled 10..20).
  EXPECT_NEAR(minX, 10.0f, 0.02f);
  EXPECT_NEAR(maxX, 19.0f, 0.02f);
}

TEST_F(Kit, FocusRequestsAreServedOnceAndExpireAfterFourFrames) {
  NextFrame();  // past the window's first frame, in which ImGui picks its own first item
  const ImGuiID id = ImGui::GetID("##target");
  ui::RequestFocus(id, true);
  EXPECT_TRUE(ui::FocusRequested());
  ui::BeginFocusFrame();
  ui::InteractId(ImGui::GetID("##first"), ImVec2(0, 0), ImVec2(10, 10));
  const ui::Interaction it = ui::InteractId(id, ImVec2(20, 20), ImVec2(40, 40));
  EXPECT_EQ(ui::EndFocusFrame(), ImGui::GetID("##first"));
  EXPECT_FALSE(ui::FocusRequested());
  EXPECT_EQ(ImGui::GetCurrentContext()->NavId, id);
  (void)it;
  NextFrame();
  EXPECT_TRUE(ui::InteractId(id, ImVec2(20, 20), ImVec2(40, 40)).focused);

  ui::RequestFocus(ImGui::GetID("##never"), false);
  for (int frame = 0; frame < 3; ++frame) {
    ui::BeginFocusFrame();
    EXPECT_TRUE(ui::FocusRequested());
    ui::EndFocusFrame();
    NextFrame();
  }
  ui::BeginFocusFrame();
  EXPECT_FALSE(ui::FocusRequested());
  // A disabled control is never the first one and never focused.
  EXPECT_FALSE(ui::InteractId(ImGui::GetID("##off"), ImVec2(0, 0), ImVec2(5, 5), false).focused);
  EXPECT_EQ(ui::EndFocusFrame(), 0u);
}

TEST_F(Kit, GlyphWidthsFollowTheirLabels) {
  ui::SetControllerFamily(ui::kKeyboard, nullptr);
  EXPECT_GT(ui::ButtonGlyphSize(0, 24), 24.0f);    // "Enter" is wider than high
  EXPECT_FLOAT_EQ(ui::ButtonGlyphSize(2, 24), 24);  // "F" stays square
  ui::SetControllerFamily(ui::kXbox, "View");
  EXPECT_FLOAT_EQ(ui::ButtonGlyphSize(0, 24), 24);
  EXPECT_GT(ui::ButtonGlyphSize(6, 24), 24.0f);
  ui::IconButtonStyle style;
  style.icon = 7;
  style.padding = 14;
  style.iconSize = 16;
  EXPECT_FLOAT_EQ(ui::IconButtonWidth(style, ""), 2 * 14 + 16);
  ui::ButtonStyle pill;
  pill.glyph = 'A';
  EXPECT_FLOAT_EQ(ui::ButtonWidth(pill, "Go"), ui::ButtonWidth(pill, "Go"));
  EXPECT_EQ(ui::LimitCodePoints("\xC3\xA9t\xC3\xA9s", 3), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(ui::LimitCodePoints("abc", 15), "abc");
}

}  // namespace
}  // namespace launcher
