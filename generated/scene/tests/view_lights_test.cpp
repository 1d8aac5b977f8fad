// The light assignment of a render view: pass records, the main light, the records each light
// is handed, the main light's unreached records and the view lights' entries.
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

class ViewLightsTest : public kit::testing::GuestTest {
 protected:
  ViewLightsTest() {
    Fake(0x82335C38, "Heap::Alloc", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = Allocate(c.r3.u32 + 16, 16); });
    Fake(0x82335C88, "Heap::Realloc", [this](kit::PPCContext& c, uint8_t* b) {
      const uint32_t fresh = Allocate(c.r4.u32 + 16, 16);
      if (c.r3.u32 != 0) std::memmove(b + fresh, b + c.r3.u32, c.r4.u32);
      c.r3.u64 = fresh;
    });
    Fake(0x823DBD80, "SceneLighting::LightCount", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = lights.size(); });
    Fake(0x823DBD88, "SceneLighting::LightSlot", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = slots + 4 * c.r4.u32; });
    Fake(0x823DE5F8, "SceneLighting::AddPassLight", [this](kit::PPCContext& c, uint8_t*) {
      pass_lights.push_back(ReadU32(c.r4.u32));
    });
    Fake(0x82331520, "RenderView::AllocLightPass", [this](kit::PPCContext& c, uint8_t*) { c.r3.u64 = Allocate(832); });
    Fake(0x8232EA08, "SphereRelation", [this](kit::PPCContext& c, uint8_t*) {
      c.r3.u64 = ReadF32(c.r4.u32 + 12) > 0 ? 1 : 0;  // a record with a negative radius is out of range
    });
    slots = Allocate(64);
    view = Allocate(4000, 16);
    WriteU32(0x825BDF50, view);
    light_vtable = Allocate(256);
    for (const uint32_t slot : {35u, 36u, 37u, 41u}) WriteU32(light_vtable + 4 * slot, 0x82730000 + 4 * slot);
    Fake(0x82730000 + 4 * 35, "begin");
    Fake(0x82730000 + 4 * 36, "accept", [this](kit::PPCContext& c, uint8_t*) {
      accepted.push_back(std::to_string(Index(c.r3.u32)) + ":" + std::to_string(c.r4.u32));
    });
    Fake(0x82730000 + 4 * 37, "finish", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Fake(0x82730000 + 4 * 41, "fill pass");
  }
  uint32_t Light(uint32_t flags, uint32_t mask, bool ranged = false) {
    const uint32_t l = Allocate(800, 16);
    WriteU32(l, light_vtable);
    WriteU32(l + 4, 1);
    WriteU32(l + 788, flags);
    WriteU32(l + 520, mask);
    kit::StoreU8(base, l + 784, ranged ? 1 : 0);
    WriteU32(slots + 4 * static_cast<uint32_t>(lights.size()), l);
    lights.push_back(l);
    return l;
  }
  int Index(uint32_t light) const {
    for (size_t i = 0; i < lights.size(); ++i) {
      if (lights[i] == light) return static_cast<int>(i);
    }
    return -1;
  }
  // Records of a list {mask, radius (negative: out of range), group end}.
  std::vector<uint32_t> Records(uint32_t list, std::vector<std::tuple<uint32_t, float, uint32_t>> rows) {
    const uint32_t data = Allocate(64 * static_cast<uint32_t>(rows.size()) + 64, 16);
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < rows.size(); ++i) {
      const uint32_t r = data + 64 * i;
      const uint32_t object = Allocate(192, 16);
      WriteU32(r + 4, 1);
      WriteU32(r + 8, object);
      WriteU32(r + 20, std::get<0>(rows[i]));
      WriteF32(r + 44, std::get<1>(rows[i]));
      WriteU32(r + 48, std::get<2>(rows[i]));
      out.push_back(r);
    }
    WriteU32(view + list + 12, static_cast<uint32_t>(rows.size()));
    WriteU32(view + list + 16, data);
    return out;
  }
  std::vector<uint32_t> Indices(uint32_t list) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < ReadU32(view + list + 8); ++i) out.push_back(ReadU32(ReadU32(view + list + 12) + 4 * i));
    return out;
  }
  uint32_t slots = 0, view = 0, light_vtable = 0;
  std::vector<uint32_t> lights, pass_lights;
  std::vector<std::string> accepted;
};

TEST_F(ViewLightsTest, OnlyTheFirstCandidateBecomesTheMainLight) {
  kit::StoreU8(base, 0x825BE058, 1);
  const uint32_t a = Light(0x0, 1), b = Light(0x800, 1), c = Light(0x800, 1);
  Run(0x82334000, view);
  EXPECT_EQ(kit::LoadU8(base, a + 796), 0u);
  EXPECT_EQ(kit::LoadU8(base, b + 796), 1u);
  EXPECT_EQ(kit::LoadU8(base, c + 796), 0u);
  for (const uint32_t l : {a, b, c}) {
    const uint32_t pass = ReadU32(l + 792);
    ASSERT_NE(pass, 0u);
    EXPECT_EQ(ReadU32(pass + 8), ReadU32(l + 788));
    EXPECT_EQ(ReadU32(l + 4), 1u) << "the iteration's reference is dropped";
  }
  kit::StoreU8(base, 0x825BE058, 0);
  Run(0x82334000, view);
  EXPECT_EQ(kit::LoadU8(base, b + 796), 0u) << "switched off: no main light";
}

TEST_F(ViewLightsTest, RecordsAreHandedOutAndTheMainLightsMissesNoted) {
  kit::StoreU8(base, 0x825BE058, 1);
  const auto opaque = Records(3220, {{1, 1.0f, 0xFFFFFFFF}, {2, 1.0f, 0xFFFFFFFF}, {1, -1.0f, 4}, {1, 1.0f, 0xFFFFFFFF},
                                     {2, 1.0f, 0xFFFFFFFF}});
  const auto blended = Records(3240, {{1, 1.0f, 0xFFFFFFFF}, {1, -1.0f, 0xFFFFFFFF}});
  Light(0x800, 1, true);
  Light(0x100, 1);
  WriteU32(view + 2272, 0x4000);
  Run(0x82334000, view);
  const auto id = [](int light, uint32_t record) { return std::to_string(light) + ":" + std::to_string(record); };
  EXPECT_EQ(accepted, (std::vector<std::string>{id(0, opaque[0]), id(0, blended[0]), id(1, blended[0]),
                                                id(1, blended[1])}))
      << "the out-of-range record skips to its group end; the second light takes no opaque records";
  EXPECT_EQ(Indices(3300), (std::vector<uint32_t>{1, 4})) << "out of range is not unreached; record 3 was skipped";
  EXPECT_EQ(CallCount("begin"), 1);
  EXPECT_EQ(pass_lights, lights) << "both finished with 0 and the view passes lights";
}

TEST_F(ViewLightsTest, ViewLightsAddEntriesToTheCurrentView) {
  const auto second = Records(3280, {{4, 1.0f, 0xFFFFFFFF}, {1, 1.0f, 0xFFFFFFFF}});
  WriteU32(ReadU32(second[1] + 8) + 112, 0x04000000);
  const uint32_t v = Allocate(800, 16);
  WriteU32(v + 520, 5);
  WriteU32(v + 792, 0x700);
  WriteU32(view + 3720, v);
  Run(0x82334000, view);
  ASSERT_EQ(ReadU32(view + 3356 + 12), 1u);
  const uint32_t entry = ReadU32(view + 3356 + 16);
  EXPECT_EQ(ReadU32(entry + 4), 0x701u);
  EXPECT_EQ(ReadU32(entry + 8), ReadU32(second[0] + 8));
}

}  // namespace
}  // namespace veskara::guest
