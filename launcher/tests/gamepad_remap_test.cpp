// The gamepad remap values: reading the rules in their order, writing a controller's own entry.
#include <gtest/gtest.h>

#include "gamepad_remap.h"

namespace launcher {
namespace {

constexpr uint64_t Bit(int n) { return uint64_t{1} << n; }
// Sources by their bit numbers, spelt out here.
constexpr int kSouth = 0, kEast = 1, kWest = 2, kGuide = 5, kMisc1 = 15, kPaddle2 = 17, kPaddle4 = 19,
              kTouchpad = 20, kLeftTrigger = 32, kRightTrigger = 33;

TEST(GamepadRemap, RulesApplyDefaultsThenStarThenTypeEntries) {
  struct Case {
    const char* remap;
    const char* type;
    uint64_t a;  // the mask of function a
  };
  const Case cases[] = {
      {"", "xbox360", Bit(kSouth) | Bit(kPaddle4)},
      {"*:a=east;xbox360:a=west", "xbox360", Bit(kWest)},
      {"*:a=east;xbox360:a=west", "ps4", Bit(kEast)},
      {"xbox360:a=west;*:a=east", "xbox360", Bit(kWest)},
      {"XBOX360:A=West", "xbox360", Bit(kWest)},
      {" * : A = East | Bogus", "ps5", Bit(kEast)},
      {"*:bogus=east,a", "ps5", Bit(kSouth) | Bit(kPaddle4)},
      {"*:a=", "ps5", 0},
      {":a=east;a=east", "ps5", Bit(kSouth) | Bit(kPaddle4)},
      {"*:a=east,a=west;;", "ps5", Bit(kWest)},
      {"*:a=lt|rt", "ps5", Bit(kLeftTrigger) | Bit(kRightTrigger)},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseGamepadRemap(c.remap, c.type, true)[0], c.a) << c.remap << " " << c.type;
  EXPECT_EQ(ParseGamepadRemap("*:a=east;xbox360:a=west", "xbox360", false)[0], Bit(kEast));
}

TEST(GamepadRemap, DeviceEntriesSplitAtTheirLastColon) {
  EXPECT_TRUE(DeviceEntryMatches("AA:BB:CC:DD:EE:FF:a=east", "aa:bb:cc:dd:ee:ff"));
  EXPECT_FALSE(DeviceEntryMatches("AA:BB:a=east", "aa:bb:cc"));
  EXPECT_FALSE(DeviceEntryMatches("a=east", "a=east"));
  const GamepadMapping m =
      EffectiveGamepadMapping("*:a=west", "other:a=north; 1a2b:a=east ;1A2B:b=", "xbox360", "1a2b");
  EXPECT_EQ(m[0], Bit(kEast));
  EXPECT_EQ(m[1], 0u);
}

TEST(GamepadRemap, TheDeviceEntryHoldsOnlyWhatDiffersAndMovesToTheEnd) {
  const GamepadMapping reference = DefaultGamepadMapping();
  GamepadMapping swapped = reference;
  swapped[0] = Bit(kEast);
  swapped[1] = Bit(kSouth);
  EXPECT_EQ(BuildDeviceRemap("", "1a2b", swapped, reference), "1a2b:a=east,b=south");
  GamepadMapping cleared = reference;
  cleared[2] = 0;
  EXPECT_EQ(BuildDeviceRemap("", "1a2b", cleared, reference), "1a2b:x=");
  EXPECT_EQ(BuildDeviceRemap(" other:a=west ;; 1A2B:a=north;1a2b:b=east ;last:x=", "1a2b", reference, reference),
            "other:a=west;last:x=");
  EXPECT_EQ(BuildDeviceRemap("1a2b:a=north;other:a=west", "1a2b", cleared, reference), "other:a=west;1a2b:x=");
  GamepadMapping guide = reference;
  guide[12] = Bit(kGuide) | Bit(kMisc1) | Bit(kTouchpad);
  GamepadMapping without = reference;
  without[12] = 0;
  EXPECT_EQ(BuildDeviceRemap("", "id", guide, without), "id:guide=guide|misc1|touchpad");
}

TEST(GamepadRemap, PrimarySourceAndValueProblems) {
  EXPECT_EQ(PrimarySource(Bit(kSouth) | Bit(kPaddle4)), 0);
  EXPECT_EQ(PrimarySource(Bit(kLeftTrigger) | Bit(kRightTrigger)), 32);
  EXPECT_EQ(PrimarySource(Bit(kPaddle2) | Bit(kRightTrigger)), 17);
  EXPECT_EQ(PrimarySource(0), -1);
  EXPECT_EQ(PrimarySource(Bit(28)), -1);
  EXPECT_EQ(RemapValueProblem("*:a=east;xbox360:b=south|paddle2", false), "");
  EXPECT_EQ(RemapValueProblem("aa:bb:a=east", true), "");
  EXPECT_NE(RemapValueProblem("*:a=eest", false), "");
  EXPECT_NE(RemapValueProblem("*:jump=east", false), "");
  EXPECT_NE(RemapValueProblem("a=east", false), "");
  EXPECT_NE(RemapValueProblem(":a=east", false), "");
}

}  // namespace
}  // namespace launcher
