#include "device/query.h"

#include <fmt/format.h>

#include "device/render_device.h"

namespace brevane::gfx {

Query::~Query() {
  RenderDevice* device = &device_;
  QueryType type = type_;
  int32_t slots[2] = {slots_[0], slots_[1]};
  device_.ReleaseWhenUnused([device, type, slots] {
    for (int32_t slot : slots) {
      if (slot >= 0) device->FreeQuerySlot(type, static_cast<uint32_t>(slot));
    }
  });
}

VkQueryPool Query::vk_pool() const { return device_.query_pool(type_); }

bool Query::Initialize() {
  if (device_.query_pool(type_) == VK_NULL_HANDLE) {
    BREVANE_GFX_ERROR(fmt::format("query \"{}\": the device has no such queries", name_));
    return false;
  }
  int count = type_ == QueryType::kDuration ? 2 : 1;
  for (int i = 0; i < count; ++i) {
    slots_[i] = device_.AllocateQuerySlot(type_);
    if (slots_[i] < 0) {
      BREVANE_GFX_ERROR(fmt::format("query \"{}\": every query of the pool is taken", name_));
      return false;
    }
  }
  return true;
}

bool Query::GetData(QueryResult* result) {
  if (!ended_) return false;
  uint64_t values[2] = {};
  int count = type_ == QueryType::kDuration ? 2 : 1;
  for (int i = 0; i < count; ++i) {
    VkResult status = device_.vk().vkGetQueryPoolResults(device_.vk_device(), vk_pool(), static_cast<uint32_t>(slots_[i]), 1,
                                                         sizeof(uint64_t), &values[i], sizeof(uint64_t),
                                                         VK_QUERY_RESULT_64_BIT);
    if (status == VK_NOT_READY) return false;
    if (!BREVANE_VK_CHECK(&device_, status)) return false;
  }
  *result = {};
  double period = device_.adapter().limits.timestampPeriod;
  switch (type_) {
    case QueryType::kOcclusion: result->samples = values[0]; break;
    case QueryType::kTimestamp:
      result->timestamp = values[0];
      result->frequency = period > 0 ? static_cast<uint64_t>(1e9 / period) : 0;
      break;
    case QueryType::kDuration:
      result->duration = values[1] >= values[0] ? values[1] - values[0] : 0;
      result->frequency = period > 0 ? static_cast<uint64_t>(1e9 / period) : 0;
      break;
  }
  return true;
}

std::shared_ptr<Query> RenderDevice::CreateQuery(QueryType type, const char* name) {
  auto query = std::make_shared<Query>(*this, type, name != nullptr ? name : "");
  if (!query->Initialize()) return nullptr;
  return query;
}

}  // namespace brevane::gfx
