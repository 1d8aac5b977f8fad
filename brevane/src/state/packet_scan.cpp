// Reads the console GPU command packets a call wrote. Every length and address that comes from a
// packet is checked before it is used: a packet that runs past its range stops the scan, and one
// that points outside guest physical memory, or is too short for what its opcode reads, is
// refused and logged.

#include <cstring>

#include "kit/memory.h"
#include "kit/ppc/guest.h"
#include "state/capped_log.h"
#include "state/state_tracker.h"

namespace brevane {
namespace {

constexpr uint32_t kOpDrawIndx = 0x22;
constexpr uint32_t kOpImLoad = 0x27;
constexpr uint32_t kOpImLoadImmediate = 0x2B;
constexpr uint32_t kOpSetConstant = 0x2D;
constexpr uint32_t kOpLoadAluConstant = 0x2F;
constexpr uint32_t kOpDrawIndx2 = 0x36;
constexpr uint32_t kOpIndirectBuffer = 0x3F;
constexpr uint32_t kOpSetConstant2 = 0x55;
constexpr uint32_t kOpSetShaderConstants = 0x56;

// Guest physical memory seen through its 0xA0000000 view.
constexpr uint64_t kPhysicalViewBase = 0xA0000000;
constexpr uint64_t kPhysicalViewEnd = 0xC0000000;

CappedMessage refused_packets;

uint32_t ConstantBase(uint32_t type) {
  switch (type) {
    case 0: return 0x4000;
    case 1: return 0x4800;
    case 2: return 0x4900;
    case 3: return 0x4908;
    case 4: return 0x2000;
    default: return 0;
  }
}

// True when [first, first + count) lies wholly within the float constants or wholly within the
// bool and loop constants: a draw's constants come from the device, not from its packets.
bool DrawTakesFromDevice(uint32_t first, uint32_t count) {
  const uint64_t end = uint64_t{first} + count;
  return (first >= 0x4000 && end <= 0x4800) || (first >= 0x4900 && end <= 0x4928);
}

// A payload address as the command processor forms it: into the physical view, with `bytes`
// after it still inside guest physical memory.
bool InPhysicalView(uint64_t address, uint64_t bytes) {
  return address >= kPhysicalViewBase && address + bytes <= kPhysicalViewEnd;
}

uint32_t RawWord(const uint8_t* base, uint32_t address) {
  uint32_t raw;
  std::memcpy(&raw, kit::memory::HostAddress(base, address), 4);
  return raw;
}

}  // namespace

void StateTracker::ScanPackets(const uint8_t* base, uint32_t from, uint32_t to, PacketCapture& capture,
                               bool in_indirect, bool draw, bool copy_microcode) {
  const uint64_t end = to;
  uint64_t pos = from;
  auto dword = [base](uint64_t address) { return kit::LoadU32(base, static_cast<uint32_t>(address)); };
  auto refuse = [&capture](const char* what, uint64_t at) {
    refused_packets.Log(spdlog::level::warn, "[brevane] packet at {:#x} refused: {}", at, what);
    capture.intact = false;
  };
  auto append_writes = [&](std::vector<RegisterWrite>& list, uint32_t first, uint64_t values_at, uint32_t count,
                           bool skip_for_draw) {
    if (skip_for_draw && draw && DrawTakesFromDevice(first, count)) return;
    for (uint32_t i = 0; i < count; ++i) list.push_back({first + i, dword(values_at + 4 * uint64_t{i})});
  };

  while (pos + 4 <= end) {
    const uint32_t h = dword(pos);
    if (h == 0) {
      pos += 4;
      continue;
    }
    switch (h >> 30) {
      case 0: {
        const uint32_t n = ((h >> 16) & 0x3FFF) + 1;
        const uint32_t r = h & 0x7FFF;
        const bool one_register = (h & 0x8000) != 0;
        if (pos + 4 + 4 * uint64_t{n} > end) {
          capture.intact = false;
          return;
        }
        if (!(draw && DrawTakesFromDevice(r, one_register ? 1 : n))) {
          for (uint32_t i = 0; i < n; ++i) {
            capture.registers.push_back({one_register ? r : r + i, dword(pos + 4 + 4 * uint64_t{i})});
          }
        }
        pos += 4 + 4 * uint64_t{n};
        break;
      }
      case 1:
        if (pos + 12 > end) {
          capture.intact = false;
          return;
        }
        capture.registers.push_back({h & 0x7FF, dword(pos + 4)});
        capture.registers.push_back({(h >> 11) & 0x7FF, dword(pos + 8)});
        pos += 12;
        break;
      case 2:
        pos += 4;
        break;
      default: {
        const uint32_t n = (h >> 16) & 0x3FFF;  // payload dwords minus one
        const uint32_t opcode = (h >> 8) & 0x7F;
        const uint64_t packet_end = pos + 8 + 4 * uint64_t{n};
        if (packet_end > end) {
          capture.intact = false;
          return;
        }
        const uint64_t payload = pos + 4;
        const uint32_t payload_dwords = n + 1;
        auto d = [&](uint32_t i) { return dword(payload + 4 * uint64_t{i}); };
        auto draw_packet = [&] {
          const uint32_t k = opcode == kOpDrawIndx ? 1 : 0;  // DRAW_INDX leads with its query word
          if (k + 1 <= payload_dwords) {
            const uint32_t initiator = d(k);
            capture.registers.push_back({kVgtDrawInitiator, initiator});
            if (k + 3 <= payload_dwords && (initiator & 0xC0) == 0) {
              capture.registers.push_back({kVgtDmaBase, d(k + 1)});
              capture.registers.push_back({kVgtDmaSize, d(k + 2)});
            }
          }
          ++capture.draw_packets;
        };
        if (h & 1) {
          ++capture.predicated_packets;
          if (opcode == kOpDrawIndx || opcode == kOpDrawIndx2) {
            draw_packet();
          } else if (opcode == kOpSetConstant) {
            const uint32_t d0 = d(0);
            append_writes(capture.predicated, ConstantBase((d0 >> 16) & 0xFF) + (d0 & 0x7FF), payload + 4, n, false);
          }
          pos = packet_end;
          break;
        }
        switch (opcode) {
          case kOpDrawIndx:
          case kOpDrawIndx2:
            draw_packet();
            break;
          case kOpImLoad:
          case kOpImLoadImmediate: {
            if (payload_dwords < 2) {
              refuse("a shader load without its size", pos);
              break;
            }
            const uint32_t d0 = d(0);
            const uint32_t size = d(1) & 0xFFFF;
            ProgramLoad load{};
            load.type = d0 & 3;
            load.packet_address = static_cast<uint32_t>(pos);
            if (opcode == kOpImLoad) {
              load.address = (d0 & 0x1FFFFFFC) | 0xA0000000;
              load.dword_count = size;
              if (!InPhysicalView(load.address, 4 * uint64_t{size})) {
                refuse("shader microcode beyond guest physical memory", pos);
                break;
              }
            } else {
              load.address = static_cast<uint32_t>(pos + 12);
              load.dword_count = std::min(size, n - 1);
              load.immediate = 1;
            }
            load.word_index = kNotCopied;
            if (copy_microcode) {
              load.word_index = static_cast<uint32_t>(capture.words.size());
              for (uint32_t i = 0; i < load.dword_count; ++i) {
                capture.words.push_back(RawWord(base, load.address + 4 * i));
              }
            }
            capture.program_loads.push_back(load);
            break;
          }
          case kOpSetConstant: {
            const uint32_t d0 = d(0);
            append_writes(capture.registers, ConstantBase((d0 >> 16) & 0xFF) + (d0 & 0x7FF), payload + 4, n, true);
            break;
          }
          case kOpLoadAluConstant: {
            if (payload_dwords < 3) {
              refuse("a constant load without its source, target and size", pos);
              break;
            }
            const uint64_t source = (d(0) & 0x1FFFFFFF) | 0xA0000000;
            const uint32_t d1 = d(1);
            const uint32_t first = ConstantBase((d1 >> 16) & 0xFF) + (d1 & 0x7FF);
            const uint32_t size = d(2) & 0xFFF;
            if (!InPhysicalView(source, 4 * uint64_t{size})) {
              refuse("constants loaded from beyond guest physical memory", pos);
              break;
            }
            append_writes(capture.loaded_constants, first, source, size, false);
            break;
          }
          case kOpIndirectBuffer: {
            ++capture.indirect_buffers;
            if (in_indirect) break;  // one level of indirection is followed
            if (payload_dwords < 2) {
              refuse("an indirect buffer without its size", pos);
              break;
            }
            const uint64_t a = (d(0) & 0x1FFFFFFF) | 0xA0000000;
            const uint64_t bytes = 4 * uint64_t{d(1) & 0xFFFFF};
            if (!InPhysicalView(a, bytes)) {
              refuse("an indirect buffer beyond guest physical memory", pos);
              break;
            }
            ScanPackets(base, static_cast<uint32_t>(a), static_cast<uint32_t>(a + bytes), capture, true, draw,
                        copy_microcode);
            break;
          }
          case kOpSetConstant2:
          case kOpSetShaderConstants:
            append_writes(capture.registers, d(0) & 0xFFFF, payload + 4, n, true);
            break;
          default:
            break;
        }
        pos = packet_end;
        break;
      }
    }
  }
}

}  // namespace brevane
