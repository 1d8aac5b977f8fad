// The manager class's static initialiser.
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;
using ClassInitialiserTest = kit::testing::GuestTest;

TEST_F(ClassInitialiserTest, TheManagerClassRegistersUnderItsOwnTag) {
  Fake(0x82349018, "Heap::SwapAllocTag", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = 0x11223344; });
  Fake(0x82327F50, "Manager::RegisterBindings");
  Fake(0x82493D48, "atexit");
  Fake(0x8233B340, "PtrArray::DeleteAll");
  Run(0x82523290);
  EXPECT_EQ(CallNames(), (Names{"Heap::SwapAllocTag", "Manager::RegisterBindings", "atexit"}));
  EXPECT_EQ(call_log()[0].r3, 0x82643380u);
  EXPECT_EQ(call_log()[0].r4, 0x82559878u);
  EXPECT_EQ(ReadU32(0x8255989C), 0x11223344u);
  EXPECT_EQ(ReadU32(0x8263FCC8), 0x8255988Cu);
  EXPECT_EQ(call_log()[2].r3, 0x8252DD40u);
  Run(0x8252DD40);
  EXPECT_EQ(call_log().back().r3, 0x8255988Cu);
}

}  // namespace
}  // namespace veskara::guest
