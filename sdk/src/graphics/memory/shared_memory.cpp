// Page tracking, watches and requests of the guest physical memory mirror.

#include "kit/graphics/shared_memory.h"

#include <algorithm>
#include <bit>

#include "kit/thread.h"

namespace kit::graphics {

namespace {
constexpr uint32_t kPoolSize = 8192;
}  // namespace

struct SharedMemory::WatchRecord {
  WatchCallback callback = nullptr;
  void* context = nullptr;
  void* data = nullptr;
  uint64_t argument = 0;
  BucketNode* first_node = nullptr;
  uint32_t first_page = 0;
  uint32_t last_page = 0;
  WatchRecord* next_free = nullptr;
};

struct SharedMemory::BucketNode {
  WatchRecord* record = nullptr;
  BucketNode* next_of_record = nullptr;
  BucketNode* previous = nullptr;
  BucketNode* next = nullptr;
  uint32_t bucket = 0;
};

struct SharedMemory::GlobalWatch {
  GlobalWatchCallback callback;
  void* context;
};

SharedMemory::SharedMemory(MemoryHooks* memory, uint32_t page_size)
    : memory_(memory), page_shift_(uint32_t(std::bit_width(std::max(page_size, 1u) - 1))) {}

SharedMemory::~SharedMemory() { Shutdown(); }

void SharedMemory::InitializeTracking() {
  bitmap_word_count_ = ((kBufferSize >> page_shift_) + 63) / 64;
  valid_.assign(bitmap_word_count_, 0);
  gpu_written_.assign(bitmap_word_count_, 0);
  if (memory_ && !invalidation_handle_) {
    invalidation_handle_ = memory_->RegisterPhysicalMemoryInvalidationCallback(InvalidationThunk, this);
  }
}

SharedMemory::InvalidatedRange SharedMemory::InvalidationThunk(void* context, uint32_t start, uint32_t length,
                                                               bool exact) {
  return static_cast<SharedMemory*>(context)->InvalidateRange(start, length, exact);
}

void SharedMemory::Shutdown() {
  ReleaseAllWatches(false);
  if (invalidation_handle_ && memory_) memory_->UnregisterPhysicalMemoryInvalidationCallback(invalidation_handle_);
  invalidation_handle_ = nullptr;
  auto lock = thread::global_critical_region::Acquire();
  global_watches_.clear();
  valid_.clear();
  gpu_written_.clear();
  bitmap_word_count_ = 0;
}

void SharedMemory::Reset() {
  ReleaseAllWatches(true);
  auto lock = thread::global_critical_region::Acquire();
  valid_ = gpu_written_;
}

// Notifies every watch over the whole range, then drops the pools.
void SharedMemory::ReleaseAllWatches(bool invalidated_by_gpu) {
  Lock lock = thread::global_critical_region::Acquire();
  if (bitmap_word_count_ != 0) NotifyWatches(lock, 0, (kBufferSize >> page_shift_) - 1, invalidated_by_gpu);
  if (!lock.owns_lock()) lock.lock();
  std::fill(std::begin(buckets_), std::end(buckets_), nullptr);
  free_records_ = nullptr;
  free_nodes_ = nullptr;
  record_pools_.clear();
  node_pools_.clear();
  records_used_in_pool_ = 0;
  nodes_used_in_pool_ = 0;
}

SharedMemory::GlobalWatchHandle SharedMemory::AddGlobalWatch(GlobalWatchCallback callback, void* context) {
  auto lock = thread::global_critical_region::Acquire();
  global_watches_.push_back(std::make_unique<GlobalWatch>(GlobalWatch{callback, context}));
  return global_watches_.back().get();
}

void SharedMemory::RemoveGlobalWatch(GlobalWatchHandle handle) {
  auto lock = thread::global_critical_region::Acquire();
  std::erase_if(global_watches_, [handle](const auto& watch) { return watch.get() == handle; });
}

SharedMemory::WatchRecord* SharedMemory::NewRecord() {
  if (free_records_) {
    WatchRecord* record = free_records_;
    free_records_ = record->next_free;
    *record = WatchRecord{};
    return record;
  }
  if (record_pools_.empty() || records_used_in_pool_ == kPoolSize) {
    record_pools_.push_back(std::make_unique<WatchRecord[]>(kPoolSize));
    records_used_in_pool_ = 0;
  }
  return &record_pools_.back()[records_used_in_pool_++];
}

SharedMemory::BucketNode* SharedMemory::NewNode() {
  if (free_nodes_) {
    BucketNode* node = free_nodes_;
    free_nodes_ = node->next;
    *node = BucketNode{};
    return node;
  }
  if (node_pools_.empty() || nodes_used_in_pool_ == kPoolSize) {
    node_pools_.push_back(std::make_unique<BucketNode[]>(kPoolSize));
    nodes_used_in_pool_ = 0;
  }
  return &node_pools_.back()[nodes_used_in_pool_++];
}

SharedMemory::WatchHandle SharedMemory::WatchRange(uint32_t start, uint32_t length, WatchCallback callback,
                                                   void* context, void* data, uint64_t argument) {
  if (start >= kBufferSize || length == 0) return nullptr;
  length = std::min(length, kBufferSize - start);
  auto lock = thread::global_critical_region::Acquire();
  WatchRecord* record = NewRecord();
  record->callback = callback;
  record->context = context;
  record->data = data;
  record->argument = argument;
  record->first_page = start >> page_shift_;
  record->last_page = (start + length - 1) >> page_shift_;
  const uint32_t first_bucket = (record->first_page << page_shift_) >> kWatchBucketShift;
  const uint32_t last_bucket = (record->last_page << page_shift_) >> kWatchBucketShift;
  for (uint32_t bucket = first_bucket; bucket <= last_bucket; ++bucket) {
    BucketNode* node = NewNode();
    node->record = record;
    node->bucket = bucket;
    node->next_of_record = record->first_node;
    record->first_node = node;
    node->next = buckets_[bucket];
    if (node->next) node->next->previous = node;
    buckets_[bucket] = node;
  }
  return record;
}

// Unlinks every node of the record and frees both; the global critical region is held.
void SharedMemory::UnlinkWatch(WatchRecord* record) {
  BucketNode* node = record->first_node;
  while (node) {
    BucketNode* next_of_record = node->next_of_record;
    if (node->previous) {
      node->previous->next = node->next;
    } else {
      buckets_[node->bucket] = node->next;
    }
    if (node->next) node->next->previous = node->previous;
    node->next = free_nodes_;
    free_nodes_ = node;
    node = next_of_record;
  }
  record->first_node = nullptr;
  record->next_free = free_records_;
  free_records_ = record;
}

void SharedMemory::UnwatchRange(WatchHandle handle) {
  if (!handle) return;
  auto lock = thread::global_critical_region::Acquire();
  UnlinkWatch(handle);
}

void SharedMemory::NotifyWatches(Lock& lock, uint32_t first_page, uint32_t last_page, bool invalidated_by_gpu) {
  const uint32_t page_size = 1u << page_shift_;
  for (size_t i = 0; i < global_watches_.size(); ++i) {
    const GlobalWatch watch = *global_watches_[i];
    watch.callback(lock, watch.context, first_page << page_shift_, (last_page << page_shift_) + page_size - 1,
                   invalidated_by_gpu);
    if (!lock.owns_lock()) lock.lock();
  }
  // Gather the watches first: each fires once and is gone before callbacks run, so a callback
  // may add or remove other watches.
  std::vector<WatchRecord*> fired;
  const uint32_t first_bucket = (first_page << page_shift_) >> kWatchBucketShift;
  const uint32_t last_bucket = (last_page << page_shift_) >> kWatchBucketShift;
  for (uint32_t bucket = first_bucket; bucket <= last_bucket; ++bucket) {
    for (BucketNode* node = buckets_[bucket]; node; node = node->next) {
      WatchRecord* record = node->record;
      if (record->first_page <= last_page && record->last_page >= first_page &&
          std::find(fired.begin(), fired.end(), record) == fired.end()) {
        fired.push_back(record);
      }
    }
  }
  std::vector<WatchRecord> calls;
  calls.reserve(fired.size());
  for (WatchRecord* record : fired) {
    calls.push_back(*record);
    UnlinkWatch(record);
  }
  for (const WatchRecord& call : calls) {
    call.callback(lock, call.context, call.data, call.argument, invalidated_by_gpu);
    if (!lock.owns_lock()) lock.lock();
  }
}

void SharedMemory::ForgetAllPages() {
  auto lock = thread::global_critical_region::Acquire();
  std::fill(valid_.begin(), valid_.end(), 0);
  std::fill(gpu_written_.begin(), gpu_written_.end(), 0);
}

bool SharedMemory::IsPageValid(uint32_t page) const {
  return page / 64 < valid_.size() && (valid_[page / 64] >> (page % 64) & 1);
}

bool SharedMemory::IsPageGpuWritten(uint32_t page) const {
  return page / 64 < gpu_written_.size() && (gpu_written_[page / 64] >> (page % 64) & 1);
}

SharedMemory::InvalidatedRange SharedMemory::InvalidateRange(uint32_t start, uint32_t length, bool exact) {
  if (length == 0 || start >= kBufferSize || bitmap_word_count_ == 0) return {0, 0xFFFFFFFF};
  Lock lock = thread::global_critical_region::Acquire();
  uint32_t first = start >> page_shift_;
  uint32_t last = (start + std::min(length, kBufferSize - start) - 1) >> page_shift_;
  if (!exact) {
    // Widen inside the first and last bitmap words, up to but not into GPU-written pages.
    const uint64_t below = gpu_written_[first / 64] & ((uint64_t(1) << (first % 64)) - 1);
    first = below ? (first & ~63u) + uint32_t(std::bit_width(below)) : (first & ~63u);
    const uint32_t last_bit = last % 64;
    const uint64_t above = last_bit == 63 ? 0 : gpu_written_[last / 64] & (~uint64_t(0) << (last_bit + 1));
    last = above ? (last & ~63u) + uint32_t(std::countr_zero(above)) - 1 : (last | 63u);
  }
  for (uint32_t page = first; page <= last;) {
    const uint32_t word = page / 64;
    const uint32_t bit = page % 64;
    const uint32_t count = std::min(64 - bit, last - page + 1);
    const uint64_t mask = (count == 64 ? ~uint64_t(0) : ((uint64_t(1) << count) - 1)) << bit;
    valid_[word] &= ~mask;
    gpu_written_[word] &= ~mask;
    page += count;
  }
  NotifyWatches(lock, first, last, false);
  return {first << page_shift_, (last - first + 1) << page_shift_};
}

void SharedMemory::MarkGpuWritten(uint32_t start, uint32_t length) {
  if (start >= kBufferSize || length == 0 || bitmap_word_count_ == 0) return;
  length = std::min(length, kBufferSize - start);
  {
    Lock lock = thread::global_critical_region::Acquire();
    NotifyWatches(lock, start >> page_shift_, (start + length - 1) >> page_shift_, true);
  }
  MarkValid(start, length, true);
}

void SharedMemory::MarkValid(uint32_t start, uint32_t length, bool gpu_written) {
  if (start >= kBufferSize || length == 0 || bitmap_word_count_ == 0) return;
  const uint32_t first = start >> page_shift_;
  const uint32_t last = (start + std::min(length, kBufferSize - start) - 1) >> page_shift_;
  {
    auto lock = thread::global_critical_region::Acquire();
    for (uint32_t page = first; page <= last;) {
      const uint32_t word = page / 64;
      const uint32_t bit = page % 64;
      const uint32_t count = std::min(64 - bit, last - page + 1);
      const uint64_t mask = (count == 64 ? ~uint64_t(0) : ((uint64_t(1) << count) - 1)) << bit;
      valid_[word] |= mask;
      if (gpu_written) {
        gpu_written_[word] |= mask;
      } else {
        gpu_written_[word] &= ~mask;
      }
      page += count;
    }
  }
  if (invalidation_handle_ && memory_) {
    memory_->EnablePhysicalMemoryAccessCallbacks(first << page_shift_, (last - first + 1) << page_shift_, true, false);
  }
}

bool SharedMemory::RequestRanges(const Range* ranges, uint32_t count) {
  if (!ranges || count == 0) return true;
  if (pre_request_hook_) {
    for (uint32_t i = 0; i < count; ++i) {
      if (ranges[i].length) pre_request_hook_(pre_request_context_, ranges[i].start, ranges[i].length);
    }
  }
  request_list_.clear();
  for (uint32_t i = 0; i < count; ++i) {
    if (ranges[i].length == 0) continue;
    if (ranges[i].start > kBufferSize || ranges[i].length > kBufferSize - ranges[i].start) return false;
    request_list_.push_back(ranges[i]);
  }
  if (request_list_.empty()) return true;
  if (bitmap_word_count_ == 0) return false;  // not tracking: nothing can be made current
  std::sort(request_list_.begin(), request_list_.end(),
            [](const Range& a, const Range& b) { return a.start < b.start; });
  size_t merged = 0;
  for (size_t i = 1; i < request_list_.size(); ++i) {
    Range& last = request_list_[merged];
    const Range& next = request_list_[i];
    const uint64_t last_end = uint64_t(last.start) + last.length;
    if (next.start <= last_end) {
      last.length = uint32_t(std::max<uint64_t>(last_end, uint64_t(next.start) + next.length) - last.start);
    } else {
      request_list_[++merged] = next;
    }
  }
  request_list_.resize(merged + 1);

  upload_list_.clear();
  {
    auto lock = thread::global_critical_region::Acquire();
    for (const Range& range : request_list_) {
      const uint32_t first = range.start >> page_shift_;
      const uint32_t last = (range.start + range.length - 1) >> page_shift_;
      uint32_t page = first;
      while (page <= last) {
        const uint32_t word = page / 64;
        // Not-valid pages of this word from `page` on, limited to the range.
        uint64_t invalid = ~valid_[word] & (~uint64_t(0) << (page % 64));
        if (last / 64 == word && last % 64 != 63) invalid &= (uint64_t(2) << (last % 64)) - 1;
        if (!invalid) {
          page = (word + 1) * 64;
          continue;
        }
        const uint32_t run_start = word * 64 + uint32_t(std::countr_zero(invalid));
        // The run continues while pages stay invalid, across words.
        uint32_t run_end = run_start;
        while (run_end + 1 <= last && !IsPageValid(run_end + 1)) ++run_end;
        if (!upload_list_.empty() &&
            upload_list_.back().first_page + upload_list_.back().page_count == run_start) {
          upload_list_.back().page_count += run_end - run_start + 1;
        } else {
          upload_list_.push_back({run_start, run_end - run_start + 1});
        }
        page = run_end + 1;
      }
    }
  }
  if (upload_list_.empty()) return true;
  return UploadInvalidRuns(upload_list_);
}

}  // namespace kit::graphics
