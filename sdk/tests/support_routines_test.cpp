#include <gtest/gtest.h>


#include <thread>

#include "kit/logging.h"
#include "kit/ppc/support.h"
#include "kit/testing/guest_test.h"
#include "kit/testing/log_capture.h"

namespace {

class TrapTest : public kit::testing::GuestTest {
 protected:
  std::vector<std::string> Lines() { return capture_.Lines(); }
  kit::testing::LogCapture capture_{"cpu", spdlog::level::debug};
};

TEST_F(TrapTest, EachTrapCodeLogsItsLine) {
  struct Case {
    uint16_t code;
    std::string line;  // empty: nothing is logged
  };
  const Case cases[] = {
      {0, "warning|tw/td trap hit (type 0)"},
      {22, "warning|tw/td trap hit (type 22)"},
      {7, "warning|Unknown trap type 7"},
      {25, ""},
  };
  for (const Case& c : cases) {
    const size_t before = Lines().size();
    ppc_trap(ctx, base, c.code);
    const auto lines = Lines();
    if (c.line.empty()) {
      EXPECT_EQ(lines.size(), before) << "code " << c.code;
    } else {
      ASSERT_EQ(lines.size(), before + 1) << "code " << c.code;
      EXPECT_EQ(lines.back(), c.line);
    }
  }
}

TEST_F(TrapTest, ServiceTrapsLogTheGuestTextWithTheLengthFromR4) {
  const uint32_t text = Allocate(32);
  WriteCString(text, "hello world");
  ctx.r3.u64 = text;
  ctx.r4.u64 = 0x10005;  // only the low 16 bits count
  ppc_trap(ctx, base, 20);
  ctx.r4.u64 = 11;
  ppc_trap(ctx, base, 26);
  const auto lines = Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "debug|(service trap) hello");
  EXPECT_EQ(lines.back(), "debug|(service trap) hello world");
}

TEST_F(TrapTest, QuietCategoryLogsNothing) {
  kit::RegisterLogCategory("cpu")->set_level(spdlog::level::err);
  ppc_trap(ctx, base, 0);
  ppc_trap(ctx, base, 20);
  EXPECT_TRUE(Lines().empty());
}

// A translated function with a setjmp site: r3 = guest jump buffer, r4 = counter address.
// On the first return it calls the guest function at 0x82095000; a longjmp lands back here.
struct SetjmpTestCode {
  KIT_GUEST_METHOD(Protected, 0x82094000);
};
KIT_GUEST_DEFINE(SetjmpTestCode::Protected) {
  const uint32_t counter = ctx.r4.u32;
  KIT_GUEST_SETJMP(ctx);
  if (ctx.r3.s32 == 0) {
    kit::Call(ctx, base, 0x82095000, counter);
    ctx.r3.u64 = 100;  // normal return
    return;
  }
  // Arrived by longjmp: r3 holds the value, r4 is as it was at the setjmp.
  kit::StoreU32(base, counter, kit::LoadU32(base, counter) + static_cast<uint32_t>(ctx.r3.u32));
  ctx.r3.u64 = 200 + ctx.r4.u32 - counter;
}

using SetjmpTest = kit::testing::GuestTest;

TEST_F(SetjmpTest, LongjmpReturnsToTheSetjmpSiteWithItsValueAndRegisters) {
  const uint32_t jump_buffer = Allocate(0x100);
  const uint32_t counter = Allocate(4);
  Fake(0x82095000, "Thrower", [jump_buffer](kit::PPCContext& c, uint8_t*) {
    c.r4.u64 = 0xDEAD;  // clobbered registers are restored by the site
    ppc_longjmp(jump_buffer, 3);
  });
  EXPECT_EQ(Run(SetjmpTestCode::Protected_address, jump_buffer, counter), 200u);
  EXPECT_EQ(ReadU32(counter), 3u);
}

TEST_F(SetjmpTest, TwoSetjmpsOnOneBufferShareAnEntryAndTheLaterWins) {
  std::jmp_buf& first = kit::GuestSetjmpBuffer(0x40001000);
  std::jmp_buf& second = kit::GuestSetjmpBuffer(0x40001000);
  EXPECT_EQ(&first, &second);
  int landed = 0;
  volatile int site = 0;
  if (setjmp(kit::GuestSetjmpBuffer(0x40001000)) == 0) {
    site = 1;
    if (setjmp(kit::GuestSetjmpBuffer(0x40001000)) == 0) {
      site = 2;
      ppc_longjmp(0x40001000, 1);
    } else {
      landed = site;
    }
  }
  EXPECT_EQ(landed, 2);
}

using SetjmpDeathTest = kit::testing::GuestTest;

TEST_F(SetjmpDeathTest, LongjmpToABufferThisThreadNeverRegisteredAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(ppc_longjmp(0x40002000, 1), "");
  EXPECT_DEATH(
      {
        kit::GuestSetjmpBuffer(0x40003000);  // registered here, jumped to from another thread
        std::thread other([] { ppc_longjmp(0x40003000, 1); });
        other.join();
      },
      "");
}

}  // namespace
