// Draws and clears: the host target that stands for each guest surface, and clears of whole
// targets on the device or of parts of them by drawing.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "device/device_context.h"
#include "device/texture.h"
#include "executor.h"
#include "kit/logging.h"

namespace brevane::renderer {
namespace {

bool HasColorSurface(const Command& command) {
  for (int i = 0; i < 4; ++i) {
    if (command.surfaces[i].guest_address != 0) return true;
  }
  return false;
}

// The rectangle (x, y, width, height) of a clear: the command's, or the whole target.
std::array<int32_t, 4> ClearRect(const Command& command, const HostTarget& target) {
  if (!command.has_rect) return {0, 0, int32_t(target.guest_width), int32_t(target.guest_height)};
  return {command.rect[0], command.rect[1], std::max(command.rect[2] - command.rect[0], 0),
          std::max(command.rect[3] - command.rect[1], 0)};
}

}  // namespace

void Executor::RaiseInTiledPass(SurfaceDesc& surface) const {
  if (!in_tiled_pass_ || surface.guest_address == 0) return;
  surface.width = std::max(surface.width, tile_width_);
  surface.height = std::max(surface.height, tile_height_);
}

HostTarget* Executor::TargetFor(SurfaceDesc surface, int role) {
  RaiseInTiledPass(surface);
  const uint32_t W = settings_.screen_width, H = settings_.screen_height;
  const bool exists = surface.guest_address != 0;
  const bool full_screen = exists && surface.width == W && surface.height == H;
  bool screen_fraction = false;
  if (settings_.reduced_copies_native && exists && !full_screen && surface.width != 0 && surface.height != 0 &&
      H >= 2 * surface.height && W >= 2 * surface.width) {
    const int64_t w = surface.width, h = surface.height;
    const int64_t m = (int64_t(H) + h / 2) / h;
    screen_fraction = std::llabs(w * m - int64_t(W)) < m && std::llabs(h * m - int64_t(H)) < m && m > 1;
  }
  TargetClass target_class = TargetClass::kNormal;
  if (settings_.shadow_maps_scaled && exists && surface.is_depth && !full_screen && !screen_fraction && role != 2) {
    const RenderTargetKey key = KeyOf(surface, TargetClass::kNormal);  // the class is left out
    if (shadow_maps_.count(key)) {
      target_class = TargetClass::kShadow;
    } else if (role == 1) {
      shadow_maps_.insert(key);
      target_class = TargetClass::kShadow;
      KIT_LOG_CORE(spdlog::level::info,
                   "[brevane] shadow map: the {}x{} depth surface at EDRAM base {} (pitch {}), drawn with no color "
                   "target, at the shadow scale {:.4f} (D92)",
                   surface.width, surface.height, key.edram_base, key.pitch, settings_.shadow_scale.first);
    }
  }
  if (screen_fraction) target_class = TargetClass::kNative;
  return targets_.Get(surface, target_class);
}

void Executor::NoteOffscreenUse(HostTarget& target) {
  const uint64_t frame = frame_ends_;
  if (target.offscreen_streak == 0) {
    target.offscreen_streak = 1;
  } else if (frame != target.offscreen_streak_frame) {
    const uint64_t gap = frame - target.offscreen_streak_frame;
    target.offscreen_streak = gap <= 4 ? target.offscreen_streak + 1 : 1;
  }
  target.offscreen_streak_frame = frame;
}

void Executor::ExecuteDraw(Command& command) {
  if (draw_path_failed_) return;
  if (!draw_path_) {
    if (settings_.make_draw_path) draw_path_ = settings_.make_draw_path();
    if (!draw_path_) {
      KIT_LOG_CORE(spdlog::level::err, "[brevane] could not set up the draw path; draws are skipped");
      draw_path_failed_ = true;
      return;
    }
  }
  const int role = HasColorSurface(command) ? 2 : 1;
  std::array<HostTarget*, 5> targets{};
  for (int i = 0; i < 5; ++i) targets[i] = TargetFor(command.surfaces[i], role);
  HostTarget* main = nullptr;
  for (HostTarget* target : targets) {
    if (!target) continue;
    target->last_written = ++draw_ordinal_;
    if (!main) main = target;
  }
  if (main && (main->guest_width != settings_.screen_width || main->guest_height != settings_.screen_height)) {
    NoteOffscreenUse(*main);
  }
  ++frame_.draws;
  draw_path_->Draw({command, register_file_.data(), targets, in_tiled_pass_});
}

void Executor::ExecuteClear(Command& command) {
  const uint32_t flags = command.args[1];
  for (int j = 0; j < 4; ++j) {
    if (!(flags >> j & 1)) continue;
    HostTarget* target = TargetFor(command.surfaces[j], 0);
    if (!target || !command.has_color) continue;
    float color[4];
    std::memcpy(color, command.color, sizeof(color));
    ClearColorRect(target, ClearRect(command, *target), color);
  }
  if (flags & 0x30) {
    HostTarget* target = TargetFor(command.surfaces[Command::kDepthSlot], HasColorSurface(command) ? 0 : 1);
    if (target) {
      ClearDepthRect(target, ClearRect(command, *target), flags & 0x10, float(command.z), flags & 0x20,
                     uint8_t(command.args[5]));
    }
  }
  ++frame_.clears;
}

bool Executor::FillableTarget(const HostTarget& target) {
  if (target.host_samples <= 1) return true;
  if (!warned_partial_clear_) {
    warned_partial_clear_ = true;
    KIT_LOG_CORE(spdlog::level::warn,
                 "[brevane] a clear of part of a {}x{} target with {} samples was skipped: not supported",
                 target.guest_width, target.guest_height, target.host_samples);
  }
  return false;
}

namespace {

// Clamps a clear rectangle to the target's guest size; returns whether it covers all of it.
bool ClampRect(std::array<int32_t, 4>& rect, const HostTarget& target) {
  const int32_t w = int32_t(target.guest_width), h = int32_t(target.guest_height);
  const int32_t x = std::clamp(rect[0], 0, w), y = std::clamp(rect[1], 0, h);
  const int32_t right = std::clamp(rect[0] + rect[2], x, w), bottom = std::clamp(rect[1] + rect[3], y, h);
  rect = {x, y, right - x, bottom - y};
  return x == 0 && y == 0 && right == w && bottom == h;
}

BlitRect HostRect(const std::array<int32_t, 4>& rect, const HostTarget& target) {
  const int32_t x = ScaleEdge(rect[0], target.scale_x), y = ScaleEdge(rect[1], target.scale_y);
  const int32_t right = ScaleEdge(rect[0] + rect[2], target.scale_x);
  const int32_t bottom = ScaleEdge(rect[1] + rect[3], target.scale_y);
  return {x, y, right - x, bottom - y};
}

}  // namespace

void Executor::ClearColorRect(HostTarget* target, std::array<int32_t, 4> rect, const float color[4]) {
  if (!target || !target->target_view) return;
  if (ClampRect(rect, *target)) {
    gfx::TextureView* view = target->target_view;
    context_.SetRenderTargets(1, &view, nullptr, gfx::TransitionMode::kTransition);
    context_.ClearRenderTarget(view, color, gfx::TransitionMode::kTransition);
  } else if (rect[2] > 0 && rect[3] > 0 && FillableTarget(*target)) {
    blitter_.FillColor(context_, target->target_view, HostRect(rect, *target), color);
  }
  target->last_written = ++draw_ordinal_;
  ResetDrawPathBoundState();
}

void Executor::ClearDepthRect(HostTarget* target, std::array<int32_t, 4> rect, bool clear_depth, float depth,
                              bool clear_stencil, uint8_t stencil) {
  if (!target || !target->target_view) return;
  if (ClampRect(rect, *target)) {
    gfx::ClearFlags flags = gfx::ClearFlags::kNone;
    if (clear_depth) flags = flags | gfx::ClearFlags::kDepth;
    if (clear_stencil) flags = flags | gfx::ClearFlags::kStencil;
    context_.SetRenderTargets(0, nullptr, target->target_view, gfx::TransitionMode::kTransition);
    context_.ClearDepthStencil(target->target_view, flags, depth, stencil, gfx::TransitionMode::kTransition);
  } else if (rect[2] > 0 && rect[3] > 0 && FillableTarget(*target)) {
    blitter_.FillDepthStencil(context_, target->target_view, HostRect(rect, *target), clear_depth, depth,
                              clear_stencil, stencil);
  }
  target->last_written = ++draw_ordinal_;
  ResetDrawPathBoundState();
}

}  // namespace brevane::renderer
