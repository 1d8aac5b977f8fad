#pragma once
// The resources an executable image carries (its optional header 0x000002FF), and the title's
// achievements among them: the XDBF resource named after the title id.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kit/system/achievement_manager.h"

namespace kit::system {

inline constexpr uint32_t kXexHeaderResourceInfo = 0x000002FF;

struct XexResource {
  std::string name;  // up to eight characters
  uint32_t address;  // guest address inside the loaded image
  uint32_t size;
};

// The resources listed in an image file's header; empty when there are none or the list is
// damaged.
std::vector<XexResource> ReadXexResources(std::span<const uint8_t> xex_file);

// The title's achievements from its loaded image: the resource named by the title id as eight
// upper-case hex digits, read from guest memory where it must lie inside the image. None when the
// image has no such resource or it is not XDBF data.
std::optional<AchievementSet> ReadTitleAchievements(std::span<const uint8_t> xex_file,
                                                    const uint8_t* guest_base, uint32_t title_id,
                                                    uint32_t image_base, uint32_t image_size);

}  // namespace kit::system
