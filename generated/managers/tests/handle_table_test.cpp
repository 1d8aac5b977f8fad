#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>

#include "engine_objects/engine_object.h"
#include "kit/guest_thread.h"
#include "engine_objects/managed_object.h"
#include "managers/handle_table.h"
#include "managers/manager.h"
#include "strings/tests/engine_test.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;
constexpr uint32_t kObjectSlots = 0x82130000;
constexpr uint32_t kJobSlots = 0x82131000;

class HandleTableTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    InstallModelHeap();
    object_vtable = FakeVtable(kObjectSlots);
    for (uint32_t s = 0; s < 8; ++s) WriteU32(0x8200EE64u + 4 * s, kJobSlots + 4 * s);
    Fake(kObjectSlots + 8, "Release", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u64; });
    Fake(kObjectSlots + 36, "SetName");
    Fake(kJobSlots + 8, "JobRelease");
    Fake(0x823ED2D8, "Job::Job", [](kit::PPCContext& c, uint8_t* b) { kit::StoreU32(b, c.r3.u32 + 4, 0); });
    Fake(0x823ED5E8, "JobQueue::Push", [this](kit::PPCContext& c, uint8_t* b) {
      pushed.push_back(kit::LoadU32(b, c.r4.u32));
      kit::AtomicFetchAdd32(b, pushed.back() + 4, 1);  // the queue's own reference
    });
    Fake(0x823ED968, "JobQueue::Flush");
    table = 0x8263F7B0u;
    Run(0x82325F48, table);
    ClearCallLog();
  }
  uint32_t NewObject(uint32_t count) {
    const uint32_t object = Allocate(48u, 16);
    Run(0x82339378, object);
    WriteU32(object, object_vtable);
    WriteU32(object + 4, count);
    return object;
  }
  // Makes the calling thread somebody other than the main job queue's worker.
  void LeaveTheWorker() {
    WriteU8(0x825BDCE4u + 28u, 1);
    WriteU32(0x825BDCE4u + 32u, 0x7FFF0000);
  }
  uint32_t Job() const { return ReadU32(table + 148u); }
  std::vector<uint32_t> JobElements(uint32_t job) const {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < ReadU32(job + 16); ++i) out.push_back(ReadU32(ReadU32(job + 20) + 4 * i));
    return out;
  }

  uint32_t table = 0;
  uint32_t object_vtable = 0;
  std::vector<uint32_t> pushed;
};

TEST_F(HandleTableTest, ConstructionSetsUpTheTableAsTheEarlyManager) {
  EXPECT_EQ(ReadU32(table), 0x8200EE90u);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(table + 28u)), -966);
  EXPECT_EQ(ReadU32(table + 12u), 0x8200EE80u);
  EXPECT_EQ(ReadU32(table + 16u), 0xFFFFFFFFu);
  EXPECT_EQ(ReadU32(table + 8) & 0x188, 0u);
  EXPECT_EQ(ReadU32(table + 132u), 4096u);
  EXPECT_EQ(Job(), 0u);
  EXPECT_EQ(kit::runtime::FunctionName(0x82325F48), "HandleTable::HandleTable");
}

TEST_F(HandleTableTest, FreeOnTheWorkerReleasesAtOnce) {
  struct Case { uint32_t count; Names calls; };
  for (const Case& c : {Case{2, {"SetName"}}, Case{1, {"Release"}}}) {
    const uint32_t handle = NewObject(c.count);
    WriteU32(handle + 16, 0x77);
    ClearCallLog();
    Run(0x82326778, table, handle);
    EXPECT_EQ(CallNames(), c.calls);
    EXPECT_EQ(ReadU32(handle + 4), c.count - 1);
    if (c.calls[0] == "SetName") {
      EXPECT_EQ(call_log()[0].r4, 0x77u);
      EXPECT_EQ(call_log()[0].r5, 0x8203BD3Cu);
      EXPECT_EQ(call_log()[0].r6, 1u);
    }
  }
  EXPECT_EQ(Job(), 0u);
}

TEST_F(HandleTableTest, FreeElsewhereDefersIntoOneJobUntilItIsSubmitted) {
  LeaveTheWorker();
  const uint32_t a = NewObject(1);
  const uint32_t b = NewObject(1);
  Run(0x82326778, table, a);
  const uint32_t job = Job();
  ASSERT_NE(job, 0u);
  Run(0x82326868, table, b);
  EXPECT_EQ(Job(), job);
  EXPECT_EQ(JobElements(job), (std::vector<uint32_t>{a | 2, b | 3}));
  EXPECT_EQ(ReadU32(a + 4), 1u);  // unchanged until the job runs
  EXPECT_EQ(ReadU32(b + 4), 2u);  // the queue's reference
  Run(0x82325880, table, 0u);
  EXPECT_EQ(pushed, (std::vector<uint32_t>{job}));
  EXPECT_EQ(Job(), 0u);
  EXPECT_EQ(ReadU32(job + 4), 1u);  // only the queue holds it now
  EXPECT_EQ(CallCount("JobQueue::Flush"), 0u);
  Run(0x82326718, table, a);
  EXPECT_NE(Job(), job);
  EXPECT_EQ(JobElements(Job()), (std::vector<uint32_t>{a | 1}));
}

TEST_F(HandleTableTest, TheJobBaseStartsUncounted) {
  kit::runtime::SetFunction(0x823ED2D8, &Job::Construct);  // the real one, not the fake
  const uint32_t job = Allocate(24u);
  WriteU32(job + 4, 9);
  EXPECT_EQ(Run(0x82325E90, job), job);
  EXPECT_EQ(ReadU32(job), 0x8200EE64u);
  EXPECT_EQ(ReadU32(job + 4), 0u);
  EXPECT_EQ(ReadU32(job + 12), 4u);  // the array's growth step
}

TEST_F(HandleTableTest, SubmittingWithoutAJobStillFlushes) {
  Run(0x82325880, table, 1u);
  EXPECT_EQ(CallNames(), (Names{"JobQueue::Flush"}));
  EXPECT_EQ(call_log()[0].r3, 0x825BDCE4u);
}

TEST_F(HandleTableTest, AppendCopiesRepeatsOneWord) {
  const uint32_t array = Allocate(16);
  WriteWords(array, {0, 4, 0, 0});
  const uint32_t word = Allocate(4);
  WriteU32(word, 0xABCD);
  EXPECT_EQ(Run(0x82325038, array, word, 2u), 0u);
  EXPECT_EQ(Run(0x82325038, array, word, 3u), 2u);
  EXPECT_EQ(ReadU32(array + 8), 5u);
  EXPECT_EQ(ReadU32(array), 8u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(ReadU32(ReadU32(array + 12) + 4 * i), 0xABCDu);
  fail_allocations_ = true;
  EXPECT_EQ(static_cast<int32_t>(Run(0x82325038, array, word, 4u)), -1);
  EXPECT_EQ(ReadU32(array + 8), 5u);
}

TEST_F(HandleTableTest, TheJobRunsEveryTagInOrderAfterUnbinding) {
  Fake(0x823F4D30, "RenderStateCache::UnbindAll");
  Fake(0x82325BC8, "DataLoad::Complete");
  Fake(0x8235A850, "CompleteLink");
  Fake(0x823363D8, "ReleaseUse");
  WriteU32(0x825BE2E8u, 0x4000);
  LeaveTheWorker();
  const uint32_t load = NewObject(1), linked = NewObject(1), handle = NewObject(1), used = NewObject(1);
  Run(0x82326778, table, handle);
  Run(0x823268E8, table, used);
  Run(0x82326718, table, linked);
  const uint32_t job = Job();
  const uint32_t word = Allocate(4);
  WriteU32(word, load);
  Run(0x82325038, job + 8u, word, 1u);
  ClearCallLog();
  Run(0x82326178, job);
  EXPECT_EQ(CallNames(), (Names{"RenderStateCache::UnbindAll", "Release", "ReleaseUse", "CompleteLink", "DataLoad::Complete"}));
  EXPECT_EQ(call_log()[0].r3, 0x4000u);
  EXPECT_EQ(call_log()[1].r3, handle);
  EXPECT_EQ(call_log()[2].r3, used);
  EXPECT_EQ(ReadU32(used + 4), 1u);  // the queue's reference went back after the use release
  EXPECT_EQ(call_log()[3].r3, linked);
  EXPECT_EQ(call_log()[4].r3, load);
}

TEST_F(HandleTableTest, TheSweepHandsBackObjectsOnlyTheTableHolds) {
  const uint32_t manager = NewObject(1);
  Fake(kObjectSlots + 12, "GetManager", [manager](kit::PPCContext& c, uint8_t*) { c.r3.u64 = manager; });
  Fake(kObjectSlots + 76, "ManagerRelease");
  const uint32_t kept = NewObject(2), gone_a = NewObject(1), gone_b = NewObject(1);
  const uint32_t data = static_cast<uint32_t>(Run(0x82335C38, 16u, 0u));
  WriteWords(data, {gone_a, kept, gone_b, 0});
  WriteWords(table + 128u, {4, 4096, 3, data});
  Run(0x82326080, table);
  std::vector<uint32_t> handed_back;
  for (const auto& call : call_log()) {
    if (call.name == "ManagerRelease") handed_back.push_back(static_cast<uint32_t>(call.r4));
  }
  EXPECT_EQ(handed_back, (std::vector<uint32_t>{gone_b, gone_a}));
  EXPECT_EQ(ReadU32(table + 136u), 1u);
  EXPECT_EQ(ReadU32(table + 128u), 1u);
  EXPECT_EQ(ReadU32(ReadU32(table + 140u)), kept);
  WriteU32(kept + 4, 1);
  Run(0x82326080, table);
  EXPECT_EQ(ReadU32(table + 140u), 0u);
  EXPECT_EQ(ReadU32(table + 128u), 0u);
}

TEST_F(HandleTableTest, DestructionDropsThePendingJobAndTheRetainedStorage) {
  LeaveTheWorker();
  Run(0x82326778, table, NewObject(1));
  const uint32_t job = Job();
  ClearCallLog();
  Run(0x823257F8, table);
  EXPECT_EQ(CallCount("JobRelease"), 1u);
  EXPECT_EQ(call_log().at(0).r3, job);
  EXPECT_EQ(Job(), 0u);
}

// A guest thread's entry: gives up the handles listed in a record {table, count, handles...}.
struct HandleTableTestThreads {
  KIT_GUEST_METHOD(FreeAll, 0x82132000);
};
KIT_GUEST_DEFINE(HandleTableTestThreads::FreeAll) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t count = kit::LoadU32(base, record + 4);
  for (uint32_t i = 0; i < count; ++i) {
    kit::Call(ctx, base, 0x82326778, kit::LoadU32(base, record), kit::LoadU32(base, record + 8 + 4 * i));
  }
}

// Deferrals from several threads at once all land in the one pending job.
class HandleTableThreadsTest : public testing::EngineTest {};

TEST_F(HandleTableThreadsTest, ConcurrentDeferralsAreAllKept) {
  InstallRealHeap(1 << 20);
  const uint32_t table = 0x8263F7B0u;
  Run(0x82325F48, table);
  WriteU8(0x825BDCE4u + 28u, 1);
  WriteU32(0x825BDCE4u + 32u, 0x7FFF0000);
  constexpr uint32_t kThreads = 4;
  constexpr uint32_t kPerThread = 300;
  std::vector<uint32_t> handles;
  std::vector<std::unique_ptr<kit::GuestThread>> threads;
  for (uint32_t t = 0; t < kThreads; ++t) {
    const uint32_t record = Allocate(8 + 4 * kPerThread);
    WriteU32(record, table);
    WriteU32(record + 4, kPerThread);
    for (uint32_t i = 0; i < kPerThread; ++i) {
      const uint32_t handle = Allocate(16, 16);
      handles.push_back(handle);
      WriteU32(record + 8 + 4 * i, handle);
    }
    threads.push_back(std::make_unique<kit::GuestThread>(base, HandleTableTestThreads::FreeAll_address, record));
  }
  for (auto& thread : threads) thread->Start();
  for (auto& thread : threads) thread->Join();
  const uint32_t job = ReadU32(table + 148u);
  ASSERT_NE(job, 0u);
  std::vector<uint32_t> queued;
  for (uint32_t i = 0; i < ReadU32(job + 16); ++i) queued.push_back(ReadU32(ReadU32(job + 20) + 4 * i) & ~3u);
  std::sort(queued.begin(), queued.end());
  std::sort(handles.begin(), handles.end());
  EXPECT_EQ(queued, handles);
}

}  // namespace
}  // namespace veskara::guest
