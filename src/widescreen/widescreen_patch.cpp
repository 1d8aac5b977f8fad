#include "widescreen/widescreen_patch.h"

#include <atomic>
#include <cmath>

#include "patch_support/patch_support.h"
#include "patch_support/renderer_link.h"
#include "views/view_patch.h"

namespace veskara {
namespace {

// Projections whose shape is near 16:9 are the game's 3D views.
constexpr double kMinRatio = 1.70;
constexpr double kMaxRatio = 1.86;

std::atomic<bool> aspect_logged{false};

double Single(double value) { return static_cast<double>(static_cast<float>(value)); }

}  // namespace
}  // namespace veskara

using namespace veskara;

extern "C" void VeskaraAspectHook(double* height, double* width) {
  const double factor = Renderer().output_aspect_factor();
  if (factor == 1.0 || *height == 0.0) return;
  const double ratio = std::fabs(*width / *height);
  if (ratio < kMinRatio || ratio > kMaxRatio) return;
  if (FirstTime(aspect_logged)) {
    PatchLog(spdlog::level::info, "[aspect] {} ({:.4f}, {} output)", "3D views widened", factor,
             factor > 1.0 ? "wider" : "taller");
  }
  if (factor > 1.0) {
    *width = Single(*width * factor);
  } else {
    *height = Single(*height / factor);
  }
}

extern "C" void VeskaraAspectFlagsHook(double* f9, double* f10, double* f11, double* f12) {
  const double factor = Renderer().output_aspect_factor();
  if (factor == 1.0 || IsTwoDView()) return;
  if (factor > 1.0) {
    *f11 = 1.0;
    *f12 = 0.0;
  } else {
    *f9 = 1.0;
    *f10 = 0.0;
  }
}
