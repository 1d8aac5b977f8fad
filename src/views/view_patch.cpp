#include "views/view_patch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>

#include "kit/ppc/guest.h"
#include "patch_support/patch_support.h"
#include "patch_support/renderer_link.h"

namespace veskara {
namespace {

using Matrix = std::array<float, 16>;

// The journal's book: a perspective view with this vertical to horizontal scale.
constexpr double kJournalShape = 1.3938;
// Views drawn this soon after the journal's book may be its pages.
constexpr int32_t kJournalPageViews = 9;
constexpr int32_t kViewCountLimit = 1000;

bool two_d_view = false;
int32_t views_since_journal = kViewCountLimit;
std::atomic<bool> two_d_logged{false};
std::atomic<bool> journal_logged{false};

bool IsZero(float value) { return (std::bit_cast<uint32_t>(value) & 0x7FFFFFFF) == 0; }

bool IsAffine(const Matrix& e) {
  return IsZero(e[3]) && IsZero(e[7]) && IsZero(e[11]) && std::fabs(e[15] - 1.0f) < 0.0001f;
}

bool IsUniformTwoD(const Matrix& e) {
  if (!IsAffine(e)) return false;
  const float y = e[1] * e[1] + e[5] * e[5] + e[9] * e[9];
  if (!(y > 0.0f)) return false;
  const float x = e[0] * e[0] + e[4] * e[4] + e[8] * e[8];
  return std::fabs(std::sqrt(x) / std::sqrt(y) - 1.0f) < 0.01f;
}

bool IsJournal(const Matrix& e, double factor) {
  if (IsAffine(e) || !(e[0] > 0.0f) || !(e[5] > 0.0f)) return false;
  if (!(std::fabs(e[1]) < 0.0001f) || !(std::fabs(e[4]) < 0.0001f)) return false;
  const double shape = static_cast<double>(e[5]) / static_cast<double>(e[0]);
  return std::fabs(shape - kJournalShape) < 0.01 && std::fabs(shape - 16.0 / 9.0 * factor) > 0.02;
}

bool IsJournalPage(const Matrix& e) {
  return std::fabs(e[10] - 0.0001f) < 0.00001f && std::fabs(e[14] - 0.1f) < 0.0001f;
}

}  // namespace

bool IsTwoDView() { return two_d_view; }

}  // namespace veskara

using namespace veskara;

extern "C" void VeskaraViewHook(kit::PPCRegister* matrix_address) {
  const RendererLink& renderer = Renderer();
  if (!renderer.is_active()) return;
  const uint8_t* base = PatchGuestBase();
  if (base == nullptr) return;
  Matrix e;
  for (uint32_t i = 0; i < 16; ++i) e[i] = kit::LoadF32(base, matrix_address->u32 + 4 * i);
  two_d_view = IsUniformTwoD(e);
  const double factor = renderer.output_aspect_factor();
  const bool journal = IsJournal(e, factor);
  views_since_journal = journal ? 0 : std::min(views_since_journal + 1, kViewCountLimit);
  bool keep = two_d_view;
  if (views_since_journal < kJournalPageViews && two_d_view) keep = !IsJournalPage(e);
  if (factor != 1.0) {
    renderer.on_view_aspect_mode(journal || keep ? 1 : 0);
    if (two_d_view && FirstTime(two_d_logged))
      PatchLog(spdlog::level::info, "[aspect] 2D views kept at 16:9 in the middle of the screen ({:.4f})", factor);
    if (journal && FirstTime(journal_logged))
      PatchLog(spdlog::level::info, "[aspect] the journal's book kept at 16:9, its pages composed over the whole target");
  }
  renderer.on_begin_view(IsAffine(e) ? nullptr : e.data());
}

extern "C" void VeskaraViewEndHook() {
  const RendererLink& renderer = Renderer();
  if (!renderer.is_active()) return;
  renderer.on_view_aspect_mode(0);
  renderer.on_end_view_geometry();
}
