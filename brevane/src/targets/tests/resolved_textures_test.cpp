// Resolved textures: creation, the invalidation ranges and their merging, kept and invalidated
// textures, lookups by address, reports of fetches where a resolve had written, and release.

#include "targets/resolved_textures.h"

#include <gtest/gtest.h>

#include <vector>

#include "device/texture.h"
#include "guest_memory_fixture.h"
#include "kit/testing/log_capture.h"

namespace brevane {
namespace {

using Range = ResolvedTextures::PendingRange;
constexpr uint32_t kAddress = 0x200000;

class ResolvedTexturesTest : public testing::GuestMemoryDeviceTest {
 protected:
  void SetUp() override {
    testing::GuestMemoryDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    textures_ = std::make_unique<ResolvedTextures>();
    textures_->Initialize(device(), {1.0f, 1.0f}, {0.5f, 0.5f});
    textures_->SetGuestMemory(memory_.get(), &guest_, guest_.physical());
  }
  void ReleaseUsers() override { textures_.reset(); }
  // A resolved 64x32 k_8_8_8_8 texture at the address, watched over `bytes`.
  ResolvedTexture* Resolve(uint32_t address, uint32_t width = 64, uint32_t bytes = 0x2000) {
    ResolvedTexture* texture = textures_->GetOrCreate(address, 6, width, 32, 1, false, false, false);
    if (texture) textures_->NoteResolve(*texture, bytes);
    return texture;
  }
  // The runtime reports an exact range (an allocation, release, reprotection or file read).
  void ExactChange(uint32_t start, uint32_t length) {
    ResolvedTextures::OnGuestMemoryInvalidated(textures_.get(), start, length, true);
  }

  std::unique_ptr<ResolvedTextures> textures_;
};

TEST_F(ResolvedTexturesTest, TexturesAreMadeAtTheirClassesScaleWithOneViewPerSlice) {
  kit::testing::LogCapture log("core");
  ResolvedTexture* texture = textures_->GetOrCreate(kAddress, 6, 64, 32, 3, false, true, false);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->texture->desc().name, "Brevane resolve 64x32x3 at 2097152 shadow");
  EXPECT_EQ(texture->host_width, 32u);
  EXPECT_EQ(texture->host_height, 16u);
  EXPECT_TRUE(log.Contains("[brevane] new resolve target: 0x200000 64x32x3 (shadow map) guest format 6 (32x16 on the host)"));
  EXPECT_NE(texture->SliceView(2), nullptr);
  EXPECT_EQ(texture->SliceView(3), nullptr);
  EXPECT_NE(texture->PackedSliceView(device(), 1), nullptr);
  EXPECT_EQ(textures_->GetOrCreate(kAddress, 6, 64, 32, 3, false, true, false), texture);

  ResolvedTexture* cube = textures_->GetOrCreate(kAddress, 6, 16, 16, 1, true, false, false);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->slices, 6u);
  EXPECT_EQ(cube->PackedSliceView(device(), 0), nullptr);
  EXPECT_EQ(cube->texture->desc().name, "Brevane resolve cube 16x16x6 at 2097152");

  EXPECT_EQ(textures_->GetOrCreate(kAddress, 18, 64, 32, 1, false, false, false), nullptr);
  EXPECT_TRUE(log.Contains("[brevane] resolve to texture format 18 not supported"));
}

TEST_F(ResolvedTexturesTest, AdjacentWritesMergeAndAWriteThenAnExactRangeStayApart) {
  ResolvedTextures::OnGuestMemoryInvalidated(textures_.get(), 0x1000, 0x1000, false);
  ResolvedTextures::OnGuestMemoryInvalidated(textures_.get(), 0x2000, 0x1000, false);
  EXPECT_EQ(textures_->PendingRanges(), (std::vector<Range>{{0x1000, 0x2FFF, true}}));
  ExactChange(0x2000, 0x1000);
  EXPECT_EQ(textures_->PendingRanges(), (std::vector<Range>{{0x1000, 0x2FFF, true}, {0x2000, 0x2FFF, false}}));
  ResolvedTextures::OnGuestMemoryInvalidated(textures_.get(), 0x9000, 0, false);
  EXPECT_EQ(textures_->PendingRanges().size(), 2u);
}

TEST_F(ResolvedTexturesTest, UnchangedBytesKeepATextureAndChangedOnesInvalidateIt) {
  kit::testing::LogCapture log("core");
  guest_.Fill(kAddress, 7, 0x2000);
  ResolvedTexture* texture = Resolve(kAddress);
  ASSERT_NE(texture, nullptr);
  ExactChange(kAddress + 0x100, 0x100);
  EXPECT_EQ(textures_->FindAt(kAddress), texture);
  EXPECT_EQ(textures_->TakeCounters().kept, 1u);
  EXPECT_TRUE(log.Contains("kept: guest memory 0x200100-0x2001ff allocated, released or reprotected with its data "
                           "unchanged, 0 frames after its last resolve"));

  guest_.physical()[kAddress + 0x180] = 9;
  ExactChange(kAddress + 0x100, 0x100);
  EXPECT_EQ(textures_->FindAt(kAddress), nullptr);
  EXPECT_TRUE(texture->invalid);
  EXPECT_TRUE(log.Contains("invalidated: guest memory 0x200100-0x2001ff allocated, released or read into with new data"));
}

TEST_F(ResolvedTexturesTest, ACpuWriteInvalidatesAndAResolveMakesItValidAgainWithoutReports) {
  kit::testing::LogCapture log("core");
  ResolvedTexture* texture = Resolve(kAddress);
  guest_.Fill(kAddress + 8, 1, 4);  // the resolve pinned the pages: the write is reported
  EXPECT_EQ(textures_->FindAt(kAddress), nullptr);
  EXPECT_TRUE(log.Contains("written by the CPU"));
  textures_->NoteGuestRead(kAddress);
  EXPECT_EQ(textures_->TakeCounters().fetches_of_resolved_memory, 1u);
  EXPECT_TRUE(log.Contains("[brevane] a draw reads guest memory at 0x200000, where a resolve wrote a 64x32 texture of "
                           "guest format 6: invalidated 0 frames ago"));

  textures_->NoteResolve(*texture, 0x2000);
  EXPECT_EQ(textures_->FindAt(kAddress), texture);
  textures_->NoteGuestRead(kAddress);
  EXPECT_EQ(textures_->TakeCounters().fetches_of_resolved_memory, 0u);
}

TEST_F(ResolvedTexturesTest, TheLatestResolveAtAnAddressAnswersEvenWhenInvalid) {
  ResolvedTexture* older = Resolve(kAddress, 64);
  ResolvedTexture* newer = Resolve(kAddress, 32);
  ASSERT_NE(older, newer);
  EXPECT_EQ(textures_->FindAt(kAddress), newer);
  newer->invalid = true;
  EXPECT_EQ(textures_->FindAt(kAddress), nullptr);
  EXPECT_EQ(textures_->FindAtKind(kAddress, true), nullptr);
  EXPECT_EQ(textures_->FindKey({kAddress, 6, 64, 32, 1, false, false, false}), older);
}

TEST_F(ResolvedTexturesTest, UnusedTexturesGoWhenInvalidOrOverTheBudget) {
  constexpr uint64_t kMinute = 3600;
  Resolve(kAddress);
  Resolve(kAddress + 0x10000)->invalid = true;
  Resolve(kAddress + 0x20000);
  while (textures_->frame_counter() < 4199) textures_->FreeUnused(kMinute, uint64_t(1) << 40);
  // A large budget: only the invalid one goes.
  EXPECT_EQ(textures_->FreeUnused(kMinute, uint64_t(1) << 40), (std::pair<uint32_t, uint64_t>(1, 64 * 32 * 4)));
  EXPECT_EQ(textures_->count(), 2u);
  while (textures_->frame_counter() < 4799) textures_->FreeUnused(kMinute, 0);
  // No budget: every candidate goes, and a fetch there is reported as freed.
  EXPECT_EQ(textures_->FreeUnused(kMinute, 0).first, 2u);
  EXPECT_EQ(textures_->count(), 0u);
  kit::testing::LogCapture log("core");
  textures_->NoteGuestRead(kAddress);
  EXPECT_TRUE(log.Contains("freed unused 0 frames ago"));
}

TEST_F(ResolvedTexturesTest, The33rdInvalidationIsAppliedButNotLogged) {
  kit::testing::LogCapture log("core");
  std::vector<ResolvedTexture*> textures;
  for (uint32_t i = 0; i < 33; ++i) textures.push_back(Resolve(kAddress + i * 0x10000, 64, 0x1000));
  for (uint32_t i = 0; i < 33; ++i) {
    ResolvedTextures::OnGuestMemoryInvalidated(textures_.get(), kAddress + i * 0x10000, 4, false);
    textures_->ApplyInvalidations();
  }
  for (ResolvedTexture* texture : textures) EXPECT_TRUE(texture->invalid);
  uint32_t lines = 0;
  for (const std::string& line : log.Lines()) lines += line.find("invalidated: guest memory") != std::string::npos;
  EXPECT_EQ(lines, 32u);
  EXPECT_TRUE(log.Contains("written by the CPU, 0 frames after its last resolve (not logged again)"));
}

}  // namespace
}  // namespace brevane
