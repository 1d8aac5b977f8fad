// The shader parameter block: construction, destruction, applying it to the console device,
// and the device wrapper's pixel-constant setters.

#include <cstring>
#include <string>
#include <vector>

#include "kit/testing/guest_test.h"

namespace veskara::guest {
namespace {

constexpr uint32_t kConstruct = 0x82314238, kDestruct = 0x823142D0, kApply = 0x82313970;
constexpr uint32_t kSetPixelConstant = 0x82312F80, kSetPixelConstants = 0x82312FF0;

class ShaderParamBlockTest : public kit::testing::GuestTest {
 protected:
  void SetUp() override {
    wrapper_ = Allocate(128);
    device_ = Allocate(0x1700 + 16 * 256);
    WriteU32(wrapper_ + 116, device_);
    WriteU32(0x825BE2E8, wrapper_);
    block_ = Allocate(832);
    Fake(0x823E0368, "ProjectionRecord::ProjectionRecord");
    Fake(0x823E0358, "PlainInterface::~PlainInterface");
    Fake(0x823F8750, "SetViewProjection");
    Fake(0x822B7950, "SetPixelShaderConstantF", [this](kit::PPCContext& c, uint8_t*) { masks_.push_back(c.r7.u64); });
    Fake(0x822AC668, "SetTexture");
    Fake(0x822B3CF8, "SetMagFilter");
    Fake(0x822B3B70, "SetMinFilter");
    Fake(0x823D2770, "BindTextureHolder");
  }
  // A counted object whose release slot is logged.
  uint32_t Counted(uint32_t count) {
    const uint32_t object = Allocate(16);
    const uint32_t vtable = Allocate(64);
    WriteVtable(vtable, {0, 0, 0x82710000, 0, 0, 0, 0, 0, 0x82710010});
    WriteU32(object, vtable);
    WriteU32(object + 4, count);
    return object;
  }
  uint32_t wrapper_ = 0, device_ = 0, block_ = 0;
  std::vector<uint64_t> masks_;
};

TEST_F(ShaderParamBlockTest, ConstructionClearsTheCountsAndReferencesAndBuildsTheProjection) {
  for (uint32_t at = 0; at < 832; at += 4) WriteU32(block_ + at, 0xDEADBEEF);
  Run(kConstruct, block_);
  for (const uint32_t word : {0u, 8u, 12u, 80u, 100u, 624u, 756u, 632u, 648u, 744u, 764u, 772u})
    EXPECT_EQ(ReadU32(block_ + word), 0u) << word;
  for (const uint32_t byte : {4u, 780u, 816u}) EXPECT_EQ(ReadBytes(block_ + byte, 1), std::string(1, '\0')) << byte;
  EXPECT_EQ(ReadU32(block_ + 776), 2u);
  ASSERT_EQ(CallNames(), (std::vector<std::string>{"ProjectionRecord::ProjectionRecord"}));
  EXPECT_EQ(call_log()[0].r3, block_ + 784);
}

TEST_F(ShaderParamBlockTest, AFreshBlockAppliesOnlyItsProjection) {
  Run(kConstruct, block_);
  ClearCallLog();
  Run(kApply, block_);
  ASSERT_EQ(CallNames(), (std::vector<std::string>{"SetViewProjection"}));
  EXPECT_EQ(call_log()[0].r3, block_ + 784);
  EXPECT_EQ(ReadU32(device_ + 8), 0u);
}

TEST_F(ShaderParamBlockTest, SingleConstantsGoStraightIntoTheDeviceWithTheirGroupBits) {
  Run(kConstruct, block_);
  WriteU32(block_ + 12, 2);
  WriteU16(block_ + 16, 0);   // register 0 from data slot 3
  WriteU16(block_ + 18, 3);
  WriteU16(block_ + 20, 5);   // register 5 from data slot 0
  WriteU16(block_ + 22, 0);
  WriteFloats(block_ + 112 + 16 * 3, {1, 2, 3, 4});
  WriteFloats(block_ + 112, {5, 6, 7, 8});
  Run(kApply, block_);
  EXPECT_EQ(ReadBytes(device_ + 0x1700, 16), ReadBytes(block_ + 112 + 48, 16));
  EXPECT_EQ(ReadBytes(device_ + 0x1700 + 80, 16), ReadBytes(block_ + 112, 16));
  EXPECT_EQ(kit::LoadU64(base, device_ + 8), 0xC000000000000000ull) << "bit 63 for register 0, bit 62 for register 5";
}

TEST_F(ShaderParamBlockTest, FourRegisterConstantsGoThroughTheLibraryWithTheirGroupMask) {
  Run(kConstruct, block_);
  WriteU32(block_ + 80, 2);
  WriteU16(block_ + 84, 2);   // registers 2..5 from slot 4
  WriteU16(block_ + 86, 4);
  WriteU16(block_ + 88, 16);  // registers 16..19 from slot 0
  WriteU16(block_ + 90, 0);
  ClearCallLog();
  Run(kApply, block_);
  ASSERT_EQ(CallCount("SetPixelShaderConstantF"), 2u);
  const auto& first = call_log()[0];
  EXPECT_EQ(first.r3, device_);
  EXPECT_EQ(first.r4, 2u);
  EXPECT_EQ(first.r5, block_ + 112 + 64);
  EXPECT_EQ(first.r6, 4u);
  EXPECT_EQ(call_log()[1].r4, 16u);
  EXPECT_EQ(call_log()[1].r5, block_ + 112);
  EXPECT_EQ(masks_, (std::vector<uint64_t>{0xC000000000000000ull, 0x0800000000000000ull}));
}

TEST_F(ShaderParamBlockTest, TexturesBindByTheirModeAndTheScreenSamplerGetsItsFixUps) {
  Run(kConstruct, block_);
  const uint32_t holder = Counted(1), screen = Allocate(16);
  WriteU32(0x82643B8C, screen);
  WriteU32(block_ + 624, 3);
  WriteWords(block_ + 628, {4, holder, 0x77, 0});  // mode 0: the holder binds itself
  WriteWords(block_ + 644, {3, 0, 0, 1});          // mode 1 on sampler 3: nothing
  WriteWords(block_ + 660, {9, 0, 0, 1});          // mode 1 on sampler 9: the screen texture
  const uint32_t fetch9 = device_ + 0x400 + 24 * 9;
  WriteU32(fetch9, 0xFFFFFFFF);
  WriteU32(fetch9 + 12, 0xFFFFFFFF);
  ClearCallLog();
  Run(kApply, block_);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"BindTextureHolder", "SetTexture", "SetMagFilter", "SetMinFilter",
                                                   "SetViewProjection"}));
  const auto& log = call_log();
  EXPECT_EQ(log[0].r3, holder);
  EXPECT_EQ(log[0].r4, 4u);
  EXPECT_EQ(log[0].r5, 0x77u);
  EXPECT_EQ(log[1].r3, device_);
  EXPECT_EQ(log[1].r4, 9u);
  EXPECT_EQ(log[1].r5, screen);
  EXPECT_EQ(log[1].r6, 0x400000u);
  for (const size_t i : {2u, 3u}) {
    EXPECT_EQ(log[i].r4, 9u);
    EXPECT_EQ(log[i].r5, 0u);
  }
  EXPECT_EQ(ReadU32(fetch9), 0xFFFF03FFu) << "both clamp fields cleared";
  EXPECT_EQ(ReadU32(fetch9 + 12), 0xFF7FFFFFu) << "mip filter 2 in bits 23-24";
  EXPECT_EQ(kit::LoadU64(base, device_ + 0x18), 0x400000u);
}

TEST_F(ShaderParamBlockTest, ABoundObjectBindsItselfAndSamplerEightGetsTheFixUps) {
  Run(kConstruct, block_);
  const uint32_t object = Counted(1);
  Fake(0x82710010, "bind");
  WriteU32(block_ + 756, 1);
  WriteWords(block_ + 760, {3, object});
  ClearCallLog();
  Run(kApply, block_);
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"bind", "SetMagFilter", "SetMinFilter", "SetViewProjection"}));
  EXPECT_EQ(call_log()[0].r3, object);
  EXPECT_EQ(call_log()[0].r4, 3u);
  EXPECT_EQ(call_log()[0].r5, 0u);
  EXPECT_EQ(call_log()[1].r4, 8u);
  EXPECT_EQ(ReadU32(device_ + 0x400 + 24 * 8 + 12) >> 23 & 3, 2u);
  EXPECT_EQ(kit::LoadU64(base, device_ + 0x18), 0x800000u);
}

TEST_F(ShaderParamBlockTest, DestructionReleasesEntriesThenProjectionThenAllSlots) {
  Run(kConstruct, block_);
  std::vector<uint32_t> released;
  Fake(0x82710000, "release", [&](kit::PPCContext& c, uint8_t*) { released.push_back(c.r3.u32); });
  const uint32_t t0 = Counted(1), t7 = Counted(1), o0 = Counted(1), o1 = Counted(1);
  WriteU32(block_ + 624, 1);
  WriteU32(block_ + 632, t0);
  WriteU32(block_ + 744, t7);  // beyond the count: released with the eight slots
  WriteU32(block_ + 756, 1);
  WriteU32(block_ + 764, o0);
  WriteU32(block_ + 772, o1);  // beyond the count: released by the object slots
  ClearCallLog();
  Run(kDestruct, block_);
  EXPECT_EQ(released, (std::vector<uint32_t>{t0, o0, o1, t7}));
  const auto names = CallNames();
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[2], "PlainInterface::~PlainInterface");
  EXPECT_EQ(call_log()[2].r3, block_ + 784);
  for (const uint32_t slot : {632u, 744u, 764u, 772u}) EXPECT_EQ(ReadU32(block_ + slot), 0u);
}

TEST_F(ShaderParamBlockTest, TheWrapperSetsOneRegisterInlineAndARunThroughTheLibrary) {
  Run(kSetPixelConstant, wrapper_, 9u, kit::Arg128{0x3F80000040000000ull, 0x4040000040800000ull});
  EXPECT_EQ(ReadF32(device_ + 0x1700 + 144), 1.0f);
  EXPECT_EQ(ReadF32(device_ + 0x1700 + 156), 4.0f);
  EXPECT_EQ(kit::LoadU64(base, device_ + 8), 0x2000000000000000ull);
  const uint32_t data = Allocate(64);
  for (const auto& [first, count, mask] : std::vector<std::tuple<uint32_t, uint32_t, uint64_t>>{
           {2, 4, 0xC000000000000000ull}, {8, 1, 0x2000000000000000ull}, {4, 9, 0x7000000000000000ull},
           {256, 4, 0}, {252, 4, 1}}) {
    masks_.clear();
    Run(kSetPixelConstants, wrapper_, first, data, count);
    ASSERT_EQ(masks_.size(), 1u);
    EXPECT_EQ(masks_[0], mask) << first << "+" << count;
    EXPECT_EQ(call_log().back().r3, device_);
    EXPECT_EQ(call_log().back().r4, first);
    EXPECT_EQ(call_log().back().r5, data);
    EXPECT_EQ(call_log().back().r6, count);
  }
}

}  // namespace
}  // namespace veskara::guest
