// The launcher's drawing kit: text, shapes, icons, controller glyphs and small widgets drawn on
// top of Dear ImGui. Pages lay out rectangles in window pixels; design lengths (sizes, roundings,
// thicknesses, paddings) are points, multiplied by the UI scale inside the kit. Colours are packed
// 0xAABBGGRR. Everything runs on the UI thread between ImGui's frame begin and end and draws into
// the current window's draw list.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics_host.h"
#include "ui_scale.h"

namespace launcher::ui {

// --- Scale, colours, fonts and text --------------------------------------------------------------

inline float Scaled(float points) { return points * Scale(); }
uint32_t WithAlpha(uint32_t colour, float factor);
uint32_t Brighten(uint32_t colour);

// Faces: 0 to 3 the sans-serif Regular, Medium, SemiBold, Bold; 4 to 6 the condensed Medium,
// SemiBold, Bold.
struct TextStyle {
  int32_t face = 0;
  float size = 14;
  float tracking = 0;  // extra advance after every code point, in units of size x scale
};

// Adds the seven faces to ImGui's font atlas; false when one is missing or unusable.
bool LoadFonts();
// The ImGui font of a face (the default font before LoadFonts).
ImFont* Face(int32_t face);
float PixelSize(const TextStyle& style);
float LineHeight(const TextStyle& style);
float BaselineOffset(const TextStyle& style);
ImVec2 MeasureText(const TextStyle& style, std::string_view text);
void DrawText(const TextStyle& style, ImVec2 pos, uint32_t colour, std::string_view text, float boxHeight = 0);
float DrawWrappedText(const TextStyle& style, ImVec2 pos, float wrapWidth, float lineSpacing, uint32_t colour,
                      std::string_view text, bool draw = true, float align = 0);
std::string Ellipsize(const TextStyle& style, std::string_view text, float maxWidth);
std::string ToUpper(std::string_view text);

// --- Icons, SVG pictures and images --------------------------------------------------------------

inline constexpr int kIconCount = 43;
// The markup of icon 1 to 43 in its 24 x 24 grid; null outside.
const char* IconMarkup(int icon);

struct SvgTexture {
  TextureHandle texture = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};

// Rasterises SVG text at width x height pixels: the picture scaled by `scale` and moved by the
// offset. An empty result when the sizes are not positive or the text does not parse.
SvgTexture RasterizeSvg(std::string svg, int width, int height, float scale, float offsetX, float offsetY);
// The icon template around a markup: outlined with a stroke width, or filled.
std::string IconSvg(std::string_view markup, float stroke, bool filled);

void DrawIcon(int icon, ImVec2 pos, float size, uint32_t colour, float stroke = 2, bool filled = false);
void DrawSvg(std::string_view markup, ImVec2 pos, float size, uint32_t colour, float stroke = 2);
void DrawSvgShapes(std::string_view markup, float viewSize, ImVec2 min, ImVec2 max, bool round);
void DrawArt(int slot, ImVec2 min, ImVec2 max, ImVec2 focus, float rounding = 0, ImDrawFlags corners = 0);
void DrawImage(TextureHandle texture, ImVec2 min, ImVec2 max, bool round);
void DrawRoundedImage(TextureHandle texture, ImVec2 min, ImVec2 max, float rounding);
void ClearTextureCaches();
// Entries of the three caches (for the tests and the log).
size_t CachedPictureCount();
// The background art's SVG text.
std::string_view ArtSvg();

// --- Shapes, interaction, focus, progress and scroll areas ---------------------------------------

struct Interaction {
  bool hovered = false;
  bool held = false;
  bool pressed = false;
  bool focused = false;
};

void FillRect(ImVec2 min, ImVec2 max, uint32_t colour, float rounding = 0, ImDrawFlags corners = 0);
void StrokeRect(ImVec2 min, ImVec2 max, uint32_t colour, float rounding = 0, float thickness = 1);
void DrawFocusRing(ImVec2 min, ImVec2 max, float rounding = 0);
void DrawDashedOutline(ImVec2 min, ImVec2 max, uint32_t colour, float rounding, float dash, float gap);
void DrawProgressBar(ImVec2 min, ImVec2 max, float fraction, uint32_t track, uint32_t fill);
void DrawProgressRing(ImVec2 centre, float radius, float thickness, float fraction, uint32_t track, uint32_t fill);

Interaction InteractId(ImGuiID id, ImVec2 min, ImVec2 max, bool enabled = true);
Interaction Interact(const char* label, ImVec2 min, ImVec2 max, bool enabled = true);
bool PressedWithoutMouse();
bool AnyGamepadButtonDown();

// The enabled controls that keyboard and controller navigation can reach, as registered so far in
// the current frame.
const std::vector<ImGuiID>& NavigableItems();

void RequestFocus(ImGuiID id, bool showCursor);
bool FocusRequested();
void BeginFocusFrame();
ImGuiID EndFocusFrame();

void BeginScrollArea(const char* label, ImVec2 min, ImVec2 max);
void EndScrollArea();

// --- Controller glyphs, logical buttons and small widgets ----------------------------------------

// Logical buttons: 0 A/Enter, 1 B/Escape, 2 X/F, 3 Y/R, 4 LB/Q, 5 RB/E, 6 Back/P.
enum ControllerFamily : int32_t { kXbox = 0, kPlayStation = 1, kNintendo = 2, kKeyboard = 3 };

bool ButtonPressed(int button);
void SetControllerFamily(int32_t family, const char* backLabel);
int32_t CurrentControllerFamily();
float ButtonGlyphSize(int button, float size);
void DrawButtonGlyph(int button, ImVec2 pos, float size, bool onAccent);

bool TextLink(const char* id, ImVec2 pos, std::string_view text, float size);

struct IconButtonStyle {
  int32_t kind = 0;  // 0 accent, 1 outlined, 2 danger outlined, 3 danger filled, 4 neutral
  TextStyle label;
  float height = 40;
  float padding = 14;
  float rounding = 20;
  int32_t icon = 0;
  float iconSize = 16;
  float iconStroke = 2;
  bool iconFilled = false;
  bool iconAfterLabel = false;
  float gap = 8;
};
float IconButtonWidth(const IconButtonStyle& style, std::string_view label);
bool IconButton(const char* id, ImVec2 pos, const IconButtonStyle& style, std::string_view label, bool enabled = true,
                float width = 0, ImGuiID* itemId = nullptr);
bool ToggleSwitch(const char* id, ImVec2 pos, bool& value, bool enabled = true, ImGuiID* itemId = nullptr);
bool TextField(const char* id, ImVec2 min, ImVec2 max, std::string& value, int maxLength, const char* hint);
// Cuts a text to its first `maxLength` code points.
std::string LimitCodePoints(std::string_view text, int maxLength);

// The pill button of the page frame.
struct ButtonStyle {
  int32_t kind = 0;  // 0 primary, 1 secondary, 2 danger
  char glyph = 0;    // 0 none, 'A' button 0, 'B' button 1, 'X' button 2, any other letter button 3
  TextStyle label;
  float height = 44;
  float padding = 20;
  float rounding = 22;
  float glyphSize = 22;
  float glyphGap = 10;
};
float ButtonWidth(const ButtonStyle& style, std::string_view label);
Interaction Button(const char* id, ImVec2 pos, const ButtonStyle& style, std::string_view label, bool enabled = true);

// --- Input the kit reads from the gamepad --------------------------------------------------------

// The gamepad buttons ImGui 1.86 does not carry: the frame loop reports their state once per frame
// (held now, over every open controller); the kit derives "pressed this frame" from it.
void SetGamepadButtons(uint32_t heldMask);
// Called between the platform back end's frame and ImGui's: takes the held buttons and the
// navigation inputs of the gamepad in use (ImGuiNavInput_COUNT values, or null to keep the back
// end's), and keeps the shoulders and the west face button from switching ImGui windows (the
// launcher has one window, and the shoulders change tabs).
void PrepareNavigationInput(uint32_t heldMask, const float* gamepadNavInputs);
bool GamepadButtonPressed(int sdlButton);
bool GamepadButtonHeld(int sdlButton);

}  // namespace launcher::ui
