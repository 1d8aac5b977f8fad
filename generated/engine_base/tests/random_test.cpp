// The shared random generator: its sequence from a seed and the float it derives.

#include <cmath>

#include "engine_base/random.h"
#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

using RandomTest = kit::testing::GuestTest;

TEST_F(RandomTest, NextReproducesTheSequenceFromSeedZero) {
  const uint32_t seed = Allocate(4);
  WriteU32(seed, 0);
  EXPECT_EQ(Run(0x8234A710, seed), 0x00261E27u);
  EXPECT_EQ(ReadU32(seed), 0x1E278E7Au);
  EXPECT_EQ(Run(0x8234A710, seed), 0xD2F60985u);
  EXPECT_EQ(ReadU32(seed), 0x098520C4u);
}

TEST_F(RandomTest, TheSharedSeedAdvancesLikeAnyOther) {
  WriteU32(0x82559D88, 0x1E278E7A);
  EXPECT_EQ(Run(0x8234A710, 0x82559D88u), 0xD2F60985u);
}

TEST_F(RandomTest, NextFloatScalesTheValueShiftedByOne) {
  const uint32_t seed = Allocate(4);
  for (float scale : {1.0f / 2147483648.0f, 0.5f}) {
    WriteF32(0x82059BCC, scale);
    WriteU32(seed, 0);
    EXPECT_EQ(static_cast<float>(RunF(0x8234A748, seed)), scale * static_cast<float>(0x00130F13));
    EXPECT_EQ(ReadU32(seed), 0x1E278E7Au);
  }
}

}  // namespace
}  // namespace veskara::guest
