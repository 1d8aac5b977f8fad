#include <cstdint>
#include <string>
#include <vector>

#include "xlib/crt/tests/crt_test.h"

namespace veskara::guest::testing {
namespace {

constexpr uint32_t kStubA = 0x8252C2A8;
constexpr uint32_t kStubB = 0x8252C2D0;
constexpr uint32_t kStubC = 0x8252C2E8;
constexpr uint32_t kLateStub = 0x8252C300;
// The C runtime's own termination tables in the image.
constexpr uint32_t kPreTerminators = 0x82551574;
constexpr uint32_t kTerminators = 0x82551584;

using AtexitTest = CrtTest;

TEST_F(AtexitTest, ExitRoutinesRunOnceInReverseOrderOfRegistration) {
  Fake(kStubA, "A");
  Fake(kStubB, "B");
  Fake(kStubC, "C");
  for (const uint32_t stub : {kStubA, kStubB, 0u, kStubC}) EXPECT_EQ(Run(0x82493D48, stub), 0u);
  Run(0x82495D10);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"C", "B", "A"}));
  ClearCallLog();
  Run(0x82495D10);
  EXPECT_TRUE(CallNames().empty()) << "each routine runs once";
}

TEST_F(AtexitTest, ARoutineRegisteredDuringExitRunsNext) {
  Fake(kStubA, "A");
  Fake(kLateStub, "Late");
  Fake(kStubB, "B", [](kit::PPCContext& c, uint8_t* b) { kit::Call(c, b, 0x82493D48, kLateStub); });
  Run(0x82493D48, kStubA);
  Run(0x82493D48, kStubB);
  Run(0x82495D10);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"B", "Late", "A"}));
}

TEST_F(AtexitTest, TheRuntimesTerminationTablesRunAfterTheExitRoutines) {
  Fake(kStubA, "A");
  Fake(kStubB, "PreTerminator");
  Fake(kStubC, "Terminator");
  Fake(kLateStub, "PastTheEnd");
  WriteWords(kPreTerminators, {0, kStubB, 0, kLateStub});  // the fourth word ends the table
  WriteWords(kTerminators, {kStubC, kLateStub});
  Run(0x82493D48, kStubA);
  Run(0x82495D10);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"A", "PreTerminator", "Terminator"}));
}

}  // namespace
}  // namespace veskara::guest::testing
