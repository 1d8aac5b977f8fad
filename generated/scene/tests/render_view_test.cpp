// The render view's flags and the draw records of its current main list.
#include "strings/tests/engine_test.h"

namespace veskara::testing {
namespace {

using RenderViewTest = EngineTest;

TEST_F(RenderViewTest, TheDrawRecordsAreThoseOfTheCurrentFrameList) {
  const uint32_t view = Allocate(4000, 16);
  const uint32_t records0 = Allocate(64 * 3), records1 = Allocate(64 * 2);
  WriteWords(view + 3220, {0x8200F7BC, 3, 0, 3, records0});
  WriteWords(view + 3240, {0x8200F7BC, 2, 0, 2, records1});
  for (const auto& [index, count, records] :
       std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{{0, 3, records0}, {1, 2, records1}}) {
    WriteU32(0x825BDB6C, index);
    EXPECT_EQ(Run(0x8232E038, view), count);
    EXPECT_EQ(Run(0x8232E060, view, 2u), records + 128);
    EXPECT_EQ(Run(0x8232E060, view, count), records + 64 * count) << "just past the last record";
  }
  Run(0x8232DFB8, view, 0x12345678u);
  EXPECT_EQ(ReadU32(view + 2272), 0x12345678u);
}

}  // namespace
}  // namespace veskara::testing
