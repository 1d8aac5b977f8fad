// The texture and sampler bindings of draws: resolved textures before guest textures, placeholders
// by kind and their outcomes, depth buffers read as colour words, cached lookups and samplers.

#include "draw_bindings.h"

#include <gtest/gtest.h>

#include "device/sampler.h"
#include "device/texture.h"
#include "guest_memory_fixture.h"
#include "guest_textures.h"
#include "kit/graphics/xenos_registers.h"
#include "targets/resolved_textures.h"

namespace brevane {
namespace {

namespace reg = kit::graphics::reg;
using Fetch = DrawBindings::FetchConstant;
using Outcome = DrawBindings::Outcome;
constexpr uint32_t kAddress = 0x300000;

// A 2D texture fetch constant of a format at the address: 16 x 16, RGBA swizzle, linear filters.
Fetch TextureFetch(uint32_t format, uint32_t address = kAddress, uint32_t dimension = 1) {
  Fetch fetch{};
  fetch[0] = 2u | (1u << 22);
  fetch[1] = format | address;
  fetch[2] = 15u | (15u << 13);
  fetch[3] = ((0u | (1u << 3) | (2u << 6) | (3u << 9)) << 1) | (1u << 19) | (1u << 21) | (1u << 23);
  fetch[5] = dimension << 9;
  return fetch;
}

class DrawBindingsTest : public testing::GuestMemoryDeviceTest {
 protected:
  void SetUp() override {
    testing::GuestMemoryDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    registers_.assign(reg::kRegisterCount, 0);
    resolved_ = std::make_unique<ResolvedTextures>();
    resolved_->Initialize(device(), {1.0f, 1.0f}, {1.0f, 1.0f});
    resolved_->SetGuestMemory(memory_.get(), &guest_, guest_.physical());
    guest_textures_ = std::make_unique<GuestTextures>(registers_.data(), guest_.physical(), *memory_, resolved_.get(),
                                                      device(), context());
    ASSERT_TRUE(guest_textures_->Initialize());
    guest_textures_->BeginFrame(1, 0);
    bindings_ = std::make_unique<DrawBindings>();
    ASSERT_TRUE(bindings_->CreatePlaceholders(device(), *resolved_, *guest_textures_));
  }
  void ReleaseUsers() override {
    bindings_.reset();
    guest_textures_.reset();
    resolved_.reset();
  }
  ResolvedTexture* ResolveAt(uint32_t format) {
    ResolvedTexture* texture = resolved_->GetOrCreate(kAddress, format, 16, 16, 1, false, false, false);
    if (texture) resolved_->NoteResolve(*texture, 0x1000);
    return texture;
  }
  const char* NameOf(gfx::TextureView* view) { return view->texture()->desc().name.c_str(); }

  std::vector<uint32_t> registers_;
  std::unique_ptr<ResolvedTextures> resolved_;
  std::unique_ptr<GuestTextures> guest_textures_;
  std::unique_ptr<DrawBindings> bindings_;
};

TEST_F(DrawBindingsTest, WithoutAResolveOrAGuestTextureAPlaceholderOfTheKindIsBound) {
  const Fetch fetch = TextureFetch(6);
  EXPECT_STREQ(NameOf(bindings_->TextureViewFor(0, fetch, 1, false)), "Brevane placeholder 2D");
  EXPECT_STREQ(NameOf(bindings_->TextureViewFor(0, fetch, 2, false)), "Brevane placeholder 3D");
  EXPECT_STREQ(NameOf(bindings_->TextureViewFor(0, fetch, 3, false)), "Brevane placeholder cube");
  EXPECT_EQ(bindings_->outcome_counts()[size_t(Outcome::kMissing)], 3u);
  uint32_t swizzle = 0, signs = 0;
  bindings_->TextureSwizzleFor(0, fetch, swizzle, signs);
  EXPECT_EQ(swizzle, 0x924u);
}

TEST_F(DrawBindingsTest, AResolveAtTheAddressAnswersBeforeGuestMemory) {
  ResolvedTexture* resolve = ResolveAt(6);
  ASSERT_NE(resolve, nullptr);
  const Fetch fetch = TextureFetch(6);
  EXPECT_EQ(bindings_->TextureViewFor(2, fetch, 1, false), resolve->view_whole.get());
  EXPECT_EQ(bindings_->outcome_counts()[size_t(Outcome::kResolved)], 1u);
  uint32_t swizzle = 0, signs = 0;
  bindings_->TextureSwizzleFor(2, fetch, swizzle, signs);
  EXPECT_EQ(swizzle, 0x688u);
  EXPECT_TRUE(bindings_->ReadsScaledResolve(2, fetch));
  EXPECT_EQ(bindings_->ResolvedTextureFor(fetch), resolve);
  // A cube fetch of a two-dimensional guest texture: the cube placeholder, counted as a mismatch.
  Fetch cube = TextureFetch(6, 0x400000, 3);
  uint32_t* w = registers_.data() + reg::kShaderConstantFetch00_0 + 6 * 4;
  const Fetch flat = TextureFetch(6, 0x400000, 1);
  std::copy(flat.begin(), flat.end(), w);
  guest_textures_->PrepareTextures(1u << 4);
  EXPECT_STREQ(NameOf(bindings_->TextureViewFor(4, cube, 3, false)), "Brevane placeholder cube");
  EXPECT_EQ(bindings_->outcome_counts()[size_t(Outcome::kWrongDimension)], 1u);
}

TEST_F(DrawBindingsTest, ADepthResolveReadAsK8888WordsUsesItsPackedTextureOrThePackedPlaceholder) {
  ResolvedTexture* depth = ResolveAt(22);  // k_24_8
  ASSERT_NE(depth, nullptr);
  const Fetch fetch = TextureFetch(6);
  EXPECT_STREQ(NameOf(bindings_->TextureViewFor(1, fetch, 1, false)), "Brevane placeholder packed");
  EXPECT_TRUE(depth->read_as_words);
  EXPECT_EQ(bindings_->TakeDepthReadAsColour(), 0u);
  // Its sampler reads points, without anisotropy.
  gfx::Sampler* sampler = bindings_->SamplerFor(fetch, 1 | (3u << 5) | (3u << 7) | (3u << 9) | (7u << 11), 0.0f);
  ASSERT_NE(sampler, nullptr);
  EXPECT_EQ(sampler->desc().mag_filter, gfx::FilterType::kPoint);
  EXPECT_EQ(sampler->desc().min_filter, gfx::FilterType::kPoint);
  EXPECT_EQ(sampler->desc().max_anisotropy, 1u);

  // Once the resolve wrote its packed words, they are bound and the draw notes the address.
  ASSERT_NE(depth->PackedSliceView(device(), 0), nullptr);
  depth->words_written = true;
  resolved_->NoteResolve(*depth, 0x1000);  // a new resolve: cached lookups are stale
  EXPECT_EQ(bindings_->TextureViewFor(1, fetch, 1, false), depth->packed_view.get());
  EXPECT_EQ(bindings_->TakeDepthReadAsColour(), kAddress);
}

TEST_F(DrawBindingsTest, AChangedFetchConstantIsLookedUpAgain) {
  ResolvedTexture* resolve = ResolveAt(6);
  const Fetch fetch = TextureFetch(6);
  EXPECT_EQ(bindings_->TextureViewFor(0, fetch, 1, false), resolve->view_whole.get());
  Fetch moved = fetch;
  moved[1] = 6 | 0x500000;
  EXPECT_STREQ(NameOf(bindings_->TextureViewFor(0, moved, 1, false)), "Brevane placeholder 2D");
  EXPECT_EQ(bindings_->TextureViewFor(0, fetch, 1, false), resolve->view_whole.get());
}

TEST_F(DrawBindingsTest, SamplersDifferingOnlyInTheirBiasAreTwoAndTheSameOneIsReused) {
  const Fetch fetch = TextureFetch(6);
  const uint32_t word = 0 | (3u << 5) | (3u << 7) | (3u << 9) | (7u << 11);
  gfx::Sampler* a = bindings_->SamplerFor(fetch, word, 0.0f);
  gfx::Sampler* b = bindings_->SamplerFor(fetch, word, 0.5f);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(bindings_->SamplerFor(fetch, word, 0.0f), a);
  EXPECT_EQ(a->desc().mag_filter, gfx::FilterType::kLinear);
  EXPECT_EQ(b->desc().mip_lod_bias, 0.5f);
  EXPECT_EQ(bindings_->sampler_count(), 2u);
}

}  // namespace
}  // namespace brevane
