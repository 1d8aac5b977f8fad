#pragma once
// The renderer's per-title record: what the renderer must know about one game (its device
// object's layout, object layouts, output size, special guest addresses and per-title choices).
// Only the renderer reads it; fields keep the renderer's order.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace brevane {

// Byte offsets into the game's Direct3D device object; -1: the game's layout has no such field.
struct DeviceLayout {
  int32_t vs_constants_dirty;
  int32_t ps_constants_dirty;
  int32_t fetch_constants_dirty;
  int32_t fetch_dirty_slot0_bit;  // a bit number, valid 31 to 63
  int32_t command_buffer_write;
  int32_t fetch_constants;
  int32_t vs_float_constants;
  int32_t ps_float_constants;
  int32_t bool_loop_constants;
};

// Consecutive console GPU registers that the device keeps at an offset (count 0: empty slot).
struct RegisterBlock {
  uint32_t device_offset;
  uint16_t first_register;
  uint16_t count;
};

struct DeviceFields {
  int32_t extra_0;
  int32_t extra_1;
  int32_t flags;
  int32_t vertex_shader;
  int32_t pixel_shader;
  int32_t vertex_declaration;
  int32_t index_buffer;
  int32_t extra_2;
  int32_t extra_3;
  int32_t extra_4;
  int32_t render_target_0;
  int32_t depth_stencil;
  int32_t predication;
  int32_t extra_5;
  int32_t extra_6;
  int32_t inline_draws;  // the end of the space reserved for an inline draw's vertices
};

struct ObjectLayout {
  int32_t texture_fetch_constant;
  int32_t surface_info;
  int32_t surface_color_depth_info;
  int32_t surface_size;
  uint8_t width_shift;
  uint8_t width_bits;
  uint8_t height_shift;
  uint8_t height_bits;
  int32_t buffer_base_address;
  int32_t buffer_size;
};

struct CallEntry {
  uint32_t values[4];
};

// Hands each packaged shader the game carries to the sink.
using PackagedShaderSink = std::function<void(std::vector<uint8_t> shader)>;
using PackagedShaderReader = void (*)(const std::filesystem::path& game_data_root,
                                      const PackagedShaderSink& sink);

struct Profile {
  const char* title;
  const char* xdk_version;
  DeviceLayout device;
  RegisterBlock register_blocks[8];
  DeviceFields fields;
  ObjectLayout objects;
  uint32_t output_width;
  uint32_t output_height;
  uint32_t scene_resolve;  // 0: none, antialiasing stays off
  uint32_t scene_resolve_caller;  // the scene resolve's caller's return address; 0: any
  uint8_t extra_flag_0;
  uint8_t hooks_mark_3d_views;
  uint32_t upscale_resolve_caller;  // bounds the search for the 3D view's end; 0: none
  uint8_t extra_flag_1;
  uint64_t extra_value_1;
  uint8_t hooks_widen_cameras;
  uint8_t reduced_copies_at_game_resolution;
  uint8_t keep_float_resolve_alpha;
  const CallEntry* call_entries;
  uint32_t call_entry_count;
  uint32_t title_id;
  uint64_t extra_value_2;
  uint32_t extra_value_3;
  PackagedShaderReader read_packaged_shaders;
};

}  // namespace brevane
