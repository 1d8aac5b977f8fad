// Reading the resources of SPIR-V modules, and refusing modules that are not well formed.
#include <gtest/gtest.h>

#include <vector>

#include "device/spirv_reflection.h"
#include "shaders/sample_frag.h"
#include "shaders/scale_add_comp.h"
#include "shaders/triangle_vert.h"

namespace brevane::gfx {
namespace {

std::vector<uint32_t> Words(const uint32_t* words, size_t bytes) { return {words, words + bytes / 4}; }

TEST(SpirvReflectionTest, ReadsNamesKindsSetsAndBindings) {
  struct Expected {
    std::string name;
    ShaderResourceKind kind;
    uint32_t binding;
  };
  struct Case {
    std::vector<uint32_t> module;
    uint32_t model;
    std::vector<Expected> resources;
  };
  const Case cases[] = {
      {Words(spirv_triangle_vert, sizeof(spirv_triangle_vert)), 0, {{"Transform", ShaderResourceKind::kUniformBuffer, 0}}},
      {Words(spirv_sample_frag, sizeof(spirv_sample_frag)),
       4,
       {{"source_texture", ShaderResourceKind::kSampledImage, 0}, {"source_sampler", ShaderResourceKind::kSampler, 1}}},
      {Words(spirv_scale_add_comp, sizeof(spirv_scale_add_comp)),
       5,
       {{"Source", ShaderResourceKind::kStorageBufferReadOnly, 0},
        {"Destination", ShaderResourceKind::kStorageBuffer, 1},
        {"Params", ShaderResourceKind::kUniformBuffer, 2}}},
  };
  for (const Case& c : cases) {
    SpirvReflection reflection;
    std::string error;
    ASSERT_TRUE(ReflectSpirv(c.module.data(), c.module.size(), &reflection, &error)) << error;
    EXPECT_EQ(reflection.execution_model, c.model);
    EXPECT_EQ(reflection.entry_point, "main");
    ASSERT_EQ(reflection.resources.size(), c.resources.size());
    for (const Expected& e : c.resources) {
      auto found = std::find_if(reflection.resources.begin(), reflection.resources.end(),
                                [&](const SpirvResource& r) { return r.name == e.name; });
      ASSERT_NE(found, reflection.resources.end()) << e.name;
      EXPECT_EQ(found->kind, e.kind) << e.name;
      EXPECT_EQ(found->set, 0u) << e.name;
      EXPECT_EQ(found->binding, e.binding) << e.name;
    }
  }
}

TEST(SpirvReflectionTest, PatchedBindingsAreReadBack) {
  std::vector<uint32_t> module = Words(spirv_sample_frag, sizeof(spirv_sample_frag));
  SpirvReflection reflection;
  std::string error;
  ASSERT_TRUE(ReflectSpirv(module.data(), module.size(), &reflection, &error));
  PatchBinding(module, reflection.resources[0], 2, 9);
  SpirvReflection patched;
  ASSERT_TRUE(ReflectSpirv(module.data(), module.size(), &patched, &error));
  EXPECT_EQ(patched.resources[0].set, 2u);
  EXPECT_EQ(patched.resources[0].binding, 9u);
  EXPECT_EQ(patched.resources[1].binding, 1u);
}

TEST(SpirvReflectionTest, RefusesModulesThatAreNotWellFormed) {
  std::vector<uint32_t> good = Words(spirv_sample_frag, sizeof(spirv_sample_frag));
  std::vector<uint32_t> bad_magic = good;
  bad_magic[0] = 0x12345678;
  std::vector<uint32_t> zero_bound = good;
  zero_bound[3] = 0;
  std::vector<uint32_t> runs_past = good;
  runs_past[5] = (0xFFFFu << 16) | (runs_past[5] & 0xFFFF);
  std::vector<uint32_t> zero_length = good;
  zero_length[5] &= 0xFFFF;
  std::vector<uint32_t> header_only(good.begin(), good.begin() + 5);
  struct Case {
    const char* name;
    std::vector<uint32_t> words;
  };
  const Case cases[] = {{"magic", bad_magic},           {"id bound", zero_bound},
                        {"instruction too long", runs_past}, {"instruction of no words", zero_length},
                        {"no entry point", header_only},  {"empty", {}}};
  for (const Case& c : cases) {
    SpirvReflection reflection;
    std::string error;
    EXPECT_FALSE(ReflectSpirv(c.words.data(), c.words.size(), &reflection, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

}  // namespace
}  // namespace brevane::gfx
