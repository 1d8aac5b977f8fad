// What the first-run flow's steps share: the content column's cursor, the colours and the
// button styles of its panel.
#pragma once

#include <cstdint>
#include <string>

#include "ui/kit.h"

namespace launcher {

// The content column: its left edge, the current top and its width, in pixels.
struct StepCursor {
  float x = 0;
  float y = 0;
  float width = 0;
};

// A step's heading: its label, title and description; moves the cursor below them.
void DrawStepHeading(StepCursor& cursor, const std::string& label, const std::string& title,
                     const std::string& description, float titleSize, uint32_t titleColour, float gap);

// A printf pattern filled with up to two texts, cut to 1,023 bytes.
std::string FormatStrings(const char* pattern, const std::string& a, const std::string& b);

namespace first_run {

inline constexpr uint32_t kTitle = 0xfff7f2ee;
inline constexpr uint32_t kBody = 0xffded1c8;
inline constexpr uint32_t kMuted = 0xffc4b4a9;
inline constexpr uint32_t kAccent = 0xff4bb0e8;
inline constexpr uint32_t kRed = 0xff6b7bf0;
inline constexpr uint32_t kGreen = 0xff89c45b;
inline constexpr uint32_t kDark = 0xff03121a;
inline constexpr uint32_t kCard = 0x0dffffff;
inline constexpr uint32_t kIconTile = 0xff18262a;

// The space the game's files take once extracted.
inline constexpr uint64_t kGameFilesBytes = 6835718080ull;
// The supported release's region, as the disc image step names it.
inline constexpr const char* kReleaseRegion = "USA";

inline ui::ButtonStyle PrimaryButton() { return {0, 'A', {6, 22, 0.06f}, 60, 34, 10, 28, 12}; }
inline ui::ButtonStyle SecondaryButton() { return {1, 0, {2, 16, 0}, 60, 24, 10, 24, 10}; }
inline ui::ButtonStyle CancelButton() { return {2, 'B', {3, 16, 0}, 60, 24, 10, 24, 10}; }
inline ui::ButtonStyle SmallButton(float labelSize, float height, float padding) {
  return {1, 'X', {3, labelSize, 0}, height, padding, 8, 22, 8};
}

}  // namespace first_run
}  // namespace launcher
