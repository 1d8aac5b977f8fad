#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

class SoundCommandQueueTest : public kit::testing::GuestTest {
 protected:
  void SetUp() override {
    Fake(Crt::Memcpy_address, "Crt::Memcpy", [](kit::PPCContext& c, uint8_t* b) {
      std::memcpy(b + c.r3.u32, b + c.r4.u32, c.r5.u32);
    });
    Fake(0x822E89E0, "AudioEngine::SubmitCommands", [this](kit::PPCContext& c, uint8_t*) {
      submits.push_back({c.r4.u32 & 0xFF, c.r5.s32, c.r6.u32});
      c.r3.u64 = engine_takes;
    });
    queue = Allocate(527264);
    buffers = Allocate(2 * 16384);
    status = Allocate(580);
    WriteU32(queue + 128, status);
    WriteU32(queue + 527256, buffers);
    WriteWords(0x826A8300, {2, 8});
  }
  uint32_t Command(uint32_t type, uint32_t size) {
    const uint32_t command = Allocate(size + 16);
    WriteWords(command, {type, size});
    for (uint32_t i = 8; i < size; ++i) WriteU8(command + i, static_cast<uint8_t>(i));
    return command;
  }
  int32_t Offset() { return static_cast<int32_t>(ReadU32(queue + 2900)); }
  uint32_t Selector() { return ReadU32(queue + 2896); }

  struct Submit {
    uint32_t wait;
    int32_t length;
    uint32_t buffer;
    bool operator==(const Submit&) const = default;
  };
  std::vector<Submit> submits;
  uint64_t engine_takes = 1;
  uint32_t queue = 0, buffers = 0, status = 0;
};

TEST_F(SoundCommandQueueTest, PostAppendsUntilTheEndCommandWouldNotFit) {
  WriteU32(queue + 2900, 16376 - 24);
  Run(0x82090D98, queue, Command(5, 24));  // exactly 16376: no flush
  EXPECT_EQ(Offset(), 16376);
  EXPECT_EQ(ReadBytes(buffers + 16352, 24), ReadBytes(call_log()[0].r4, 24));
  EXPECT_TRUE(submits.empty());
  WriteU32(queue + 2900, 16376 - 24 + 1);
  const uint32_t next = Command(5, 24);
  Run(0x82090D98, queue, next);  // one byte more: flush first
  ASSERT_EQ(submits.size(), 1u);
  EXPECT_EQ(submits[0], (Submit{1, 16384 - 24 + 1, buffers}));
  EXPECT_EQ(Selector(), 1u);
  EXPECT_EQ(Offset(), 24);
  EXPECT_EQ(ReadBytes(buffers + 16384, 24), ReadBytes(next, 24));
}

TEST_F(SoundCommandQueueTest, EndCommandsSkipTheRoomCheck) {
  WriteU32(queue + 2900, 16380);
  Run(0x82090D98, queue, Command(2, 4));
  EXPECT_TRUE(submits.empty());
  EXPECT_EQ(Offset(), 16384);
}

TEST_F(SoundCommandQueueTest, CommandLargerThanABufferIsRefused) {
  Run(0x82090D98, queue, Command(7, 16377));  // no room for the end command even when empty
  EXPECT_EQ(Offset(), 0);
  EXPECT_TRUE(submits.empty());
  Run(0x82090D98, queue, Command(7, 16376));  // the largest that fits
  EXPECT_EQ(Offset(), 16376);
  Run(0x82090E28, queue, 1u);
  EXPECT_EQ(submits.back().length, 16384);
  EXPECT_EQ(Offset(), 0);
  ClearCallLog();
  EXPECT_EQ(CallCount("Crt::Memcpy"), 0u);
  WriteU32(queue + 2900, 16380);
  Run(0x82090D98, queue, Command(2, 8));  // an end command past the buffer's end
  EXPECT_EQ(Offset(), 16380);
}

TEST_F(SoundCommandQueueTest, FlushOfAnEmptyBufferSubmitsZeroAndKeepsTheBuffer) {
  Run(0x82090E28, queue, 0u);
  EXPECT_EQ(submits, (std::vector<Submit>{{0, 0, buffers}}));
  EXPECT_EQ(Offset(), 0);
  EXPECT_EQ(Selector(), 0u);
  EXPECT_EQ(CallCount("Crt::Memcpy"), 0u);
}

TEST_F(SoundCommandQueueTest, FlushesAlternateTheBuffers) {
  std::vector<uint32_t> selectors;
  for (int i = 0; i < 3; ++i) {
    selectors.push_back(Selector());
    Run(0x82090D98, queue, Command(4, 16));
    Run(0x82090E28, queue, 0u);
  }
  EXPECT_EQ(selectors, (std::vector<uint32_t>{0, 1, 0}));
  EXPECT_EQ(submits[1], (Submit{0, 24, buffers + 16384}));
  // The end command follows the posted one.
  EXPECT_EQ(ReadU32(buffers + 16), 2u);
  EXPECT_EQ(ReadU32(buffers + 20), 8u);
}

TEST_F(SoundCommandQueueTest, FlushNotTakenWithoutWaitingKeepsTheCommands) {
  engine_takes = 0;
  Run(0x82090D98, queue, Command(4, 16));
  Run(0x82090E28, queue, 0u);
  EXPECT_EQ(Offset(), 16);
  EXPECT_EQ(Selector(), 0u);
  Run(0x82090E28, queue, 1u);  // waiting: taken whatever the engine answers
  EXPECT_EQ(submits.back(), (Submit{1, 24, buffers}));
  EXPECT_EQ(Offset(), 0);
  EXPECT_EQ(Selector(), 1u);
}

TEST_F(SoundCommandQueueTest, StatusWordRaisesTheStatusFlag) {
  Run(0x82090E28, queue, 0u);
  EXPECT_EQ(ReadBytes(queue + 527260, 1), std::string(1, '\0'));
  WriteU32(status + 548, 3);
  Run(0x82090E28, queue, 0u);
  EXPECT_EQ(ReadBytes(queue + 527260, 1), std::string(1, '\1'));
}

TEST_F(SoundCommandQueueTest, SuspendedQueueDropsEverything) {
  WriteU8(queue + 840, 1);
  Run(0x82090D98, queue, Command(4, 16));
  Run(0x82090E28, queue, 1u);
  EXPECT_EQ(Offset(), 0);
  EXPECT_TRUE(submits.empty());
  EXPECT_EQ(CallCount("Crt::Memcpy"), 0u);
}

}  // namespace
}  // namespace veskara::guest
