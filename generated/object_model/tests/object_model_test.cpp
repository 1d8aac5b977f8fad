#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"
#include "object_model/checked_cast.h"
#include "object_model/game_flags.h"

namespace veskara::guest {
namespace {

using ObjectModelTest = kit::testing::GuestTest;

// ---- Game flags ----

struct FlagCase {
  uint32_t id;
  bool valid;
  uint32_t word;  // byte offset of the word in the set
  uint32_t mask;
};

TEST_F(ObjectModelTest, FourThousandFlagIdsMapToTheirWordAndBit) {
  const FlagCase cases[] = {
      {0xF3300001, true, 0, 0x1},
      {0xF3300021, true, 4, 0x1},
      {0xF3300020, true, 0, 0x80000000},
      {0xF3301000, true, 127 * 4, 0x80000000},
      {0xF3301001, false, 0, 0},  // one past the last flag
      {0xF3300000, false, 0, 0},  // one below the first: refused by the signed check
      {0x00000001, false, 0, 0},  // refused by the range check of the locate routine
      {0x73300001, false, 0, 0},
      {0xFFFFFFFF, false, 0, 0},  // no flag
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id);
    const uint32_t set = Allocate(512);
    Run(0x820944B0, set, c.id);  // Set
    for (uint32_t w = 0; w < 512; w += 4) {
      EXPECT_EQ(ReadU32(set + w), c.valid && w == c.word ? c.mask : 0u) << "word at +" << w;
    }
    EXPECT_EQ(Run(0x82094A58, set, c.id) & 0xFFFFFFFF, c.valid ? 1u : 0u);  // Test
    Run(0x820944B0, set, c.id);  // setting twice changes nothing
    if (c.valid) {
      EXPECT_EQ(ReadU32(set + c.word), c.mask);
    }
    Run(0x82094550, set, c.id);  // Clear
    for (uint32_t w = 0; w < 512; w += 4) EXPECT_EQ(ReadU32(set + w), 0u);
    Run(0x82094550, set, c.id);  // clearing twice changes nothing
    EXPECT_EQ(ReadU32(set + c.word), 0u);
  }
}

TEST_F(ObjectModelTest, FlagOperationsKeepTheOtherBitsOfTheWord) {
  const uint32_t set = Allocate(512);
  WriteU32(set + 8, 0xF0F0F0F0);
  Run(0x820944B0, set, 0xF3300041u + 1);  // bit 65: word 2, mask 0x2
  EXPECT_EQ(ReadU32(set + 8), 0xF0F0F0F2u);
  EXPECT_EQ(Run(0x82094A58, set, 0xF3300041u + 4) & 1, 1u);  // bit 68 (0x10) was set already
  EXPECT_EQ(Run(0x82094A58, set, 0xF3300041u), 0u);          // bit 64 (0x1) is clear
  Run(0x82094550, set, 0xF3300041u + 4);
  EXPECT_EQ(ReadU32(set + 8), 0xF0F0F0E2u);
}

TEST_F(ObjectModelTest, ThirtyTwoFlagWordTakesIdsFromItsOwnBase) {
  const FlagCase cases[] = {
      {0xF3400001, true, 0, 0x1},
      {0xF3400010, true, 0, 0x8000},
      {0xF3400020, true, 0, 0x80000000},
      {0xF3400021, false, 0, 0},
      {0xF3400000, false, 0, 0},
      {0xF3300001, false, 0, 0},  // an id of the large sets
      {0xFFFFFFFF, false, 0, 0},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id);
    const uint32_t word = Allocate(8);
    WriteU32(word + 4, 0x5A5A5A5A);  // the word after is never touched
    Run(0x82094358, word, c.id);
    EXPECT_EQ(ReadU32(word), c.valid ? c.mask : 0u);
    EXPECT_EQ(ReadU32(word + 4), 0x5A5A5A5Au);
    EXPECT_EQ(Run(0x820943F8, word, c.id) & 0xFFFFFFFF, c.valid ? 1u : 0u);
  }
}

TEST_F(ObjectModelTest, LocateStoresTheOutsOnlyForAValidBit) {
  struct LocateCase {
    uint32_t address;
    uint32_t bit;
    uint32_t result, word, mask;
  };
  const LocateCase cases[] = {
      {0x82094960, 0, 1, 0, 0x1},          {0x82094960, 4095, 1, 127, 0x80000000},
      {0x82094960, 37, 1, 1, 0x20},        {0x82094960, 4096, 0, 0xAAAA, 0xBBBB},
      {0x82094960, 0xFFFFFFFF, 0, 0xAAAA, 0xBBBB},
      {0x820945F0, 31, 1, 0, 0x80000000}, {0x820945F0, 5, 1, 0, 0x20},
      {0x820945F0, 32, 0, 0xAAAA, 0xBBBB},
  };
  for (const LocateCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.address << " bit " << c.bit);
    const uint32_t outs = Allocate(8);
    WriteU32(outs, 0xAAAA);
    WriteU32(outs + 4, 0xBBBB);
    EXPECT_EQ(Run(c.address, outs, outs + 4, c.bit) & 0xFFFFFFFF, c.result);
    EXPECT_EQ(ReadU32(outs), c.word);
    EXPECT_EQ(ReadU32(outs + 4), c.mask);
  }
}

// ---- Checked casts ----

constexpr uint32_t kGetType = 0x82120000;
constexpr uint32_t kVtable = 0x82121000;

// A class tree under each target: the target, a class derived from it twice over, and an
// unrelated root with its own child.
class CastTest : public ObjectModelTest {
 protected:
  uint32_t ObjectOfClass(uint32_t descriptor) {
    const uint32_t get_type = kGetType + 0x10 * fakes_;
    const uint32_t vtable = kVtable + 0x10 * fakes_;
    ++fakes_;
    FakeGetType(get_type, descriptor);
    WriteVtable(vtable, {get_type});
    const uint32_t object = Allocate(16);
    WriteU32(object, vtable);
    WriteU32(object + 4, 3);
    return object;
  }
  int fakes_ = 0;
};

TEST_F(CastTest, AcceptsTheTargetAndItsDescendantsOnly) {
  const std::pair<uint32_t, uint32_t> casts[] = {
      {0x8208DC48, 0x82030500},
      {0x8208DCC8, 0x82030A70},
      {0x820915A0, 0x8202E680},
      {0x820949D8, 0x8202FAC4},
  };
  for (const auto& [cast, target] : casts) {
    SCOPED_TRACE(testing::Message() << std::hex << cast);
    const uint32_t root = Allocate(16), child = Allocate(16), grandchild = Allocate(16);
    const uint32_t other_root = Allocate(16), other_child = Allocate(16);
    WriteTypeDescriptor(root, 0);
    WriteTypeDescriptor(target, root);  // the target has a parent of its own
    WriteTypeDescriptor(child, target);
    WriteTypeDescriptor(grandchild, child);
    WriteTypeDescriptor(other_root, 0);
    WriteTypeDescriptor(other_child, other_root);
    const std::pair<uint32_t, bool> objects[] = {
        {target, true},      {child, true},        {grandchild, true},
        {root, false},       {other_root, false},  {other_child, false},
    };
    for (const auto& [descriptor, accepted] : objects) {
      const uint32_t object = ObjectOfClass(descriptor);
      EXPECT_EQ(Run(cast, object) & 0xFFFFFFFF, accepted ? object : 0u) << std::hex << descriptor;
      EXPECT_EQ(ReadU32(object + 4), 3u);  // no count changes
    }
  }
}

TEST_F(CastTest, NullIsRefusedWithoutAVirtualCall) {
  for (const uint32_t cast : {0x8208DC48u, 0x8208DCC8u, 0x820915A0u, 0x820949D8u}) {
    EXPECT_EQ(Run(cast, 0u), 0u);
  }
  EXPECT_TRUE(CallNames().empty());
}

TEST_F(CastTest, TheExactClassMatchesBeforeAnyParentIsRead) {
  // The target descriptor's parent word points into the null page: reading it would fail.
  const uint32_t target = 0x8202E680;
  WriteU32(target, 0x10);
  const uint32_t object = ObjectOfClass(target);
  EXPECT_EQ(Run(0x820915A0, object) & 0xFFFFFFFF, object);
  EXPECT_EQ(CallNames(), std::vector<std::string>{"GetType"});
}

// ---- Reference slot copies ----

constexpr uint32_t kRelease = 0x82122000;
constexpr uint32_t kCountedVtable = 0x82123000;

class CopyAssignTest : public ObjectModelTest {
 protected:
  void SetUp() override {
    ObjectModelTest::SetUp();
    Fake(kRelease, "Release", [this](kit::PPCContext& c, uint8_t*) { released.push_back(c.r3.u32); });
    WriteVtable(kCountedVtable, {0, 0, kRelease});
  }
  uint32_t Counted(uint32_t count) {
    const uint32_t object = Allocate(16);
    WriteU32(object, kCountedVtable);
    WriteU32(object + 4, count);
    return object;
  }
  uint32_t Slot(uint32_t object) {
    const uint32_t slot = Allocate(4);
    WriteU32(slot, object);
    return slot;
  }
  std::vector<uint32_t> released;
};

TEST_F(CopyAssignTest, MovesTheCountsFromTheOldObjectToTheNewOne) {
  struct Case {
    uint32_t old_count, new_count;  // 0: no object there
    bool old_released;
  };
  const Case cases[] = {
      {0, 2, false},  // only the increment
      {2, 0, false},  // the destination ends empty
      {1, 0, true},   // the last reference goes: slot 2 once
      {1, 5, true},
      {3, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.old_count << " " << c.new_count);
    released.clear();
    const uint32_t old_object = c.old_count ? Counted(c.old_count) : 0;
    const uint32_t new_object = c.new_count ? Counted(c.new_count) : 0;
    const uint32_t destination = Slot(old_object), source = Slot(new_object);
    EXPECT_EQ(Run(0x8208F770, destination, source) & 0xFFFFFFFF, destination);
    EXPECT_EQ(ReadU32(destination), new_object);
    EXPECT_EQ(ReadU32(source), new_object);
    if (old_object) {
      EXPECT_EQ(ReadU32(old_object + 4), c.old_count - 1);
    }
    if (new_object) {
      EXPECT_EQ(ReadU32(new_object + 4), c.new_count + 1);
    }
    EXPECT_EQ(released, c.old_released ? std::vector<uint32_t>{old_object} : std::vector<uint32_t>{});
  }
}

TEST_F(CopyAssignTest, CopyingASlotOntoItselfKeepsItsObject) {
  const uint32_t object = Counted(1);
  const uint32_t slot = Slot(object);
  EXPECT_EQ(Run(0x8208F770, slot, slot) & 0xFFFFFFFF, slot);
  EXPECT_EQ(ReadU32(slot), object);
  EXPECT_EQ(ReadU32(object + 4), 1u);
  EXPECT_TRUE(released.empty());
}

}  // namespace
}  // namespace veskara::guest
