// Filing draw records into a render view's lists, the entry appends, the paged pools, the
// far-to-near merge and the near-to-far ordering, checked against literal cases and a model on
// random lists.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

class RenderViewListTest : public kit::testing::GuestTest {
 protected:
  RenderViewListTest() {
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = Allocate(c.r3.u32 + 16, 16); });
    Fake(0x82335C88, "Heap::Realloc", [this](kit::PPCContext& c, uint8_t* b) {
      const uint32_t fresh = Allocate(c.r4.u32 + 16, 16);
      if (c.r3.u32 != 0) std::memmove(b + fresh, b + c.r3.u32, c.r4.u32);
      c.r3.u64 = fresh;
    });
    Fake(0x82335DC8, "Heap::Free");
    Fake(0x820A7DE8, "PtrArray::Grow", [this](kit::PPCContext& c, uint8_t* b) {
      const uint32_t data = Allocate(4 * c.r4.u32 + 16);
      if (const uint32_t old = ReadU32(c.r3.u32 + 12)) std::memmove(b + data, b + old, 4 * ReadU32(c.r3.u32 + 8));
      WriteU32(c.r3.u32 + 12, data);
      WriteU32(c.r3.u32, c.r4.u32);
    });
    view = Allocate(4000, 16);
    for (const uint32_t pool : {3516u, 3540u}) {
      WriteU32(view + pool, 32);
      WriteU32(view + pool + 8, 4);
    }
    projection = Allocate(816, 16);
    WriteU32(view + 3588, projection);
  }
  // A drawn object at depth `depth` (its +180) whose draw flags are `flags`.
  uint32_t Object(float depth, uint32_t flags = 0) {
    const uint32_t o = Allocate(192, 16);
    WriteF32(o + 180, depth);
    WriteU32(o + 112, flags);
    return o;
  }
  uint32_t Record(uint32_t object, uint8_t routing = 0, uint8_t extra = 0, uint32_t word = 0) {
    const uint32_t r = Allocate(64, 16);
    WriteU32(r, 0xAAAAAAAA);
    WriteU32(r + 4, word);
    WriteU32(r + 8, object);
    kit::StoreU8(base, r + 12, routing);
    kit::StoreU8(base, r + 16, extra);
    WriteU32(r + 48, 0xFFFFFFFF);
    return r;
  }
  // A drawable whose slot 1 answers `depth`.
  uint32_t Drawable(float depth) {
    const uint32_t vtable = Allocate(16);
    const uint32_t fn = 0x82740000 + 0x10 * static_cast<uint32_t>(drawables.size());
    WriteU32(vtable + 4, fn);
    Fake(fn, "depth", [depth](kit::PPCContext& c, uint8_t*) { c.f1.f64 = depth; });
    const uint32_t d = Allocate(16);
    WriteU32(d, vtable);
    drawables.push_back(d);
    return d;
  }
  uint32_t Count(uint32_t list) { return ReadU32(view + list + 12); }
  uint32_t Element(uint32_t list, uint32_t i, uint32_t size) { return ReadU32(view + list + 16) + size * i; }
  void SetDrawables(const std::vector<uint32_t>& objects) {
    const uint32_t data = Allocate(4 * static_cast<uint32_t>(objects.size()) + 4);
    for (uint32_t i = 0; i < objects.size(); ++i) WriteU32(data + 4 * i, objects[i]);
    WriteU32(view + 3496 + 4, static_cast<uint32_t>(objects.size()));
    WriteU32(view + 3496 + 12, static_cast<uint32_t>(objects.size()));
    WriteU32(view + 3496 + 16, data);
  }
  // The merged list as names: "o<depth>" for drawables, "r<depth>" for record entries.
  std::vector<std::string> Merged() {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < Count(3476); ++i) {
      const uint32_t p = ReadU32(Element(3476, i, 4));
      if (std::find(drawables.begin(), drawables.end(), p) != drawables.end()) {
        out.push_back("o" + std::to_string(static_cast<int>(depth_of_drawable(p))));
      } else {
        out.push_back("r" + std::to_string(static_cast<int>(ReadF32(ReadU32(p + 8) + 180))));
      }
    }
    return out;
  }
  float depth_of_drawable(uint32_t d) { return static_cast<float>(RunF(ReadU32(ReadU32(d) + 4), d)); }
  uint32_t view = 0, projection = 0;
  std::vector<uint32_t> drawables;
};

TEST_F(RenderViewListTest, RecordsAreRoutedByTheirFlags) {
  struct Case {
    uint8_t routing, extra;
    uint32_t main, far, special, extra_list;
  };
  const Case cases[] = {{0x00, 0x00, 1, 0, 0, 0}, {0x00, 0x03, 1, 0, 0, 1}, {0x00, 0x08, 1, 0, 0, 0},
                        {0x02, 0x03, 0, 1, 0, 0}, {0x06, 0x03, 0, 0, 1, 0}, {0x04, 0x00, 0, 0, 1, 0}};
  for (const Case& c : cases) {
    for (const uint32_t list : {3220u, 3240u, 3260u, 3280u}) WriteU32(view + list + 12, 0);
    const uint32_t object = Object(1.0f);
    Run(0x82334828, view, Record(object, c.routing, c.extra, 7));
    EXPECT_EQ(Count(3220), c.main) << int{c.routing} << "/" << int{c.extra};
    EXPECT_EQ(Count(3240), c.far) << int{c.routing};
    EXPECT_EQ(Count(3260), c.special) << int{c.routing};
    EXPECT_EQ(Count(3280), c.extra_list) << int{c.routing} << "/" << int{c.extra};
  }
  const uint32_t filed = Element(3220, 0, 64);
  EXPECT_EQ(ReadU32(filed), 0x8200B870u) << "the vtable stays the vector's";
  EXPECT_EQ(ReadU32(filed + 4), 7u);
  EXPECT_EQ(ReadU32(Element(3260, 0, 12) + 4), 7u);
  kit::StoreU8(base, 0x8265F298, 1);
  Run(0x82334828, view, Record(Object(1.0f), 0x04));
  EXPECT_EQ(Count(3260), 1u) << "no special entries in the other render mode";
}

TEST_F(RenderViewListTest, TheDebugGateFilesOnlyTheAcceptedRecord) {
  kit::StoreU8(base, 0x825BE029, 1);
  WriteU32(0x825BE02C, 0);
  WriteU32(0x825BE030, 2);
  std::vector<uint32_t> objects;
  for (int i = 0; i < 5; ++i) {
    objects.push_back(Object(1.0f));
    Run(0x82334828, view, Record(objects.back()));
  }
  ASSERT_EQ(Count(3220), 1u);
  EXPECT_EQ(ReadU32(Element(3220, 0, 64) + 8), objects[2]);
  EXPECT_EQ(ReadU32(0x825BE02C), 5u);
}

TEST_F(RenderViewListTest, SetAtGrowsOverEmptyRecords) {
  const uint32_t list = view + 3280;
  Run(0x82331608, list, 3u, Record(Object(1.0f), 0, 0, 9));
  EXPECT_EQ(ReadU32(list + 12), 4u);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t r = ReadU32(list + 16) + 64 * i;
    EXPECT_EQ(ReadU32(r), 0x8200B870u);
    EXPECT_EQ(ReadU32(r + 4) | ReadU32(r + 8), 0u);
  }
  EXPECT_EQ(ReadU32(ReadU32(list + 16) + 64 * 3 + 4), 9u);
}

TEST_F(RenderViewListTest, ResizeGrowsByAnEighthAndDestroysWhatLeaves) {
  const uint32_t list = view + 3220;
  Run(0x82330700, list, 40u, 0u);
  EXPECT_EQ(ReadU32(list + 4), 40u);
  Run(0x82330700, list, 41u, 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(list + 4), 45u);
  Run(0x82330700, list, 39u, 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(ReadU32(list + 16) + 64 * 40), 0x8200AFF4u);
  EXPECT_EQ(ReadU32(ReadU32(list + 16) + 64 * 38), 0x8200B870u);
  Run(0x82330700, list, 0u, 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(list + 16), 0u);
  EXPECT_EQ(ReadU32(list + 4), 0u);
}

TEST_F(RenderViewListTest, EntriesOfObjectsExcludedFromLightsAreSkipped) {
  const uint32_t lit = Object(1.0f), excluded = Object(1.0f, 0x04000000);
  for (const uint32_t fn : {0x82333A98u, 0x82333998u, 0x82333A18u}) {
    Run(fn, view, Record(lit, 0, 0, 3));
    Run(fn, view, Record(excluded));
  }
  EXPECT_EQ(Count(3376), 1u);
  EXPECT_EQ(Count(3356), 1u);
  EXPECT_EQ(Count(3336), 1u);
  EXPECT_EQ(ReadU32(Element(3336, 0, 12) + 8), lit);
  Run(0x82333B18, view, Record(excluded));
  EXPECT_EQ(Count(3260), 1u) << "the flagged list takes any object";
  Run(0x82331FB8, view, Record(excluded, 0, 0, 5));
  Run(0x82332040, view, Record(excluded, 0, 0, 6));
  ASSERT_EQ(Count(3456), 1u);
  ASSERT_EQ(Count(3476), 1u);
  const uint32_t pooled = ReadU32(Element(3456, 0, 4));
  EXPECT_EQ(ReadU32(pooled), 0x8200B870u);
  EXPECT_EQ(ReadU32(pooled + 4), 5u);
  EXPECT_EQ(ReadU32(ReadU32(Element(3476, 0, 4)) + 4), 6u);
  EXPECT_EQ(ReadU32(view + 3516 + 20), 2u) << "both from the view's entry pool";
}

TEST_F(RenderViewListTest, BlocksComeInPagesOf32) {
  Fake(0x82314238, "ViewBlock::ViewBlock");
  std::vector<uint32_t> blocks;
  for (int i = 0; i < 33; ++i) blocks.push_back(static_cast<uint32_t>(Run(0x82331520, view)));
  EXPECT_EQ(blocks[31], blocks[0] + 31 * 832);
  EXPECT_EQ(ReadU32(view + 3540 + 12), 2u);
  EXPECT_EQ(blocks[32], ReadU32(ReadU32(view + 3540 + 16) + 4));
  EXPECT_EQ(CallCount("ViewBlock::ViewBlock"), 33);
  Fake(0x823142D0, "ViewBlock::~ViewBlock");
  Run(0x8232ED50, view + 3540);
  EXPECT_EQ(CallCount("ViewBlock::~ViewBlock"), 33);
  EXPECT_EQ(ReadU32(view + 3540 + 20), 0u);
  EXPECT_EQ(Run(0x82331520, view), blocks[0]) << "pages are kept";
}

TEST_F(RenderViewListTest, TheMergeInterleavesRecordsAndDrawablesFarToNear) {
  SetDrawables({Drawable(9), Drawable(5), Drawable(1)});
  Run(0x82334828, view, Record(Object(7), 0x02));
  Run(0x82334828, view, Record(Object(5), 0x02));
  Run(0x82333260, view);
  EXPECT_EQ(Merged(), (std::vector<std::string>{"o9", "r7", "r5", "o5", "o1"}));
  EXPECT_EQ(ReadU32(view + 3496 + 12), 0u);
}

TEST_F(RenderViewListTest, TheMergeOfNoRecordsTakesEveryDrawable) {
  SetDrawables({Drawable(3), Drawable(2)});
  Run(0x82333260, view);
  EXPECT_EQ(Merged(), (std::vector<std::string>{"o3", "o2"}));
  EXPECT_EQ(ReadU32(view + 3496 + 12), 0u);
}

TEST_F(RenderViewListTest, TheMergeAgreesWithAModelOnRandomLists) {
  std::mt19937 random(17);
  for (int round = 0; round < 20; ++round) {
    drawables.clear();
    WriteU32(view + 3240 + 12, 0);
    WriteU32(view + 3476 + 12, 0);
    std::vector<int> object_depths, record_depths;
    for (int i = static_cast<int>(random() % 6); i > 0; --i) object_depths.push_back(static_cast<int>(random() % 8));
    for (int i = static_cast<int>(random() % 6); i > 0; --i) record_depths.push_back(static_cast<int>(random() % 8));
    std::sort(object_depths.rbegin(), object_depths.rend());
    std::sort(record_depths.rbegin(), record_depths.rend());
    std::vector<uint32_t> list;
    for (const int d : object_depths) list.push_back(Drawable(static_cast<float>(d)));
    SetDrawables(list);
    for (const int d : record_depths) Run(0x82334828, view, Record(Object(static_cast<float>(d)), 0x02));
    Run(0x82333260, view);
    std::vector<std::string> model;
    size_t o = 0;
    for (const int r : record_depths) {
      while (o < object_depths.size() && object_depths[o] > r) model.push_back("o" + std::to_string(object_depths[o++]));
      model.push_back("r" + std::to_string(r));
    }
    while (o < object_depths.size()) model.push_back("o" + std::to_string(object_depths[o++]));
    EXPECT_EQ(Merged(), model) << "round " << round;
  }
}

TEST_F(RenderViewListTest, TheMainListIsOrderedNearToFarOnRequest) {
  // The view matrix takes z as the depth; objects sit at z = their box centre.
  for (uint32_t i = 0; i < 16; ++i) WriteF32(projection + 368 + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  WriteF32(0x8200134C, 0.5f);
  std::vector<float> depths = {4, 1, 3, 2};
  for (const float z : depths) {
    const uint32_t o = Object(99);
    WriteF32(o + 88, z);
    WriteF32(o + 104, z);
    Run(0x82334828, view, Record(o));
  }
  Run(0x82334A50, view);
  EXPECT_EQ(ReadF32(ReadU32(Element(3220, 0, 64) + 8) + 180), 99.0f) << "off: nothing happens";
  kit::StoreU8(base, 0x825BE05A, 1);
  Run(0x82334A50, view);
  std::vector<float> order;
  for (uint32_t i = 0; i < 4; ++i) order.push_back(ReadF32(ReadU32(Element(3220, i, 64) + 8) + 180));
  EXPECT_EQ(order, (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(RenderViewListTest, AnObjectsDepthIsItsBoxCentreInViewSpace) {
  const uint32_t matrix = Allocate(64, 16);
  for (uint32_t i = 0; i < 16; ++i) WriteF32(matrix + 4 * i, 0.0f);
  WriteF32(matrix + 8, 1.0f);        // x to z
  WriteF32(matrix + 16 + 8, 2.0f);   // y to z, twice
  WriteF32(matrix + 48 + 8, 10.0f);  // translation
  WriteF32(0x8200134C, 0.5f);
  WriteF32(0x8200AB70, 500.0f);
  const uint32_t o = Object(0);
  WriteWords(o + 80, {0, 0, 0, 0});
  WriteF32(o + 96, 2.0f);
  WriteF32(o + 100, 4.0f);
  WriteF32(o + 184, 0.25f);
  Run(0x8232E090, o, matrix);
  EXPECT_EQ(ReadF32(o + 180), 1.0f + 2.0f * 2.0f + 10.0f + 0.25f);
  WriteU32(o + 112, 0x01000000);
  Run(0x8232E090, o, matrix);
  EXPECT_EQ(ReadF32(o + 180), 500.25f) << "a fixed-depth object ignores the matrix";
}

}  // namespace
}  // namespace veskara::guest
