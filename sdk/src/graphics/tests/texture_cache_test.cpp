// The texture cache: bindings, loads through the memory mirror, oversized textures, eviction
// and scaled-resolve pages.

#include <gtest/gtest.h>

#include "kit/cvar.h"
#include "kit/graphics/cvar_cache.h"
#include "kit/graphics/texture_cache.h"
#include "kit/graphics/xenos_registers.h"

namespace kit::graphics {
namespace {

class CountingMirror : public SharedMemory {
 public:
  CountingMirror() : SharedMemory(nullptr, 4096) { InitializeTracking(); }
  int uploads = 0;
  int requests = 0;
  bool RequestRangesCounted(const Range* ranges, uint32_t count) { return RequestRanges(ranges, count); }

 protected:
  bool UploadInvalidRuns(std::span<const PageRun> runs) override {
    ++uploads;
    for (const PageRun& run : runs) MarkValid(run.first_page << 12, run.page_count << 12, false);
    return true;
  }
};

class TestTextures : public TextureCache {
 public:
  TestTextures(const uint32_t* registers, SharedMemory& memory, uint32_t sx = 1, uint32_t sy = 1)
      : TextureCache(registers, memory, sx, sy) {}
  ~TestTextures() override { ReleaseAllTextures(true); }

  uint32_t max_size = 8192;
  uint32_t max_layers = 2048;
  bool scaled_resolve_supported = false;
  uint64_t now = 0;
  uint64_t texture_bytes = 0;
  std::vector<TextureKey> created;
  int uploads = 0;
  uint32_t changed_slots = 0;

  using TextureCache::LookUpOrCreateTexture;

 protected:
  bool SupportsScaledResolve(const TextureKey&) const override { return scaled_resolve_supported; }
  uint32_t HostSwizzleForKey(const TextureKey&) const override { return 0x688; }
  uint32_t MaxHostWidthHeight(uint32_t) const override { return max_size; }
  uint32_t MaxHostDepthOrLayers(uint32_t) const override { return max_layers; }
  std::unique_ptr<Texture> CreateTexture(const TextureKey& key) override {
    created.push_back(key);
    auto texture = std::make_unique<Texture>(*this, key);
    texture->ReportHostMemory(texture_bytes);
    return texture;
  }
  bool UploadTextureData(Texture&, bool, bool) override {
    ++uploads;
    return true;
  }
  void OnBindingsChanged(uint32_t changed) override { changed_slots |= changed; }
  uint64_t QueryUptimeMillis() const override { return now; }
};

// A 2D 64 x 64 k_8_8_8_8 tiled texture at the base page, with or without mips.
void WriteFetch(std::vector<uint32_t>& regs, uint32_t slot, uint32_t base_page, uint32_t mip_page = 0,
                uint32_t width = 64, uint32_t height = 64, uint32_t dimension = 1, uint32_t depth = 1) {
  uint32_t* w = regs.data() + reg::kShaderConstantFetch00_0 + 6 * slot;
  const uint32_t size =
      dimension == 2 ? (width - 1) | ((height - 1) << 11) | ((depth - 1) << 22) : (width - 1) | ((height - 1) << 13);
  w[0] = 2u | (((width + 31) / 32) << 22) | (1u << 31);
  w[1] = 6u | (base_page << 12);
  w[2] = size;
  w[3] = (0u | (1u << 3) | (2u << 6) | (3u << 9)) << 1;
  w[4] = 15u << 6;
  w[5] = (dimension << 9) | (mip_page << 12);
}

class TextureCacheTest : public ::testing::Test {
 protected:
  TextureCacheTest() : regs(reg::kRegisterCount, 0) {}
  std::vector<uint32_t> regs;
  CountingMirror mirror;
};

TEST_F(TextureCacheTest, LoadsOnceAndAgainAfterAWrite) {
  TestTextures cache(regs.data(), mirror);
  WriteFetch(regs, 0, 0x100);
  WriteFetch(regs, 3, 0x100);  // the same texture in a second slot
  cache.PrepareTextures(0x9);
  ASSERT_EQ(cache.created.size(), 1u);
  EXPECT_EQ(cache.uploads, 1);
  EXPECT_EQ(mirror.uploads, 1);
  EXPECT_EQ(cache.binding(0).texture, cache.binding(3).texture);
  EXPECT_EQ(cache.binding(0).host_swizzle, 0x688u);
  EXPECT_EQ(cache.changed_slots, 0x9u);

  cache.PrepareTextures(0x9);  // in sync: nothing to do
  EXPECT_EQ(cache.uploads, 1);

  // A guest write over the base: outdated, bindings checked again, loaded again.
  mirror.InvalidateRange(0x100000 + 64, 4, true);
  EXPECT_EQ(cache.binding(0).texture->outdated_bits(), 1u);
  cache.PrepareTextures(0x9);
  EXPECT_EQ(cache.created.size(), 1u);
  EXPECT_EQ(cache.uploads, 2);
  EXPECT_EQ(cache.binding(0).texture->outdated_bits(), 0u);

  // A write somewhere else changes nothing.
  mirror.InvalidateRange(0x400000, 4, true);
  cache.PrepareTextures(0x9);
  EXPECT_EQ(cache.uploads, 2);
}

TEST_F(TextureCacheTest, InvalidFetchConstantsChangeTheirSlotOnce) {
  TestTextures cache(regs.data(), mirror);
  WriteFetch(regs, 1, 0x100);
  cache.PrepareTextures(0x2);
  cache.changed_slots = 0;
  regs[reg::kShaderConstantFetch00_0 + 6] = 0;  // type 0: invalid
  cache.MarkSlotOutOfSync(1);
  cache.PrepareTextures(0x2);
  EXPECT_EQ(cache.changed_slots, 0x2u);
  EXPECT_EQ(cache.binding(1).texture, nullptr);
  EXPECT_EQ(cache.binding(1).host_swizzle, TextureCache::kResetHostSwizzle);
  cache.changed_slots = 0;
  cache.MarkSlotOutOfSync(1);
  cache.PrepareTextures(0x2);
  EXPECT_EQ(cache.changed_slots, 0u);
}

TEST_F(TextureCacheTest, OversizedTexturesDropTheirBaseLevel) {
  TestTextures cache(regs.data(), mirror);
  cache.max_size = 32;
  WriteFetch(regs, 0, 0x100, 0x200);  // 64 x 64 with mips
  cache.PrepareTextures(0x1);
  ASSERT_EQ(cache.created.size(), 1u);
  const TextureKey& half = cache.created[0];
  EXPECT_EQ(half.width(), 32u);
  EXPECT_EQ(half.height(), 32u);
  EXPECT_EQ(half.base_page(), 0x200u);
  EXPECT_EQ(half.mip_page(), 0u);
  EXPECT_EQ(half.mip_max_level(), 0u);
  EXPECT_EQ(half.pitch_32(), 1u);

  WriteFetch(regs, 1, 0x300);  // no mips: none
  cache.PrepareTextures(0x2);
  EXPECT_EQ(cache.binding(1).texture, nullptr);
  EXPECT_EQ(cache.created.size(), 1u);

  // A 3D texture too deep but not too wide: rebuilt from level 1 with half the depth.
  cache.max_size = 8192;
  cache.max_layers = 8;
  WriteFetch(regs, 2, 0x400, 0x500, 16, 16, 2, 16);
  cache.PrepareTextures(0x4);
  ASSERT_EQ(cache.created.size(), 2u);
  EXPECT_EQ(cache.created[1].depth_or_array_size(), 8u);
  EXPECT_EQ(cache.created[1].width(), 8u);
}

TextureKey KeyOfSlot0(const std::vector<uint32_t>& regs) {
  FetchConstant fetch;
  std::copy_n(regs.data() + reg::kShaderConstantFetch00_0, 6, fetch.begin());
  TextureKey key;
  BindingInfoFromFetchConstant(fetch, key, nullptr);
  return key;
}

TEST_F(TextureCacheTest, EvictionFollowsTheLimits) {
  cvar::SetFlagByName("texture_cache_memory_limit_render_to_texture", "24");
  cvar::SetFlagByName("texture_cache_memory_limit_soft", "2");
  cvar::SetFlagByName("texture_cache_memory_limit_hard", "4");
  cvar::SetFlagByName("texture_cache_memory_limit_soft_lifetime", "10");
  BumpCvarGeneration();
  TestTextures cache(regs.data(), mirror);
  cache.texture_bytes = 1 << 20;  // 1 MB each
  auto add = [&](uint32_t page) {
    WriteFetch(regs, 0, page);
    ASSERT_NE(cache.LookUpOrCreateTexture(KeyOfSlot0(regs)), nullptr);
  };

  cache.OnSubmissionBegin(1);  // at 0 ms
  add(0x100);
  add(0x101);
  cache.now = 100000;
  cache.EvictUnused(1);
  EXPECT_EQ(cache.texture_count(), 2u);  // exactly at the soft limit

  cache.now = 5000;
  cache.OnSubmissionBegin(2);  // at 5 s
  add(0x102);                  // 3 MB: above the soft limit only
  cache.EvictUnused(2);
  EXPECT_EQ(cache.texture_count(), 3u);  // the oldest was used within the 10 s lifetime
  cache.now = 20000;
  cache.EvictUnused(2);
  EXPECT_EQ(cache.texture_count(), 2u);  // now it is older: it goes, back at the soft limit

  cache.OnSubmissionBegin(3);  // at 20 s
  add(0x103);
  add(0x104);
  add(0x105);  // 5 MB: above the hard limit
  cache.EvictUnused(2);
  // Above the hard limit the submission-1 texture goes whatever its age; then above the soft
  // limit the submission-2 texture, older than the lifetime; submission-3 textures stay.
  EXPECT_EQ(cache.texture_count(), 3u);
  EXPECT_EQ(cache.total_host_memory_usage(), 3u << 20);
  cache.EvictUnused(0);
  EXPECT_EQ(cache.texture_count(), 3u);

  // With scales 2 x 2 the render-to-texture limit adds 72 MB to both limits.
  TestTextures scaled(regs.data(), mirror, 2, 2);
  scaled.texture_bytes = 73ull << 20;
  scaled.OnSubmissionBegin(1);
  WriteFetch(regs, 0, 0x900);
  scaled.LookUpOrCreateTexture(KeyOfSlot0(regs));
  scaled.now = 1000000;
  scaled.EvictUnused(5);
  EXPECT_EQ(scaled.texture_count(), 1u);
}

TEST_F(TextureCacheTest, ScaledResolvePages) {
  TestTextures unscaled(regs.data(), mirror);
  unscaled.MarkResolvedRange(0x21000, 0x1000);
  EXPECT_FALSE(unscaled.IsRangeScaled(0x21000, 0x1000));
  EXPECT_TRUE(mirror.IsPageGpuWritten(0x21));

  TestTextures cache(regs.data(), mirror, 2, 2);
  cache.MarkResolvedRange(0x21000, 0x1000);  // page 0x21: bit 1 of page word 1
  EXPECT_TRUE(cache.IsRangeScaled(0x21000, 0x1000));
  EXPECT_TRUE(cache.IsRangeScaled(0x20000, 0x2000));
  EXPECT_FALSE(cache.IsRangeScaled(0x22000, 0x1000));
  EXPECT_FALSE(cache.IsRangeScaled(0x21000, 0));
  // A start beyond 512 MB: masked when marking, clipped (and so empty) when asking.
  cache.MarkResolvedRange(0x20021000 + 0x10000, 0x1000);
  EXPECT_TRUE(cache.IsRangeScaled(0x31000, 0x1000));
  EXPECT_FALSE(cache.IsRangeScaled(0x20031000, 0x1000));

  // GPU writes never clear marks; a CPU write over one page clears that page only.
  mirror.MarkGpuWritten(0x21000, 0x1000);
  EXPECT_TRUE(cache.IsRangeScaled(0x21000, 0x1000));
  cache.MarkResolvedRange(0x3F000, 0x1000);  // last page of the second 128 KB block
  cvar::SetFlagByName("pre_mask_resolve_l2_block", "true");
  BumpCvarGeneration();
  mirror.InvalidateRange(0x3F000, 4, true);
  EXPECT_FALSE(cache.IsRangeScaled(0x3F000, 0x1000));
  EXPECT_TRUE(cache.IsRangeScaled(0x21000, 0x1000));
  EXPECT_TRUE(cache.IsRangeScaled(0x31000, 0x1000));
  // Without pre-masking every other marked block of the 8 MB stretch goes as well; the written
  // block keeps its pages outside the write.
  cache.MarkResolvedRange(0x3F000, 0x1000);
  cache.MarkResolvedRange(0x100000, 0x1000);
  cvar::SetFlagByName("pre_mask_resolve_l2_block", "false");
  BumpCvarGeneration();
  mirror.InvalidateRange(0x3F000, 4, true);
  EXPECT_FALSE(cache.IsRangeScaled(0x3F000, 0x1000));
  EXPECT_TRUE(cache.IsRangeScaled(0x21000, 0x1000));
  EXPECT_FALSE(cache.IsRangeScaled(0x100000, 0x1000));
  cvar::SetFlagByName("pre_mask_resolve_l2_block", "true");
  BumpCvarGeneration();
}

TEST(TextureCacheScale, ConfiguredResolutionScale) {
  uint32_t x = 0, y = 0;
  EXPECT_TRUE(TextureCache::ReadConfiguredResolutionScale(x, y));
  EXPECT_EQ(x, 1u);
  EXPECT_EQ(y, 1u);
  cvar::SetFlagByName("resolution_scale", "3");
  EXPECT_TRUE(TextureCache::ReadConfiguredResolutionScale(x, y));
  EXPECT_EQ(x, 3u);
  EXPECT_EQ(y, 3u);
  cvar::SetFlagByName("draw_resolution_scale_x", "9");
  EXPECT_FALSE(TextureCache::ReadConfiguredResolutionScale(x, y));
  EXPECT_EQ(x, 7u);
  EXPECT_EQ(y, 3u);
}

}  // namespace
}  // namespace kit::graphics
