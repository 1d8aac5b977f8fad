// The kit's pictures: the 43 line icons, icon markup of the pages, avatar shapes and the background
// art, each rasterised once per pixel size into a cached texture and tinted when drawn.
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "resources.h"
#include "ui/kit.h"

namespace launcher::ui {

namespace {

const char* const kIcons[kIconCount] = {
    /*  1 */ "<path d='M7 4l13 8-13 8z'/>",
    /*  2 */ "<path d='M8 21h8'/><path d='M12 17v4'/><path d='M7 4h10v5a5 5 0 0 1-10 0z'/><path d='M17 6h3v1a4 4 0 0 1-3.5 4'/><path d='M7 6H4v1a4 4 0 0 0 3.5 4'/>",
    /*  3 */ "<rect x='2' y='6' width='20' height='12' rx='6'/><path d='M6 12h4'/><path d='M8 10v4'/><path d='M15 11h.01'/><path d='M18 13h.01'/>",
    /*  4 */ "<path d='M4 6h9'/><path d='M19 6h1'/><path d='M4 12h3'/><path d='M13 12h7'/><path d='M4 18h11'/><circle cx='16' cy='6' r='2.5'/><circle cx='10' cy='12' r='2.5'/><circle cx='18' cy='18' r='2.5'/>",
    /*  5 */ "<path d='M20 12a8 8 0 1 1-2.4-5.7'/><path d='M20 4v5h-5'/>",
    /*  6 */ "<path d='M4 12a8 8 0 1 0 2.4-5.7'/><path d='M4 4v5h5'/>",
    /*  7 */ "<path d='M12 20.5s-8-4.6-8-10.6A4.4 4.4 0 0 1 12 7.3a4.4 4.4 0 0 1 8 2.6c0 6-8 10.6-8 10.6z'/>",
    /*  8 */ "<circle cx='12' cy='5' r='2'/><path d='M12 7v14'/><path d='M8 11h8'/><path d='M5 14a7 7 0 0 0 14 0'/>",
    /*  9 */ "<path d='M5 12l5 5 9-10'/>",
    /* 10 */ "<path d='M5 12h14'/><path d='M13 6l6 6-6 6'/>",
    /* 11 */ "<path d='M19 12H5'/><path d='M11 6l-6 6 6 6'/>",
    /* 12 */ "<path d='M12 19V5'/><path d='M6 11l6-6 6 6'/>",
    /* 13 */ "<path d='M12 5v14'/><path d='M6 13l6 6 6-6'/>",
    /* 14 */ "<path d='M6 9l6 6 6-6'/>",
    /* 15 */ "<rect x='5' y='11' width='14' height='10' rx='2'/><path d='M8 11V8a4 4 0 0 1 8 0v3'/>",
    /* 16 */ "<path d='M9 20H6a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2h3'/><path d='M16 16l4-4-4-4'/><path d='M20 12H9'/>",
    /* 17 */ "<circle cx='12' cy='12' r='9'/><circle cx='12' cy='12' r='2.5'/>",
    /* 18 */ "<path d='M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z'/>",
    /* 19 */ "<rect x='3' y='13' width='18' height='7' rx='2'/><path d='M5 13l2-8h10l2 8'/><path d='M17 16.5h.01'/>",
    /* 20 */ "<path d='M12 15V3'/><path d='M7 8l5-5 5 5'/><path d='M4 15v4a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-4'/>",
    /* 21 */ "<circle cx='12' cy='12' r='9'/><path d='M12 7v6'/><path d='M12 16.5h.01'/>",
    /* 22 */ "<rect x='6' y='3' width='12' height='18' rx='6'/><path d='M12 7v4'/>",
    /* 23 */ "<rect x='2' y='6' width='20' height='12' rx='2'/><path d='M6 10h.01'/><path d='M10 10h.01'/><path d='M14 10h.01'/><path d='M18 10h.01'/><path d='M7 14h10'/>",
    /* 24 */ "<path d='M6.5 6.5l11 11'/><path d='M17.5 6.5l-11 11'/>",
    /* 25 */ "<circle cx='12' cy='12' r='6.5'/>",
    /* 26 */ "<rect x='6' y='6' width='12' height='12' rx='1'/>",
    /* 27 */ "<path d='M12 5.5l7 12.5H5z'/>",
    /* 28 */ "<path d='M12 3l8.5 4.5v9L12 21l-8.5-4.5v-9z'/><path d='M3.5 7.5L12 12l8.5-4.5'/><path d='M12 12v9'/><path d='M7.8 5.3l8.5 4.6'/>",
    /* 29 */ "<path d='M4 7h16'/><path d='M10 11v6'/><path d='M14 11v6'/><path d='M6 7l1 12a2 2 0 0 0 2 2h6a2 2 0 0 0 2-2l1-12'/><path d='M9 7V4h6v3'/>",
    /* 30 */ "<g transform='rotate(40 12 12)'><path d='M11 13C10.4 11.6 9.6 10.2 8.6 10.4C7.4 10.6 7.6 12.6 7.9 14.2C8.1 15.4 6.6 16.6 6.7 19C6.8 21.6 9.2 23.4 12 23.4S17.3 21.8 17.3 19.2C17.3 16.8 15.9 15.8 16.1 14.6C16.3 13.4 16.6 11.9 15.6 11.6C14.6 11.3 13.6 12.4 13 13.2M11 13V6.5M13 13.2V6.5M11 6.5V1.7Q11 1 11.7 1.1L13.3 1.6Q14 1.9 13.8 2.6L13 6.5M11 2.6H9.8M11 4H9.8M11 5.4H9.8M10.2 16.2h3.6M10.2 18.4h3.6'/></g>",
    /* 31 */ "<ellipse cx='12' cy='9' rx='8' ry='3'/><path d='M4 9v7c0 1.7 3.6 3 8 3s8-1.3 8-3V9'/><path d='M3 2l7 6'/><path d='M21 2l-7 6'/>",
    /* 32 */ "<path d='M4 8h3l2-3h6l2 3h3v11H4z'/><circle cx='12' cy='13' r='3.5'/>",
    /* 33 */ "<path d='M6 6l12 12'/><path d='M18 6L6 18'/>",
    /* 34 */ "<path d='M7 15l5-5 5 5'/>",
    /* 35 */ "<path d='M4 20h4L19 9l-4-4L4 16z'/><path d='M13.5 6.5l4 4'/>",
    /* 36 */ "<path d='M9 4h6l-1 6 3 3v2H7v-2l3-3z'/><path d='M12 15v6'/>",
    /* 37 */ "<circle cx='12' cy='12' r='9'/><path d='M12 11v6'/><path d='M12 7.5v.5'/>",
    /* 38 */ "<path d='M12 5v14'/><path d='M5 12h14'/>",
    /* 39 */ "<circle cx='12' cy='12' r='9'/><path d='M12 7v5l3 2'/>",
    /* 40 */ "<path d='M12 3c1 3 4 5 5 8a5.5 5.5 0 1 1-11 1c0-2 1-3.5 2-4.5 0 2 1 3 2 3-1-3 1-5.5 2-7.5z'/>",
    /* 41 */ "<path d='M9 6l6 6-6 6'/>",
    /* 42 */ "<path d='M15 6l-6 6 6 6'/>",
    /* 43 */ "<rect x='9' y='2' width='6' height='12' rx='3'/><path d='M5 10v1a7 7 0 0 0 14 0v-1'/><path d='M12 18v4'/><path d='M8 22h8'/>",
};

int StrokeKey(float stroke) { return static_cast<int>(stroke * 100 + 0.5f); }

std::map<std::tuple<int, int, int, bool>, SvgTexture> g_iconCache;
std::map<std::tuple<std::string, int, int>, SvgTexture> g_markupCache;
std::map<std::pair<std::string, int>, SvgTexture> g_shapesCache;

struct ArtSlot {
  SvgTexture texture;
  std::chrono::steady_clock::time_point made{};
  float naturalWidth = 0, naturalHeight = 0;
};
ArtSlot g_art;

std::string FormatNumber(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

SDL_Surface* LoadSvg(const std::string& svg, int width, int height) {
  SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  if (!rw) return nullptr;
  // Only text that starts as an SVG document reaches the parser, which keeps a little memory
  // behind when it gives up on anything else.
  if (!IMG_isSVG(rw)) {
    SDL_RWclose(rw);
    return nullptr;
  }
  SDL_Surface* surface = width > 0 ? IMG_LoadSizedSVG_RW(rw, width, height) : IMG_LoadSVG_RW(rw);
  SDL_RWclose(rw);
  if (!surface) return nullptr;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(surface);
  return rgba;
}

ImVec2 SnapV(ImVec2 v) { return ImVec2(Snap(v.x), Snap(v.y)); }

void Release(SvgTexture& t) {
  GraphicsHost::ReleaseTexture(t.texture);
  t = SvgTexture{};
}

// The picture's own size in pixels at 96 dots per inch; none when it does not parse.
bool NaturalSize(const std::string& svg, float& width, float& height) {
  SDL_Surface* surface = LoadSvg(svg, 0, 0);
  if (!surface) return false;
  width = static_cast<float>(surface->w);
  height = static_cast<float>(surface->h);
  SDL_FreeSurface(surface);
  return true;
}

}  // namespace

const char* IconMarkup(int icon) { return icon >= 1 && icon <= kIconCount ? kIcons[icon - 1] : nullptr; }

std::string IconSvg(std::string_view markup, float stroke, bool filled) {
  std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' ";
  if (filled)
    svg += "viewBox='0 0 24 24' fill='#FFFFFF' stroke='none'>";
  else
    svg += "viewBox='0 0 24 24' fill='none' stroke='#FFFFFF' stroke-width='" + FormatNumber(stroke) +
           "' stroke-linecap='round' stroke-linejoin='round'>";
  svg.append(markup);
  svg += "</svg>";
  return svg;
}

SvgTexture RasterizeSvg(std::string svg, int width, int height, float scale, float offsetX, float offsetY) {
  if (width <= 0 || height <= 0 || !(scale > 0)) return {};
  float naturalWidth = 0, naturalHeight = 0;
  if (!NaturalSize(svg, naturalWidth, naturalHeight) || naturalWidth <= 0 || naturalHeight <= 0) return {};
  // The picture at its scaled size, then placed into the target at the offset.
  const int scaledWidth = std::max(1, static_cast<int>(std::ceil(naturalWidth * scale - 0.01f)));
  const int scaledHeight = std::max(1, static_cast<int>(std::ceil(naturalHeight * scale - 0.01f)));
  SDL_Surface* surface = LoadSvg(svg, scaledWidth, scaledHeight);
  if (!surface) return {};
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
  const int dx = static_cast<int>(std::lround(offsetX)), dy = static_cast<int>(std::lround(offsetY));
  SDL_LockSurface(surface);
  for (int y = 0; y < surface->h; ++y) {
    const int ty = y + dy;
    if (ty < 0 || ty >= height) continue;
    const int x0 = std::max(0, -dx), x1 = std::min(surface->w, width - dx);
    if (x1 <= x0) continue;
    const uint8_t* src = static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch + x0 * 4;
    std::memcpy(&pixels[(static_cast<size_t>(ty) * width + x0 + dx) * 4], src, static_cast<size_t>(x1 - x0) * 4);
  }
  SDL_UnlockSurface(surface);
  SDL_FreeSurface(surface);
  SvgTexture result;
  result.texture = GraphicsHost::CreateTexture(pixels.data(), width, height);
  result.width = width;
  result.height = height;
  return result;
}

int IconPixels(float size) { return std::max(1, static_cast<int>(std::lround(size * Scale()))); }

// Looks a 24 x 24 grid picture up in a cache, rasterising it on a miss, and draws it tinted.
template <typename Key>
void DrawGridPicture(std::map<Key, SvgTexture>& cache, const Key& key, std::string_view markup, float stroke,
                     bool filled, ImVec2 pos, int p, uint32_t colour) {
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, RasterizeSvg(IconSvg(markup, stroke, filled), p, p, p / 24.0f, 0, 0)).first;
  if (!it->second.texture) return;
  const ImVec2 a = SnapV(pos);
  ImGui::GetWindowDrawList()->AddImage(it->second.texture, a, ImVec2(a.x + p, a.y + p), ImVec2(0, 0), ImVec2(1, 1),
                                       colour);
}

void DrawIcon(int icon, ImVec2 pos, float size, uint32_t colour, float stroke, bool filled) {
  const char* markup = IconMarkup(icon);
  if (!markup) return;
  const int p = IconPixels(size);
  DrawGridPicture(g_iconCache, std::make_tuple(icon, p, StrokeKey(stroke), filled), markup, stroke, filled, pos, p,
                  colour);
}

void DrawSvg(std::string_view markup, ImVec2 pos, float size, uint32_t colour, float stroke) {
  const int p = IconPixels(size);
  DrawGridPicture(g_markupCache, std::make_tuple(std::string(markup), p, StrokeKey(stroke)), markup, stroke, false,
                  pos, p, colour);
}

void DrawSvgShapes(std::string_view markup, float viewSize, ImVec2 min, ImVec2 max, bool round) {
  const int p = std::max(1, static_cast<int>(std::lround(std::min(max.x - min.x, max.y - min.y))));
  auto key = std::make_pair(std::string(markup), p);
  auto it = g_shapesCache.find(key);
  if (it == g_shapesCache.end()) {
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 " + FormatNumber(viewSize) + " " +
                      FormatNumber(viewSize) + "'>";
    svg.append(markup);
    svg += "</svg>";
    it = g_shapesCache.emplace(key, RasterizeSvg(std::move(svg), p, p, viewSize > 0 ? p / viewSize : 0, 0, 0)).first;
  }
  DrawImage(it->second.texture, min, ImVec2(min.x + p, min.y + p), round);
}

std::string_view ArtSvg() { return EmbeddedResource(213); }

void DrawArt(int, ImVec2 min, ImVec2 max, ImVec2 focus, float rounding, ImDrawFlags corners) {
  const int w = static_cast<int>(std::lround(max.x - min.x)), h = static_cast<int>(std::lround(max.y - min.y));
  if (w < 1 || h < 1) return;
  const auto now = std::chrono::steady_clock::now();
  if ((w != g_art.texture.width || h != g_art.texture.height) &&
      (!g_art.texture.texture || now - g_art.made > std::chrono::milliseconds(100))) {
    Release(g_art.texture);
    const std::string svg(ArtSvg());
    if (g_art.naturalWidth <= 0 || g_art.naturalHeight <= 0) {
      if (!NaturalSize(svg, g_art.naturalWidth, g_art.naturalHeight) || g_art.naturalWidth <= 0 ||
          g_art.naturalHeight <= 0) {
        g_art.naturalWidth = 1000;
        g_art.naturalHeight = 480;
      }
    }
    const float s = std::max(w / g_art.naturalWidth, h / g_art.naturalHeight);
    g_art.texture = RasterizeSvg(svg, w, h, s, (w - g_art.naturalWidth * s) * focus.x,
                                 (h - g_art.naturalHeight * s) * focus.y);
    g_art.texture.width = w;
    g_art.texture.height = h;
    g_art.made = now;
  }
  if (!g_art.texture.texture) return;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 a = SnapV(min), b = SnapV(max);
  if (rounding > 0)
    draw->AddImageRounded(g_art.texture.texture, a, b, ImVec2(0, 0), ImVec2(1, 1), 0xffffffff, rounding * Scale(),
                          corners ? corners : ImDrawFlags_RoundCornersAll);
  else
    draw->AddImage(g_art.texture.texture, a, b);
}

void DrawImage(TextureHandle texture, ImVec2 min, ImVec2 max, bool round) {
  if (!texture) return;
  const ImVec2 a = SnapV(min), b = SnapV(max);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  if (round)
    draw->AddImageRounded(texture, a, b, ImVec2(0, 0), ImVec2(1, 1), 0xffffffff, (b.x - a.x) / 2,
                          ImDrawFlags_RoundCornersAll);
  else
    draw->AddImage(texture, a, b);
}

void DrawRoundedImage(TextureHandle texture, ImVec2 min, ImVec2 max, float rounding) {
  if (!texture) return;
  const ImVec2 a = SnapV(min), b = SnapV(max);
  ImGui::GetWindowDrawList()->AddImageRounded(texture, a, b, ImVec2(0, 0), ImVec2(1, 1), 0xffffffff,
                                              rounding * Scale(), ImDrawFlags_RoundCornersAll);
}

void ClearTextureCaches() {
  for (auto& [key, t] : g_iconCache) Release(t);
  for (auto& [key, t] : g_markupCache) Release(t);
  for (auto& [key, t] : g_shapesCache) Release(t);
  g_iconCache.clear();
  g_markupCache.clear();
  g_shapesCache.clear();
  Release(g_art.texture);
}

size_t CachedPictureCount() { return g_iconCache.size() + g_markupCache.size() + g_shapesCache.size(); }

}  // namespace launcher::ui
