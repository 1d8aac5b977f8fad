// The renderer's settings: registration, defaults and the parsing of their texts.

#include <gtest/gtest.h>

#include "kit/cvar.h"
#include "renderer_config.h"

namespace brevane::config {
namespace {

TEST(RendererConfig, DefaultsAsRegistered) {
  const struct {
    const char* key;
    const char* text;
  } cases[] = {
      {"brevane", "false"},
      {"brevane_antialiasing", "smaa"},
      {"brevane_views", ""},
      {"brevane_scaling", "bilinear"},
      {"brevane_sharpness", "-1.000000"},
      {"brevane_aspect", "0.000000"},
      {"brevane_resolved_memory_mb", "384"},
      {"brevane_upload_ahead", "256"},
      {"brevane_thread", "true"},
  };
  for (const auto& c : cases) {
    const auto entry = kit::cvar::Describe(c.key);
    ASSERT_TRUE(entry.has_value()) << c.key;
    EXPECT_EQ(entry->default_value, c.text) << c.key;
    EXPECT_EQ(entry->category, "Brevane") << c.key;
  }
  EXPECT_EQ(kit::cvar::Describe("brevane_sharpness")->type, kit::cvar::ValueType::kDouble);
  EXPECT_TRUE(kit::cvar::Describe("brevane")->description.starts_with("Draw the game with Brevane"));
}

TEST(RendererConfig, TextsAreParsedByType) {
  EXPECT_TRUE(kit::cvar::SetFlagByName("brevane", "yes"));
  EXPECT_TRUE(*Enabled());
  kit::cvar::SetFlagByName("brevane", "True");
  EXPECT_FALSE(*Enabled());

  EXPECT_TRUE(kit::cvar::SetFlagByName("brevane_upload_ahead", "12abc"));
  EXPECT_EQ(*UploadAhead(), 12);
  EXPECT_FALSE(kit::cvar::SetFlagByName("brevane_upload_ahead", "abc"));
  EXPECT_EQ(*UploadAhead(), 12);
  EXPECT_TRUE(kit::cvar::SetFlagByName("brevane_upload_ahead", "-5"));
  EXPECT_EQ(*UploadAhead(), -5);
  kit::cvar::SetFlagByName("brevane_upload_ahead", "256");

  kit::cvar::SetFlagByName("brevane_resolved_memory_mb", "-1");
  EXPECT_EQ(ResolvedMemoryBudgetBytes(), 0u);
  kit::cvar::SetFlagByName("brevane_resolved_memory_mb", "384");
  EXPECT_EQ(ResolvedMemoryBudgetBytes(), 384ull << 20);

  EXPECT_FALSE(kit::cvar::SetFlagByName("brevane_resolution_scale", "1.5x"));
  EXPECT_EQ(*ResolutionScale(), 0.0);
  EXPECT_FALSE(kit::cvar::SetFlagByName("brevane_resolution_scale", ""));
  EXPECT_TRUE(kit::cvar::SetFlagByName("brevane_resolution_scale", " 1.5"));
  EXPECT_EQ(*ResolutionScale(), 1.5);
  EXPECT_EQ(kit::cvar::Query("brevane_resolution_scale"), "1.500000");
  kit::cvar::SetFlagByName("brevane_resolution_scale", "0");

  kit::cvar::SetFlagByName("brevane_scaling", "nis");
  EXPECT_EQ(*Scaling(), "nis");
  kit::cvar::SetFlagByName("brevane_scaling", "bilinear");
}

}  // namespace
}  // namespace brevane::config
