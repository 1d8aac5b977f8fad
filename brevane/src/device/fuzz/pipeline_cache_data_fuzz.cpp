// Fuzz target: saved pipeline-cache data checked before the driver sees it.
#include <cstddef>
#include <cstdint>

#include "device/pipeline_state_cache.h"
#include "device/render_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  brevane::gfx::AdapterInfo adapter;
  adapter.vendor_id = 0x10005;
  adapter.device_id = 0;
  brevane::gfx::CheckPipelineCacheData(data, size, adapter);
  return 0;
}
