// The guest memory mirror on lavapipe: uploads, the watch policy for rewritten pages, hashed
// copies, uploads ahead, pinned pages and the frame windows.

#include "guest_memory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "device_fixture.h"
#include "fake_guest.h"
#include "kit/testing/log_capture.h"

namespace brevane {
namespace {

constexpr uint32_t kPage = 4096;
constexpr uint64_t kFrameNs60 = 16666667;  // 60 frames a second

class GuestMemoryTest : public gfx::testing::DeviceTest {
 protected:
  void SetUp() override {
    saved_map_ = *config::MapGuestMemory();
    saved_unwatch_ = *config::UnwatchRewritten();
    saved_compare_ = *config::CompareUnwatched();
    *config::MapGuestMemory() = false;
    gfx::testing::DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    memory_ = std::make_unique<GuestMemory>(&guest_, guest_.physical(), kPage, device(), context());
    ASSERT_TRUE(memory_->Initialize());
  }
  void ReleaseObjects() override { memory_.reset(); }
  void TearDown() override {
    gfx::testing::DeviceTest::TearDown();
    *config::MapGuestMemory() = saved_map_;
    *config::UnwatchRewritten() = saved_unwatch_;
    *config::CompareUnwatched() = saved_compare_;
  }

  // Bytes the mirror holds at an address.
  std::vector<uint8_t> Mirror(uint32_t address, uint32_t length) {
    gfx::BufferDesc desc;
    desc.name = "Mirror read-back";
    desc.size = length;
    desc.usage = gfx::Usage::kStaging;
    desc.cpu_access = gfx::CpuAccess::kRead;
    auto staging = device().CreateBuffer(desc);
    context().CopyBuffer(*memory_->buffer(), address, *staging, 0, length, gfx::TransitionMode::kTransition);
    context().WaitForIdle();
    const auto* bytes = static_cast<const uint8_t*>(context().MapBuffer(*staging, gfx::MapType::kRead,
                                                                        gfx::MapFlags::kNone));
    std::vector<uint8_t> result(bytes, bytes + length);
    context().UnmapBuffer(*staging, gfx::MapType::kRead);
    return result;
  }
  std::vector<uint8_t> Guest(uint32_t address, uint32_t length) {
    return std::vector<uint8_t>(guest_.physical() + address, guest_.physical() + address + length);
  }
  // One frame at 60 frames a second.
  void NextFrame() {
    now_ += kFrameNs60;
    memory_->AdvanceFrame(now_);
  }
  // Invalidates a page and requests it, `frames` frames in a row.
  void RewriteEachFrame(uint32_t address, int frames, uint8_t first_value) {
    for (int i = 0; i < frames; ++i) {
      guest_.Fill(address, uint8_t(first_value + i), kPage);
      ASSERT_TRUE(memory_->RequestRange(address, kPage));
      NextFrame();
    }
  }

  testing::FakeGuest guest_;
  std::unique_ptr<GuestMemory> memory_;
  uint64_t now_ = 1000000000;
  bool saved_map_ = true, saved_unwatch_ = true, saved_compare_ = true;
};

TEST_F(GuestMemoryTest, RequestedRangesReachTheMirrorAtTheirPhysicalAddresses) {
  std::vector<uint8_t> data(3 * kPage);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 3);
  guest_.Write(0x1230000, data.data(), uint32_t(data.size()));
  ASSERT_TRUE(memory_->RequestRange(0x1230100, 2 * kPage));
  memory_->MakeReadable(context());
  EXPECT_EQ(Mirror(0x1230000, 3 * kPage), data);
  const GuestMemory::Counters counters = memory_->TakeCounters();
  EXPECT_EQ(counters.copied_bytes, 3u * kPage);
  EXPECT_EQ(counters.buffer_copies, 1u);
  EXPECT_EQ(memory_->TakeCounters().copied_bytes, 0u);
  // Valid now: a second request copies nothing.
  ASSERT_TRUE(memory_->RequestRange(0x1230100, 2 * kPage));
  EXPECT_EQ(memory_->TakeCounters().buffer_copies, 0u);
  // A guest write is noticed and copied at the next request.
  guest_.Fill(0x1231000, 0xAB, 16);
  ASSERT_TRUE(memory_->RequestRange(0x1230100, 2 * kPage));
  EXPECT_EQ(Mirror(0x1231000, kPage), Guest(0x1231000, kPage));
}

TEST_F(GuestMemoryTest, APageRewrittenEveryFrameIsUnwatchedAtTheEighthListingAndWatchedAgainAfterTheKeepTime) {
  constexpr uint32_t kAddress = 0x400000;
  RewriteEachFrame(kAddress, 7, 1);
  EXPECT_EQ(memory_->page_record(kAddress / kPage).state, GuestMemory::PageState::kWatched);
  EXPECT_EQ(memory_->page_record(kAddress / kPage).rewrite_count, 7);
  RewriteEachFrame(kAddress, 1, 8);
  EXPECT_EQ(memory_->page_record(kAddress / kPage).state, GuestMemory::PageState::kUnwatched);
  EXPECT_EQ(memory_->unwatched_page_count(), 1u);
  EXPECT_EQ(Mirror(kAddress, kPage), Guest(kAddress, kPage));

  // Unwatched: compared at every request, copied when it changed, with no write notification.
  const uint32_t notifications = guest_.notifications();
  memory_->TakeCounters();
  std::memset(guest_.physical() + kAddress, 0x55, 64);
  ASSERT_TRUE(memory_->RequestRange(kAddress, kPage));
  EXPECT_EQ(guest_.notifications(), notifications);
  GuestMemory::Counters counters = memory_->TakeCounters();
  EXPECT_EQ(counters.compared_bytes, kPage);
  EXPECT_EQ(counters.copied_bytes, kPage);
  EXPECT_EQ(Mirror(kAddress, kPage), Guest(kAddress, kPage));
  ASSERT_TRUE(memory_->RequestRange(kAddress, kPage));
  counters = memory_->TakeCounters();
  EXPECT_EQ(counters.copied_bytes, 0u);
  EXPECT_EQ(counters.unchanged_bytes, kPage);

  // 120 frames at 60 frames a second without a change: watched again.
  for (int i = 0; i < 119; ++i) NextFrame();
  ASSERT_TRUE(memory_->RequestRange(kAddress, kPage));
  EXPECT_EQ(memory_->page_record(kAddress / kPage).state, GuestMemory::PageState::kUnwatched);
  NextFrame();
  ASSERT_TRUE(memory_->RequestRange(kAddress, kPage));
  EXPECT_EQ(memory_->page_record(kAddress / kPage).state, GuestMemory::PageState::kWatched);
  EXPECT_EQ(memory_->unwatched_page_count(), 0u);
  // The next request lists it as watched and protects it again.
  ASSERT_TRUE(memory_->RequestRange(kAddress, kPage));
  EXPECT_TRUE(memory_->IsPageValid(kAddress / kPage));
}

TEST_F(GuestMemoryTest, ListingsFartherApartThanTheWindowStartTheCountAgain) {
  constexpr uint32_t kAddress = 0x800000;
  RewriteEachFrame(kAddress, 5, 1);
  for (int i = 0; i < 17; ++i) NextFrame();
  RewriteEachFrame(kAddress, 5, 9);
  EXPECT_EQ(memory_->page_record(kAddress / kPage).state, GuestMemory::PageState::kWatched);
  EXPECT_EQ(memory_->page_record(kAddress / kPage).rewrite_count, 5);
}

TEST_F(GuestMemoryTest, WithUnwatchingOffAnUnwatchedPageIsWatchedAgainAndItsWatchesLearnOfIt) {
  constexpr uint32_t kAddress = 0x10000;
  RewriteEachFrame(kAddress, 8, 1);
  ASSERT_EQ(memory_->page_record(kAddress / kPage).state, GuestMemory::PageState::kUnwatched);
  int fired = 0;
  memory_->WatchRange(kAddress, 16, [](kit::graphics::SharedMemory::Lock&, void* context, void*, uint64_t, bool) {
    ++*static_cast<int*>(context);
  }, &fired, nullptr, 0);
  *config::UnwatchRewritten() = false;
  NextFrame();
  ASSERT_TRUE(memory_->RequestRange(kAddress, kPage));
  EXPECT_EQ(memory_->page_record(kAddress / kPage).state, GuestMemory::PageState::kWatched);
  EXPECT_EQ(memory_->unwatched_page_count(), 0u);
  EXPECT_EQ(fired, 1);
}

TEST_F(GuestMemoryTest, PagesReachedByATextureRequestArePinnedForGood) {
  constexpr uint32_t kAddress = 0x20000;
  guest_.Fill(kAddress, 1, kPage);
  memory_->RaiseTextureRequestDepth();
  ASSERT_TRUE(memory_->RequestRange(kAddress, kPage));
  memory_->LowerTextureRequestDepth();
  EXPECT_EQ(memory_->page_record(kAddress / kPage).state, GuestMemory::PageState::kPinned);
  RewriteEachFrame(kAddress, 20, 2);
  EXPECT_EQ(memory_->page_record(kAddress / kPage).state, GuestMemory::PageState::kPinned);
  EXPECT_EQ(Mirror(kAddress, kPage), Guest(kAddress, kPage));
}

TEST_F(GuestMemoryTest, APageWrittenWithTheSameBytesIsNotCopiedAgain) {
  constexpr uint32_t kAddress = 0x30000;
  guest_.Fill(kAddress, 9, kPage);
  ASSERT_TRUE(memory_->RequestRange(kAddress, kPage));
  memory_->TakeCounters();
  guest_.Fill(kAddress, 9, kPage);
  EXPECT_FALSE(memory_->IsPageValid(kAddress / kPage));
  ASSERT_TRUE(memory_->RequestRange(kAddress, kPage));
  const GuestMemory::Counters counters = memory_->TakeCounters();
  EXPECT_EQ(counters.copied_bytes, 0u);
  EXPECT_EQ(counters.unchanged_bytes, kPage);
  EXPECT_TRUE(memory_->IsPageValid(kAddress / kPage));
}

TEST_F(GuestMemoryTest, UnwatchedPagesAreComparedByHashWithoutTheCopy) {
  memory_->DisableCpuCopyForTesting();
  constexpr uint32_t kAddress = 0x40000;
  RewriteEachFrame(kAddress, 8, 1);
  ASSERT_EQ(memory_->page_record(kAddress / kPage).state, GuestMemory::PageState::kUnwatched);
  EXPECT_FALSE(memory_->compares_with_copy());
  memory_->TakeCounters();
  ASSERT_TRUE(memory_->RequestRange(kAddress, kPage));
  GuestMemory::Counters counters = memory_->TakeCounters();
  EXPECT_EQ(counters.unchanged_bytes, kPage);
  EXPECT_EQ(counters.compared_bytes, kPage);
  guest_.physical()[kAddress + 5] ^= 0xFF;
  ASSERT_TRUE(memory_->RequestRange(kAddress, kPage));
  EXPECT_EQ(memory_->TakeCounters().copied_bytes, kPage);
  EXPECT_EQ(Mirror(kAddress, kPage), Guest(kAddress, kPage));
  EXPECT_EQ(memory_->committed_bytes(), 0u);
}

TEST_F(GuestMemoryTest, AnUnwatchedPageIsComparedOnceInARequestPass) {
  constexpr uint32_t kAddress = 0x50000;
  RewriteEachFrame(kAddress, 8, 1);
  memory_->TakeCounters();
  memory_->BeginRequestPass();
  ASSERT_TRUE(memory_->RequestRange(kAddress, kPage));
  ASSERT_TRUE(memory_->RequestRange(kAddress, kPage));
  memory_->EndRequestPass();
  EXPECT_EQ(memory_->TakeCounters().compared_bytes, kPage);
  EXPECT_GE(memory_->committed_bytes(), uint64_t{GuestMemory::kCopyUnit});
}

TEST_F(GuestMemoryTest, UploadAheadWritesNewBytesAndRefusesWhatGuestMemoryHolds) {
  constexpr uint32_t kAddress = 0x60000;
  guest_.Fill(kAddress, 4, kPage);
  ASSERT_TRUE(memory_->RequestRange(kAddress, kPage));
  const uint64_t generation = memory_->upload_generation();
  std::vector<uint8_t> same(kPage, 4);
  EXPECT_FALSE(memory_->UploadAhead(context(), kAddress, same.data(), kPage));
  EXPECT_EQ(memory_->upload_generation(), generation);
  std::vector<uint8_t> ahead(256, 0x77);
  EXPECT_TRUE(memory_->UploadAhead(context(), kAddress + 512, ahead.data(), 256));
  EXPECT_EQ(memory_->upload_generation(), generation + 1);
  std::vector<uint8_t> mirror = Mirror(kAddress + 512, 256);
  EXPECT_EQ(mirror, ahead);
  // The next request copies what guest memory holds again.
  EXPECT_FALSE(memory_->IsPageValid(kAddress / kPage));
  ASSERT_TRUE(memory_->RequestRange(kAddress, kPage));
  EXPECT_EQ(Mirror(kAddress, kPage), Guest(kAddress, kPage));
  // Refused: empty, past the mirror's end, crossing it.
  EXPECT_FALSE(memory_->UploadAhead(context(), kAddress, ahead.data(), 0));
  EXPECT_FALSE(memory_->UploadAhead(context(), 0x20000000, ahead.data(), 16));
  EXPECT_FALSE(memory_->UploadAhead(context(), 0x1FFFFFF0, ahead.data(), 32));
}

TEST_F(GuestMemoryTest, ResolvedMemoryIsPinnedAndValidAsWrittenByTheGpu) {
  constexpr uint32_t kAddress = 0x70000;
  RewriteEachFrame(kAddress, 8, 1);
  ASSERT_EQ(memory_->unwatched_page_count(), 1u);
  memory_->WatchResolved(kAddress, 2 * kPage);
  EXPECT_EQ(memory_->unwatched_page_count(), 0u);
  EXPECT_EQ(memory_->page_record(kAddress / kPage).state, GuestMemory::PageState::kPinned);
  EXPECT_EQ(memory_->page_record(kAddress / kPage + 1).state, GuestMemory::PageState::kPinned);
  EXPECT_TRUE(memory_->IsPageGpuWritten(kAddress / kPage + 1));
  // Cut at the mirror's end.
  memory_->WatchResolved(0x1FFFF000, 0x10000);
  EXPECT_EQ(memory_->page_record(0x1FFFF000 / kPage).state, GuestMemory::PageState::kPinned);
}

TEST_F(GuestMemoryTest, TheWindowsFollowTheFrameRateBetween60And240FramesASecond) {
  struct Case {
    uint64_t frame_ns;
    uint32_t window, keep;
  };
  for (const Case& c : {Case{4166667, 64, 480}, Case{33333333, 16, 120}}) {
    auto memory = std::make_unique<GuestMemory>(&guest_, guest_.physical(), kPage, device(), context());
    uint64_t now = 5000000000;
    for (int i = 0; i < 2000; ++i) memory->AdvanceFrame(now += c.frame_ns);
    EXPECT_EQ(memory->rewrite_window(), c.window) << c.frame_ns;
    EXPECT_EQ(memory->keep_time(), c.keep) << c.frame_ns;
  }
}

TEST_F(GuestMemoryTest, TheMapAheadThreadReadsGuestMemoryAndReports) {
  kit::testing::LogCapture log("core");
  *config::MapGuestMemory() = true;
  {
    GuestMemory memory(&guest_, guest_.physical(), kPage, device(), context());
    ASSERT_TRUE(memory.Initialize());
  }  // the destructor stops and joins it, however far it got
  auto mapped = std::make_unique<GuestMemory>(&guest_, guest_.physical(), kPage, device(), context());
  ASSERT_TRUE(mapped->Initialize());
  for (int i = 0; i < 600 && !log.Contains("[brevane] guest memory mapped ahead in"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  mapped.reset();
  EXPECT_TRUE(log.Contains("(0 pages without access) (D108)"));
}

}  // namespace
}  // namespace brevane
