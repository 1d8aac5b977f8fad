#include "app_shell/heap_size_callback.h"
#include "kit/testing/guest_test.h"
#include "scene_draw/heap_sizes.h"

namespace veskara::guest {
namespace {

using HeapSizesTest = kit::testing::GuestTest;

TEST_F(HeapSizesTest, DefaultSizeAndArenaSizesFillTheRecord) {
  const uint32_t record = Allocate(16);
  WriteU32(record, static_cast<uint32_t>(Run(0x82413EE0)));
  Run(0x82080000, record);
  EXPECT_EQ(ReadBytes(record, 16), std::string("\x04\0\0\0\x02\x10\0\0\x17\xF0\0\0\0\x20\0\0", 16));
}

}  // namespace
}  // namespace veskara::guest
