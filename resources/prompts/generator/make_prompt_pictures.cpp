// Draws the button prompts' own pictures (controller glyphs and sprites, the two key sheets and
// their index) as simple shapes and text, and writes them into the folder given as argument:
//   make_prompt_pictures resources/prompts
// The pictures are committed; run this again only to change them.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_easy_font.h>
#pragma GCC diagnostic pop

namespace {

struct Color {
  float r, g, b, a;
};
constexpr Color kKeyFace{0.93f, 0.93f, 0.93f, 1.0f};
constexpr Color kKeyEdge{0.16f, 0.16f, 0.16f, 1.0f};
constexpr Color kInk{0.10f, 0.10f, 0.10f, 1.0f};
constexpr Color kButtonFace{0.20f, 0.21f, 0.23f, 1.0f};
constexpr Color kButtonEdge{0.85f, 0.85f, 0.85f, 1.0f};
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height), pixels_(size_t(width) * height * 4, 0.0f) {}

  // Paints the area where `inside` holds, 4 x 4 samples a pixel, within the box.
  void Fill(float x0, float y0, float x1, float y1, Color color, const std::function<bool(float, float)>& inside) {
    const int px0 = std::max(0, int(std::floor(x0))), py0 = std::max(0, int(std::floor(y0)));
    const int px1 = std::min(width_, int(std::ceil(x1))), py1 = std::min(height_, int(std::ceil(y1)));
    for (int y = py0; y < py1; ++y) {
      for (int x = px0; x < px1; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4) ? 1 : 0;
        if (hits) Over(x, y, color, color.a * hits / 16.0f);
      }
    }
  }
  void RoundedRect(float x0, float y0, float x1, float y1, float radius, Color color) {
    Fill(x0, y0, x1, y1, color, [=](float x, float y) {
      const float cx = std::clamp(x, x0 + radius, x1 - radius), cy = std::clamp(y, y0 + radius, y1 - radius);
      return x >= x0 && x < x1 && y >= y0 && y < y1 && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    });
  }
  void Rect(float x0, float y0, float x1, float y1, Color color) { RoundedRect(x0, y0, x1, y1, 0.0f, color); }
  void Circle(float cx, float cy, float radius, Color color) {
    Fill(cx - radius, cy - radius, cx + radius, cy + radius, color,
         [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius; });
  }
  void Triangle(float ax, float ay, float bx, float by, float cx, float cy, Color color) {
    auto edge = [](float px, float py, float qx, float qy, float x, float y) {
      return (qx - px) * (y - py) - (qy - py) * (x - px);
    };
    Fill(std::min({ax, bx, cx}), std::min({ay, by, cy}), std::max({ax, bx, cx}), std::max({ay, by, cy}), color,
         [=](float x, float y) {
           const float e0 = edge(ax, ay, bx, by, x, y), e1 = edge(bx, by, cx, cy, x, y), e2 = edge(cx, cy, ax, ay, x, y);
           return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
         });
  }
  void Line(float x0, float y0, float x1, float y1, float thickness, Color color) {
    const float dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy, half = thickness / 2;
    Fill(std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half, std::max(y0, y1) + half, color,
         [=](float x, float y) {
           const float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0f, 1.0f);
           const float ex = x0 + t * dx - x, ey = y0 + t * dy - y;
           return ex * ex + ey * ey <= half * half;
         });
  }
  // Text centred on (cx, cy), as large as fits into max_width by max_height (at most `largest`).
  void Text(const std::string& text, float cx, float cy, float max_width, float max_height, float largest,
            Color color) {
    static char buffer[60000];
    char* mutable_text = const_cast<char*>(text.c_str());
    const int quads = stb_easy_font_print(0, 0, mutable_text, nullptr, buffer, sizeof(buffer));
    float right = 0, bottom = 0;
    for (int q = 0; q < quads * 4; ++q) {
      const float* v = reinterpret_cast<const float*>(buffer + q * 16);
      right = std::max(right, v[0]);
      bottom = std::max(bottom, v[1]);
    }
    if (right <= 0 || bottom <= 0) return;
    const float scale = std::min({max_width / right, max_height / bottom, largest});
    const float ox = cx - right * scale / 2, oy = cy - bottom * scale / 2;
    for (int q = 0; q < quads; ++q) {
      const float* a = reinterpret_cast<const float*>(buffer + q * 64);
      const float* c = reinterpret_cast<const float*>(buffer + q * 64 + 32);
      Rect(ox + a[0] * scale, oy + a[1] * scale, ox + c[0] * scale, oy + c[1] * scale, color);
    }
  }

  bool Write(const std::string& path) const {
    std::vector<unsigned char> bytes(pixels_.size());
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (unsigned char)std::lround(std::clamp(pixels_[i], 0.0f, 1.0f) * 255);
    return stbi_write_png(path.c_str(), width_, height_, 4, bytes.data(), width_ * 4) != 0;
  }

 private:
  void Over(int x, int y, Color color, float alpha) {
    float* d = pixels_.data() + (size_t(y) * width_ + x) * 4;
    const float out = alpha + d[3] * (1 - alpha);
    const float source[3] = {color.r, color.g, color.b};
    for (int c = 0; c < 3; ++c) d[c] = out > 0 ? (source[c] * alpha + d[c] * d[3] * (1 - alpha)) / out : 0;
    d[3] = out;
  }

  int width_, height_;
  std::vector<float> pixels_;
};

// ---- keys

struct Key {
  const char* name;
  const char* label;  // empty: a picture instead of text
  int glyph_w, glyph_h, sprite_w, sprite_h;
};

constexpr int kGW = 34, kGH = 32, kSW = 101, kSH = 96;
#define KEY(name, label) {name, label, kGW, kGH, kSW, kSH}
#define WIDE(name, label) {name, label, 41, 28, 123, 83}
#define MOUSE(name) {name, "", 24, 32, 91, 123}

const Key kKeys[] = {
    KEY("0", "0"), KEY("1", "1"), KEY("10", "10"), KEY("11", "11"), KEY("12", "12"), KEY("2", "2"), KEY("3", "3"),
    KEY("4", "4"), KEY("5", "5"), KEY("6", "6"), KEY("7", "7"), KEY("8", "8"), KEY("9", "9"), KEY("A", "A"),
    WIDE("Alt", "ALT"), KEY("Arrow_Down", ""), KEY("Arrow_Left", ""), KEY("Arrow_Right", ""), KEY("Arrow_Up", ""),
    KEY("Asterisk", "*"), KEY("B", "B"), WIDE("Backspace", "BKSP"), WIDE("Backspace_Alt", "<--"),
    KEY("Bracket_Left", "["), KEY("Bracket_Right", "]"), KEY("C", "C"), WIDE("Caps_Lock", "CAPS"),
    KEY("Command", "CMD"), WIDE("Ctrl", "CTRL"), KEY("D", "D"), KEY("Del", "DEL"), KEY("E", "E"), KEY("End", "END"),
    {"Enter", "ENTER", 35, 32, 123, 113}, KEY("Enter_Alt", "RET"), {"Enter_Tall", "ENT", 18, 32, 72, 125},
    KEY("Esc", "ESC"), KEY("F", "F"), KEY("F1", "F1"), KEY("F10", "F10"), KEY("F11", "F11"), KEY("F12", "F12"),
    KEY("F2", "F2"), KEY("F3", "F3"), KEY("F4", "F4"), KEY("F5", "F5"), KEY("F6", "F6"), KEY("F7", "F7"),
    KEY("F8", "F8"), KEY("F9", "F9"), KEY("G", "G"), KEY("H", "H"), KEY("Home", "HOME"), KEY("I", "I"),
    KEY("Insert", "INS"), KEY("J", "J"), KEY("K", "K"), KEY("L", "L"), KEY("M", "M"), KEY("Mark_Left", "<"),
    KEY("Mark_Right", ">"), KEY("Minus", "-"), MOUSE("Mouse_Left"), MOUSE("Mouse_Middle"), MOUSE("Mouse_Right"),
    MOUSE("Mouse_Simple"), KEY("N", "N"), KEY("Num_Lock", "NUM"), KEY("O", "O"), KEY("P", "P"),
    KEY("Page_Down", "PGDN"), KEY("Page_Up", "PGUP"), KEY("Plus", "+"), {"Plus_Tall", "+", 18, 32, 72, 125},
    KEY("Print_Screen", "PRT"), KEY("Q", "Q"), KEY("Question", "?"), KEY("Quote", "'"), KEY("R", "R"), KEY("S", "S"),
    KEY("Semicolon", ";"), WIDE("Shift", "SHIFT"), {"Shift_Alt", "SHIFT", 43, 21, 128, 64}, KEY("Slash", "/"),
    {"Space", "SPACE", 43, 21, 128, 64}, KEY("T", "T"), WIDE("Tab", "TAB"), KEY("Tilda", "~"), KEY("U", "U"),
    KEY("V", "V"), KEY("W", "W"), KEY("Win", "WIN"), KEY("X", "X"), KEY("Y", "Y"), KEY("Z", "Z"),
};

void DrawMouse(Canvas& canvas, float x, float y, float w, float h, const std::string& name) {
  const float edge = std::max(1.0f, w / 14);
  canvas.RoundedRect(x + 1, y + 1, x + w - 1, y + h - 1, w / 2 - 1, kKeyEdge);
  canvas.RoundedRect(x + 1 + edge, y + 1 + edge, x + w - 1 - edge, y + h - 1 - edge, w / 2 - 1 - edge, kKeyFace);
  canvas.Line(x + 1, y + h * 0.42f, x + w - 1, y + h * 0.42f, edge, kKeyEdge);
  canvas.Line(x + w / 2, y + 1, x + w / 2, y + h * 0.42f, edge, kKeyEdge);
  const float top = y + 1 + edge, bottom = y + h * 0.42f - edge / 2;
  if (name == "Mouse_Left") canvas.Rect(x + w * 0.2f, top + h * 0.06f, x + w / 2 - edge / 2, bottom, kInk);
  if (name == "Mouse_Right") canvas.Rect(x + w / 2 + edge / 2, top + h * 0.06f, x + w * 0.8f, bottom, kInk);
  if (name == "Mouse_Middle") canvas.RoundedRect(x + w / 2 - w / 10, top + h * 0.05f, x + w / 2 + w / 10, bottom - h * 0.04f, w / 10, kInk);
}

void DrawKey(Canvas& canvas, const Key& key, int x, int y, int w, int h) {
  const std::string name = key.name;
  if (name.rfind("Mouse_", 0) == 0) return DrawMouse(canvas, x, y, w, h, name);
  const float edge = std::max(1.0f, std::min(w, h) / 16.0f), radius = std::min(w, h) / 6.0f;
  canvas.RoundedRect(x + 0.5f, y + 0.5f, x + w - 0.5f, y + h - 0.5f, radius, kKeyEdge);
  canvas.RoundedRect(x + 0.5f + edge, y + 0.5f + edge, x + w - 0.5f - edge, y + h - 0.5f - edge * 2.2f,
                     std::max(0.0f, radius - edge), kKeyFace);
  const float cx = x + w / 2.0f, cy = y + h / 2.0f - edge * 0.6f, s = std::min(w, h) * 0.22f;
  if (name == "Arrow_Up") return canvas.Triangle(cx, cy - s, cx - s, cy + s * 0.7f, cx + s, cy + s * 0.7f, kInk);
  if (name == "Arrow_Down") return canvas.Triangle(cx, cy + s, cx - s, cy - s * 0.7f, cx + s, cy - s * 0.7f, kInk);
  if (name == "Arrow_Left") return canvas.Triangle(cx - s, cy, cx + s * 0.7f, cy - s, cx + s * 0.7f, cy + s, kInk);
  if (name == "Arrow_Right") return canvas.Triangle(cx + s, cy, cx - s * 0.7f, cy - s, cx - s * 0.7f, cy + s, kInk);
  const float pad = edge * 2.5f;
  canvas.Text(key.label, cx, cy, w - 2 * pad, (h - 2 * pad) * 0.6f, std::min(w, h) / 12.0f, kInk);
}

struct Placed {
  int x, y;
};

// Shelf packing in table order; false when the sheet is too small.
bool Pack(int sheet_w, int sheet_h, bool sprite, std::vector<Placed>& places) {
  int x = 0, y = 0, shelf = 0;
  for (const Key& key : kKeys) {
    const int w = sprite ? key.sprite_w : key.glyph_w, h = sprite ? key.sprite_h : key.glyph_h;
    if (x + w > sheet_w) {
      x = 0;
      y += shelf;
      shelf = 0;
    }
    if (y + h > sheet_h) return false;
    places.push_back({x, y});
    x += w;
    shelf = std::max(shelf, h);
  }
  return true;
}

// ---- controller buttons

using Symbol = std::function<void(Canvas&, float cx, float cy, float size)>;

void MenuLines(Canvas& c, float cx, float cy, float s) {
  for (int i = -1; i <= 1; ++i) c.Line(cx - s * 0.45f, cy + i * s * 0.3f, cx + s * 0.45f, cy + i * s * 0.3f, s * 0.13f, kWhite);
}
void ViewSquares(Canvas& c, float cx, float cy, float s) {
  const float t = s * 0.1f;
  auto outline = [&](float x0, float y0, float x1, float y1) {
    c.Line(x0, y0, x1, y0, t, kWhite);
    c.Line(x1, y0, x1, y1, t, kWhite);
    c.Line(x1, y1, x0, y1, t, kWhite);
    c.Line(x0, y1, x0, y0, t, kWhite);
  };
  outline(cx - s * 0.45f, cy - s * 0.4f, cx + s * 0.15f, cy + s * 0.1f);
  c.Rect(cx - s * 0.15f, cy - s * 0.1f, cx + s * 0.45f, cy + s * 0.4f, kWhite);
}
void CreateRays(Canvas& c, float cx, float cy, float s) {
  const float t = s * 0.12f;
  c.Line(cx, cy + s * 0.4f, cx, cy - s * 0.45f, t, kWhite);
  c.Line(cx, cy + s * 0.4f, cx - s * 0.4f, cy - s * 0.3f, t, kWhite);
  c.Line(cx, cy + s * 0.4f, cx + s * 0.4f, cy - s * 0.3f, t, kWhite);
}

// A round button (circle) or a pill, with a symbol or a word on it.
void DrawButton(Canvas& c, float x0, float y0, float x1, float y1, bool round, const Symbol& symbol,
                const std::string& word) {
  const float w = x1 - x0, h = y1 - y0, edge = std::max(1.5f, h / 14);
  const float radius = round ? std::min(w, h) / 2 : h / 2;
  if (round) {
    c.Circle(x0 + w / 2, y0 + h / 2, radius, kButtonEdge);
    c.Circle(x0 + w / 2, y0 + h / 2, radius - edge, kButtonFace);
  } else {
    c.RoundedRect(x0, y0, x1, y1, radius, kButtonEdge);
    c.RoundedRect(x0 + edge, y0 + edge, x1 - edge, y1 - edge, radius - edge, kButtonFace);
  }
  if (symbol) symbol(c, x0 + w / 2, y0 + h / 2, std::min(w, h) * 0.6f);
  if (!word.empty()) c.Text(word, x0 + w / 2, y0 + h / 2, w - radius * 1.2f, h * 0.45f, 100.0f, kWhite);
}

struct Button {
  const char* name;  // PROMPT_..._GLYPH and _SPRITE
  int glyph_w;
  bool round;
  Symbol symbol;
  const char* word;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::string out = std::string(argv[1]) + "/";
  bool ok = true;

  const Button buttons[] = {
      {"PROMPT_XBOX_MENU", 32, true, MenuLines, ""},   {"PROMPT_XBOX_VIEW", 32, true, ViewSquares, ""},
      {"PROMPT_PS4_OPTIONS", 108, false, nullptr, "OPTIONS"}, {"PROMPT_PS4_SHARE", 88, false, nullptr, "SHARE"},
      {"PROMPT_PS5_OPTIONS", 40, false, MenuLines, ""}, {"PROMPT_PS5_CREATE", 48, false, CreateRays, ""},
  };
  for (const Button& b : buttons) {
    Canvas glyph(b.glyph_w, 32);
    DrawButton(glyph, 1, 2, b.glyph_w - 1, 30, b.round, b.symbol, b.word);
    ok &= glyph.Write(out + b.name + "_GLYPH.png");
    Canvas sprite(128, 128);
    const float pill_h = b.word[0] ? 52.0f : 76.0f;
    if (b.round) DrawButton(sprite, 10, 10, 118, 118, true, b.symbol, b.word);
    else DrawButton(sprite, 6, 64 - pill_h / 2, 122, 64 + pill_h / 2, false, b.symbol, b.word);
    ok &= sprite.Write(out + b.name + "_SPRITE.png");
  }

  std::vector<Placed> glyph_places, sprite_places;
  if (!Pack(512, 236, false, glyph_places) || !Pack(1024, 1112, true, sprite_places)) {
    std::fprintf(stderr, "the keys do not fit into their sheets\n");
    return 1;
  }
  Canvas glyphs(512, 236), sprites(1024, 1112);
  std::map<std::string, std::string> index;
  for (size_t i = 0; i < std::size(kKeys); ++i) {
    const Key& key = kKeys[i];
    DrawKey(glyphs, key, glyph_places[i].x, glyph_places[i].y, key.glyph_w, key.glyph_h);
    DrawKey(sprites, key, sprite_places[i].x, sprite_places[i].y, key.sprite_w, key.sprite_h);
    index[key.name] = std::to_string(glyph_places[i].x) + " " + std::to_string(glyph_places[i].y) + " " +
                      std::to_string(key.glyph_w) + " " + std::to_string(key.glyph_h) + " " +
                      std::to_string(sprite_places[i].x) + " " + std::to_string(sprite_places[i].y) + " " +
                      std::to_string(key.sprite_w) + " " + std::to_string(key.sprite_h);
  }
  ok &= glyphs.Write(out + "PROMPT_KEYS_GLYPH.png");
  ok &= sprites.Write(out + "PROMPT_KEYS_SPRITE.png");
  if (FILE* file = std::fopen((out + "PROMPT_KEYS_INDEX.txt").c_str(), "wb")) {
    for (const auto& [name, rect] : index) std::fprintf(file, "%s %s\n", name.c_str(), rect.c_str());
    ok &= std::fclose(file) == 0;
  } else {
    ok = false;
  }
  if (!ok) std::fprintf(stderr, "could not write the pictures into %s\n", argv[1]);
  return ok ? 0 : 1;
}
