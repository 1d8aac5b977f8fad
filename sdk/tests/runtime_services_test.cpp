// Small runtime services the renderer and the GPU helpers lean on: bit scans, 16.8 fixed point,
// thread names and flag values as text.

#include <pthread.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "kit/bit_scan.h"
#include "kit/cvar.h"
#include "kit/thread.h"
#include "kit/ui/fixed_point.h"

namespace {

TEST(BitScan, FindsTheLowestSetBitAndCountsZeros) {
  uint32_t index = 99;
  EXPECT_FALSE(kit::bit_scan_forward(uint32_t{0}, &index));
  EXPECT_EQ(index, 99u);
  EXPECT_TRUE(kit::bit_scan_forward(uint32_t{0x00050000}, &index));
  EXPECT_EQ(index, 16u);
  EXPECT_TRUE(kit::bit_scan_forward(uint64_t{1} << 63, &index));
  EXPECT_EQ(index, 63u);

  EXPECT_EQ(kit::lzcnt(uint32_t{0}), 32u);
  EXPECT_EQ(kit::lzcnt(uint32_t{1}), 31u);
  EXPECT_EQ(kit::lzcnt(uint64_t{0x0000000100000000}), 31u);
  EXPECT_EQ(kit::tzcnt(uint64_t{0}), 64u);
  EXPECT_EQ(kit::tzcnt(uint32_t{0x80000000}), 31u);
}

TEST(FixedPoint, RoundsToNearestEvenAndSaturates) {
  struct Case {
    float value;
    int32_t fixed;
  };
  const Case cases[] = {
      {0.0f, 0},          {1.0f, 256},           {0.5f, 128},         {-1.5f, -384},
      {1.0f / 512, 0},    {3.0f / 512, 2},       {1279.5f, 327552},   {-0.25f, -64},
      {40000.0f, 8388607}, {-40000.0f, -8388608}, {std::numeric_limits<float>::infinity(), 8388607},
  };
  for (const Case& c : cases) EXPECT_EQ(kit::ui::FloatToD3D11Fixed16p8(c.value), c.fixed) << c.value;
  EXPECT_EQ(kit::ui::FloatToD3D11Fixed16p8(std::nanf("")), 0);
}

TEST(ThreadName, IsSetAndCutToWhatTheSystemKeeps) {
  std::string short_name, long_name;
  std::thread([&] {
    char buffer[32] = {};
    kit::thread::set_current_thread_name("Brevane");
    pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
    short_name = buffer;
    kit::thread::set_current_thread_name("Shader translation worker 1");
    pthread_getname_np(pthread_self(), buffer, sizeof(buffer));
    long_name = buffer;
  }).join();
  EXPECT_EQ(short_name, "Brevane");
  EXPECT_EQ(long_name, "Shader translat");
}

bool flag_text_test_value = true;
const kit::cvar::FlagRegistrar flag_text_test_flag(kit::cvar::BoolFlag(
    "runtime_services_test_flag", "Test", "A flag of this test", flag_text_test_value));

TEST(FlagText, UnknownFlagsGiveEmptyText) {
  EXPECT_EQ(kit::cvar::GetFlagByName("runtime_services_test_flag"), "true");
  ASSERT_TRUE(kit::cvar::SetFlagByName("runtime_services_test_flag", "false"));
  EXPECT_EQ(kit::cvar::GetFlagByName("runtime_services_test_flag"), "false");
  EXPECT_EQ(kit::cvar::GetFlagByName("no_such_flag_anywhere"), "");
}

}  // namespace
