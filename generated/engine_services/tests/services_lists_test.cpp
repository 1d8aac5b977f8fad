// The engine services' transform-sync queue and link array.

#include "engine_services/engine_services.h"
#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

constexpr uint32_t kServices = 0x82642A5C;

class ServicesListsTest : public kit::testing::GuestTest {
 protected:
  void Array(uint32_t offset, std::initializer_list<uint32_t> items) {
    const uint32_t data = Allocate(64);
    uint32_t i = 0;
    for (const uint32_t item : items) WriteU32(data + 4 * i++, item);
    WriteWords(kServices + offset, {16, 4, i, data});
  }
  std::vector<uint32_t> Items(uint32_t offset) const {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < ReadU32(kServices + offset + 8); ++i) out.push_back(ReadU32(ReadU32(kServices + offset + 12) + 4 * i));
    return out;
  }
};

TEST_F(ServicesListsTest, ObjectsThatKeepSyncingStayQueued) {
  Fake(0x82370C58, "Body::ComputeWorldTransform");
  Fake(0x82345048, "SpatialObject::SetTransform");
  Fake(0x823364F0, "EngineObject::SyncHandleState");
  const uint32_t vtable = Allocate(128);
  WriteU32(vtable + 64, 0x82710000);
  Fake(0x82710000, "notify");
  const auto body = [&](uint8_t keep, bool attached) {
    const uint32_t b = Allocate(256);
    WriteU32(b, vtable);
    WriteU8(b + 217, keep);
    WriteU32(b + 248, 0xA0);
    if (attached) {
      const uint32_t spatial = Allocate(512);
      WriteU32(spatial + 36, 0xC9);
      WriteU32(b + 160, spatial);
    }
    return b;
  };
  const uint32_t keeps = body(1, true), once = body(0, true), none = body(1, false);
  Array(168, {once, keeps, none});
  Run(0x82341A10, kServices);
  EXPECT_EQ(Items(168), std::vector<uint32_t>{keeps});
  EXPECT_EQ(ReadU32(once + 248), 0x80u);
  EXPECT_EQ(ReadU32(keeps + 248), 0xA0u);
  EXPECT_EQ(ReadU32(ReadU32(keeps + 160) + 36), 0xC1u) << "the attached object is no longer relative";
  EXPECT_EQ(CallCount("notify"), 2u);
}

TEST_F(ServicesListsTest, RemovingLinksDeletesOnlyTheOwnedOnes) {
  Fake(0x823A8E58, "GroupLink::Destroy");
  const uint32_t object = 0x51000000;
  const auto link = [&](uint32_t first, uint32_t second, uint8_t owned) {
    const uint32_t l = Allocate(32);
    WriteWords(l, {0, first, second});
    WriteU8(l + 30, owned);
    return l;
  };
  const uint32_t owned = link(object, 0, 1), borrowed = link(0x52000000, object, 0), other = link(1, 2, 1);
  Array(184, {owned, other, borrowed});
  Run(0x82341950, kServices, object);
  EXPECT_EQ(Items(184), std::vector<uint32_t>{other});
  EXPECT_EQ(CallCount("GroupLink::Destroy"), 1u);
  EXPECT_EQ(call_log()[0].r3, owned);
  Run(0x823418B0, kServices, 0x53000000u);  // not in the array: nothing happens
  EXPECT_EQ(Items(184), std::vector<uint32_t>{other});
}

}  // namespace
}  // namespace veskara::guest
