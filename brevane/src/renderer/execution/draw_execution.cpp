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
  const int32_t left = CapturedCoordinate(command.rect[0]), top = CapturedCoordinate(command.rect[1]);
  const int32_t right = CapturedCoordinate(command.rect[2]), bottom = CapturedCoordinate(command.rect[3]);
  return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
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
  if (HostTarget* depth = targets[Command::kDepthSlot]) {
    SurfaceDesc surface = command.surfaces[Command::kDepthSlot];
    RaiseInTiledPass(surface);
    CarryColorIntoDepth(surface, *depth);
  }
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
  draw_path_->TakeDepthReadAsColour();
  draw_path_->Draw({command, register_file_.data(), targets, in_tiled_pass_});
  // The targets remember the depth resolve whose words the draw read as colour, if any.
  const uint32_t read_address = draw_path_->TakeDepthReadAsColour();
  ResolvedTexture* read = read_address ? resolved_.FindAt(read_address) : nullptr;
  for (HostTarget* target : targets) {
    if (!target) continue;
    target->carried_resolve_address = read ? read_address : 0;
    target->carried_resolve_ordinal = read ? read->resolve_ordinal : 0;
  }
}

void Executor::CarryColorIntoDepth(const SurfaceDesc& depth_surface, HostTarget& depth) {
  const TargetClass target_class = depth.reduced ? TargetClass::kReduced
                                   : depth.shadow ? TargetClass::kShadow
                                   : depth.native ? TargetClass::kNative
                                                  : TargetClass::kNormal;
  HostTarget* color = targets_.FindColorWrittenAfter(depth_surface, target_class, depth.last_written);
  if (!color || !depth.target_view) return;
  const int32_t width = int32_t(std::min(color->guest_width, depth.guest_width));
  const int32_t height = int32_t(std::min(color->guest_height, depth.guest_height));
  const BlitRect to{0, 0, ScaleEdge(width, depth.scale_x), ScaleEdge(height, depth.scale_y)};
  ResolvedTexture* resolve =
      color->carried_resolve_address ? resolved_.FindAt(color->carried_resolve_address) : nullptr;
  size_t way;
  if (resolve && resolve->resolve_ordinal == color->carried_resolve_ordinal && resolve->view_2d && !resolve->shadow) {
    // The depth of the resolve those words were read from.
    way = 0;
    blitter_.Blit(context_, resolve->view_2d.get(), BlitKind::kDepthToDepth,
                  {0, 0, ScaleEdge(width, resolve->scale_x), ScaleEdge(height, resolve->scale_y)}, depth.target_view,
                  to, {});
  } else {
    way = 1;
    BlitOptions options;
    options.tile_scale = color->scale_x;
    options.depth_20e4 = depth.float_depth;
    blitter_.Blit(context_, color->shader_view, BlitKind::kPackedToDepth,
                  {0, 0, ScaleEdge(width, color->scale_x), ScaleEdge(height, color->scale_y)}, depth.target_view, to,
                  options);
  }
  depth.last_written = ++draw_ordinal_;
  ResetDrawPathBoundState();
  if (!logged_carry_[way]) {
    logged_carry_[way] = true;
    KIT_LOG_CORE(spdlog::level::info,
                 "[brevane] the {}x{} depth at EDRAM base {} takes the words a {}x{} k_8_8_8_8 color target drawn at "
                 "the same base wrote: {} (D113)",
                 depth.guest_width, depth.guest_height, SurfaceEdramBase(depth_surface), color->guest_width,
                 color->guest_height,
                 way == 0 ? "the depth of the resolve those words were read from" : "the words' depth, tile halves swapped");
  }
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
