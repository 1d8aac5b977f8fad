#include "renderer/capture.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "kit/memory.h"
#include "kit/ppc/guest.h"
#include "kit/system/gpu_plugin.h"
#include "renderer/command_queue.h"
#include "renderer/renderer_state.h"
#include "state/call_kinds.h"

namespace brevane::renderer {
namespace {

constexpr uint32_t kVertexFetch95First = 0x48BE;
constexpr uint32_t kVertexFetch95Second = 0x48BF;
constexpr uint32_t kRbCopyDestInfo = 0x231B;
constexpr uint32_t kRbCopySurfaceSlice = 0x231D;
constexpr uint32_t kRbSampleCountAddr = 0x2325;
constexpr uint32_t kMaxVertexCopy = 0x100000;
constexpr uint64_t kPhysicalMemorySize = 0x20000000;
constexpr uint32_t kPhysicalView = 0xA0000000;
constexpr uint32_t kMaxTileRects = 32;
constexpr int32_t kMaxTileEdge = 8192;

struct PendingCall {
  uint8_t kind = 0xFF;
  uint32_t args[8] = {};
  double z = 0.0;
  uint32_t return_address = 0;
  uint32_t caller_return_address = 0;  // Resolve: the caller's caller
  uint32_t present_params = 0;
};

std::mutex capture_mutex;
uint32_t frame_command_count = 0;
PendingCall pending_call;

// The reserve-fill-commit sequence of every command, under the capture mutex.
template <typename Fill>
void Queue(CommandCode code, Fill&& fill) {
  std::lock_guard lock(capture_mutex);
  CommandQueue& queue = GlobalCommandQueue();
  Command& command = queue.Reserve();
  command.code = code;
  if (code != CommandCode::kFrameEnd) ++frame_command_count;
  fill(command);
  queue.Commit();
}

void ReadArgs(const kit::PPCContext& ctx, uint32_t args[8]) {
  const kit::PPCRegister* regs[8] = {&ctx.r3, &ctx.r4, &ctx.r5, &ctx.r6, &ctx.r7, &ctx.r8, &ctx.r9, &ctx.r10};
  for (int i = 0; i < 8; ++i) args[i] = regs[i]->u32;
}

template <typename T>
void ReadWords(const uint8_t* base, uint32_t address, T* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = static_cast<T>(kit::LoadU32(base, address + 4 * i));
}

uint32_t RenderTargetPointer(const Profile& profile, const uint8_t* base, uint32_t device, uint32_t index) {
  return kit::LoadU32(base, device + 4 * index + static_cast<uint32_t>(profile.fields.render_target_0));
}

uint32_t DepthStencilPointer(const Profile& profile, const uint8_t* base, uint32_t device) {
  return kit::LoadU32(base, device + static_cast<uint32_t>(profile.fields.depth_stencil));
}

void ReadDeviceSurfaces(const Profile& profile, const uint8_t* base, uint32_t device, Command& command) {
  for (uint32_t i = 0; i < 4; ++i) {
    command.surfaces[i] = ReadSurface(profile, base, RenderTargetPointer(profile, base, device, i), false);
  }
  command.surfaces[Command::kDepthSlot] = ReadSurface(profile, base, DepthStencilPointer(profile, base, device), true);
}

void ReadFetchConstant(const Profile& profile, const uint8_t* base, uint32_t texture, Command& command) {
  command.has_fetch_constant = 1;
  ReadWords(base, texture + static_cast<uint32_t>(profile.objects.texture_fetch_constant), command.fetch_constant, 6);
}

// The last value the call's first list of register writes gave a register.
bool LastWrite(const StateTracker::PacketCapture* packets, uint32_t reg, uint32_t& value) {
  if (packets == nullptr) return false;
  for (auto it = packets->registers.rbegin(); it != packets->registers.rend(); ++it) {
    if (it->reg == reg) {
      value = it->value;
      return true;
    }
  }
  return false;
}

// Appends a copy of guest physical memory [physical, physical + length) to the command's data,
// refusing a range that runs past the end of physical memory.
void CopyData(const uint8_t* base, uint32_t guest_address, uint32_t physical, uint32_t length, Command& command) {
  if (command.data_range_count >= 2) return;
  if (uint64_t{physical} + length > kPhysicalMemorySize) return;
  DataRange& range = command.data_ranges[command.data_range_count++];
  range.guest_address = guest_address;
  range.offset = static_cast<uint32_t>(command.data.size());
  range.length = length;
  const uint8_t* source = kit::memory::HostAddress(base, kPhysicalView + physical);
  command.data.insert(command.data.end(), source, source + length);
}

void TakeRegisterWrites(StateTracker& tracker, Command& command) {
  tracker.TakeRegisterChanges(command.register_writes);
  const size_t moved = command.register_writes.size();
  if (tracker.changes().capacity() < 2 * moved) tracker.ReserveChanges(2 * moved + 256);
}

void FillDraw(const StateTracker::CapturedDraw& call, StateTracker& tracker, const uint8_t* base, Command& command) {
  const Profile& p = *profile;
  command.call_kind = call.kind;
  std::copy(std::begin(pending_call.args), std::end(pending_call.args), command.args);
  command.z = pending_call.z;
  TakeRegisterWrites(tracker, command);
  ReadDeviceSurfaces(p, base, call.device, command);
  command.vertex_program = tracker.vertex_program();
  command.pixel_program = tracker.pixel_program();
  if (call.kind != kEndVertices && call.kind != kDrawVerticesUP) return;
  uint32_t first = 0, second = 0;
  if (LastWrite(call.packets, kVertexFetch95First, first) && LastWrite(call.packets, kVertexFetch95Second, second) &&
      (first & 3) == 3) {
    const uint32_t size = second & 0x3FFFFFC;
    if (size >= 4 && size <= kMaxVertexCopy) CopyData(base, first & ~3u, first & 0x1FFFFFFC, size, command);
  }
  uint32_t initiator = 0, index_base = 0;
  if (LastWrite(call.packets, kVgtDrawInitiator, initiator) && (initiator & 0xC0) == 0 && (initiator >> 16) != 0 &&
      LastWrite(call.packets, kVgtDmaBase, index_base)) {
    const uint32_t length = (initiator >> 16) * ((initiator & 0x800) ? 4 : 2);
    CopyData(base, index_base, index_base & 0x1FFFFFFF, length, command);
  }
}

void FillResolve(const StateTracker::CapturedDraw& call, const uint8_t* base, Command& command) {
  const Profile& p = *profile;
  const uint32_t* a = pending_call.args;
  std::copy(a, a + 8, command.args);
  command.z = pending_call.z;
  const uint32_t device = a[0], flags = a[1], source_rect = a[2], dest_texture = a[3], dest_point = a[4];
  const uint32_t clear_color = a[7];
  if (flags & 4) {
    command.surfaces[0] = ReadSurface(p, base, DepthStencilPointer(p, base, device), true);
  } else {
    command.surfaces[0] = ReadSurface(p, base, RenderTargetPointer(p, base, device, flags & 7), false);
  }
  if (dest_texture != 0) ReadFetchConstant(p, base, dest_texture, command);
  if (source_rect != 0) {
    command.has_source_rect = 1;
    ReadWords(base, source_rect, command.source_rect, 4);
  }
  if (dest_point != 0) {
    command.has_dest_point = 1;
    ReadWords(base, dest_point, command.dest_point, 2);
  }
  if (call.packets != nullptr) {
    for (const auto& write : call.packets->registers) {
      if (write.reg == kRbCopyDestInfo && write.value != 0) command.copy_dest_info = write.value;
      if (write.reg == kRbCopySurfaceSlice) command.stencil_clear = static_cast<uint8_t>(write.value & 0xFF);
    }
  }
  if ((flags & 0x100) && clear_color != 0) {
    command.has_color = 1;
    ReadWords(base, clear_color, command.color, 4);
  }
  if (flags & 0x200) command.surfaces[Command::kDepthSlot] = ReadSurface(p, base, DepthStencilPointer(p, base, device), true);
  const uint32_t caller = p.scene_resolve_caller;
  command.is_scene_resolve =
      pending_call.return_address == p.scene_resolve && (caller == 0 || caller == pending_call.caller_return_address);
  command.caller_address = pending_call.return_address;
}

void FillBeginTiling(const uint8_t* base, Command& command) {
  const uint32_t count = pending_call.args[2], rects = pending_call.args[3];
  std::copy(std::begin(pending_call.args), std::end(pending_call.args), command.args);
  command.tile_count = count;
  command.tile_extent[0] = command.tile_extent[1] = 0;
  if (rects == 0 || count == 0) return;
  for (uint32_t i = 0; i < std::min(count, kMaxTileRects); ++i) {
    const int32_t right = std::clamp(kit::LoadS32(base, rects + 16 * i + 8), 0, kMaxTileEdge);
    const int32_t bottom = std::clamp(kit::LoadS32(base, rects + 16 * i + 12), 0, kMaxTileEdge);
    command.tile_extent[0] = std::max(command.tile_extent[0], static_cast<uint32_t>(right));
    command.tile_extent[1] = std::max(command.tile_extent[1], static_cast<uint32_t>(bottom));
  }
}

}  // namespace

SurfaceDesc ReadSurface(const Profile& p, const uint8_t* base, uint32_t surface, bool is_depth) {
  SurfaceDesc desc;
  if (surface == 0) return desc;
  const ObjectLayout& o = p.objects;
  desc.guest_address = surface;
  desc.is_depth = is_depth ? 1 : 0;
  if (o.surface_info != -1) desc.surface_info = kit::LoadU32(base, surface + static_cast<uint32_t>(o.surface_info));
  if (o.surface_color_depth_info != -1) {
    desc.color_depth_info = kit::LoadU32(base, surface + static_cast<uint32_t>(o.surface_color_depth_info));
  }
  if (o.surface_size != -1) {
    const uint32_t word = kit::LoadU32(base, surface + static_cast<uint32_t>(o.surface_size));
    auto field = [word](uint32_t shift, uint32_t bits) {
      const uint32_t mask = bits >= 32 ? ~0u : (1u << bits) - 1;
      return ((shift >= 32 ? 0 : word >> shift) & mask) + 1;
    };
    desc.width = field(o.width_shift, o.width_bits);
    desc.height = field(o.height_shift, o.height_bits);
  }
  return desc;
}

void CaptureCall(uint8_t kind, const kit::PPCContext& ctx, const uint8_t* base, bool nested) {
  if (profile == nullptr) return;
  const Profile& p = *profile;
  if (kind == kClearF) {
    Queue(CommandCode::kClear, [&](Command& command) {
      ReadArgs(ctx, command.args);
      command.z = ctx.f1.f64;
      const uint32_t device = command.args[0], flags = command.args[1], rect = command.args[2];
      const uint32_t color = command.args[3];
      command.has_rect = rect != 0;
      if (rect != 0) ReadWords(base, rect, command.rect, 4);
      for (uint32_t i = 0; i < 4; ++i) {
        if (flags & (1u << i)) command.surfaces[i] = ReadSurface(p, base, RenderTargetPointer(p, base, device, i), false);
      }
      if (flags & 0x30) {
        command.surfaces[Command::kDepthSlot] = ReadSurface(p, base, DepthStencilPointer(p, base, device), true);
      }
      if (color != 0) {
        command.has_color = 1;
        ReadWords(base, color, command.color, 4);
      }
    });
    return;
  }
  if (nested) return;
  const bool remembered = kind == kResolve || kind == kBeginTiling || kind == kEndTiling || kind == kQueryIssue ||
                          kind == kPresent || (GetCallKindInfo(kind).flags & kCallDraw);
  if (!remembered) return;
  std::lock_guard lock(capture_mutex);
  pending_call.kind = kind;
  ReadArgs(ctx, pending_call.args);
  pending_call.z = ctx.f1.f64;
  pending_call.return_address = static_cast<uint32_t>(ctx.lr);
  pending_call.caller_return_address = 0;
  pending_call.present_params = 0;
  if (kind == kResolve && p.scene_resolve_caller != 0) {
    const uint32_t back_chain = kit::LoadU32(base, ctx.r1.u32);
    pending_call.caller_return_address = back_chain >= 8 ? kit::LoadU32(base, back_chain - 8) : 0;
  }
  if (kind == kPresent) pending_call.present_params = ctx.r4.u32;
}

void CaptureDraw(const StateTracker::CapturedDraw& call, StateTracker& tracker, const kit::PPCContext&,
                 const uint8_t* base) {
  if (profile == nullptr || call.kind != pending_call.kind) return;
  const Profile& p = *profile;
  if (GetCallKindInfo(call.kind).flags & kCallDraw) {
    Queue(CommandCode::kDraw, [&](Command& command) { FillDraw(call, tracker, base, command); });
    return;
  }
  switch (call.kind) {
    case kResolve:
      Queue(CommandCode::kResolve, [&](Command& command) { FillResolve(call, base, command); });
      break;
    case kBeginTiling:
      Queue(CommandCode::kBeginTiling, [&](Command& command) { FillBeginTiling(base, command); });
      break;
    case kEndTiling:
      Queue(CommandCode::kEndTiling, [&](Command& command) {
        std::copy(std::begin(pending_call.args), std::end(pending_call.args), command.args);
        command.small_arg = pending_call.args[3] != 0;
      });
      break;
    case kQueryIssue: {
      if (!occlusion_measured) break;
      uint32_t address = 0;
      if (call.packets != nullptr) {
        LastWrite(call.packets, kRbSampleCountAddr, address);
        for (const auto& write : call.packets->predicated) {
          if (write.reg == kRbSampleCountAddr) address = write.value;
        }
      }
      if (address == 0) break;
      Queue(CommandCode::kQuery, [&](Command& command) {
        std::copy(std::begin(pending_call.args), std::end(pending_call.args), command.args);
        command.query_address = address;
      });
      break;
    }
    case kPresent:
      Queue(CommandCode::kPresent, [&](Command& command) {
        std::copy(std::begin(pending_call.args), std::end(pending_call.args), command.args);
        if (present_with_swaps) {
          uint64_t issued = 0, executed = 0;
          if (graphics_system != nullptr) graphics_system->GetSwapCounters(&issued, &executed);
          last_swap_number = std::max(last_swap_number + 1, issued);
          command.swap_number = last_swap_number;
        }
        TakeRegisterWrites(tracker, command);
        if (pending_call.present_params != 0) ReadFetchConstant(p, base, pending_call.present_params, command);
      });
      break;
    default:
      break;
  }
}

void CaptureFrameEnd(uint32_t frame_number) {
  if (!active) return;
  Queue(CommandCode::kFrameEnd, [&](Command& command) {
    command.frame_number = frame_number;
    command.commands_in_frame = static_cast<int32_t>(frame_command_count + 1);
    frame_command_count = 0;
  });
}

void CaptureBeginView(const float* matrix) {
  Queue(CommandCode::kBeginView, [&](Command& command) {
    command.has_matrix = matrix != nullptr;
    if (matrix != nullptr) std::memcpy(command.matrix, matrix, sizeof(command.matrix));
  });
}

void CaptureEndViewGeometry() {
  Queue(CommandCode::kEndViewGeometry, [](Command&) {});
}

void CaptureViewAspectMode(int32_t mode) {
  Queue(CommandCode::kViewAspectMode, [&](Command& command) { command.small_arg = static_cast<uint8_t>(mode); });
}

}  // namespace brevane::renderer
