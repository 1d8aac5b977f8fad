// Resolves and tiled passes: copies from the targets that stand for the EDRAM into resolved
// textures, the EDRAM clears that follow them, and tiles drawn once into full-size targets.

#include <algorithm>
#include <cmath>

#include "device/texture.h"
#include "executor.h"
#include "kit/graphics/texture_format.h"
#include "kit/graphics/texture_layout.h"
#include "kit/logging.h"

namespace brevane::renderer {
namespace {

constexpr uint32_t kResolveSourceDepth = 4;

}  // namespace

void Executor::ExecuteBeginTiling(const Command& command) {
  in_tiled_pass_ = true;
  tile_width_ = command.tile_extent[0];
  tile_height_ = command.tile_extent[1];
  if (tile_width_ != logged_tile_width_ || tile_height_ != logged_tile_height_) {
    logged_tile_width_ = tile_width_;
    logged_tile_height_ = tile_height_;
    KIT_LOG_CORE(spdlog::level::info, "[brevane] a tiled pass of {} tiles: drawn once, into targets of {}x{}",
                 command.tile_count, tile_width_, tile_height_);
  }
}

void Executor::ExecuteEndTiling(const Command& command) {
  in_tiled_pass_ = false;
  if (command.small_arg && !warned_end_tiling_) {
    warned_end_tiling_ = true;
    KIT_LOG_CORE(spdlog::level::warn, "[brevane] EndTiling with a resolve destination: not supported yet");
  }
}

void Executor::ExecuteResolve(Command& command) {
  const uint32_t flags = command.args[1];
  const bool depth_source = (flags & 7) == kResolveSourceDepth;
  SurfaceDesc surface = command.surfaces[0];
  RaiseInTiledPass(surface);
  HostTarget* source = TargetFor(command.surfaces[0], 0);
  std::array<int32_t, 4> rect = {0, 0, int32_t(surface.width), int32_t(surface.height)};
  if (command.has_source_rect) {
    const int32_t left = CapturedCoordinate(command.source_rect[0]), top = CapturedCoordinate(command.source_rect[1]);
    const int32_t right = CapturedCoordinate(command.source_rect[2]);
    const int32_t bottom = CapturedCoordinate(command.source_rect[3]);
    rect = {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
  }
  // Nothing lies before a surface's or a texture's first pixel: negative origins start at 0.
  const int32_t dest_x = command.has_dest_point ? std::max(CapturedCoordinate(command.dest_point[0]), 0) : 0;
  const int32_t dest_y = command.has_dest_point ? std::max(CapturedCoordinate(command.dest_point[1]), 0) : 0;
  const uint32_t mip = command.args[5];
  const uint32_t slice = command.args[6];

  auto skip = [&] {
    ++frame_.resolves_skipped;
    ClearAfterResolve(command, source, rect);
  };
  if (!source || !command.has_fetch_constant || mip != 0) return skip();
  if (depth_source) CarryColorIntoDepth(surface, *source);

  const uint32_t* fetch = command.fetch_constant;
  const uint32_t dimension = (fetch[5] >> 9) & 3;
  if (dimension != kit::graphics::kDimension2D && dimension != kit::graphics::kDimensionCube) {
    if (!warned_dimension_) {
      warned_dimension_ = true;
      KIT_LOG_CORE(spdlog::level::warn, "[brevane] resolve to a texture of dimension {}: not supported yet", dimension);
    }
    return skip();
  }
  const bool cube = dimension == kit::graphics::kDimensionCube;
  const uint32_t address = FetchAddress(fetch);
  const uint32_t format = fetch[1] & 0x3F;
  const uint32_t width = (fetch[2] & 0x1FFF) + 1;
  const uint32_t height = ((fetch[2] >> 13) & 0x1FFF) + 1;
  const uint32_t depth = cube ? 6 : ((fetch[2] >> 26) & 0x3F) + 1;
  ResolvedTexture* destination =
      resolved_.GetOrCreate(address, format, width, height, depth, cube, source->shadow, source->native);
  gfx::TextureView* destination_view = destination ? destination->SliceView(slice) : nullptr;
  if (!destination_view) return skip();

  // Copy size in guest pixels.
  int32_t copy_w = std::min({rect[2], std::max(int32_t(source->guest_width) - rect[0], 0),
                             std::max(int32_t(width) - dest_x, 0)});
  int32_t copy_h = std::min({rect[3], std::max(int32_t(source->guest_height) - rect[1], 0),
                             std::max(int32_t(height) - dest_y, 0)});

  // A multisampled surface reads the one-sample target written at its EDRAM base after it.
  HostTarget* read = source;
  int32_t x0 = std::max(rect[0], 0), y0 = std::max(rect[1], 0);
  int32_t x1 = std::max(rect[0] + copy_w, x0), y1 = std::max(rect[1] + copy_h, y0);
  uint32_t fx = 1, fy = 1;
  HostTarget* alias = targets_.FindAlias(surface, fx, fy);
  const bool through_alias = alias && alias != source && alias->last_written > source->last_written;
  if (through_alias) {
    read = alias;
    x0 = std::clamp(x0 * int32_t(fx), 0, int32_t(alias->guest_width));
    y0 = std::clamp(y0 * int32_t(fy), 0, int32_t(alias->guest_height));
    x1 = std::clamp(x1 * int32_t(fx), x0, int32_t(alias->guest_width));
    y1 = std::clamp(y1 * int32_t(fy), y0, int32_t(alias->guest_height));
    const size_t kind = depth_source ? 1 : 0;
    if (!logged_alias_[kind]) {
      logged_alias_[kind] = true;
      KIT_LOG_CORE(spdlog::level::info,
                   "[brevane] a {} resolve through a {}x{} surface with {}x MSAA reads the {}x{} target drawn at the "
                   "same EDRAM (base {}): {} ({})",
                   depth_source ? "depth" : "color", surface.width, surface.height, fx * fy, alias->guest_width,
                   alias->guest_height, SurfaceEdramBase(surface),
                   depth_source ? "one sample of each pixel" : "its samples averaged", depth_source ? "D112" : "D95");
    }
    if (!depth_source && ((flags >> 4) & 0xF) > 15 && !warned_one_sample_alias_) {
      warned_one_sample_alias_ = true;
      KIT_LOG_CORE(spdlog::level::warn,
                   "[brevane] a resolve of one sample through an aliased MSAA surface: averaged instead");
    }
  }

  // Host rectangles.
  BlitRect from{ScaleEdge(x0, read->scale_x), ScaleEdge(y0, read->scale_y), 0, 0};
  from.width = std::min(ScaleEdge(x1, read->scale_x), int32_t(read->host_width)) - from.x;
  from.height = std::min(ScaleEdge(y1, read->scale_y), int32_t(read->host_height)) - from.y;
  BlitRect to{ScaleEdge(dest_x, destination->scale_x), ScaleEdge(dest_y, destination->scale_y), 0, 0};
  to.width = std::min(ScaleEdge(dest_x + copy_w, destination->scale_x), int32_t(destination->host_width)) - to.x;
  to.height = std::min(ScaleEdge(dest_y + copy_h, destination->scale_y), int32_t(destination->host_height)) - to.y;
  const bool scaling = through_alias || read->reduced || read->scale_x != destination->scale_x ||
                       read->scale_y != destination->scale_y;
  if (!scaling) {
    from.width = to.width = std::min(from.width, to.width);
    from.height = to.height = std::min(from.height, to.height);
  }

  BlitOptions options;
  const uint32_t samples_field = (flags >> 4) & 0xF;
  options.sample = samples_field > 15 || samples_field == 0 ? -1 : __builtin_ctz(samples_field);
  options.swap_red_blue = (command.copy_dest_info >> 24) & 1;
  const int32_t bias = int32_t((command.copy_dest_info >> 16) & 0x3F) << 26 >> 26;
  options.color_factor = float(std::ldexp(1.0, bias));
  const uint32_t source_format = (surface.color_depth_info >> 16) & 0xF;
  if (!depth_source && (source_format == 3 || source_format == 12)) {
    options.source_2_10_10_10_float = true;
    options.two_bit_alpha = !settings_.keep_7e3_alpha;
  }
  if (from.width > 0 && from.height > 0) {
    const BlitKind kind = depth_source ? (scaling ? BlitKind::kDepthScaled : BlitKind::kDepth)
                                       : (scaling ? BlitKind::kScaled : BlitKind::kColor);
    blitter_.Blit(context_, read->shader_view, kind, from, destination_view, to, options);
    // Depth that draws read as k_8_8_8_8 words also goes to the destination's packed words.
    if (depth_source && read->stencil_view && !scaling && !cube && destination->read_as_words) {
      if (gfx::TextureView* packed = destination->PackedSliceView(device_, slice)) {
        BlitOptions packing;
        packing.stencil_view = read->stencil_view.get();
        packing.depth_20e4 = read->float_depth;
        blitter_.Blit(context_, read->shader_view, BlitKind::kDepthStencilPacked, from, packed, to, packing);
        destination->words_written = true;
      }
    }
  }

  ResetDrawPathBoundState();
  const bool tiled = fetch[0] >> 31;
  const bool packed_mips = (fetch[5] >> 11) & 1;
  const kit::graphics::GuestLayout layout = kit::graphics::ComputeGuestLayout(
      dimension, (fetch[0] >> 22) & 0x1FF, width, height, depth, tiled,
      static_cast<kit::graphics::TextureFormat>(format), packed_mips, true, 0);
  resolved_.NoteResolve(*destination, layout.base.level_data_extent_bytes);
  ++frame_.resolves;
  ClearAfterResolve(command, source, rect);
}

void Executor::ClearAfterResolve(const Command& command, HostTarget* source, std::array<int32_t, 4> rect) {
  const uint32_t flags = command.args[1];
  const bool depth_source = (flags & 7) == kResolveSourceDepth;
  if ((flags >> 8 & 1) && source && !source->is_depth && command.has_color && !depth_source) {
    float color[4];
    std::memcpy(color, command.color, sizeof(color));
    ClearColorRect(source, rect, color);
  }
  if (flags >> 9 & 1) {
    HostTarget* depth = depth_source ? source : TargetFor(command.surfaces[Command::kDepthSlot], 0);
    if (depth && depth->is_depth) ClearDepthRect(depth, rect, true, float(command.z), true, command.stencil_clear);
  }
}

}  // namespace brevane::renderer
