// Ordering of draw records and drawables by view depth, against a model on random lists.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "strings/tests/engine_test.h"

namespace veskara::testing {
namespace {

constexpr uint32_t kFarToNear = 0x82333B98, kNearToFar = 0x82333DC0, kDrawables = 0x82333CA0;
constexpr uint32_t kFarPush = 0x8232E6C0, kNearPush = 0x8232E8C0, kDrawablePush = 0x8232E808;
constexpr uint32_t kDepthSlot = 0x82130004;  // slot 1 of the drawables' vtable

class DepthSortTest : public EngineTest {
 protected:
  void SetUp() override {
    drawable_vtable_ = FakeVtable(0x82130000, 4);
    Fake(kDepthSlot, "Drawable::Depth", [this](kit::PPCContext& c, uint8_t*) { c.f1.f64 = ReadF32(c.r3.u32 + 0x40); });
  }
  // Records with ids 0.. in +4 and objects whose depth (+180) is the given key; every record's
  // vtable word is a marker a value copy must never touch.
  uint32_t Records(const std::vector<float>& keys) {
    const uint32_t first = Allocate(64 * uint32_t(keys.size()) + 64, 16);
    for (uint32_t i = 0; i < keys.size(); ++i) {
      const uint32_t object = Allocate(192, 16);
      WriteF32(object + 180, keys[i]);
      WriteU32(first + 64 * i, 0xFEED0000 + i);
      WriteU32(first + 64 * i + 4, i);
      WriteU32(first + 64 * i + 8, object);
      WriteU32(first + 64 * i + 48, 1000 + i);
      WriteU8(first + 64 * i + 12, static_cast<uint8_t>(i));
    }
    return first;
  }
  std::vector<uint32_t> RecordIds(uint32_t first, size_t n) {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < n; ++i) {
      EXPECT_EQ(ReadU32(first + 64 * i), 0xFEED0000 + i) << "the vtable word stays";
      const uint32_t id = ReadU32(first + 64 * i + 4);
      EXPECT_EQ(ReadU32(first + 64 * i + 48), 1000 + id) << "the value moves as a whole";
      EXPECT_EQ(kit::LoadU8(base, first + 64 * i + 12), static_cast<uint8_t>(id));
      ids.push_back(id);
    }
    return ids;
  }
  uint32_t Drawables(const std::vector<float>& keys) {
    const uint32_t first = Allocate(4 * uint32_t(keys.size()) + 4, 16);
    for (uint32_t i = 0; i < keys.size(); ++i) {
      const uint32_t object = Allocate(0x48, 16);
      WriteU32(object, drawable_vtable_);
      WriteF32(object + 0x40, keys[i]);
      WriteU32(object + 0x44, i);
      WriteU32(first + 4 * i, object);
    }
    return first;
  }
  std::vector<uint32_t> DrawableIds(uint32_t first, size_t n) {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < n; ++i) ids.push_back(ReadU32(ReadU32(first + 4 * i) + 0x44));
    return ids;
  }
  // Sorts keys with the routine and gives the ids in their new order.
  std::vector<uint32_t> Sort(uint32_t routine, const std::vector<float>& keys, int32_t budget) {
    const uint32_t n = static_cast<uint32_t>(keys.size());
    if (routine == kDrawables) {
      const uint32_t first = Drawables(keys);
      Run(routine, first, first + 4 * n, static_cast<uint32_t>(budget), 0u);
      return DrawableIds(first, n);
    }
    const uint32_t first = Records(keys);
    Run(routine, first, first + 64 * n, static_cast<uint32_t>(budget), 0u);
    return RecordIds(first, n);
  }
  uint32_t drawable_vtable_ = 0;
};

// The model: keys in order (far to near: descending), ties in their original order when the list
// is short enough for the insertion sort alone.
std::vector<uint32_t> Model(const std::vector<float>& keys, bool far_to_near) {
  std::vector<uint32_t> ids(keys.size());
  for (uint32_t i = 0; i < ids.size(); ++i) ids[i] = i;
  std::stable_sort(ids.begin(), ids.end(), [&](uint32_t a, uint32_t b) {
    return far_to_near ? keys[a] > keys[b] : keys[a] < keys[b];
  });
  return ids;
}

TEST_F(DepthSortTest, ThreeRecordsComeOutInEitherOrder) {
  EXPECT_EQ(Sort(kNearToFar, {3, 1, 2}, 3), (std::vector<uint32_t>{1, 2, 0}));
  EXPECT_EQ(Sort(kFarToNear, {3, 1, 2}, 3), (std::vector<uint32_t>{0, 2, 1}));
  EXPECT_EQ(Sort(kDrawables, {3, 1, 2}, 3), (std::vector<uint32_t>{0, 2, 1}));
  EXPECT_EQ(Sort(kFarToNear, {}, 0), (std::vector<uint32_t>{}));
  EXPECT_EQ(Sort(kNearToFar, {5}, 1), (std::vector<uint32_t>{0}));
}

TEST_F(DepthSortTest, RandomListsAgreeWithTheModelAndShortListsKeepTiesInOrder) {
  std::mt19937 random(17);
  for (const uint32_t routine : {kFarToNear, kNearToFar, kDrawables}) {
    const bool far_to_near = routine != kNearToFar;
    for (const uint32_t n : {2u, 7u, 31u, 32u, 33u, 41u, 64u, 200u}) {
      for (const bool ties : {false, true}) {
        for (const int32_t budget : {int32_t(n), 0}) {
          std::vector<float> keys(n);
          for (float& k : keys) k = ties ? float(random() % 4) : float(random() % 100000) / 7.0f;
          const std::vector<uint32_t> got = Sort(routine, keys, budget);
          const std::vector<uint32_t> model = Model(keys, far_to_near);
          SCOPED_TRACE(std::to_string(routine) + " n=" + std::to_string(n) + " budget=" + std::to_string(budget));
          if (n <= 32) {
            EXPECT_EQ(got, model);  // the insertion sort alone: ties keep their order
            continue;
          }
          std::vector<float> got_keys, model_keys;
          for (const uint32_t id : got) got_keys.push_back(keys[id]);
          for (const uint32_t id : model) model_keys.push_back(keys[id]);
          EXPECT_EQ(got_keys, model_keys);
          std::vector<uint32_t> sorted_ids = got;
          std::sort(sorted_ids.begin(), sorted_ids.end());
          for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(sorted_ids[i], i) << "every element once";
        }
      }
    }
  }
}

TEST_F(DepthSortTest, ANaNDepthNeverMovesInFrontOfAnother) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(Sort(kNearToFar, {nan, 3, 1, 2}, 4), (std::vector<uint32_t>{0, 2, 3, 1}));
  EXPECT_EQ(Sort(kFarToNear, {1, nan, 3}, 3), (std::vector<uint32_t>{2, 0, 1}));
}

TEST_F(DepthSortTest, HeapInsertionStopsAtAnEqualParentAndEndsTheTemporary) {
  // Heap of far-to-near records (smallest key on top): 1, 4, 4; the value 4 goes into hole 2.
  struct Case {
    uint32_t routine;
    std::vector<float> heap;
    int32_t hole, top;
    float value;
    std::vector<uint32_t> ids;  // the ids of the heap afterwards; 9 is the value
  };
  const std::vector<Case> cases = {
      {kFarPush, {1, 4, 4}, 2, 0, 4, {0, 1, 9}},   // equal to its parent: stays
      {kFarPush, {1, 4, 4}, 2, 0, 0, {9, 1, 0}},   // smaller than all: rises to the top
      {kFarPush, {1, 4, 4}, 2, 2, 0, {0, 1, 9}},   // hole at the top: written in place
      {kNearPush, {9, 4, 4}, 2, 0, 9, {0, 1, 9}},  // largest on top: equal stays
      {kNearPush, {9, 4, 4}, 2, 0, 10, {9, 1, 0}},
      {kFarPush, {1, 4, 4}, 2, 0, std::numeric_limits<float>::quiet_NaN(), {9, 1, 0}},  // a NaN keeps rising
  };
  for (const Case& c : cases) {
    const uint32_t first = Records(c.heap);
    const uint32_t value = Records({c.value});
    WriteU32(value + 4, 9);
    WriteU32(value + 48, 1009);
    WriteU8(value + 12, 9);
    Run(c.routine, first, static_cast<uint32_t>(c.hole), static_cast<uint32_t>(c.top), value);
    EXPECT_EQ(RecordIds(first, c.heap.size()), c.ids);
    EXPECT_EQ(ReadU32(value), 0x8200AFF4u) << "the temporary is left destroyed";
  }
  const uint32_t drawables = Drawables({1, 4, 4});
  const uint32_t value = Drawables({4});
  Run(kDrawablePush, drawables, 2u, 0u, ReadU32(value));
  EXPECT_EQ(ReadU32(drawables + 8), ReadU32(value));
}

TEST_F(DepthSortTest, SwapAndRotateMoveValuesAndLeaveVtableWords) {
  const uint32_t first = Records({0, 1, 2, 3, 4});
  Run(0x82330E70, first, first + 64 * 4);
  EXPECT_EQ(RecordIds(first, 5), (std::vector<uint32_t>{4, 1, 2, 3, 0}));
  Run(0x8232F660, first, first + 64 * 3, first + 64 * 5);
  EXPECT_EQ(RecordIds(first, 5), (std::vector<uint32_t>{3, 0, 4, 1, 2}));
}

}  // namespace
}  // namespace veskara::testing
