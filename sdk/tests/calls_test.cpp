#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <bit>

#include "kit/ppc/guest.h"
#include "kit/runtime.h"
#include "kit/testing/guest_test.h"

namespace {

// A guest function defined the way translated code defines them: it adds its two arguments.
struct CallsTestMath {
  KIT_GUEST_METHOD(Add, 0x82090000);
  KIT_GUEST_METHOD(AddTwice, 0x82090010);
};

KIT_GUEST_DEFINE(CallsTestMath::Add) { ctx.r3.u64 = ctx.r3.u32 + ctx.r4.u32; }

// Calls Add through the table, so a fake at Add's address replaces it.
KIT_GUEST_DEFINE(CallsTestMath::AddTwice) {
  const uint32_t x = ctx.r3.u32;
  const uint32_t once = static_cast<uint32_t>(kit::Call(ctx, base, CallsTestMath::Add_address, x, x));
  ctx.r3.u64 = kit::Call(ctx, base, CallsTestMath::Add_address, once, once);
}

// A class whose constructor and destructor are declared with their own macros.
struct CallsTestWidget {
  KIT_GUEST_CONSTRUCTOR(0x82090030);
  KIT_GUEST_DESTRUCTOR(0x82090040);
};
KIT_GUEST_DEFINE_CONSTRUCTOR(CallsTestWidget) { kit::StoreU32(base, ctx.r3.u32, 0x11); }
KIT_GUEST_DEFINE_DESTRUCTOR(CallsTestWidget) { kit::StoreU32(base, ctx.r3.u32, 0x22); }

using GuestCalls = kit::testing::GuestTest;

TEST_F(GuestCalls, ConstructorsAndDestructorsAreRegisteredUnderTheClassName) {
  EXPECT_EQ(kit::runtime::FunctionName(0x82090030), "CallsTestWidget::CallsTestWidget");
  EXPECT_EQ(kit::runtime::FunctionName(0x82090040), "CallsTestWidget::~CallsTestWidget");
  const uint32_t object = Allocate(4);
  Run(0x82090030, object);
  EXPECT_EQ(ReadU32(object), 0x11u);
  Run(0x82090040, object);
  EXPECT_EQ(ReadU32(object), 0x22u);
}

TEST_F(GuestCalls, RegisteredFunctionsAreInTheSortedTableWithAZeroPairAtTheEnd) {
  const auto& table = kit::runtime::RegisteredFunctionTable();
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(table.back().guest, 0u);
  EXPECT_EQ(table.back().host, nullptr);
  for (size_t i = 1; i + 1 < table.size(); ++i) EXPECT_LT(table[i - 1].guest, table[i].guest);
  EXPECT_EQ(kit::runtime::FunctionName(CallsTestMath::Add_address), "CallsTestMath::Add");
  EXPECT_EQ(kit::runtime::ResolveIndirectFunction(0x82090000), &CallsTestMath::Add);
}

TEST_F(GuestCalls, InstalledFunctionsStandInTheFastTable) {
  kit::PPCFunc* slot;
  std::memcpy(&slot, base + kit::runtime::kFastTableBase + (0x82090000 - kit::testing::kCodeBase) * 2,
              sizeof(slot));
  EXPECT_EQ(slot, &CallsTestMath::Add);
  EXPECT_EQ(Run(CallsTestMath::AddTwice_address, 5u), 20u);
}

TEST_F(GuestCalls, TheFastTableAnswersOnlyForInstructionsOfTheCodeRange) {
  // The code range of the test's table is 0x82080000 to 0x82540C54.
  for (const uint32_t guest : {0x82080000u, 0x82540C50u}) kit::runtime::SetFunction(guest, &CallsTestMath::Add);
  struct Case {
    uint32_t guest;
    bool in_fast_table;
  };
  const Case cases[] = {
      {0x82080000, true},  {0x82540C50, true},   // first and last instruction
      {0x8207FFFC, false}, {0x82540C54, false},  // just outside
      {0x82080002, false}, {0x82090001, false},  // not an instruction's address
      {0x00000000, false}, {0xFFFFFFFC, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kit::runtime::FastTableFunction(base, c.guest) != nullptr, c.in_fast_table) << std::hex << c.guest;
  }
  EXPECT_EQ(kit::runtime::FastTableFunction(base, 0x82090000), &CallsTestMath::Add);
  EXPECT_EQ(Run(0x82540C50, 2u, 3u), 5u);
}

TEST_F(GuestCalls, AFakeStandsInForATableEntryAndIsLogged) {
  Fake(CallsTestMath::Add_address, "Add", [](kit::PPCContext& c, uint8_t*) {
    c.r3.u64 = c.r3.u32 * 100 + c.r4.u32;
  });
  EXPECT_EQ(Run(CallsTestMath::AddTwice_address, 2u), 20402u);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Add", "Add"}));
  EXPECT_EQ(call_log()[1].r3, 202u);
}

TEST_F(GuestCalls, FakesWorkOutsideTheCodeRangeAndSpiesCallThrough) {
  FakeReturning(0x90000000, "Outside", 77);
  EXPECT_EQ(Run(0x90000000), 77u);
  Spy(CallsTestMath::Add_address, "Add");
  EXPECT_EQ(Run(CallsTestMath::AddTwice_address, 1u), 4u);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"Outside", "Add", "Add"}));
}

TEST_F(GuestCalls, SetFunctionReturnsWhatStoodThere) {
  kit::PPCFunc* original = kit::runtime::SetFunction(CallsTestMath::Add_address, nullptr);
  EXPECT_EQ(original, &CallsTestMath::Add);
  EXPECT_EQ(kit::runtime::ResolveIndirectFunction(CallsTestMath::Add_address), nullptr);
  EXPECT_EQ(kit::runtime::SetFunction(CallsTestMath::Add_address, original), nullptr);
  EXPECT_EQ(Run(CallsTestMath::Add_address, 1u, 2u), 3u);
}

TEST_F(GuestCalls, EachArgumentTakesTheNextPlaceAndAFloatUsesUpItsRegister) {
  // A method (this, u32, text, float, u32) receives r3, r4, r5, f1 and r7.
  uint64_t r3 = 0, r4 = 0, r5 = 0, r6 = 0, r7 = 0;
  double f1 = 0;
  Fake(0x82091000, "Method", [&](kit::PPCContext& c, uint8_t*) {
    r3 = c.r3.u64, r4 = c.r4.u64, r5 = c.r5.u64, r6 = c.r6.u64, r7 = c.r7.u64, f1 = c.f1.f64;
  });
  ctx.r6.u64 = 0x6666;
  Run(0x82091000, 0x40001000u, 7u, 0x40002000u, 2.5f, 9u);
  EXPECT_EQ(r3, 0x40001000u);
  EXPECT_EQ(r4, 7u);
  EXPECT_EQ(r5, 0x40002000u);
  EXPECT_EQ(f1, 2.5);
  EXPECT_EQ(r6, 0x6666u) << "the float's place leaves r6 as it was";
  EXPECT_EQ(r7, 9u);
}

TEST_F(GuestCalls, FloatingArgumentsTakeFRegistersInOrderAndSignedOnesAreExtended) {
  uint64_t r4 = 0, r6 = 0;
  double f1 = 0, f2 = 0;
  Fake(0x82091000, "Mixed", [&](kit::PPCContext& c, uint8_t*) {
    r4 = c.r4.u64, r6 = c.r6.u64, f1 = c.f1.f64, f2 = c.f2.f64;
  });
  Run(0x82091000, 2.5, -3, 4.0f, static_cast<uint8_t>(0xFF));
  EXPECT_EQ(f1, 2.5);
  EXPECT_EQ(r4, static_cast<uint64_t>(-3));
  EXPECT_EQ(f2, 4.0);
  EXPECT_EQ(r6, 0xFFu);
}

// A callee that reads its arguments with kit::Args sees what Call put in their places.
struct CallsTestPlaces {
  KIT_GUEST_METHOD(Record, 0x82090020);
};
struct RecordedPlaces {
  uint32_t self, ninth;
  float scale, tenth;
  int32_t delta;
  bool flag;
  kit::Arg128 vector;
};
RecordedPlaces g_recorded;
KIT_GUEST_DEFINE(CallsTestPlaces::Record) {
  const auto [self, scale, delta, flag, vector, a5, a6, ninth, tenth] =
      kit::Args<uint32_t, float, int32_t, bool, kit::Arg128, uint32_t, uint32_t, uint32_t, float>(
          ctx, base);
  g_recorded = {self, ninth, scale, tenth, delta, flag, vector};
  ctx.r3.u64 = a5 + a6;
}

TEST_F(GuestCalls, ArgumentsReadByPlaceMatchTheirCall) {
  // Places: 0 self, 1 float, 2 int, 3 bool, 4-5 vector, 6, 7, 8 (the ninth), 9 (a float).
  const uint32_t r1 = ctx.r1.u32;
  EXPECT_EQ(Run(0x82090020, 0x40000010u, 0.75f, -4, true, kit::Arg128{0xA, 0xB}, 5u, 6u,
                0x99u, 1.5f),
            11u);
  EXPECT_EQ(g_recorded.self, 0x40000010u);
  EXPECT_EQ(g_recorded.scale, 0.75f);
  EXPECT_EQ(g_recorded.delta, -4);
  EXPECT_TRUE(g_recorded.flag);
  EXPECT_EQ(g_recorded.vector.hi, 0xAu);
  EXPECT_EQ(g_recorded.vector.lo, 0xBu);
  EXPECT_EQ(g_recorded.ninth, 0x99u);
  EXPECT_EQ(g_recorded.tenth, 1.5f);
  EXPECT_EQ(ctx.r1.u32, r1);
}

TEST_F(GuestCalls, AFloatAfterTheEighthPlaceIsInItsFRegisterAndItsParameterSlot) {
  double f2 = 0;
  uint64_t slot = 0;
  Fake(0x82091000, "Late", [&](kit::PPCContext& c, uint8_t* b) {
    f2 = c.f2.f64;
    slot = kit::LoadU64(b, c.r1.u32 + 0x58);
  });
  Run(0x82091000, 1.0, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 0.5);
  EXPECT_EQ(f2, 0.5);
  EXPECT_EQ(slot, std::bit_cast<uint64_t>(0.5));
}

TEST_F(GuestCalls, AThirtyTwoBitCallReturnsTheLowWordOfR3) {
  FakeReturning(0x82091000, "Wide", 0xFFFFFFFF80001234ull);
  EXPECT_EQ(kit::CallU32(ctx, base, 0x82091000), 0x80001234u);
}

TEST_F(GuestCalls, ArgumentsAfterTheEighthGoToTheParameterArea) {
  uint32_t seen_ninth = 0, seen_tenth = 0, seen_r10 = 0;
  const uint32_t r1_before = ctx.r1.u32;
  Fake(0x82091000, "Ten", [&](kit::PPCContext& c, uint8_t* b) {
    seen_r10 = c.r10.u32;
    seen_ninth = static_cast<uint32_t>(kit::LoadU64(b, c.r1.u32 + 0x58));
    seen_tenth = static_cast<uint32_t>(kit::LoadU64(b, c.r1.u32 + 0x60));
    EXPECT_EQ(kit::LoadU32(b, c.r1.u32), r1_before) << "back chain";
  });
  Run(0x82091000, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u);
  EXPECT_EQ(seen_r10, 8u);
  EXPECT_EQ(seen_ninth, 9u);
  EXPECT_EQ(seen_tenth, 10u);
  EXPECT_EQ(ctx.r1.u32, r1_before) << "the call's frame is gone afterwards";
}

TEST_F(GuestCalls, SixteenByteValuesTakeTwoRegisters) {
  Fake(0x82091000, "Vec");
  Run(0x82091000, 0x1000u, kit::Arg128{0x1111, 0x2222}, 7u);
  EXPECT_EQ(call_log().at(0).r4, 0x1111u);
  EXPECT_EQ(call_log().at(0).r5, 0x2222u);
  EXPECT_EQ(call_log().at(0).r6, 7u);
}

TEST_F(GuestCalls, VirtualCallsGoThroughTheObjectsVtable) {
  const uint32_t vtable = Allocate(16);
  const uint32_t object = Allocate(16);
  WriteVtable(vtable, {0x82092000, 0x82092004, 0x82092008});
  WriteU32(object, vtable);
  Fake(0x82092008, "Slot2", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 + 1; });
  EXPECT_EQ(kit::CallVirtual(ctx, base, object, 2, 41u), 42u);
  EXPECT_EQ(call_log().at(0).r3, object);
}

TEST_F(GuestCalls, VariadicCallsLeaveAGuestVaListOverTheHomeSlots) {
  std::vector<uint64_t> seen;
  double seen_double = 0;
  Fake(0x82093000, "Printf", [&](kit::PPCContext& c, uint8_t* b) {
    kit::GuestVaList va(b, kit::VaStart(c, b, 1));
    seen.push_back(va.NextU32());
    seen_double = va.NextF64();
    seen.push_back(static_cast<uint64_t>(va.NextS32()));
  });
  kit::CallVariadic(ctx, base, 0x82093000, 0x40000000u, 17u, 3.25, -5);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], 17u);
  EXPECT_EQ(seen_double, 3.25);
  EXPECT_EQ(static_cast<int64_t>(seen[1]), -5);
}

TEST_F(GuestCalls, GuestFramesMoveR1AndKeepLocalsInGuestMemory) {
  const uint32_t r1 = ctx.r1.u32;
  {
    kit::GuestFrame frame(ctx, base, 24);
    EXPECT_EQ(ctx.r1.u32, frame.sp());
    EXPECT_EQ(frame.sp() % 16, 0u);
    EXPECT_LE(frame.Local(24), r1);
    EXPECT_EQ(ReadU32(frame.sp()), r1);
  }
  EXPECT_EQ(ctx.r1.u32, r1);
}

TEST_F(GuestCalls, GlobalsAndImageConstantsAreReadFromGuestMemory) {
  constexpr kit::ImageConstant<float> kHalf{0x8202E648};
  constexpr kit::GuestGlobal<uint32_t> kCounter{0x8263FCC8};
  WriteF32(0x8202E648, 0.5f);
  EXPECT_EQ(kHalf.Get(base), 0.5f);
  WriteF32(0x8202E648, 0.25f);
  EXPECT_EQ(kHalf.Get(base), 0.25f);
  kCounter.Set(base, 9);
  EXPECT_EQ(ReadU32(0x8263FCC8), 9u);
}

TEST_F(GuestCalls, ANullGuestPointerFailsTheTestWithItsAddressInsteadOfEndingTheProgram) {
  Fake(0x82091000, "ReadsAField", [](kit::PPCContext& c, uint8_t* b) {
    c.r3.u64 = kit::LoadU32(b, c.r3.u32 + 0x1C);
  });
  uint64_t r3 = 1;
  EXPECT_NONFATAL_FAILURE(r3 = Run(0x82091000, 0u), "guest address 0000001C");
  EXPECT_EQ(r3, 0u) << "the null page reads as zeros once reported";
  EXPECT_EQ(Run(0x82091000, 0x40000000u), 0u) << "a pointer outside the null page reads as before";
}

TEST(RoundToSingle, RoundsToTheNearestFloat) {
  EXPECT_EQ(kit::RoundToSingle(0.1), static_cast<double>(0.1f));
  EXPECT_NE(kit::RoundToSingle(0.1), 0.1);
}

using GuestCallsDeathTest = kit::testing::GuestTest;

TEST_F(GuestCallsDeathTest, ACallToAnUnwrittenFunctionStopsNamingItsAddress) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(Run(0x8234ABC0, 1u), "8234ABC0");
}

TEST_F(GuestCallsDeathTest, AFrameBelowTheStackLimitStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(kit::GuestFrame frame(ctx, base, 1024 * 1024), "stack overflow");
}

}  // namespace
