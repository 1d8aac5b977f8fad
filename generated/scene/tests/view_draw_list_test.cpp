// The view's draw list: far-to-near records and drawables merged, each record followed by an
// entry for every light that reaches it, and the entries of the view lights.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

class ViewDrawListTest : public kit::testing::GuestTest {
 protected:
  static constexpr uint32_t kLighting = 0x82643410;
  ViewDrawListTest() {
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = Allocate(c.r3.u32 + 16, 16); });
    Fake(0x82335C88, "Heap::Realloc", [this](kit::PPCContext& c, uint8_t* b) {
      const uint32_t fresh = Allocate(c.r4.u32 + 16, 16);
      if (c.r3.u32 != 0) std::memmove(b + fresh, b + c.r3.u32, c.r4.u32);
      c.r3.u64 = fresh;
    });
    Fake(0x820A7DE8, "PtrArray::Grow", [this](kit::PPCContext& c, uint8_t* b) {
      const uint32_t data = Allocate(4 * c.r4.u32 + 16);
      if (const uint32_t old = ReadU32(c.r3.u32 + 12)) std::memmove(b + data, b + old, 4 * ReadU32(c.r3.u32 + 8));
      WriteU32(c.r3.u32 + 12, data);
      WriteU32(c.r3.u32, c.r4.u32);
    });
    Fake(0x823DBD80, "SceneLighting::LightCount", [this](kit::PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, kLighting);
      c.r3.u64 = lights.size();
    });
    Fake(0x823DBD88, "SceneLighting::LightSlot", [this](kit::PPCContext& c, uint8_t*) {
      c.r3.u64 = light_slots + 4 * c.r4.u32;
    });
    Fake(0x823B1008, "Aabb::Intersects", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = boxes_meet ? 128 : 0; });
    light_slots = Allocate(64);
    view = View();
    WriteU32(0x825BDF50, view);
  }
  uint32_t View() {
    const uint32_t v = Allocate(4000, 16);
    WriteU32(v + 3516, 32);
    WriteU32(v + 3516 + 8, 4);
    return v;
  }
  uint32_t Light(uint32_t pass_record, uint32_t mask, uint32_t groups = 0, bool bounded = false) {
    const uint32_t l = Allocate(800, 16);
    WriteU32(l + 792, pass_record);
    WriteU32(l + 520, mask);
    WriteU32(l + 512, groups);
    kit::StoreU8(base, l + 784, bounded ? 1 : 0);
    return l;
  }
  void SetLights(std::vector<uint32_t> list) {
    lights = std::move(list);
    for (uint32_t i = 0; i < lights.size(); ++i) WriteU32(light_slots + 4 * i, lights[i]);
  }
  // A far-to-near record at `depth` with its light mask, group bits and flags word.
  void AddRecord(float depth, uint32_t mask, uint16_t groups = 0, uint32_t flags = 0, uint32_t word = 1) {
    records.push_back({depth, mask, groups, flags, word});
  }
  void File() {
    const uint32_t data = Allocate(64 * static_cast<uint32_t>(records.size()) + 64, 16);
    for (uint32_t i = 0; i < records.size(); ++i) {
      const auto& r = records[i];
      const uint32_t object = Allocate(192, 16);
      WriteF32(object + 180, r.depth);
      names[object] = "r" + std::to_string(static_cast<int>(r.depth));
      const uint32_t rec = data + 64 * i;
      WriteU32(rec + 4, r.word);
      WriteU32(rec + 8, object);
      WriteU32(rec + 12, r.flags);
      kit::StoreU16(base, rec + 16, r.groups);
      WriteU32(rec + 20, r.mask);
    }
    WriteU32(view + 3240 + 12, static_cast<uint32_t>(records.size()));
    WriteU32(view + 3240 + 16, data);
  }
  void SetDrawables(std::vector<float> depths) {
    const uint32_t data = Allocate(4 * static_cast<uint32_t>(depths.size()) + 4);
    for (uint32_t i = 0; i < depths.size(); ++i) {
      const uint32_t vtable = Allocate(16);
      const uint32_t fn = 0x82740000 + 0x10 * i;
      WriteU32(vtable + 4, fn);
      const float d = depths[i];
      Fake(fn, "depth", [d](kit::PPCContext& c, uint8_t*) { c.f1.f64 = d; });
      const uint32_t o = Allocate(16);
      WriteU32(o, vtable);
      names[o] = "o" + std::to_string(static_cast<int>(d));
      WriteU32(data + 4 * i, o);
    }
    WriteU32(view + 3496 + 12, static_cast<uint32_t>(depths.size()));
    WriteU32(view + 3496 + 16, data);
  }
  // The draw list of a view: drawables by name, entries as "name:pass word".
  std::vector<std::string> DrawList(uint32_t v) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < ReadU32(v + 3476 + 12); ++i) {
      const uint32_t p = ReadU32(ReadU32(v + 3476 + 16) + 4 * i);
      if (names.count(p)) {
        out.push_back(names[p]);
      } else {
        out.push_back(names[ReadU32(p + 8)] + ":" + std::to_string(ReadU32(p + 4)));
      }
    }
    return out;
  }
  struct Rec {
    float depth;
    uint32_t mask;
    uint16_t groups;
    uint32_t flags, word;
  };
  uint32_t view = 0, light_slots = 0;
  bool boxes_meet = true;
  std::vector<uint32_t> lights;
  std::vector<Rec> records;
  std::map<uint32_t, std::string> names;
};

TEST_F(ViewDrawListTest, RecordsAreFollowedByTheLightsThatReachThem) {
  SetLights({Light(0x100, 0x1), Light(0x200, 0x2), Light(0x400, 0x3, 0x8)});
  AddRecord(7, 0x1);
  AddRecord(5, 0x2, 0x8);
  AddRecord(4, 0x3, 0, 0x1000, 0x11);
  File();
  SetDrawables({9, 5, 1});
  Run(0x82333488, view);
  EXPECT_EQ(DrawList(view), (std::vector<std::string>{"o9", "r7:1", "r7:257", "r5:1", "r5:513", "r5:1025", "o5",
                                                      "r4:17", "o1"}));
  EXPECT_EQ(ReadU32(view + 3496 + 12), 0u);
  EXPECT_EQ(ReadU32(ReadU32(view + 3240 + 16) + 4), 0x401u) << "the last light's pass word stays";
  EXPECT_EQ(ReadU32(ReadU32(view + 3240 + 16) + 128 + 4), 0x11u) << "an unlit record keeps its word";
}

TEST_F(ViewDrawListTest, BoundedLightsNeedTheBoxesToMeet) {
  SetLights({Light(0x100, 0x1, 0, true)});
  AddRecord(3, 0x1);
  File();
  boxes_meet = false;
  Run(0x82333488, view);
  EXPECT_EQ(DrawList(view), (std::vector<std::string>{"r3:1"}));
  EXPECT_EQ(CallCount("Aabb::Intersects"), 1);
}

TEST_F(ViewDrawListTest, ViewLightsAddTheirEntriesToTheCurrentView) {
  const uint32_t current = View();
  WriteU32(0x825BDF50, current);
  WriteU32(view + 3716, Light(0x800, 0x4));
  WriteU32(view + 3720, Light(0x1000, 0x1));
  AddRecord(2, 0x5, 0x4, 0x1000);
  AddRecord(1, 0x5, 0x0);
  File();
  Run(0x82333488, view);
  EXPECT_EQ(DrawList(view), (std::vector<std::string>{"r2:1", "r1:1"}));
  EXPECT_EQ(DrawList(current), (std::vector<std::string>{"r2:2049", "r2:4097"}));
}

TEST_F(ViewDrawListTest, WithoutRecordsEveryDrawableIsDrawn) {
  SetDrawables({3, 2});
  Run(0x82333488, view);
  EXPECT_EQ(DrawList(view), (std::vector<std::string>{"o3", "o2"}));
  EXPECT_EQ(ReadU32(view + 3496 + 12), 0u);
}

TEST_F(ViewDrawListTest, SortingRefreshesDepthsAndOrdersFarToNear) {
  const uint32_t projection = Allocate(816, 16);
  WriteU32(view + 3588, projection);
  Fake(0x8232E090, "ComputeViewSortKey", [this](kit::PPCContext& c, uint8_t*) {
    WriteF32(c.r3.u32 + 180, ReadF32(c.r3.u32 + 180) * 2);
  });
  AddRecord(1, 0);
  AddRecord(3, 0);
  AddRecord(2, 0);
  File();
  SetDrawables({});
  Run(0x82334930, view);
  std::vector<float> depths;
  for (uint32_t i = 0; i < 3; ++i) depths.push_back(ReadF32(ReadU32(ReadU32(view + 3240 + 16) + 64 * i + 8) + 180));
  EXPECT_EQ(depths, (std::vector<float>{6, 4, 2}));
  for (const auto& call : call_log()) {
    if (call.name == "ComputeViewSortKey") {
      EXPECT_EQ(call.r4, projection + 368);
    }
  }
}

}  // namespace
}  // namespace veskara::guest
