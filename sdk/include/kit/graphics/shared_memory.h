#pragma once
// The base of a host-side mirror of the console's 512 MB of guest physical memory: which pages
// the mirror holds current (valid) and which the GPU wrote, invalidation from guest CPU writes,
// one-shot watches over ranges, and requests that upload the pages not valid yet.
//
//   class Mirror : public kit::graphics::SharedMemory {
//     bool UploadInvalidRuns(std::span<const PageRun> runs) override;  // copy, then MarkValid
//   };
//   mirror.InitializeTracking();
//   if (mirror.RequestRange(address, length)) { /* the GPU may read [address, address + length) */ }

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

namespace kit::graphics {

class SharedMemory {
 public:
  static constexpr uint32_t kBufferSize = 0x20000000;  // guest physical addresses 0 to 0x1FFFFFFF
  static constexpr uint32_t kWatchBucketShift = 22;   // 4 MB buckets
  static constexpr uint32_t kWatchBucketCount = kBufferSize >> kWatchBucketShift;

  // (start, length) of the range an invalidation covered; (0, 0xFFFFFFFF) for none.
  using InvalidatedRange = std::pair<uint32_t, uint32_t>;
  using InvalidationCallback = InvalidatedRange (*)(void* context, uint32_t start, uint32_t length, bool exact);

  // What the runtime offers for tracking guest CPU writes to physical memory.
  class MemoryHooks {
   public:
    virtual ~MemoryHooks() = default;
    // Returns a handle for unregistering.
    virtual void* RegisterPhysicalMemoryInvalidationCallback(InvalidationCallback callback, void* context) = 0;
    virtual void UnregisterPhysicalMemoryInvalidationCallback(void* handle) = 0;
    // The next guest write in the range produces a callback.
    virtual void EnablePhysicalMemoryAccessCallbacks(uint32_t start, uint32_t length, bool enable_invalidation,
                                                     bool enable_data_providers) = 0;
  };

  using Lock = std::unique_lock<std::recursive_mutex>;
  // Called with the global critical region held (a callback may release `lock`).
  using WatchCallback = void (*)(Lock& lock, void* context, void* data, uint64_t argument, bool invalidated_by_gpu);
  using GlobalWatchCallback = void (*)(Lock& lock, void* context, uint32_t first_address, uint32_t last_address,
                                       bool invalidated_by_gpu);
  struct WatchRecord;
  using WatchHandle = WatchRecord*;
  struct GlobalWatch;
  using GlobalWatchHandle = GlobalWatch*;

  struct Range {
    uint32_t start;
    uint32_t length;
  };
  struct PageRun {
    uint32_t first_page;
    uint32_t page_count;
    bool operator==(const PageRun&) const = default;
  };
  using PreRequestHook = void (*)(void* context, uint32_t start, uint32_t length);

  // `memory` may be null (nothing is tracked through the runtime then); `page_size` is the host
  // page size.
  SharedMemory(MemoryHooks* memory, uint32_t page_size);
  virtual ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  // Drops every watch (notified as written by the GPU) and every page the CPU side made valid.
  virtual void Reset();

  void InitializeTracking();
  void Shutdown();

  GlobalWatchHandle AddGlobalWatch(GlobalWatchCallback callback, void* context);
  void RemoveGlobalWatch(GlobalWatchHandle handle);
  // Null for a start beyond the mirror or a zero length. Fires once, then the handle is dead.
  WatchHandle WatchRange(uint32_t start, uint32_t length, WatchCallback callback, void* context, void* data,
                         uint64_t argument);
  void UnwatchRange(WatchHandle handle);

  void ForgetAllPages();
  void SetPreRequestHook(PreRequestHook hook, void* context) {
    pre_request_hook_ = hook;
    pre_request_context_ = context;
  }

  // Makes the ranges current in the mirror; false when one lies outside it or the upload fails.
  bool RequestRanges(const Range* ranges, uint32_t count);
  bool RequestRange(uint32_t start, uint32_t length) {
    const Range range{start, length};
    return RequestRanges(&range, 1);
  }
  InvalidatedRange InvalidateRange(uint32_t start, uint32_t length, bool exact);
  // The GPU wrote the range: watches fire (as written by the GPU) and the pages become valid.
  void MarkGpuWritten(uint32_t start, uint32_t length);

  uint32_t page_shift() const { return page_shift_; }
  bool IsPageValid(uint32_t page) const;
  bool IsPageGpuWritten(uint32_t page) const;

 protected:
  void MarkValid(uint32_t start, uint32_t length, bool gpu_written);
  // Copies every run from guest memory to the mirror and makes it valid (MarkValid); runs
  // without the global critical region.
  virtual bool UploadInvalidRuns(std::span<const PageRun> runs) = 0;

 private:
  struct BucketNode;
  static InvalidatedRange InvalidationThunk(void* context, uint32_t start, uint32_t length, bool exact);
  void NotifyWatches(Lock& lock, uint32_t first_page, uint32_t last_page, bool invalidated_by_gpu);
  void UnlinkWatch(WatchRecord* record);
  void ReleaseAllWatches(bool invalidated_by_gpu);
  WatchRecord* NewRecord();
  BucketNode* NewNode();

  PreRequestHook pre_request_hook_ = nullptr;
  void* pre_request_context_ = nullptr;
  MemoryHooks* memory_;
  uint32_t page_shift_;
  void* invalidation_handle_ = nullptr;
  std::vector<PageRun> upload_list_;
  std::vector<Range> request_list_;
  std::vector<uint64_t> valid_;
  std::vector<uint64_t> gpu_written_;
  uint32_t bitmap_word_count_ = 0;
  std::vector<std::unique_ptr<GlobalWatch>> global_watches_;
  BucketNode* buckets_[kWatchBucketCount] = {};
  std::vector<std::unique_ptr<WatchRecord[]>> record_pools_;
  std::vector<std::unique_ptr<BucketNode[]>> node_pools_;
  uint32_t records_used_in_pool_ = 0;
  uint32_t nodes_used_in_pool_ = 0;
  WatchRecord* free_records_ = nullptr;
  BucketNode* free_nodes_ = nullptr;
};

}  // namespace kit::graphics
