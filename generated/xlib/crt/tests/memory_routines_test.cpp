#include <cstdint>
#include <string>

#include "xlib/crt/tests/crt_test.h"

namespace veskara::guest::testing {
namespace {

using MemoryRoutinesTest = CrtTest;

TEST_F(MemoryRoutinesTest, MemmoveHandlesOverlapInBothDirections) {
  struct Case {
    std::string name;
    uint32_t destination_offset;
    uint32_t source_offset;
    uint32_t count;
    std::string expected;
  };
  const Case cases[] = {
      {"forward over its own source", 2, 0, 6, "ababcdefij"},
      {"backward over its own source", 0, 2, 6, "cdefghghij"},
      {"nothing", 0, 5, 0, "abcdefghij"},
      {"apart", 8, 0, 2, "abcdefghab"},
  };
  for (const Case& c : cases) {
    const uint32_t block = Text("abcdefghij");
    EXPECT_EQ(Run(0x824941F0, block + c.destination_offset, block + c.source_offset, c.count),
              block + c.destination_offset)
        << c.name;
    EXPECT_EQ(ReadCString(block), c.expected) << c.name;
  }
}

TEST_F(MemoryRoutinesTest, BothCopiesOfMemcpyCopyAndReturnTheDestination) {
  for (const uint32_t memcpy : {0x822A60D8, Crt::MemcpyB_address}) {
    const uint32_t source = Text("0123456789");
    const uint32_t destination = Text("..........");
    EXPECT_EQ(Run(memcpy, destination + 1, source, 4u), destination + 1);
    EXPECT_EQ(ReadCString(destination), ".0123.....");
  }
}

TEST_F(MemoryRoutinesTest, BothCopiesOfMemsetFillWithTheLowByte) {
  for (const uint32_t memset : {0x822A6410, Crt::MemsetB_address}) {
    const uint32_t block = Text("abcdefgh");
    EXPECT_EQ(Run(memset, block + 2, 0x1A5u, 3u), block + 2);
    EXPECT_EQ(ReadCString(block), "ab\xA5\xA5\xA5" "fgh");
    Run(memset, block, 0u, 0u);
    EXPECT_EQ(ReadCString(block), "ab\xA5\xA5\xA5" "fgh");
  }
}

}  // namespace
}  // namespace veskara::guest::testing
