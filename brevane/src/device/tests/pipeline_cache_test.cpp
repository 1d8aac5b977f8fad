// The driver's pipeline cache: saved, loaded again, and refused when it is not this device's.
#include "device_fixture.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "device/pipeline_state_cache.h"
#include "shaders/scale_add_comp.h"

namespace brevane::gfx::testing {
namespace {

using PipelineCacheTest = DeviceTest;

TEST_F(PipelineCacheTest, SavedCacheIsLoadedAgain) {
  auto cache = device().CreatePipelineStateCache(nullptr, 0);
  ASSERT_NE(cache, nullptr);
  EXPECT_FALSE(cache->loaded_saved_data());
  ComputePipelineDesc desc;
  desc.name = "Cached";
  desc.cs = MakeShader("CS", ShaderType::kCompute, spirv_scale_add_comp, sizeof(spirv_scale_add_comp));
  desc.cache = cache.get();
  ASSERT_NE(device().CreateComputePipelineState(desc), nullptr);
  std::vector<uint8_t> data = cache->GetData();
  ASSERT_GE(data.size(), 32u);
  std::string path = std::string(BREVANE_TEST_OUTPUT_DIR) + "/saved.vkcache";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                              static_cast<std::streamsize>(data.size()));
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> loaded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto reopened = device().CreatePipelineStateCache(loaded.data(), loaded.size());
  ASSERT_NE(reopened, nullptr);
  EXPECT_TRUE(reopened->loaded_saved_data());
  desc.cache = reopened.get();
  EXPECT_NE(device().CreateComputePipelineState(desc), nullptr);
}

TEST_F(PipelineCacheTest, DataOfAnotherDeviceOrDamagedDataStartsEmpty) {
  auto cache = device().CreatePipelineStateCache(nullptr, 0);
  std::vector<uint8_t> good = cache->GetData();
  ASSERT_GE(good.size(), 32u);
  struct Case {
    const char* name;
    size_t byte;   // which byte to change (SIZE_MAX: cut the data short instead)
    CacheDataCheck expected;
  };
  const Case cases[] = {
      {"unchanged", 64, CacheDataCheck::kUsable},
      {"header size", 0, CacheDataCheck::kDamaged},
      {"version", 4, CacheDataCheck::kDamaged},
      {"vendor", 8, CacheDataCheck::kOtherDevice},
      {"device", 12, CacheDataCheck::kOtherDevice},
      {"driver UUID", 20, CacheDataCheck::kOtherDevice},
      {"cut short", SIZE_MAX, CacheDataCheck::kDamaged},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data = good;
    if (c.byte == SIZE_MAX) {
      data.resize(20);
    } else if (c.byte < data.size()) {
      data[c.byte] ^= 0x5A;
    }
    EXPECT_EQ(CheckPipelineCacheData(data.data(), data.size(), device().adapter()), c.expected) << c.name;
    auto reopened = device().CreatePipelineStateCache(data.data(), data.size());
    ASSERT_NE(reopened, nullptr) << c.name;
    EXPECT_EQ(reopened->loaded_saved_data(), c.expected == CacheDataCheck::kUsable) << c.name;
  }
  EXPECT_EQ(TakeMessages().size(), 6u);  // one warning per refused cache
}

}  // namespace
}  // namespace brevane::gfx::testing
