// Per-thread cached configuration reads and the GPU settings the kit defines.

#include "kit/graphics/cvar_cache.h"

#include <atomic>

#include "kit/cvar.h"

namespace kit::graphics {
namespace {

std::atomic<uint32_t> generation{1};

std::string& DumpShadersStorage() { static std::string value; return value; }
bool allow_invalid_fetch_constants = false;

const cvar::FlagRegistrar dump_shaders_flag(cvar::TextFlag(
    "dump_shaders", "GPU", "Folder to write shader microcode and its disassembly to; empty for none",
    DumpShadersStorage));
const cvar::FlagRegistrar allow_invalid_fetch_constants_flag(cvar::BoolFlag(
    "gpu_allow_invalid_fetch_constants", "GPU",
    "Use texture fetch constants of the invalid type as textures", allow_invalid_fetch_constants));

bool force_convert_triangle_fans_to_lists = false;
bool force_convert_line_loops_to_strips = false;
bool force_convert_quad_lists_to_triangle_lists = false;
int32_t primitive_processor_cache_min_indices = 0;
const cvar::FlagRegistrar force_fans_flag(cvar::BoolFlag(
    "force_convert_triangle_fans_to_lists", "GPU",
    "Convert triangle fans to triangle lists even when the host draws fans (read at startup)",
    force_convert_triangle_fans_to_lists));
const cvar::FlagRegistrar force_loops_flag(cvar::BoolFlag(
    "force_convert_line_loops_to_strips", "GPU",
    "Convert line loops to line strips even when the host draws loops (read at startup)",
    force_convert_line_loops_to_strips));
const cvar::FlagRegistrar force_quads_flag(cvar::BoolFlag(
    "force_convert_quad_lists_to_triangle_lists", "GPU",
    "Convert quad lists to triangle lists even when the host draws quads (read at startup)",
    force_convert_quad_lists_to_triangle_lists));
const cvar::FlagRegistrar cache_min_indices_flag(cvar::Int32Flag(
    "primitive_processor_cache_min_indices", "GPU",
    "Smallest index count whose conversion is cached for the frame; negative turns the cache off",
    primitive_processor_cache_min_indices));

bool half_pixel_offset = true;
const cvar::FlagRegistrar half_pixel_offset_flag(cvar::BoolFlag(
    "half_pixel_offset", "GPU", "Apply the console's half-pixel offset to viewports", half_pixel_offset));
bool resolve_resolution_scale_fill_half_pixel_offset = true;
const cvar::FlagRegistrar resolve_fill_half_pixel_flag(cvar::BoolFlag(
    "resolve_resolution_scale_fill_half_pixel_offset", "GPU",
    "Let resolves at a draw resolution scale fill the pixels that the half-pixel offset leaves out",
    resolve_resolution_scale_fill_half_pixel_offset));

// The texture cache's limits and the draw resolution scale.
int32_t texture_cache_memory_limit_render_to_texture = 24;
int32_t texture_cache_memory_limit_soft = 384;
int32_t texture_cache_memory_limit_hard = 768;
int32_t texture_cache_memory_limit_soft_lifetime = 30;
int32_t draw_resolution_scale_x = 1;
int32_t draw_resolution_scale_y = 1;
int32_t resolution_scale = 1;
bool pre_mask_resolve_l2_block = true;
const cvar::FlagRegistrar texture_rtt_limit_flag(cvar::Int32Flag(
    "texture_cache_memory_limit_render_to_texture", "GPU",
    "MB added to the texture memory limits for each extra pixel of the draw resolution scale",
    texture_cache_memory_limit_render_to_texture));
const cvar::FlagRegistrar texture_soft_limit_flag(cvar::Int32Flag(
    "texture_cache_memory_limit_soft", "GPU",
    "MB of textures above which those unused for the soft lifetime are freed", texture_cache_memory_limit_soft));
const cvar::FlagRegistrar texture_hard_limit_flag(cvar::Int32Flag(
    "texture_cache_memory_limit_hard", "GPU", "MB of textures above which unused ones are freed at once",
    texture_cache_memory_limit_hard));
const cvar::FlagRegistrar texture_soft_lifetime_flag(cvar::Int32Flag(
    "texture_cache_memory_limit_soft_lifetime", "GPU",
    "Seconds a texture stays unused before the soft limit frees it", texture_cache_memory_limit_soft_lifetime));
const cvar::FlagRegistrar draw_scale_x_flag(cvar::Int32Flag(
    "draw_resolution_scale_x", "GPU", "Horizontal draw resolution scale, 1 to 7 (read at startup)",
    draw_resolution_scale_x));
const cvar::FlagRegistrar draw_scale_y_flag(cvar::Int32Flag(
    "draw_resolution_scale_y", "GPU", "Vertical draw resolution scale, 1 to 7 (read at startup)",
    draw_resolution_scale_y));
const cvar::FlagRegistrar resolution_scale_flag(cvar::Int32Flag(
    "resolution_scale", "GPU", "Draw resolution scale of both axes that have none of their own (read at startup)",
    resolution_scale));
const cvar::FlagRegistrar pre_mask_flag(cvar::BoolFlag(
    "pre_mask_resolve_l2_block", "GPU",
    "A CPU write clears scaled-resolve marks only in the 128 KB blocks it touches", pre_mask_resolve_l2_block));

template <typename T, typename Read>
const T& Refresh(CachedSetting<T>& cache, Read read) {
  const uint32_t current = generation.load(std::memory_order_acquire);
  if (cache.generation != current) {
    cache.generation = current;
    cache.value = read();
  }
  return cache.value;
}

}  // namespace

uint32_t CvarGeneration() { return generation.load(std::memory_order_acquire); }
void BumpCvarGeneration() { generation.fetch_add(1, std::memory_order_acq_rel); }

const std::string& CachedText(CachedSetting<std::string>& cache, std::string_view name,
                              std::string_view default_value) {
  return Refresh(cache, [&] {
    std::string text = cvar::Query(name).value_or(std::string());
    return text.empty() ? std::string(default_value) : text;
  });
}

bool CachedBool(CachedSetting<bool>& cache, std::string_view name, bool default_value) {
  return Refresh(cache, [&] { return cvar::QueryBool(name, default_value); });
}

int32_t CachedInt32(CachedSetting<int32_t>& cache, std::string_view name, int32_t default_value) {
  return Refresh(cache, [&] { return cvar::QueryInt32(name, default_value); });
}

const std::string& DumpShadersSetting() {
  thread_local CachedSetting<std::string> cache;
  return CachedText(cache, "dump_shaders");
}

bool AllowInvalidFetchConstants() {
  thread_local CachedSetting<bool> cache;
  return CachedBool(cache, "gpu_allow_invalid_fetch_constants");
}

}  // namespace kit::graphics
