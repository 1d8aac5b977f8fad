#pragma once
// Builds small XDBF achievement data and PNG pictures for tests.

#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace kit::test {

inline std::vector<uint8_t> SolidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = r, pixels[i + 1] = g, pixels[i + 2] = b, pixels[i + 3] = 255;
  }
  std::vector<uint8_t> out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<uint8_t*>(data);
        static_cast<std::vector<uint8_t>*>(context)->insert(
            static_cast<std::vector<uint8_t>*>(context)->end(), bytes, bytes + size);
      },
      &out, width, height, 4, pixels.data(), width * 4);
  return out;
}

struct XdbfAchievement {
  uint16_t id, label_id, description_id, unachieved_id;
  uint32_t image_id;
  uint16_t gamerscore;
  uint32_t flags;
};

class XdbfBuilder {
 public:
  void AddAchievement(const XdbfAchievement& a) { achievements_.push_back(a); }
  void AddString(uint32_t language, uint16_t id, std::string text) { strings_[language][id] = text; }
  void AddImage(uint64_t id, std::vector<uint8_t> png) { images_[id] = std::move(png); }
  void SetDefaultLanguage(uint32_t language) { default_language_ = language; }

  std::vector<uint8_t> Build() const {
    struct Entry {
      uint16_t name_space;
      uint64_t id;
      std::vector<uint8_t> data;
    };
    std::vector<Entry> entries;
    std::vector<uint8_t> xach = SectionHeader("XACH");
    Put16(xach, uint16_t(achievements_.size()));
    for (const auto& a : achievements_) {
      Put16(xach, a.id), Put16(xach, a.label_id), Put16(xach, a.description_id);
      Put16(xach, a.unachieved_id), Put32(xach, a.image_id), Put16(xach, a.gamerscore);
      Put16(xach, 0), Put32(xach, a.flags);
      xach.insert(xach.end(), 16, 0);
    }
    entries.push_back({1, 0x58414348, xach});
    if (default_language_) {
      std::vector<uint8_t> xstc = SectionHeader("XSTC");
      Put32(xstc, default_language_);
      entries.push_back({1, 0x58535443, xstc});
    }
    for (const auto& [id, png] : images_) entries.push_back({2, id, png});
    for (const auto& [language, table] : strings_) {
      std::vector<uint8_t> xstr = SectionHeader("XSTR");
      Put16(xstr, uint16_t(table.size()));
      for (const auto& [id, text] : table) {
        Put16(xstr, id), Put16(xstr, uint16_t(text.size()));
        xstr.insert(xstr.end(), text.begin(), text.end());
      }
      entries.push_back({3, language, xstr});
    }
    std::vector<uint8_t> out{'X', 'D', 'B', 'F'};
    Put32(out, 0x10000), Put32(out, uint32_t(entries.size()) + 2), Put32(out, uint32_t(entries.size()));
    Put32(out, 1), Put32(out, 0);
    uint32_t offset = 0;
    for (const auto& e : entries) {
      Put16(out, e.name_space), Put64(out, e.id), Put32(out, offset), Put32(out, uint32_t(e.data.size()));
      offset += uint32_t(e.data.size());
    }
    out.insert(out.end(), 2 * 18, 0);  // unused entry slots
    out.insert(out.end(), 8, 0);       // one free-table slot
    for (const auto& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
  }

 private:
  static void Put16(std::vector<uint8_t>& v, uint16_t x) { v.push_back(uint8_t(x >> 8)), v.push_back(uint8_t(x)); }
  static void Put32(std::vector<uint8_t>& v, uint32_t x) { Put16(v, uint16_t(x >> 16)), Put16(v, uint16_t(x)); }
  static void Put64(std::vector<uint8_t>& v, uint64_t x) { Put32(v, uint32_t(x >> 32)), Put32(v, uint32_t(x)); }
  static std::vector<uint8_t> SectionHeader(const char* magic) {
    std::vector<uint8_t> v(magic, magic + 4);
    Put32(v, 1), Put32(v, 0);
    return v;
  }

  std::vector<XdbfAchievement> achievements_;
  std::map<uint32_t, std::map<uint16_t, std::string>> strings_;
  std::map<uint64_t, std::vector<uint8_t>> images_;
  uint32_t default_language_ = 0;
};

// Two achievements: one shown (flags 8) with English and German texts and a 4 x 2 picture, one
// secret with only an English label; English is the default language; a title picture.
inline std::vector<uint8_t> SampleAchievementsXdbf() {
  XdbfBuilder b;
  b.AddAchievement({1, 10, 11, 12, 100, 20, 8});
  b.AddAchievement({2, 20, 21, 22, 0, 50, 0});
  b.AddString(1, 10, "First Steps");
  b.AddString(1, 11, "You took your first steps.");
  b.AddString(1, 12, "Take your first steps.");
  b.AddString(3, 10, "Erste Schritte");
  b.AddString(1, 20, "Hidden \"Path\"");
  b.AddImage(100, SolidPng(4, 2, 200, 10, 10));
  b.AddImage(0x8000, SolidPng(8, 8, 10, 200, 10));
  b.SetDefaultLanguage(1);
  return b.Build();
}

}  // namespace kit::test
