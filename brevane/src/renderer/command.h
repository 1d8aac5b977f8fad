#pragma once
// The renderer's command record: what the capture on the game's thread copies out of one
// observed Direct3D call for the executor, and what the view hooks and the frame end add.

#include <cstdint>
#include <vector>

#include "state/state_tracker.h"

namespace brevane {

enum class CommandCode : uint8_t {
  kNone = 0,
  kDraw = 1,
  kClear = 2,
  kResolve = 3,
  kBeginTiling = 4,
  kEndTiling = 5,
  kQuery = 6,
  kPresent = 7,
  kFrameEnd = 8,
  kBeginView = 9,
  kEndViewGeometry = 10,
  kViewAspectMode = 11,
};

// One EDRAM surface as the game's surface object describes it; all zero for no surface.
struct SurfaceDesc {
  uint32_t guest_address = 0;  // the Direct3D surface object
  uint32_t surface_info = 0;
  uint32_t color_depth_info = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t is_depth = 0;
};

struct DataRange {
  uint32_t guest_address = 0;
  uint32_t offset = 0;  // byte position in Command::data
  uint32_t length = 0;
};

// Fields a command does not set hold stale values unless the queue's reset clears them.
struct Command {
  static constexpr int kDepthSlot = 4;

  CommandCode code = CommandCode::kNone;
  uint8_t call_kind = 0;
  // Blocks {header: count in bits 0-23, byte order in 24-31 (1: big-endian); first register;
  // values}, as the state tracker logged them since the previous draw or Present.
  std::vector<uint32_t> register_writes;
  uint32_t args[8] = {};  // r3 to r10
  double z = 0.0;         // f1
  SurfaceDesc surfaces[5];
  const StateTracker::Program* vertex_program = nullptr;
  const StateTracker::Program* pixel_program = nullptr;
  DataRange data_ranges[2];
  uint32_t data_range_count = 0;
  std::vector<uint8_t> data;  // copies of vertex and index data
  uint8_t has_color = 0;
  uint8_t has_rect = 0;
  uint32_t color[4] = {};  // float bits, host order
  int32_t rect[4] = {};    // left, top, right, bottom
  uint8_t has_fetch_constant = 0;
  uint8_t has_source_rect = 0;
  uint8_t has_dest_point = 0;
  uint8_t is_scene_resolve = 0;
  uint32_t fetch_constant[6] = {};
  int32_t source_rect[4] = {};
  int32_t dest_point[2] = {};
  uint32_t copy_dest_info = 0;
  uint8_t stencil_clear = 0;
  uint32_t caller_address = 0;
  uint32_t tile_count = 0;
  uint32_t tile_extent[2] = {};
  uint32_t query_address = 0;
  uint32_t frame_number = 0;
  uint8_t has_matrix = 0;
  uint8_t small_arg = 0;
  float matrix[16] = {};
  int32_t commands_in_frame = 0;
  uint64_t swap_number = 0;

  // Prepares a ring slot for reuse: the code, lists and presence flags go back to empty while
  // the lists keep their storage.
  void ResetForReuse();
};

}  // namespace brevane
