// The kit's colours, fonts and text: measuring, drawing, wrapping, shortening and upper case.
#include <imgui_internal.h>
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "resources.h"
#include "ui/kit.h"

namespace launcher::ui {

namespace {

struct FaceInfo {
  int resource;
  const char* name;
  float bakeSize;  // pixels at which the atlas holds the glyphs
};
// The faces are the nearest packaged ones to the design's: a humanist sans-serif for 0 to 3 and a
// condensed sans-serif for 4 to 6. Their factors are measured from those fonts: the pixel size
// ImGui needs for a one-point em, the line box, and the baseline that keeps capitals where the
// design's line boxes put them.
constexpr FaceInfo kFaces[7] = {
    {201, "Sans Regular", 32}, {202, "Sans Medium", 32},         {203, "Sans SemiBold", 32},
    {204, "Sans Bold", 32},    {205, "Condensed Medium", 40},    {206, "Condensed SemiBold", 48},
    {207, "Condensed Bold", 64},
};
struct FamilyFactors {
  float line, pixel, baseline;
};
constexpr FamilyFactors kSans{1.424f, 1.362f, 1.051f};
constexpr FamilyFactors kCondensed{1.482f, 1.172f, 1.144f};

const FamilyFactors& FactorsOf(int face) { return face >= 4 ? kCondensed : kSans; }

std::array<ImFont*, 7> g_faces{};

// Latin, Latin Extended-A, general punctuation (dashes, the ellipsis, the middle dot) and the
// minus sign: what the five languages' texts use.
const ImWchar kRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2010, 0x2027, 0x2190, 0x2193, 0x2212, 0x2212, 0};

int CodePointCount(std::string_view text) {
  int count = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    unsigned int c = 0;
    const int step = ImTextCharFromUtf8(&c, p, end);
    p += step > 0 ? step : 1;
    ++count;
  }
  return count;
}

}  // namespace

uint32_t WithAlpha(uint32_t colour, float factor) {
  const float a = static_cast<float>(colour >> 24) * factor;
  const uint32_t alpha = a > 255.0f ? 255u : static_cast<uint32_t>(std::max(a, 0.0f) + 0.5f);
  return (colour & 0x00ffffffu) | (alpha << 24);
}

uint32_t Brighten(uint32_t colour) {
  uint32_t out = colour & 0xff000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t channel = (colour >> shift) & 0xff;
    out |= std::min(255u, static_cast<uint32_t>(channel * 1.15f + 0.5f)) << shift;
  }
  return out;
}

bool LoadFonts() {
  ImGuiIO& io = ImGui::GetIO();
  for (int face = 0; face < 7; ++face) {
    const std::string_view data = EmbeddedResource(kFaces[face].resource);
    if (data.empty()) return false;
    ImFontConfig config;
    config.FontDataOwnedByAtlas = false;  // the bytes are part of the program
    config.OversampleH = 2;
    config.OversampleV = 1;
    ImStrncpy(config.Name, kFaces[face].name, sizeof config.Name);
    ImFont* font = io.Fonts->AddFontFromMemoryTTF(const_cast<char*>(data.data()), static_cast<int>(data.size()),
                                                  kFaces[face].bakeSize, &config, kRanges);
    if (!font) return false;
    g_faces[face] = font;
  }
  return true;
}

ImFont* Face(int32_t face) {
  ImFont* font = face >= 0 && face < 7 ? g_faces[face] : nullptr;
  return font ? font : ImGui::GetFont();
}

float PixelSize(const TextStyle& s) { return s.size * Scale() * FactorsOf(s.face).pixel; }
float LineHeight(const TextStyle& s) { return s.size * Scale() * FactorsOf(s.face).line; }
float BaselineOffset(const TextStyle& s) { return s.size * Scale() * FactorsOf(s.face).baseline; }

ImVec2 MeasureText(const TextStyle& style, std::string_view text) {
  ImFont* font = Face(style.face);
  float width = 0;
  if (!text.empty())
    width = font->CalcTextSizeA(PixelSize(style), FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
  if (style.tracking != 0) width += style.tracking * CodePointCount(text) * style.size * Scale();
  return ImVec2(width, LineHeight(style));
}

void DrawText(const TextStyle& style, ImVec2 pos, uint32_t colour, std::string_view text, float boxHeight) {
  if (text.empty()) return;
  ImFont* font = Face(style.face);
  const float pixel = PixelSize(style);
  const float line = LineHeight(style);
  const float box = boxHeight > 0 ? boxHeight : line;
  const float top = pos.y + (box - line) / 2;
  const float ascent = font->Ascent * pixel / font->FontSize;
  const ImVec2 origin(Snap(pos.x), Snap(top + BaselineOffset(style) - ascent));
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (style.tracking == 0) {
    draw->AddText(font, pixel, origin, colour, begin, end);
    return;
  }
  float penX = origin.x;
  const float extra = style.size * Scale() * style.tracking;
  for (const char* p = begin; p < end;) {
    unsigned int c = 0;
    int step = ImTextCharFromUtf8(&c, p, end);
    if (step <= 0) step = 1;
    draw->AddText(font, pixel, ImVec2(Snap(penX), origin.y), colour, p, p + step);
    penX += font->CalcTextSizeA(pixel, FLT_MAX, 0.0f, p, p + step).x + extra;
    p += step;
  }
}

float DrawWrappedText(const TextStyle& style, ImVec2 pos, float wrapWidth, float lineSpacing, uint32_t colour,
                      std::string_view text, bool draw, float align) {
  if (text.empty()) return 0;
  ImFont* font = Face(style.face);
  const float pixel = PixelSize(style);
  const float advance = lineSpacing * style.size * Scale();
  const char* p = text.data();
  const char* end = p + text.size();
  float y = pos.y;
  int lines = 0;
  while (p < end) {
    const char* wrap = font->CalcWordWrapPositionA(pixel / font->FontSize, p, end, wrapWidth);
    if (wrap <= p) wrap = p + 1;
    const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(wrap - p)));
    if (!lineEnd) lineEnd = wrap;
    const char* trimmed = lineEnd;
    while (trimmed > p && trimmed[-1] == ' ') --trimmed;
    if (draw) {
      const std::string_view line(p, static_cast<size_t>(trimmed - p));
      float offset = 0;
      if (align > 0) offset = (wrapWidth - MeasureText(style, line).x) * align;
      DrawText(style, ImVec2(pos.x + offset, y), colour, line, advance);
    }
    p = lineEnd;
    if (p < end && *p == '\n') {
      ++p;
    } else {
      while (p < end && *p == ' ') ++p;
    }
    y += advance;
    ++lines;
  }
  return lines * advance;
}

std::string Ellipsize(const TextStyle& style, std::string_view text, float maxWidth) {
  if (MeasureText(style, text).x <= maxWidth) return std::string(text);
  std::string copy(text);
  for (;;) {
    if (copy.empty()) return "\xE2\x80\xA6";
    size_t cut = copy.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(copy[cut]) & 0xC0) == 0x80) --cut;
    copy.resize(cut);
    while (!copy.empty() && copy.back() == ' ') copy.pop_back();
    std::string candidate = copy + "\xE2\x80\xA6";
    if (MeasureText(style, candidate).x <= maxWidth) return candidate;
  }
}

std::string ToUpper(std::string_view text) {
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  std::string out;
  out.reserve(text.size());
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    unsigned int c = 0;
    int step = ImTextCharFromUtf8(&c, p, end);
    if (step <= 0) step = 1;
    unsigned int upper = c;
    if (unicode)
      upper = static_cast<unsigned int>(towupper_l(static_cast<wint_t>(c), unicode));
    else if (c >= 'a' && c <= 'z')
      upper = c - 32;
    if (upper == c || upper > 0xFFFF) {
      out.append(p, static_cast<size_t>(step));
    } else {
      char buffer[8] = {};
      const ImWchar wide[2] = {static_cast<ImWchar>(upper), 0};
      const int written = ImTextStrToUtf8(buffer, sizeof buffer, wide, wide + 1);
      out.append(buffer, static_cast<size_t>(written));
    }
    p += step;
  }
  return out;
}

}  // namespace launcher::ui
