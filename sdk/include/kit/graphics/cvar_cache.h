#pragma once
// Configuration values read on hot paths, cached per thread. One global generation counts
// configuration changes; a cached read queries the configuration again only when the
// generation moved on since that thread last read it. The renderer bumps the generation once
// per frame end, so a change reaches every thread within a frame.

#include <cstdint>
#include <string>
#include <string_view>

namespace kit::graphics {

// Starts at 1; a fresh cache holds generation 0, so every thread's first read queries.
uint32_t CvarGeneration();
void BumpCvarGeneration();

template <typename T>
struct CachedSetting {
  uint32_t generation = 0;
  T value{};
};

// The value of a setting through a per-thread cache (declare the cache `thread_local`).
const std::string& CachedText(CachedSetting<std::string>& cache, std::string_view name,
                              std::string_view default_value = {});
bool CachedBool(CachedSetting<bool>& cache, std::string_view name, bool default_value = false);
int32_t CachedInt32(CachedSetting<int32_t>& cache, std::string_view name, int32_t default_value = 0);

// `dump_shaders`: the folder shader dumps go to; empty for none.
const std::string& DumpShadersSetting();
// `gpu_allow_invalid_fetch_constants`.
bool AllowInvalidFetchConstants();

}  // namespace kit::graphics
