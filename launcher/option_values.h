// The values the settings offer and the rules that keep stored numbers valid: typed readers of
// the configuration key map, monitors and window sizes, render scale, aspect, internal resolution,
// upscaling quality and sharpness.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "options.h"

namespace launcher {

using KeyMap = std::map<std::string, std::string>;

// The ranges that stored sizes and ratios must keep before they reach the image geometry (a size,
// an aspect or a line count beyond them would overflow its integer conversions). Values outside
// them fall back to their defaults.
inline constexpr int32_t kLargestWindowSide = 16384;
inline constexpr int32_t kLargestInternalLines = 16384;
inline constexpr double kNarrowestAspect = 0.25;
inline constexpr double kWidestAspect = 8.0;
bool WindowSideInRange(int32_t side);
bool AspectInRange(double aspect);
bool InternalLinesInRange(double lines);

int32_t ReadInt(const KeyMap& map, const std::string& key, int32_t defaultValue);
bool ReadBool(const KeyMap& map, const std::string& key, bool defaultValue);
double ReadDouble(const KeyMap& map, const std::string& key, double defaultValue);

// a * b / c rounded half away from zero, as the configuration files' DPI conversion does.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);
// Rounds halves away from zero.
int64_t RoundHalfAway(double value);

// The displays, the primary first; never empty.
std::vector<Monitor> ListMonitors();
// The window sizes offered for a monitor, with `extra` kept when it has both sides.
std::vector<Size> WindowSizes(const Monitor& monitor, Size extra);

bool IsSixteenByNine(Size size);
Size AutoRenderScale(Size size);

double EffectiveAspect(Size size, double aspect);
bool SameRatio(double a, double b);
std::string AspectText(double ratio);

// The image geometry of a screen at an aspect: lines, least lines and image width.
struct ImageGeometry {
  double r = 1, m = 1, s = 1;
  int32_t lines = 720;
  int32_t minLines = 720;
  int32_t imageWidth = 1280;
};
ImageGeometry GeometryOf(Size screen, double aspect);

Size InternalSize(Size screen, double aspect, int32_t lines);
std::vector<int32_t> InternalLineChoices(Size screen, double aspect, int32_t current);
std::vector<int32_t> QualityChoices(int32_t upscaler, Size screen, double aspect);
int32_t ValidQuality(int32_t upscaler, int32_t step, Size screen, double aspect);
int32_t QualityLines(Size screen, double aspect, int32_t step);
Size QualityRenderSize(int32_t upscaler, Size screen, double aspect, int32_t step);

int32_t SharpnessStep(int32_t upscaler, double value);
double SharpnessValue(int32_t upscaler, int32_t step);

}  // namespace launcher
