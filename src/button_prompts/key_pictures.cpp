// Key bindings to key-picture names, and the glyph and sprite pictures composed from them.

#include "button_prompts/key_pictures.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "kit/cvar.h"

namespace veskara {
namespace {

struct KeyName {
  std::string_view key;
  std::string_view picture;
};
constexpr KeyName kKeyPictureNames[] = {
    {"Backtick", "Tilda"},        {"LBracket", "Bracket_Left"},  {"RBracket", "Bracket_Right"},
    {"Escape", "Esc"},            {"Return", "Enter"},           {"Delete", "Del"},
    {"PageUp", "Page_Up"},        {"PageDown", "Page_Down"},     {"Left", "Arrow_Left"},
    {"Right", "Arrow_Right"},     {"Up", "Arrow_Up"},            {"Down", "Arrow_Down"},
    {"LShift", "Shift"},          {"NumLock", "Num_Lock"},       {"RMB", "Mouse_Right"},
    {"RShift", "Shift"},          {"Control", "Ctrl"},           {"LCtrl", "Ctrl"},
    {"RCtrl", "Ctrl"},            {"LAlt", "Alt"},               {"RAlt", "Alt"},
    {"NumpadEnter", "Enter"},     {"NumpadPlus", "Plus"},        {"NumpadMinus", "Minus"},
    {"NumpadStar", "Asterisk"},   {"NumpadSlash", "Slash"},      {"PrintScreen", "Print_Screen"},
    {"CapsLock", "Caps_Lock"},    {"LMB", "Mouse_Left"},         {"MMB", "Mouse_Middle"},
};

constexpr uint32_t kRightStick = 19;

bool ModifierPicture(std::string_view part, std::string& picture) {
  if (part == "Alt") picture = "Alt";
  else if (part == "Ctrl" || part == "Control") picture = "Ctrl";
  else if (part == "Shift") picture = "Shift";
  else return false;
  return true;
}

std::string KeyPicture(std::string_view key) {
  for (const KeyName& entry : kKeyPictureNames) {
    if (entry.key == key) return std::string(entry.picture);
  }
  if (key.size() == 7 && key.substr(0, 6) == "Numpad" && key[6] >= '0' && key[6] <= '9') return std::string(1, key[6]);
  return std::string(key);
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The names of one alternative, or empty when it is not usable.
std::vector<std::string> AlternativeNames(const KeyPictures& pictures, std::string_view alternative) {
  std::vector<std::string> names;
  size_t plus;
  while ((plus = alternative.find('+', 1)) != std::string_view::npos) {
    std::string picture;
    if (!ModifierPicture(alternative.substr(0, plus), picture)) return {};
    names.push_back(std::move(picture));
    alternative.remove_prefix(plus + 1);
  }
  names.push_back(KeyPicture(alternative));
  for (const std::string& name : names) {
    if (!pictures.index.contains(name)) return {};
  }
  return names;
}

const uint32_t* SheetRect(const KeyRect& rect, bool sprite_sheet) { return sprite_sheet ? rect.sprite : rect.glyph; }

RgbaImage FitWithin(const RgbaImage& image, double factor) {
  const uint32_t width = std::max(1u, uint32_t(std::floor(image.width * factor)));
  const uint32_t height = std::max(1u, uint32_t(std::floor(image.height * factor)));
  return DownscaleImage(image, width, height);
}

}  // namespace

std::vector<std::string> KeysForBinding(const KeyPictures& pictures, uint32_t binding) {
  const std::string text = kit::cvar::GetFlagByName(BindingVariable(binding));
  std::string_view rest = text;
  while (true) {
    const size_t comma = rest.find(',');
    const std::string_view alternative = TrimBlanks(rest.substr(0, comma));
    if (!alternative.empty()) {
      std::vector<std::string> names = AlternativeNames(pictures, alternative);
      if (!names.empty()) return names;
    }
    if (comma == std::string_view::npos) return {};
    rest.remove_prefix(comma + 1);
  }
}

KeyGroups KeyGroupsForBinding(const KeyPictures& pictures, BindingKey key) {
  if (key.kind != 0 && key.index == kRightStick && kit::cvar::QueryBool("mnk_mouse") &&
      pictures.index.contains("Mouse_Simple")) {
    return {{"Mouse_Simple"}};
  }
  if (key.kind == 0) {
    std::vector<std::string> keys = KeysForBinding(pictures, key.index);
    if (keys.empty()) return {};
    return {std::move(keys)};
  }
  if (key.kind != 1 && key.kind != 2) return {};
  const uint32_t count = key.kind == 1 ? 2 : 4;
  std::vector<std::vector<std::string>> lists;
  for (uint32_t i = 0; i < count; ++i) {
    lists.push_back(KeysForBinding(pictures, key.index + i));
    if (lists.back().empty()) return {};
  }
  const std::vector<std::string> modifiers(lists[0].begin(), lists[0].end() - 1);
  const bool shared = std::all_of(lists.begin(), lists.end(), [&](const std::vector<std::string>& list) {
    return std::equal(list.begin(), list.end() - 1, modifiers.begin(), modifiers.end());
  });
  KeyGroups groups;
  if (shared) {
    if (!modifiers.empty()) groups.push_back(modifiers);
    for (auto& list : lists) list = {list.back()};
  }
  groups.push_back(lists[0]);
  if (key.kind == 1) {
    groups.push_back(lists[1]);
  } else {
    std::vector<std::string> others = lists[2];
    others.insert(others.end(), lists[1].begin(), lists[1].end());
    others.insert(others.end(), lists[3].begin(), lists[3].end());
    groups.push_back(std::move(others));
  }
  return groups;
}

std::string KeyNamesText(const KeyPictures& pictures, BindingKey key) {
  std::string text;
  for (const auto& group : KeyGroupsForBinding(pictures, key)) {
    for (const std::string& name : group) {
      if (!text.empty()) text += ' ';
      text += name;
    }
  }
  return text;
}

RgbaImage ComposeKeyRow(const KeyPictures& pictures, const std::vector<std::string>& names, bool sprite_sheet,
                        uint32_t gap) {
  uint32_t width = 0, height = 0;
  for (const std::string& name : names) {
    const uint32_t* rect = SheetRect(pictures.index.find(name)->second, sprite_sheet);
    if (width != 0) width += gap;
    width += rect[2];
    height = std::max(height, rect[3]);
  }
  RgbaImage row = MakeImage(width, height);
  const RgbaImage& sheet = sprite_sheet ? pictures.sprite_sheet : pictures.glyph_sheet;
  uint32_t x = 0;
  for (const std::string& name : names) {
    const uint32_t* rect = SheetRect(pictures.index.find(name)->second, sprite_sheet);
    BlendOver(row, CropImage(sheet, rect[0], rect[1], rect[2], rect[3]), x, (height - rect[3]) / 2);
    x += rect[2] + gap;
  }
  return row;
}

RgbaImage KeyboardGlyphPicture(const KeyPictures& pictures, BindingKey key, uint32_t height, uint32_t max_width) {
  const KeyGroups groups = KeyGroupsForBinding(pictures, key);
  if (groups.empty() || max_width < 3) return {};
  std::vector<std::string> names;
  for (const auto& group : groups) names.insert(names.end(), group.begin(), group.end());
  RgbaImage row = ComposeKeyRow(pictures, names, false, 2);
  if (row.missing()) return {};
  if (row.width + 2 > max_width || row.height > height) {
    row = FitWithin(row, std::min(double(max_width - 2) / row.width, double(height) / row.height));
  }
  RgbaImage glyph = MakeImage(row.width + 2, height);
  BlendOver(glyph, row, 1, (int64_t(height) - int64_t(row.height)) / 2);
  return glyph;
}

RgbaImage KeyboardSpritePicture(const KeyPictures& pictures, BindingKey key, uint32_t size, uint32_t max_content) {
  const KeyGroups groups = KeyGroupsForBinding(pictures, key);
  if (groups.empty() || max_content < 1 || max_content > size) return {};
  std::vector<RgbaImage> rows;
  uint32_t width = 0, height = 0;
  for (const auto& group : groups) {
    rows.push_back(ComposeKeyRow(pictures, group, true, 6));
    width = std::max(width, rows.back().width);
    height += (height != 0 ? 6 : 0) + rows.back().height;
  }
  RgbaImage block = MakeImage(width, height);
  if (block.missing()) return {};
  uint32_t y = 0;
  for (const RgbaImage& row : rows) {
    BlendOver(block, row, (width - row.width) / 2, y);
    y += row.height + 6;
  }
  if (block.width > max_content || block.height > max_content) {
    block = FitWithin(block, std::min(double(max_content) / block.height, double(max_content) / block.width));
  }
  RgbaImage sprite = MakeImage(size, size);
  BlendOver(sprite, block, (int64_t(size) - int64_t(block.width)) / 2, (int64_t(size) - int64_t(block.height)) / 2);
  return sprite;
}

}  // namespace veskara
