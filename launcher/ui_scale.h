// The UI scale: a design point is this many window pixels.
#pragma once

#include <cmath>

namespace launcher::ui {

void SetScale(float scale);
float Scale();
// min(width / 1200, height / 760) in steps of 1/40, clamped to 0.5 .. 4.
float ScaleForWindow(int pixelWidth, int pixelHeight);
// Positions handed to ImGui are snapped to whole pixels.
inline float Snap(float v) { return std::floor(v + 0.5f); }

}  // namespace launcher::ui
