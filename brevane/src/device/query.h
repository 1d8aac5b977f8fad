#pragma once
// Queries: occlusion (samples that passed), timestamp, and duration (a pair of timestamps).
// Each query holds slots of the device's pools; its result is read without waiting.

#include <cstdint>
#include <memory>
#include <string>

#include "device/vulkan_api.h"

namespace brevane::gfx {

class RenderDevice;

enum class QueryType : uint8_t { kOcclusion, kTimestamp, kDuration };

struct QueryResult {
  uint64_t samples = 0;      // occlusion
  uint64_t timestamp = 0;    // timestamp: ticks
  uint64_t duration = 0;     // duration: ticks between begin and end
  uint64_t frequency = 0;    // ticks per second (timestamps and durations)
};

class Query {
 public:
  Query(RenderDevice& device, QueryType type, std::string name) : device_(device), type_(type), name_(std::move(name)) {}
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  bool Initialize();

  QueryType type() const { return type_; }
  VkQueryPool vk_pool() const;
  uint32_t slot(int index) const { return slots_[index]; }
  // False while the GPU has not finished the query (or it never ran).
  bool GetData(QueryResult* result);
  // Set by the context when the query has been ended in a command buffer.
  void MarkEnded() { ended_ = true; }

 private:
  RenderDevice& device_;
  QueryType type_;
  std::string name_;
  int32_t slots_[2] = {-1, -1};
  bool ended_ = false;
};

}  // namespace brevane::gfx
