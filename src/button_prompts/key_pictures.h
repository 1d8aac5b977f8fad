#pragma once
// Keyboard bindings shown as key pictures: a binding's keys in the names of the key-picture
// index, grouped for a button, a stick axis or four ways, and drawn as a font glyph (one row)
// or a HUD sprite (a row per group).

#include <string>
#include <vector>

#include "button_prompts/prompt_images.h"
#include "button_prompts/prompt_styles.h"

namespace veskara {

using KeyGroups = std::vector<std::vector<std::string>>;

// The modifiers and key of the binding's first alternative whose pictures all exist; empty when
// there is none.
std::vector<std::string> KeysForBinding(const KeyPictures& pictures, uint32_t binding);
KeyGroups KeyGroupsForBinding(const KeyPictures& pictures, BindingKey key);
// Every name of every group, joined by blanks.
std::string KeyNamesText(const KeyPictures& pictures, BindingKey key);

RgbaImage ComposeKeyRow(const KeyPictures& pictures, const std::vector<std::string>& names, bool sprite_sheet,
                        uint32_t gap);
// Start-up asks for 32 high and at most 124 wide.
RgbaImage KeyboardGlyphPicture(const KeyPictures& pictures, BindingKey key, uint32_t height, uint32_t max_width);
// Start-up asks for 128 by 128 with at most 112 of content.
RgbaImage KeyboardSpritePicture(const KeyPictures& pictures, BindingKey key, uint32_t size, uint32_t max_content);

}  // namespace veskara
