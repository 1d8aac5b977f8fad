// Page tracking, watches and requests of the guest memory mirror.

#include <gtest/gtest.h>

#include "kit/graphics/shared_memory.h"

namespace kit::graphics {
namespace {

// Records uploads and the runtime calls.
class TestMirror : public SharedMemory, public SharedMemory::MemoryHooks {
 public:
  TestMirror() : SharedMemory(this, 4096) { InitializeTracking(); }
  ~TestMirror() override { Shutdown(); }

  std::vector<std::vector<PageRun>> uploads;
  std::vector<std::pair<uint32_t, uint32_t>> protected_ranges;
  bool fail_uploads = false;
  InvalidationCallback callback = nullptr;
  void* callback_context = nullptr;

  using SharedMemory::MarkValid;

  void* RegisterPhysicalMemoryInvalidationCallback(InvalidationCallback cb, void* context) override {
    callback = cb;
    callback_context = context;
    return this;
  }
  void UnregisterPhysicalMemoryInvalidationCallback(void*) override { callback = nullptr; }
  void EnablePhysicalMemoryAccessCallbacks(uint32_t start, uint32_t length, bool, bool) override {
    protected_ranges.emplace_back(start, length);
  }

 protected:
  bool UploadInvalidRuns(std::span<const PageRun> runs) override {
    uploads.emplace_back(runs.begin(), runs.end());
    if (fail_uploads) return false;
    for (const PageRun& run : runs) MarkValid(run.first_page << 12, run.page_count << 12, false);
    return true;
  }
};

struct Fired {
  int count = 0;
  uint64_t argument = 0;
  bool by_gpu = false;
};

void RecordFire(SharedMemory::Lock&, void* context, void*, uint64_t argument, bool by_gpu) {
  Fired* fired = static_cast<Fired*>(context);
  ++fired->count;
  fired->argument = argument;
  fired->by_gpu = by_gpu;
}

TEST(SharedMemory, RequestsUploadOnlyWhatIsNotValid) {
  TestMirror mirror;
  const SharedMemory::Range two[] = {{0x2000, 0x1000}, {0x1000, 0x1000}};
  EXPECT_TRUE(mirror.RequestRanges(two, 2));
  ASSERT_EQ(mirror.uploads.size(), 1u);
  EXPECT_EQ(mirror.uploads[0], (std::vector<SharedMemory::PageRun>{{1, 2}}));
  EXPECT_TRUE(mirror.IsPageValid(1));
  EXPECT_TRUE(mirror.IsPageValid(2));
  EXPECT_FALSE(mirror.IsPageValid(3));
  EXPECT_EQ(mirror.protected_ranges.back(), (std::pair<uint32_t, uint32_t>{0x1000, 0x2000}));

  // Already valid: no upload.
  EXPECT_TRUE(mirror.RequestRange(0x1800, 0x1000));
  EXPECT_EQ(mirror.uploads.size(), 1u);

  // A range past the 512 MB: refused.
  EXPECT_FALSE(mirror.RequestRange(0x1FFFF000, 0x2000));
  // The last page exactly: fine.
  EXPECT_TRUE(mirror.RequestRange(0x1FFFF000, 0x1000));
  // Nothing to do.
  EXPECT_TRUE(mirror.RequestRanges(nullptr, 0));
  EXPECT_TRUE(mirror.RequestRange(0x5000, 0));
}

TEST(SharedMemory, RunsSkipValidPagesAndCrossBitmapWords) {
  TestMirror mirror;
  mirror.MarkValid(0x3000, 0x1000, false);  // page 3
  EXPECT_TRUE(mirror.RequestRange(0x1000, 0x44000));  // pages 1 to 68
  ASSERT_EQ(mirror.uploads.size(), 1u);
  EXPECT_EQ(mirror.uploads[0], (std::vector<SharedMemory::PageRun>{{1, 2}, {4, 65}}));
}

TEST(SharedMemory, FailedUploadLeavesPagesInvalid) {
  TestMirror mirror;
  mirror.fail_uploads = true;
  EXPECT_FALSE(mirror.RequestRange(0x10000, 0x1000));
  EXPECT_FALSE(mirror.IsPageValid(0x10));
  mirror.fail_uploads = false;
  EXPECT_TRUE(mirror.RequestRange(0x10000, 0x1000));
  EXPECT_EQ(mirror.uploads.size(), 2u);
}

TEST(SharedMemory, CpuWritesInvalidateAndWidenUpToGpuWrittenPages) {
  TestMirror mirror;
  mirror.MarkValid(0, 64 * 0x1000, false);          // pages 0-63 valid
  mirror.MarkValid(10 * 0x1000, 0x1000, true);      // page 10 written by the GPU
  mirror.MarkValid(40 * 0x1000, 0x1000, true);      // page 40 too
  ASSERT_NE(mirror.callback, nullptr);
  // A CPU write to page 20, not exact: pages 11 to 39 go, the GPU-written pages stay.
  const auto range = mirror.callback(mirror.callback_context, 20 * 0x1000 + 8, 4, false);
  EXPECT_EQ(range, (std::pair<uint32_t, uint32_t>{11 * 0x1000, 29 * 0x1000}));
  EXPECT_TRUE(mirror.IsPageValid(10));
  EXPECT_FALSE(mirror.IsPageValid(11));
  EXPECT_FALSE(mirror.IsPageValid(39));
  EXPECT_TRUE(mirror.IsPageValid(40));
  EXPECT_TRUE(mirror.IsPageGpuWritten(40));
  // Exact: only the page written.
  EXPECT_EQ(mirror.InvalidateRange(50 * 0x1000, 1, true), (std::pair<uint32_t, uint32_t>{50 * 0x1000, 0x1000}));
  EXPECT_TRUE(mirror.IsPageValid(49));
  EXPECT_TRUE(mirror.IsPageValid(51));
  // Without a GPU-written page the whole word goes.
  mirror.MarkValid(64 * 0x1000, 64 * 0x1000, false);
  EXPECT_EQ(mirror.InvalidateRange(70 * 0x1000, 1, false), (std::pair<uint32_t, uint32_t>{64 * 0x1000, 64 * 0x1000}));
  // Out of range.
  EXPECT_EQ(mirror.InvalidateRange(0x20000000, 4, false), (std::pair<uint32_t, uint32_t>{0, 0xFFFFFFFF}));
  EXPECT_EQ(mirror.InvalidateRange(0x1000, 0, false), (std::pair<uint32_t, uint32_t>{0, 0xFFFFFFFF}));
}

TEST(SharedMemory, WatchesFireOnceAcrossBuckets) {
  TestMirror mirror;
  Fired fired;
  // 0x3FF000 .. 0x401000 spans the 4 MB buckets 0 and 1.
  SharedMemory::WatchHandle handle = mirror.WatchRange(0x3FF000, 0x2000, RecordFire, &fired, nullptr, 7);
  ASSERT_NE(handle, nullptr);
  mirror.InvalidateRange(0x400000, 4, true);
  EXPECT_EQ(fired.count, 1);
  EXPECT_EQ(fired.argument, 7u);
  EXPECT_FALSE(fired.by_gpu);
  mirror.InvalidateRange(0x3FF000, 4, true);  // gone after firing
  EXPECT_EQ(fired.count, 1);

  // A watch elsewhere is not touched; an unwatched one never fires.
  Fired other;
  SharedMemory::WatchHandle far = mirror.WatchRange(0x800000, 0x1000, RecordFire, &other, nullptr, 1);
  mirror.InvalidateRange(0x801000, 4, true);
  EXPECT_EQ(other.count, 0);
  mirror.UnwatchRange(far);
  mirror.InvalidateRange(0x800000, 4, true);
  EXPECT_EQ(other.count, 0);

  // A GPU write fires as written by the GPU and leaves the pages valid.
  Fired gpu;
  mirror.WatchRange(0x900000, 0x1000, RecordFire, &gpu, nullptr, 2);
  mirror.MarkGpuWritten(0x900800, 0x10);
  EXPECT_EQ(gpu.count, 1);
  EXPECT_TRUE(gpu.by_gpu);
  EXPECT_TRUE(mirror.IsPageGpuWritten(0x900));

  EXPECT_EQ(mirror.WatchRange(0x20000000, 4, RecordFire, &gpu, nullptr, 0), nullptr);
  EXPECT_EQ(mirror.WatchRange(0x1000, 0, RecordFire, &gpu, nullptr, 0), nullptr);
}

TEST(SharedMemory, ManyWatchesReuseTheirRecords) {
  TestMirror mirror;
  Fired fired;
  for (int round = 0; round < 3; ++round) {
    for (uint32_t i = 0; i < 10000; ++i) mirror.WatchRange(i * 0x1000, 0x1000, RecordFire, &fired, nullptr, i);
    mirror.InvalidateRange(0, 10000 * 0x1000, true);
  }
  EXPECT_EQ(fired.count, 30000);
}

struct GlobalSeen {
  uint32_t first = 0, last = 0;
  bool by_gpu = false;
  int count = 0;
};

void RecordGlobal(SharedMemory::Lock&, void* context, uint32_t first, uint32_t last, bool by_gpu) {
  GlobalSeen* seen = static_cast<GlobalSeen*>(context);
  seen->first = first;
  seen->last = last;
  seen->by_gpu = by_gpu;
  ++seen->count;
}

TEST(SharedMemory, GlobalWatchesSeeEveryInvalidation) {
  TestMirror mirror;
  GlobalSeen seen;
  SharedMemory::GlobalWatchHandle handle = mirror.AddGlobalWatch(RecordGlobal, &seen);
  mirror.InvalidateRange(0x5010, 0x20, true);
  EXPECT_EQ(seen.first, 0x5000u);
  EXPECT_EQ(seen.last, 0x5FFFu);
  EXPECT_FALSE(seen.by_gpu);
  mirror.RemoveGlobalWatch(handle);
  mirror.InvalidateRange(0x5010, 0x20, true);
  EXPECT_EQ(seen.count, 1);
}

TEST(SharedMemory, ResetKeepsOnlyGpuWrittenPagesAndDropsWatches) {
  TestMirror mirror;
  mirror.MarkValid(0x1000, 0x1000, false);
  mirror.MarkValid(0x2000, 0x1000, true);
  Fired fired;
  mirror.WatchRange(0x10000, 0x1000, RecordFire, &fired, nullptr, 0);
  mirror.Reset();
  EXPECT_FALSE(mirror.IsPageValid(1));
  EXPECT_TRUE(mirror.IsPageValid(2));
  EXPECT_EQ(fired.count, 1);
  EXPECT_TRUE(fired.by_gpu);
  mirror.ForgetAllPages();
  EXPECT_FALSE(mirror.IsPageValid(2));
}

TEST(SharedMemory, PreRequestHookSeesEveryNonEmptyRange) {
  TestMirror mirror;
  std::vector<std::pair<uint32_t, uint32_t>> seen;
  mirror.SetPreRequestHook(
      [](void* context, uint32_t start, uint32_t length) {
        static_cast<std::vector<std::pair<uint32_t, uint32_t>>*>(context)->emplace_back(start, length);
      },
      &seen);
  const SharedMemory::Range ranges[] = {{0x1000, 0}, {0x2000, 0x10}};
  mirror.RequestRanges(ranges, 2);
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{0x2000, 0x10}}));
}

}  // namespace
}  // namespace kit::graphics
