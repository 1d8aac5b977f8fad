#include "option_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace launcher {

bool WindowSideInRange(int32_t side) { return side >= 1 && side <= kLargestWindowSide; }
bool AspectInRange(double aspect) { return aspect >= kNarrowestAspect && aspect <= kWidestAspect; }
bool InternalLinesInRange(double lines) { return lines >= 1 && lines <= kLargestInternalLines; }

int32_t ReadInt(const KeyMap& map, const std::string& key, int32_t defaultValue) {
  auto it = map.find(key);
  if (it == map.end()) return defaultValue;
  const char* text = it->second.c_str();
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text) return defaultValue;
  return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

bool ReadBool(const KeyMap& map, const std::string& key, bool defaultValue) {
  auto it = map.find(key);
  if (it == map.end()) return defaultValue;
  if (it->second == "true") return true;
  if (it->second == "false") return false;
  return defaultValue;
}

double ReadDouble(const KeyMap& map, const std::string& key, double defaultValue) {
  auto it = map.find(key);
  if (it == map.end()) return defaultValue;
  const char* text = it->second.c_str();
  char* end = nullptr;
  double value = std::strtod(text, &end);
  return end == text ? defaultValue : value;
}

int64_t RoundHalfAway(double value) { return static_cast<int64_t>(std::llround(value)); }

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  int64_t product = static_cast<int64_t>(a) * b;
  int64_t q = product / c, rem = product % c;
  if (2 * std::llabs(rem) >= std::llabs(static_cast<int64_t>(c))) q += ((product < 0) != (c < 0)) ? -1 : 1;
  return static_cast<int32_t>(q);
}

std::vector<Size> WindowSizes(const Monitor& monitor, Size extra) {
  // The desktop's window frame is drawn by the window manager, outside the client area we choose.
  const int32_t availW = monitor.workRight - monitor.workLeft;
  const int32_t availH = monitor.workBottom - monitor.workTop;
  std::vector<Size> sizes;
  auto add = [&](Size s) {
    if (s.width >= 1 && s.height >= 1 && std::find(sizes.begin(), sizes.end(), s) == sizes.end()) sizes.push_back(s);
  };
  for (const Size& mode : monitor.modes)
    if (mode.width >= 1280 && mode.height >= 720 && mode.width <= availW && mode.height <= availH) add(mode);
  add({1280, 720});
  add(extra);
  std::sort(sizes.begin(), sizes.end(),
            [](Size a, Size b) { return a.width != b.width ? a.width < b.width : a.height < b.height; });
  return sizes;
}

bool IsSixteenByNine(Size size) {
  return std::llabs(9LL * size.width - 16LL * size.height) * 100 <= 16LL * size.height;
}

Size AutoRenderScale(Size size) {
  double w = size.width, h = size.height;
  if (9.0 * w > 16.0 * h)
    w = 16.0 * h / 9.0;
  else
    h = 9.0 * w / 16.0;
  auto axis = [](double side, double base) {
    return std::clamp(static_cast<int32_t>(std::ceil(side / base - 0.1)), 1, 3);
  };
  return {axis(w, 1280.0), axis(h, 720.0)};
}

double EffectiveAspect(Size size, double aspect) {
  if (aspect > 0) return aspect;
  if (size.height == 0) return kSixteenByNine;
  return static_cast<double>(size.width) / size.height;
}

bool SameRatio(double a, double b) { return a > 0 && b > 0 && std::fabs(a / b - 1) <= 0.02; }

std::string AspectText(double ratio) {
  static const std::pair<const char*, double> named[] = {
      {"4:3", 4.0 / 3.0}, {"5:4", 1.25},   {"3:2", 1.5},       {"16:10", 1.6},
      {"16:9", 16.0 / 9}, {"21:9", 2.3889}, {"32:10", 3.2}, {"32:9", 32.0 / 9},
  };
  size_t best = 0;
  double bestMeasure = std::fabs(named[0].second / ratio - 1);
  for (size_t i = 1; i < std::size(named); ++i) {
    double measure = std::fabs(named[i].second / ratio - 1);
    if (measure < bestMeasure) {
      best = i;
      bestMeasure = measure;
    }
  }
  if (bestMeasure <= 0.04) return named[best].first;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f:1", ratio);
  return text;
}

ImageGeometry GeometryOf(Size screen, double aspect) {
  ImageGeometry g;
  g.r = aspect / kSixteenByNine;
  if (std::fabs(g.r - 1) <= 0.01) g.r = 1;
  const double f = std::min(screen.width / (1280.0 * g.r), screen.height / 720.0);
  g.m = 1.0 / std::min(1.0, g.r);
  g.s = std::max(g.m, f);
  g.lines = static_cast<int32_t>(std::floor(720.0 * g.s + 0.5));
  g.imageWidth = static_cast<int32_t>(std::floor(1280.0 * g.r * g.s + 0.5));
  g.minLines = g.m > 1 ? static_cast<int32_t>(std::floor(720.0 * g.m + 0.5)) : 720;
  return g;
}

Size InternalSize(Size screen, double aspect, int32_t lines) {
  ImageGeometry g = GeometryOf(screen, aspect);
  double scale = lines > 0 ? std::max(g.m, lines / 720.0) : g.s;
  return {static_cast<int32_t>(std::floor(1280.0 * g.r * scale + 0.5)),
          static_cast<int32_t>(std::floor(720.0 * scale + 0.5))};
}

std::vector<int32_t> InternalLineChoices(Size screen, double aspect, int32_t current) {
  ImageGeometry g = GeometryOf(screen, aspect);
  std::vector<int32_t> lines;
  for (int32_t v : {2160, 1800, 1440, 1080, 900, 720, g.minLines, current})
    if (v >= g.minLines && v < g.lines && std::find(lines.begin(), lines.end(), v) == lines.end()) lines.push_back(v);
  std::sort(lines.begin(), lines.end());
  lines.insert(lines.begin(), 0);
  return lines;
}

static double QualityRatio(int32_t step) { return kQualityRatios[std::clamp(step, 0, 5)]; }

std::vector<int32_t> QualityChoices(int32_t upscaler, Size screen, double aspect) {
  if (upscaler == 3 || upscaler == 4) return {0, 2, 3, 4, 5};
  if (upscaler != 1 && upscaler != 2) return {};
  ImageGeometry g = GeometryOf(screen, aspect);
  std::vector<int32_t> steps;
  int64_t previous = g.lines;
  for (int32_t step = 1; step <= 5; ++step) {
    int64_t t = std::max<int64_t>(g.minLines, RoundHalfAway(g.lines / kQualityRatios[step]));
    if (t >= previous && !steps.empty()) break;
    steps.push_back(step);
    previous = t;
  }
  return steps;
}

int32_t ValidQuality(int32_t upscaler, int32_t step, Size screen, double aspect) {
  std::vector<int32_t> steps = QualityChoices(upscaler, screen, aspect);
  if (steps.empty() || std::find(steps.begin(), steps.end(), step) != steps.end()) return step;
  if (step == 1 && (upscaler == 3 || upscaler == 4)) return 0;
  if (step == 0 && (upscaler == 1 || upscaler == 2)) return 1;
  return steps.back();
}

int32_t QualityLines(Size screen, double aspect, int32_t step) {
  ImageGeometry g = GeometryOf(screen, aspect);
  return static_cast<int32_t>(std::max<int64_t>(g.minLines, RoundHalfAway(g.lines / QualityRatio(step))));
}

Size QualityRenderSize(int32_t upscaler, Size screen, double aspect, int32_t step) {
  ImageGeometry g = GeometryOf(screen, aspect);
  double k = (upscaler == 4 && step == 3) ? 0.58 : 1.0 / QualityRatio(step);
  return {static_cast<int32_t>(RoundHalfAway(g.imageWidth * k)), static_cast<int32_t>(RoundHalfAway(g.lines * k))};
}

static const double* SharpnessRow(int32_t upscaler) {
  static const double fsr[4] = {0.0, 0.5, 0.9, 1.0};
  static const double nis[4] = {0.0, 0.25, 0.5, 0.8};
  static const double cas[4] = {0.0, 0.3, 0.6, 1.0};
  return upscaler == 1 ? fsr : upscaler == 2 ? nis : cas;
}

int32_t SharpnessStep(int32_t upscaler, double value) {
  if (value < 0) return (upscaler == 1 || upscaler == 2) ? 2 : 0;
  const double* row = SharpnessRow(upscaler);
  int32_t best = 0;
  for (int32_t i = 1; i < 4; ++i)
    if (std::fabs(row[i] - value) < std::fabs(row[best] - value)) best = i;
  return best;
}

double SharpnessValue(int32_t upscaler, int32_t step) { return SharpnessRow(upscaler)[std::clamp(step, 0, 3)]; }

}  // namespace launcher
