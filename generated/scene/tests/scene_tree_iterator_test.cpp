// The scene tree iterator: depth first or children only, then the children waiting in the
// scene's link queue.
#include <cstring>
#include <string>
#include <vector>

#include "scene_objects/tests/scene_test_support.h"

namespace veskara::guest::testing {
namespace {

class SceneTreeIteratorTest : public SceneTest {
 protected:
  SceneTreeIteratorTest() {
    Fake(0x820A7DE8, "PtrArray::Grow", [this](kit::PPCContext& c, uint8_t* b) {
      const uint32_t data = Allocate(4 * c.r4.u32 + 16);
      if (const uint32_t old = ReadU32(c.r3.u32 + 12)) std::memmove(b + data, b + old, 4 * ReadU32(c.r3.u32 + 8));
      WriteU32(c.r3.u32 + 12, data);
      WriteU32(c.r3.u32, c.r4.u32);
    });
    Fake(0x82097F90, "PtrArray::Resize", [this](kit::PPCContext& c, uint8_t*) { WriteU32(c.r3.u32 + 8, c.r4.u32); });
    a = Make("A");
    b = Make("B");
    c = Make("C");
    d = Make("D");
    Link(a, b);
    Link(a, c);
    Link(b, d);
  }
  // Links by the sibling words only: the iterator reads nothing else.
  void Link(uint32_t parent, uint32_t child) {
    const uint32_t last = ReadU32(parent + 72);
    if (last == 0) {
      WriteU32(parent + 68, child);
    } else {
      WriteU32(last + 80, child);
    }
    WriteU32(parent + 72, child);
  }
  std::vector<std::string> Walk(uint32_t start, uint8_t children_only, uint8_t pending) {
    const uint32_t it = Allocate(32);
    Run(0x8232B3E8, it, start, children_only, pending);
    std::vector<std::string> out;
    for (uint32_t o = static_cast<uint32_t>(Run(0x8232AF18, it)); o != 0; o = static_cast<uint32_t>(Run(0x8232AF18, it))) {
      out.push_back(Name(o));
      if (out.size() > 20) break;
    }
    EXPECT_EQ(Run(0x8232AF18, it), 0u) << "stays at the end";
    return out;
  }
  void Queue(std::initializer_list<std::pair<uint32_t, uint32_t>> links) {
    const uint32_t data = Allocate(16 * static_cast<uint32_t>(links.size()));
    uint32_t i = 0;
    for (const auto& [parent, child] : links) WriteWords(data + 16 * i++, {parent, child, 0, 0});
    WriteU32(0x8263F940 + 556, i);
    WriteU32(0x8263F940 + 560, data);
  }
  uint32_t a = 0, b = 0, c = 0, d = 0;
};

TEST_F(SceneTreeIteratorTest, WalksDepthFirstOrChildrenOnly) {
  EXPECT_EQ(Walk(a, 0, 0), (std::vector<std::string>{"B", "D", "C"}));
  EXPECT_EQ(Walk(a, 1, 0), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(Walk(d, 0, 0), (std::vector<std::string>{})) << "no children";
}

TEST_F(SceneTreeIteratorTest, PendingChildrenOfTheStartFollowTheTree) {
  const uint32_t e = Make("E"), f = Make("F"), g = Make("G");
  Queue({{a, e}, {b, f}, {a, g}});
  EXPECT_EQ(Walk(a, 0, 1), (std::vector<std::string>{"B", "D", "C", "E", "G"}));
  EXPECT_EQ(Walk(a, 1, 0), (std::vector<std::string>{"B", "C"})) << "without the pending byte";
  EXPECT_EQ(Walk(d, 0, 1), (std::vector<std::string>{}));
}

TEST_F(SceneTreeIteratorTest, InitSetsUpAnEmptyStack) {
  const uint32_t it = Allocate(32);
  for (uint32_t i = 0; i < 32; i += 4) WriteU32(it + i, 0xDDDDDDDD);
  Run(0x8232B3E8, it, a, 1u, 0u);
  EXPECT_EQ(ReadU32(it), 0x0100DDDDu);
  EXPECT_EQ(ReadU32(it + 4), a);
  EXPECT_EQ(ReadU32(it + 8), b);
  EXPECT_EQ(ReadU32(it + 12), 0u);
  EXPECT_EQ(ReadU32(it + 16), 0u);
  EXPECT_EQ(ReadU32(it + 20), 4u);
  EXPECT_EQ(ReadU32(it + 24), 0u);
  EXPECT_EQ(ReadU32(it + 28), 0u);
}

}  // namespace
}  // namespace veskara::guest::testing
