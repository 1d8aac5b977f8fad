// A unit object instantiated from a source object.
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;

class UnitInstantiateTest : public kit::testing::GuestTest {
 protected:
  UnitInstantiateTest() {
    vtable = Allocate(128);
    WriteU32(vtable + 8, 0x82730000);
    WriteU32(vtable + 36, 0x82730004);
    WriteU32(vtable + 64, 0x82730008);
    Fake(0x82730000, "release", [this](kit::PPCContext& c, uint8_t*) { released.push_back(c.r3.u32); });
    Fake(0x82730004, "set name");
    Fake(0x82730008, "produce", [this](kit::PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r5.u32, 0xFFFFFFFFu);
      WriteU32(c.r3.u32, made);
      if (made != 0) WriteU32(made + 4, ReadU32(made + 4) + 1);
    });
    Fake(0x82336EB0, "ClassInfo::CreateInstance", [this](kit::PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r4.u32, 0x825597CCu);
      EXPECT_EQ(c.r5.u32, 6u);
      c.r3.u64 = unit;
    });
    for (const auto& [address, name] : std::vector<std::pair<uint32_t, std::string>>{
             {0x82323C10, "UnitObject::Schedule"}, {0x823373E0, "ManagedObject::SetSource"},
             {0x82408148, "ScheduledUnit::SetSource"}, {0x823376E0, "SceneObject::AppendChildRef"},
             {0x82336148, "ViewEntryForwardShifted"}}) {
      Fake(address, name);
    }
    resource = Counted(1);
    made = Counted(1);
    unit = Counted(0);
    source = Allocate(48);
    const uint32_t record = Allocate(48);
    WriteU32(record + 36, resource);
    WriteU32(source + 32, record);
  }
  uint32_t Counted(uint32_t count) {
    const uint32_t o = Allocate(1168, 16);
    WriteU32(o, vtable);
    WriteU32(o + 4, count);
    return o;
  }
  uint32_t vtable = 0, resource = 0, made = 0, unit = 0, source = 0;
  std::vector<uint32_t> released;
};

TEST_F(UnitInstantiateTest, TheProducedObjectComesBackWithTheUnitBeneathIt) {
  const uint32_t out = Allocate(4);
  EXPECT_EQ(Run(0x823245F8, out, source, 5u, 6u, 7u), out);
  EXPECT_EQ(ReadU32(out), made);
  EXPECT_EQ(ReadU32(made + 4), 2u) << "its own and the caller's";
  EXPECT_EQ(ReadU32(resource + 4), 1u);
  EXPECT_EQ(CallNames(), (Names{"produce", "ClassInfo::CreateInstance", "UnitObject::Schedule",
                                "ManagedObject::SetSource", "set name", "ScheduledUnit::SetSource", "set name",
                                "SceneObject::AppendChildRef", "ViewEntryForwardShifted", "release"}));
  EXPECT_EQ(call_log()[5].r3, unit + 512);
  EXPECT_EQ(call_log()[6].r3, made);
  EXPECT_EQ(call_log()[6].r4, 5u);
  EXPECT_EQ(call_log()[6].r5, 7u);
  EXPECT_EQ(call_log()[7].r3, made);
  EXPECT_EQ(released, std::vector<uint32_t>{unit}) << "nothing else holds the new unit in this test";
}

TEST_F(UnitInstantiateTest, WithoutATemplateOrAProductNothingComesBack) {
  const uint32_t out = Allocate(4);
  WriteU32(source + 32, 0);
  Run(0x823245F8, out, source, 5u, 6u, 7u);
  EXPECT_EQ(ReadU32(out), 0u);
  EXPECT_TRUE(CallNames().empty());
  const uint32_t record = Allocate(48);
  WriteU32(record + 36, resource);
  WriteU32(source + 32, record);
  made = 0;
  Run(0x823245F8, out, source, 5u, 6u, 7u);
  EXPECT_EQ(ReadU32(out), 0u);
  EXPECT_EQ(CallCount("SceneObject::AppendChildRef"), 0);
}

}  // namespace
}  // namespace veskara::guest
