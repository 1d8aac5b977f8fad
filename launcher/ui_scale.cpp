#include "ui_scale.h"

#include <algorithm>
#include <cmath>

namespace launcher::ui {

namespace {
float g_scale = 1.0f;
}

void SetScale(float scale) { g_scale = scale; }
float Scale() { return g_scale; }

float ScaleForWindow(int pixelWidth, int pixelHeight) {
  double s = std::min(pixelWidth / 1200.0, pixelHeight / 760.0);
  s = std::round(s * 40.0) / 40.0;  // std::round takes halves away from zero
  return static_cast<float>(std::clamp(s, 0.5, 4.0));
}

}  // namespace launcher::ui
