// The command-buffer packet scan: packet types, the draw skip, programs, indirect buffers, and
// packets whose lengths or addresses cannot be trusted.

#include <gtest/gtest.h>

#include "kit/testing/log_capture.h"
#include "state_fixture.h"

namespace brevane {
namespace {

using testing::Type0;
using testing::Type3;

class PacketScanTest : public testing::TrackerTest {
 protected:
  StateTracker::PacketCapture Scan(std::initializer_list<uint32_t> words, bool draw = false, bool copy = false) {
    const uint32_t from = cursor;
    Emit(words);
    StateTracker::PacketCapture capture;
    tracker.ScanPackets(base, from, cursor, capture, false, draw, copy);
    return capture;
  }
  static std::vector<uint32_t> Registers(const StateTracker::PacketCapture& c) {
    std::vector<uint32_t> regs;
    for (const auto& w : c.registers) regs.push_back(w.reg);
    return regs;
  }
};

TEST_F(PacketScanTest, ZeroAndType2HeadersSkipOneDword) {
  const auto c = Scan({0, 0x80000000, Type0(0x2200, 1), 5});
  ASSERT_EQ(c.registers.size(), 1u);
  EXPECT_EQ(c.registers[0].reg, 0x2200u);
  EXPECT_EQ(c.registers[0].value, 5u);
  EXPECT_TRUE(c.intact);
}

TEST_F(PacketScanTest, Type0WritesConsecutiveOrOneRegister) {
  const auto c = Scan({Type0(0x2200, 3), 1, 2, 3, Type0(0x2300, 2) | 0x8000, 4, 5});
  EXPECT_EQ(Registers(c), (std::vector<uint32_t>{0x2200, 0x2201, 0x2202, 0x2300, 0x2300}));
  EXPECT_EQ(c.registers[4].value, 5u);
}

TEST_F(PacketScanTest, DrawsSkipConstantPacketsWhollyInTheConstantRanges) {
  struct Case {
    uint32_t first, count;
    bool draw;
    size_t writes;
  } cases[] = {
      {0x4000, 64, true, 0}, {0x4000, 64, false, 64}, {0x47F0, 32, true, 32},
      {0x4900, 8, true, 0},  {0x4920, 8, true, 0},    {0x4924, 8, true, 8},
  };
  for (const Case& k : cases) {
    std::vector<uint32_t> words = {Type0(k.first, k.count)};
    words.resize(1 + k.count, 9);
    const uint32_t from = cursor;
    for (uint32_t w : words) Emit({w});
    StateTracker::PacketCapture capture;
    tracker.ScanPackets(base, from, cursor, capture, false, k.draw, false);
    EXPECT_EQ(capture.registers.size(), k.writes) << std::hex << k.first << " draw " << k.draw;
  }
}

TEST_F(PacketScanTest, Type1WritesTwoRegisters) {
  const auto c = Scan({0x40000000u | (0x123u << 11) | 0x45u, 10, 20});
  ASSERT_EQ(c.registers.size(), 2u);
  EXPECT_EQ(c.registers[0].reg, 0x45u);
  EXPECT_EQ(c.registers[1].reg, 0x123u);
  EXPECT_EQ(c.registers[1].value, 20u);
}

TEST_F(PacketScanTest, APacketPastItsRangeStopsTheScan) {
  struct Case {
    std::vector<uint32_t> words;
  } cases[] = {{{Type0(0x2200, 4), 1, 2}}, {{0x40000045, 1}}, {{Type3(0x2D, 3), 0, 1}}};
  for (const Case& k : cases) {
    const uint32_t from = cursor;
    for (uint32_t w : k.words) Emit({w});
    StateTracker::PacketCapture capture;
    tracker.ScanPackets(base, from, cursor, capture, false, false, false);
    EXPECT_FALSE(capture.intact);
    EXPECT_TRUE(capture.registers.empty());
  }
}

TEST_F(PacketScanTest, SetConstantFindsTheRegisterByType) {
  const auto c = Scan({Type3(0x2D, 3), (4u << 16) | 0x100, 7, 8, Type3(0x2D, 2), (1u << 16) | 6, 9,
                       Type3(0x55, 2), 0x2210, 11});
  EXPECT_EQ(Registers(c), (std::vector<uint32_t>{0x2100, 0x2101, 0x4806, 0x2210}));
}

TEST_F(PacketScanTest, PredicatedPacketsAreCountedAndKeptApart) {
  const auto c = Scan({Type3(0x2D, 2) | 1, (4u << 16) | 0x325, 0x1000, Type3(0x22, 3) | 1, 0, 0x00030004, 0,
                       Type3(0x3C, 1) | 1, 0});
  EXPECT_EQ(c.predicated_packets, 3u);
  ASSERT_EQ(c.predicated.size(), 1u);
  EXPECT_EQ(c.predicated[0].reg, 0x2325u);
  EXPECT_EQ(c.draw_packets, 1u);
  EXPECT_EQ(Registers(c), std::vector<uint32_t>{0x21FC});  // three payload dwords leave no index buffer
}

TEST_F(PacketScanTest, DrawPacketsRecordInitiatorAndIndexBuffer) {
  struct Case {
    std::vector<uint32_t> words;
    std::vector<uint32_t> registers;
  } cases[] = {
      {{Type3(0x22, 4), 0, 0x00060004, 0x1000, 0x20}, {0x21FC, 0x21FA, 0x21FB}},
      {{Type3(0x22, 4), 0, 0x000600C4, 0x1000, 0x20}, {0x21FC}},  // index source other than DMA
      {{Type3(0x36, 1), 0x00030004}, {0x21FC}},
      {{Type3(0x22, 1), 0}, {}},
  };
  for (const Case& k : cases) {
    const uint32_t from = cursor;
    for (uint32_t w : k.words) Emit({w});
    StateTracker::PacketCapture capture;
    tracker.ScanPackets(base, from, cursor, capture, false, true, false);
    EXPECT_EQ(Registers(capture), k.registers);
    EXPECT_EQ(capture.draw_packets, 1u);
  }
}

TEST_F(PacketScanTest, ProgramLoadsByAddressAndInline) {
  const auto c = Scan({Type3(0x27, 3), 0x00200001, 12, 0, Type3(0x2B, 10), 1, 100, 1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_EQ(c.program_loads.size(), 2u);
  EXPECT_EQ(c.program_loads[0].type, 1u);
  EXPECT_EQ(c.program_loads[0].address, 0xA0200000u);
  EXPECT_EQ(c.program_loads[0].dword_count, 12u);
  EXPECT_EQ(c.program_loads[0].immediate, 0);
  EXPECT_EQ(c.program_loads[0].word_index, 0xFFFFFFFFu);
  EXPECT_EQ(c.program_loads[1].immediate, 1);
  EXPECT_EQ(c.program_loads[1].dword_count, 8u);  // the packet holds 8 microcode dwords
  EXPECT_EQ(c.program_loads[1].address, kRing + 16 + 12);
}

TEST_F(PacketScanTest, CopiedMicrocodeKeepsTheGuestByteOrder) {
  const auto c = Scan({Type3(0x2B, 4), 0, 2, 0x11223344, 0x55667788}, false, true);
  ASSERT_EQ(c.program_loads.size(), 1u);
  EXPECT_EQ(c.program_loads[0].word_index, 0u);
  ASSERT_EQ(c.words.size(), 2u);
  const auto* bytes = reinterpret_cast<const uint8_t*>(c.words.data());
  EXPECT_EQ(bytes[0], 0x11);
  EXPECT_EQ(bytes[7], 0x88);
}

TEST_F(PacketScanTest, IndirectBuffersAreFollowedOneLevelDeep) {
  const uint32_t inner = 0xA0300000, nested = 0xA0310000;
  WriteWords(inner, {Type0(0x2200, 1), 3, Type3(0x3F, 2), nested & 0x1FFFFFFF, 2});
  WriteWords(nested, {Type0(0x2201, 1), 4});
  const auto c = Scan({Type3(0x3F, 2), inner & 0x1FFFFFFF, 5, Type0(0x2202, 1), 5});
  EXPECT_EQ(c.indirect_buffers, 2u);
  EXPECT_EQ(Registers(c), (std::vector<uint32_t>{0x2200, 0x2202}));
}

TEST_F(PacketScanTest, LoadedConstantsComeFromGuestMemory) {
  WriteWords(0xA0400000, {1, 2, 3, 4, 5, 6, 7, 8});
  const auto c = Scan({Type3(0x2F, 3), 0x00400000, 8, 8});
  ASSERT_EQ(c.loaded_constants.size(), 8u);
  EXPECT_EQ(c.loaded_constants[0].reg, 0x4008u);
  EXPECT_EQ(c.loaded_constants[7].value, 8u);
}

TEST_F(PacketScanTest, PayloadsPointingPastPhysicalMemoryAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint32_t> words;
  } cases[] = {
      {"shader microcode beyond guest physical memory", {Type3(0x27, 2), 0x1FFFFFF0, 0x100}},
      {"constants loaded from beyond guest physical memory", {Type3(0x2F, 3), 0x1FFFFFF0, 0, 0x10}},
      {"an indirect buffer beyond guest physical memory", {Type3(0x3F, 2), 0x1FFFFF00, 0x1000}},
      {"a shader load without its size", {Type3(0x2B, 1), 0}},
      {"a constant load without its source, target and size", {Type3(0x2F, 2), 0, 0}},
      {"an indirect buffer without its size", {Type3(0x3F, 1), 0x1000}},
  };
  for (const Case& k : cases) {
    kit::testing::LogCapture log("core");
    const uint32_t from = cursor;
    for (uint32_t w : k.words) Emit({w});
    Emit({Type0(0x2200, 1), 6});  // the scan goes on after the refused packet
    StateTracker::PacketCapture capture;
    tracker.ScanPackets(base, from, cursor, capture, false, false, false);
    EXPECT_FALSE(capture.intact) << k.what;
    EXPECT_TRUE(capture.program_loads.empty());
    EXPECT_TRUE(capture.loaded_constants.empty());
    EXPECT_EQ(Registers(capture), std::vector<uint32_t>{0x2200}) << k.what;
    EXPECT_TRUE(log.Contains(k.what)) << k.what;
  }
}

}  // namespace
}  // namespace brevane
