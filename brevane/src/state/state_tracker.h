#pragma once
// The state tracker follows the game's Direct3D device through the observed calls: before a call
// it notes the command-buffer write position and the device's dirty masks, after it it reads the
// GPU command packets the call wrote, keeps a shadow of the GPU register file (taken from the
// device object where the device keeps registers, from the packets otherwise), identifies the
// shader programs the packets load, and records every change of the shadow in a change list that
// the renderer takes with each draw it queues.
//
// It runs on the one guest thread that drives the device and takes no lock.

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "title_profile/renderer_profile.h"

namespace brevane {

// GPU register numbers the tracker and the capture side name.
inline constexpr uint32_t kRegisterCount = 0x5003;
inline constexpr uint32_t kVgtIndxOffset = 0x2102;
inline constexpr uint32_t kSqProgramCntl = 0x2180;
inline constexpr uint32_t kSqContextMisc = 0x2181;
inline constexpr uint32_t kSqInterpolatorCntl = 0x2182;
inline constexpr uint32_t kVgtDmaBase = 0x21FA;
inline constexpr uint32_t kVgtDmaSize = 0x21FB;
inline constexpr uint32_t kVgtDrawInitiator = 0x21FC;
inline constexpr uint32_t kFloatConstantsFirst = 0x4000;  // 256 vertex then 256 pixel constants of 4
inline constexpr uint32_t kPixelFloatConstantsFirst = 0x4400;
inline constexpr uint32_t kFetchConstantsFirst = 0x4800;  // 32 slots of 6 registers
inline constexpr uint32_t kFetchConstantRegisters = 192;
inline constexpr uint32_t kBoolConstantsFirst = 0x4900;   // 8 bool words, then 32 loop constants
inline constexpr uint32_t kBoolLoopRegisters = 40;

// The header word of a run in a change list: value count in bits 0-23, byte order in 24-31.
inline constexpr uint32_t kRunGuestOrder = 1;  // values as they lie in guest memory (big-endian)
inline constexpr uint32_t kRunHostOrder = 2;

// Applies the runs of a change list to a register file of host-order values. Fewer than two
// words apply nothing; a run that reaches past the list or the file stops the walk.
void ApplyRegisterChanges(const uint32_t* words, size_t word_count, uint32_t* file, size_t file_size);

// True when the profile's device layout gives every field the tracker reads; otherwise logs the
// missing fields with `purpose` (the consumer that asked) and returns false.
bool DeviceLayoutComplete(const DeviceLayout& layout, const char* purpose);

class StateTracker {
 public:
  struct RegisterWrite {
    uint32_t reg;
    uint32_t value;  // host order
  };

  struct ProgramLoad {
    uint32_t type;  // 0 vertex, 1 pixel; others recorded, never hashed
    uint32_t address;
    uint32_t dword_count;
    uint32_t packet_address;
    uint8_t immediate;
    uint32_t word_index;  // into PacketCapture::words, or kNotCopied
  };
  static constexpr uint32_t kNotCopied = 0xFFFFFFFF;

  // What the scan of the current call found.
  struct PacketCapture {
    std::vector<RegisterWrite> registers;
    std::vector<RegisterWrite> predicated;
    std::vector<RegisterWrite> loaded_constants;
    std::vector<ProgramLoad> program_loads;
    std::vector<uint32_t> words;  // microcode copied out of the command buffer, guest order
    uint32_t draw_packets = 0;
    uint32_t indirect_buffers = 0;
    uint32_t predicated_packets = 0;
    bool intact = true;  // false: a packet ran past its range, or a range was refused
  };

  // A captured shader program; never changed once made. Draw commands hold plain pointers, so
  // programs live as long as the tracker.
  struct Program {
    uint32_t address = 0;
    std::vector<uint32_t> words;  // guest byte order
    uint64_t hash = 0;            // XXH3-64, seed 0, of the microcode bytes
    uint8_t kind = 0;             // the call kind it was first seen in
    uint32_t packet_address = 0;
    uint8_t immediate = 0;
  };

  struct ObservedCall {
    bool active = false;
    bool segment_inside = false;
    bool is_draw = false;
    uint32_t device = 0;
    uint32_t packet_start = 0;
    uint32_t scanned = 0;
    uint64_t vs_dirty = 0;
    uint64_t ps_dirty = 0;
    uint64_t fetch_dirty = 0;
  };

  // The record handed out for a tracked call; overwritten by the next capture.
  struct CapturedDraw {
    uint8_t kind = 0;
    uint8_t draws = 0;
    uint32_t device = 0;
    uint32_t packet_start = 0;  // physical
    uint32_t packet_end = 0;    // physical
    const PacketCapture* packets = nullptr;
  };

  struct RegisterRun {
    uint32_t first_register;
    uint32_t device_offset;
    uint32_t count;
  };

  explicit StateTracker(const Profile& profile);
  ~StateTracker();
  StateTracker(const StateTracker&) = delete;
  StateTracker& operator=(const StateTracker&) = delete;

  // Before and after an observed call that reaches the tracker.
  void OnCall(uint8_t kind, uint32_t device, uint8_t* base, bool nested);
  const CapturedDraw* OnReturn(uint8_t kind, uint8_t* base, bool nested);
  // An inline draw the game committed since the last device call, or null.
  const CapturedDraw* TakeCommittedInlineDraw(uint8_t* base);

  // Reads the packets in [from, to) into the capture. Ranges and payload addresses are checked:
  // a packet that runs past `to`, or points outside guest physical memory, stops the scan with
  // the capture marked not intact.
  void ScanPackets(const uint8_t* base, uint32_t from, uint32_t to, PacketCapture& capture,
                   bool in_indirect, bool draw, bool copy_microcode);
  // Brings the shadow up to date after a call.
  void CaptureState(const ObservedCall& call, uint8_t kind, bool draw, const uint8_t* base);
  // Copies `count` guest-order registers from guest memory at `source` into the shadow from
  // register `first`, recording the 16-register chunks that differ.
  void CopyRegisters(uint32_t first, const uint8_t* base, uint32_t source, uint32_t count);
  void SetRegister(uint32_t reg, uint32_t value);
  void RecordChange(uint32_t reg, uint32_t value);

  const uint32_t* Registers() const { return host_registers_.data(); }
  const Program* vertex_program() const { return current_programs_[0]; }
  const Program* pixel_program() const { return current_programs_[1]; }
  bool FindPacketWrite(uint32_t reg, uint32_t& value) const;
  // Swaps the caller's (emptied) array with the change list.
  void TakeRegisterChanges(std::vector<uint32_t>& words);
  // Makes sure the change list can grow to `words` without allocating.
  void ReserveChanges(size_t words) { changes_.reserve(words); }
  const std::vector<uint32_t>& changes() const { return changes_; }

  void Reset();
  void ClearPackets();

  void set_verify(bool on) { verify_ = on; }
  void set_renderer(bool on) { renderer_ = on; }
  void set_skip_empty_calls(bool on) { skip_empty_calls_ = on; }
  bool seeded() const { return seeded_; }
  uint32_t last_device() const { return last_device_; }
  const std::vector<RegisterRun>& register_runs() const { return runs_; }
  const PacketCapture& packets() const { return packets_; }
  const Profile& profile() const { return profile_; }
  size_t retired_program_count() const { return retired_programs_.size(); }

 private:
  const Program* TakeProgram(const ProgramLoad& load, uint8_t kind, const uint8_t* base);
  uint32_t WritePosition(const uint8_t* base, uint32_t device) const;
  void ApplyNewChanges();

  const Profile& profile_;
  std::vector<uint32_t> host_registers_;
  std::vector<ObservedCall> stack_;
  bool seeded_ = false;
  std::vector<RegisterRun> runs_;
  std::array<uint32_t, 6> fetch_override_bits_{};  // 192 bits
  std::array<uint32_t, kFetchConstantRegisters> fetch_overrides_{};
  std::vector<uint32_t> shadow_;  // guest byte order
  std::vector<uint32_t> changes_;
  int64_t open_run_ = -1;
  bool verify_ = false;
  bool renderer_ = true;
  size_t applied_ = 0;
  std::array<const Program*, 2> current_programs_{};
  std::unordered_map<uint64_t, std::shared_ptr<Program>> program_map_;
  std::vector<std::shared_ptr<Program>> retired_programs_;
  std::array<const Program*, 256> program_cache_{};
  uint32_t last_device_ = 0;
  bool skip_empty_calls_ = false;
  bool inline_pending_ = false;
  uint64_t inline_vs_dirty_ = 0;
  uint64_t inline_ps_dirty_ = 0;
  uint64_t inline_fetch_dirty_ = 0;
  uint32_t inline_device_ = 0;
  uint32_t inline_end_ = 0;
  PacketCapture packets_;
  CapturedDraw record_;
};

// The physical address of a guest address: the 0xE0000000 view lies one page further on.
inline uint32_t PhysicalAddress(uint32_t a) {
  return a >= 0xE0000000u ? (a & 0x1FFFFFFFu) + 0x1000u : a & 0x1FFFFFFFu;
}

}  // namespace brevane
