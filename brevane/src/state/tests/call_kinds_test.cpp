// The observed call kinds and the device layout check.

#include <gtest/gtest.h>

#include "kit/testing/log_capture.h"
#include "state/call_kinds.h"
#include "state/state_tracker.h"
#include "state_fixture.h"

namespace brevane {
namespace {

TEST(CallKinds, NamesParametersAndFlags) {
  EXPECT_STREQ(CallKindName(38), "Present");
  EXPECT_STREQ(CallKindName(0), "DrawIndexedVertices");
  EXPECT_STREQ(CallKindName(39), "?");
  EXPECT_STREQ(CallKindName(255), "?");
  EXPECT_STREQ(GetCallKindInfo(8).params, "dev count rects flags color .z stencil");
  for (uint8_t kind : {26, 27, 28, 29, 30, 31, 35, 36}) EXPECT_EQ(GetCallKindInfo(kind).device_first, 0) << int(kind);
  EXPECT_EQ(GetCallKindInfo(35).flags, 4u);
  EXPECT_EQ(GetCallKindInfo(5).flags, 1u | 16u);
  EXPECT_EQ(GetCallKindInfo(3).flags, 8u);
  EXPECT_EQ(GetCallKindInfo(38).flags, 2u);
  EXPECT_EQ(GetCallKindInfo(37).flags, 0u);
}

TEST(DeviceLayout, MissingFieldsAreListedInOrder) {
  struct Case {
    DeviceLayout layout;
    const char* missing;  // null: complete
  } cases[] = {
      {{0x0, 0x8, 0x18, 31, 0x30, 0x400, 0x700, 0x1700, 0x2700}, nullptr},
      {{0x0, 0x8, 0x18, 63, 0x30, 0x400, 0x700, 0x1700, 0x2700}, nullptr},
      {{0x0, 0x8, 0x18, 30, 0x30, 0x400, 0x700, 0x1700, 0x2700}, "fetch_dirty_slot0_bit"},
      {{0x0, 0x8, 0x18, 64, 0x30, 0x400, 0x700, 0x1700, 0x2700}, "fetch_dirty_slot0_bit"},
      {{-1, 0x8, 0x18, 31, -1, 0x400, 0x700, 0x1700, -1},
       "command_buffer_write, vs_constants_dirty, bool_loop_constants"},
  };
  for (const Case& c : cases) {
    kit::testing::LogCapture log("core");
    EXPECT_EQ(DeviceLayoutComplete(c.layout, "verify"), c.missing == nullptr);
    if (c.missing != nullptr) {
      EXPECT_TRUE(log.Contains(std::string("[brevane] verify: the profile's device layout lacks ") + c.missing + "; off"))
          << c.missing;
    }
  }
}

TEST(RegisterRuns, TheTitlesBlocksSplitAroundTheExcludedRegisters) {
  const Profile profile = testing::TitleLikeProfile();
  StateTracker tracker(profile);
  std::vector<std::array<uint32_t, 3>> runs;
  uint32_t total = 0;
  for (const auto& run : tracker.register_runs()) {
    runs.push_back({run.first_register, run.device_offset, run.count});
    total += run.count;
  }
  const std::vector<std::array<uint32_t, 3>> expected = {
      {0x2000, 0x2800, 16}, {0x2100, 0x284C, 2},  {0x2103, 0x2858, 18}, {0x2183, 0x28AC, 2},
      {0x2200, 0x28B4, 12}, {0x2280, 0x28E4, 21}, {0x2300, 0x2938, 38}, {0x2380, 0x29D0, 8}};
  EXPECT_EQ(runs, expected);
  EXPECT_EQ(total, 117u);
}

TEST(ApplyRegisterChanges, RunsInBothByteOrders) {
  std::vector<uint32_t> file(0x5003, 0);
  const uint32_t one_word[] = {0x01000001};
  ApplyRegisterChanges(one_word, 1, file.data(), file.size());
  const uint32_t words[] = {0x01000002, 0x2000, 0x78563412, 0x01000000, 0x02000001, 0x2100, 0x55};
  ApplyRegisterChanges(words, 7, file.data(), file.size());
  EXPECT_EQ(file[0x2000], 0x12345678u);
  EXPECT_EQ(file[0x2001], 0x00000001u);
  EXPECT_EQ(file[0x2100], 0x55u);
}

TEST(ApplyRegisterChanges, ARunPastTheListOrTheFileStopsTheWalk) {
  std::vector<uint32_t> file(0x5003, 0);
  const uint32_t truncated[] = {0x02000001, 0x2000, 7, 0x02000003, 0x2001, 8};
  ApplyRegisterChanges(truncated, 6, file.data(), file.size());
  EXPECT_EQ(file[0x2000], 7u);
  EXPECT_EQ(file[0x2001], 0u);
  const uint32_t beyond[] = {0x02000002, 0x5002, 1, 2};
  ApplyRegisterChanges(beyond, 4, file.data(), file.size());
  EXPECT_EQ(file[0x5002], 0u);
}

}  // namespace
}  // namespace brevane
