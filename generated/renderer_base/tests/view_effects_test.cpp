#include <string>
#include <vector>

#include "renderer_fixture.h"

namespace veskara::testing {
namespace {

constexpr uint32_t kConstruct = 0x82313308, kApply = 0x82313C40, kMarkDirty = 0x82312DA0;
constexpr uint32_t kSetFirst = 0x82312D38, kSetColour = 0x82312D68, kGetColour = 0x82312D10;
constexpr uint32_t kGetSecond = 0x82312D00, kSetEnable = 0x82312D28;
constexpr uint32_t kCreateOrDestroy = 0x82316380, kFactoryCreate = 0x823144B0;

class ViewEffectsTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    Fake(0x8233A540, "SceneObject::SceneObject");
    WriteF32(0x82001ED0, 1.0f);
    WriteF32(0x8200252C, 0.5f);
    WriteF32(0x82000730, 0.25f);
  }
  uint32_t NewSettings() {
    const uint32_t object = Allocate(144);
    Run(kConstruct, object);
    return object;
  }
};

TEST_F(ViewEffectsTest, NewSettingsHoldTheImageDefaultsAndAreDirty) {
  const uint32_t s = NewSettings();
  EXPECT_EQ(ReadU32(s), 0x8200CF40u);
  EXPECT_EQ(ReadU8(s + 108), 1);
  EXPECT_EQ(ReadU8(s + 109), 0);
  EXPECT_EQ(ReadF32(s + 112), 1.0f);
  EXPECT_EQ(ReadF32(s + 116), 0.5f);
  EXPECT_EQ(ReadF32(s + 120), 0.25f);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ReadF32(s + 128 + 4 * i), 1.0f);
  EXPECT_EQ(RunF(kGetSecond, s), 0.5);
}

TEST_F(ViewEffectsTest, ApplyingWritesTheCurrentViewsEffectBlockAndClearsDirty) {
  const uint32_t s = NewSettings();
  const uint32_t view = Allocate(3700);
  WriteU32(kRenderer + 752, view);
  kit::Call(ctx, base, kSetFirst, s, 3.0);
  Run(kSetEnable, s, 1u);
  kit::Call(ctx, base, kSetColour, s, kit::Arg128{0x3F80000040000000ull, 0x4040000000000000ull});
  Run(kApply, s);
  EXPECT_EQ(ReadU8(s + 108), 0);
  EXPECT_EQ(ReadU8(view + 2328), 1);
  EXPECT_EQ(ReadF32(view + 2332), 3.0f);
  EXPECT_EQ(ReadF32(view + 2320), 0.5f);
  EXPECT_EQ(ReadF32(view + 2324), 0.25f);
  EXPECT_EQ(ReadF32(view + 2304), 1.0f);
  EXPECT_EQ(ReadF32(view + 2308), 2.0f);
  EXPECT_EQ(ReadF32(view + 2312), 3.0f);
  const uint32_t colour = Allocate(16);
  Run(kGetColour, colour, s);
  EXPECT_EQ(ReadF32(colour + 4), 2.0f);
  Run(kMarkDirty, s);
  EXPECT_EQ(ReadU8(s + 108), 1);
  EXPECT_EQ(ReadF32(s + 112), 3.0f);
  // Without a current view nothing is written and the settings stay dirty.
  WriteU32(kRenderer + 752, 0);
  Run(kApply, s);
  EXPECT_EQ(ReadU8(s + 108), 1);
}

TEST_F(ViewEffectsTest, ThePooledCreatorSetsUpItsPoolOnceAndReusesElements) {
  Fake(0x82307D08, "ChunkPool::Init", [](kit::PPCContext& c, uint8_t* b) {
    const uint32_t pool = c.r3.u32 + 8;
    for (uint32_t i = 0; i < 20; i += 4) kit::StoreU32(b, pool + i, 0);
    kit::StoreU32(b, pool + 4, 4);
    kit::StoreU32(b, pool + 16, c.r4.u32);
  });
  Fake(0x82536000, "Settings::Destroy");
  const uint32_t vtable = 0x8200CF40;
  WriteVtable(vtable, {0, 0x82536000});
  const uint32_t first = static_cast<uint32_t>(Run(kCreateOrDestroy, 0u));
  ASSERT_NE(first, 0u);
  EXPECT_EQ(ReadU32(0x825BE31C) & 1, 1u);
  EXPECT_EQ(ReadU32(first), 0x8200CF40u);
  EXPECT_EQ(Run(kCreateOrDestroy, first), 0u);
  EXPECT_EQ(CallCount("Settings::Destroy"), 1u);
  EXPECT_EQ(Run(kCreateOrDestroy, 0u), first);
  EXPECT_EQ(CallCount("ChunkPool::Init"), 1u);
}

TEST_F(ViewEffectsTest, TheFactoryMakesNamedMembersOfItsManager) {
  const uint32_t factory = Allocate(48);
  const uint32_t made = NewSettings();
  Fake(0x82336EB0, "ClassInfo::CreateInstance", [&](kit::PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r4.u32, 0x82558DCCu);
    c.r3.u64 = made;
  });
  Fake(0x823373E0, "ManagedObject::SetSource");
  Fake(0x82327668, "Manager::AppendMember");
  const uint32_t manager = Allocate(16);
  const uint32_t factory_vtable = Allocate(40);
  WriteVtable(factory_vtable, {0, 0, 0, 0x82536100});
  FakeReturning(0x82536100, "Factory::Manager", manager);
  WriteU32(factory, factory_vtable);
  WriteVtable(0x8200CF40, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x82536200});
  Fake(0x82536200, "Settings::SetName");
  const uint32_t out = Allocate(4);
  Run(kFactoryCreate, out, factory, 0x1234u, 0u, CString("fx"));
  EXPECT_EQ(ReadU32(out), made);
  EXPECT_EQ(ReadU32(made + 4), 1u);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"SceneObject::SceneObject", "ClassInfo::CreateInstance",
                                                   "ManagedObject::SetSource", "Settings::SetName",
                                                   "Factory::Manager", "Manager::AppendMember"}));
  EXPECT_EQ(call_log().back().r3, manager);
  EXPECT_EQ(call_log().back().r4, made);
}

TEST_F(ViewEffectsTest, ARenderTargetDescriptionKeepsOnlyItsLastTarget) {
  const uint32_t spec = Allocate(28);
  WriteWords(spec + 8, {640, 360, 7, 0x1FF});
  std::vector<uint64_t> ninth;
  const uint32_t release_vtable = Allocate(12);
  WriteVtable(release_vtable, {0, 0, 0x82536300});
  Fake(0x82536300, "Target::Release");
  Fake(0x823FC280, "RenderTarget::RenderTarget", [&](kit::PPCContext& c, uint8_t* b) {
    // (target, byte +20, word +8, word +12, 0, 1, 4, 1, and +16 in the ninth place)
    EXPECT_EQ(c.r4.u32, 0xFFu);
    EXPECT_EQ(c.r5.u32, 640u);
    EXPECT_EQ(c.r6.u32, 360u);
    EXPECT_EQ(c.r9.u32, 4u);
    ninth.push_back(kit::LoadU64(b, c.r1.u32 + 0x58));
    kit::StoreU32(b, c.r3.u32, release_vtable);
    kit::StoreU32(b, c.r3.u32 + 4, 0);
  });
  Run(0x82314138, spec);
  const uint32_t first = ReadU32(spec + 24);
  Run(0x82314138, spec);
  const uint32_t second = ReadU32(spec + 24);
  EXPECT_NE(first, second);
  EXPECT_EQ(ReadU32(first + 4), 0u);
  EXPECT_EQ(ReadU32(second + 4), 1u);
  EXPECT_EQ(CallCount("Target::Release"), 1u);
  EXPECT_EQ(ninth, (std::vector<uint64_t>{7, 7}));
}

TEST_F(ViewEffectsTest, ACallbackHolderPrefersItsPlainTarget) {
  const uint32_t holder = Allocate(40);
  std::vector<std::vector<uint32_t>> calls;
  Fake(0x82536400, "Plain", [&](kit::PPCContext& c, uint8_t*) { calls.push_back({1, c.r3.u32, c.r4.u32}); });
  Fake(0x82536500, "Context", [&](kit::PPCContext& c, uint8_t*) {
    calls.push_back({2, c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32});
  });
  Run(0x82313E30, holder, 1u, 2u, 3u);  // neither target: nothing
  WriteU32(holder + 28, 99);
  WriteU32(holder + 36, 0x82536500);
  Run(0x82313E30, holder, 1u, 2u, 3u);
  WriteU32(holder + 20, 0x82536400);
  Run(0x82313DE8, holder, 1u, 2u);
  EXPECT_EQ(calls, (std::vector<std::vector<uint32_t>>{{2, 1, 99, 2, 3}, {1, 1, 2}}));
}

}  // namespace
}  // namespace veskara::testing
