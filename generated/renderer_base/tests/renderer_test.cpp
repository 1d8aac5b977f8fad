#include <string>
#include <vector>

#include "renderer_fixture.h"

namespace veskara::testing {
namespace {

using Names = std::vector<std::string>;

constexpr uint32_t kFrameStep = 0x823169C8, kApply = 0x82316458, kQueueAdd = 0x82316BE8;
constexpr uint32_t kQueueRemove = 0x82316C70, kQueueRemoveAll = 0x82316D00;
constexpr uint32_t kGetTarget = 0x82315CA8, kReleaseTarget = 0x82316010, kAgeTargets = 0x82314D10;
constexpr uint32_t kUpdateViewStates = 0x82313700, kFindViewByName = 0x82313FA0, kFindByKey = 0x823138B0;
constexpr uint32_t kAdvance = 0x82312C08, kIsDone = 0x823131F8, kSignal = 0x82313190;
constexpr uint32_t kSemaphoreWait = 0x82313108, kSemaphoreJob = 0x823130A8, kReleaseRing = 0x82313E80;

using SemaphoreJobTest = RendererTest;

TEST_F(SemaphoreJobTest, SignalsAreCountedAndConsumedByWaits) {
  const uint32_t job = ModelAlloc(16);
  Run(kSemaphoreJob, job);
  EXPECT_EQ(ReadU32(job), 0x8200CFC4u);
  // An unsignalled wait with no time to wait fails and consumes nothing.
  EXPECT_EQ(Run(kSemaphoreWait, job + 8, 0u), 0u);
  EXPECT_EQ(ReadU32(job + 12), 0u);
  EXPECT_EQ(Run(kIsDone, job), 0u);
  Run(kSignal, job);
  Run(kSignal, job);
  EXPECT_EQ(Run(kIsDone, job), 1u);
  EXPECT_EQ(Run(kSemaphoreWait, job + 8, 0xFFFFFFFFu), 1u);
  EXPECT_EQ(ReadU32(job + 12), 1u);
  EXPECT_EQ(Run(kIsDone, job), 1u);
  EXPECT_EQ(Run(kSemaphoreWait, job + 8, 0u), 1u);
  EXPECT_EQ(Run(kIsDone, job), 0u);
}

TEST_F(SemaphoreJobTest, TheRingIsReleasedFromItsLastSlot) {
  std::vector<uint32_t> released;
  Fake(0x82537000, "Object::Release", [&](kit::PPCContext& c, uint8_t*) { released.push_back(c.r3.u32); });
  const uint32_t vtable = Allocate(12);
  WriteVtable(vtable, {0, 0, 0x82537000});
  const uint32_t ring = Allocate(4 * 128);
  const uint32_t first = Allocate(8), last = Allocate(8);
  for (uint32_t object : {first, last}) WriteWords(object, {vtable, 1});
  WriteU32(ring, first);
  WriteU32(ring + 4 * 127, last);
  Run(kReleaseRing, ring);
  EXPECT_EQ(released, (std::vector<uint32_t>{last, first}));
  EXPECT_EQ(ReadU32(ring), 0u);
  EXPECT_EQ(ReadU32(ring + 4 * 127), 0u);
}

TEST_F(RendererTest, ConstructionSetsTheSettingsAndSignalsFencesAAndB) {
  WriteF32(0x820075FC, 0.75f);
  WriteF32(0x82001ED0, 2.5f);
  WriteF32(0x820013BC, 1.0f);
  Construct();
  EXPECT_EQ(ReadU32(kRenderer), 0x8200D060u);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(kRenderer + 28)), -970);
  const std::pair<uint32_t, uint32_t> bytes[] = {{968, 1}, {969, 0}, {988, 1}, {1013, 0}, {1034, 1}};
  for (const auto& [offset, value] : bytes) EXPECT_EQ(ReadU8(kRenderer + offset), value) << offset;
  EXPECT_EQ(ReadU32(kRenderer + 996), 15u);
  EXPECT_EQ(ReadU32(kRenderer + 728), 320u);
  EXPECT_EQ(ReadU32(kRenderer + 732), 240u);
  EXPECT_EQ(ReadF32(kRenderer + 1024), 0.75f);
  EXPECT_EQ(ReadF32(kRenderer + 1036), 2.5f);
  EXPECT_EQ(ReadF32(kRenderer + 740), 1.0f);
  const uint32_t fences[] = {ReadU32(kRenderer + 704), ReadU32(kRenderer + 708), ReadU32(kRenderer + 712),
                             ReadU32(kRenderer + 716)};
  EXPECT_EQ(ReadU32(fences[0]), 0x8200CFF0u);
  EXPECT_EQ(ReadU32(fences[3]), 0x8200D00Cu);
  const uint32_t done[] = {1, 1, 0, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Run(kIsDone, fences[i]), done[i]) << "fence " << i;
}

TEST_F(RendererTest, QueuedChangesApplyInOrderWithTheirCallbackCodes) {
  Construct();
  std::vector<std::pair<uint32_t, std::string>> calls;
  Fake(0x82537100, "ChangeCallback", [&](kit::PPCContext& c, uint8_t*) {
    calls.push_back({c.r3.u32, names_[c.r4.u32]});
  });
  WriteU32(kRenderer + 852, 0x82537100);
  const uint32_t a = MakeView("A"), b = MakeView("B"), c = MakeView("C"), stranger = MakeView("X");
  for (uint32_t view : {a, b, c}) Run(kQueueAdd, kRenderer, Slot(view));
  EXPECT_EQ(ViewList(), Names{});  // nothing changes before the next apply
  Run(kApply, kRenderer);
  EXPECT_EQ(ViewList(), (Names{"A", "B", "C"}));
  EXPECT_EQ(ReadU32(a + 4), 2u);  // the list's reference
  // Operations 3 and 4 move a view to the back or the front.
  const uint32_t changes = kRenderer + 828;
  auto queue = [&](uint32_t operation, uint32_t view) {
    const uint32_t count = ReadU32(changes + 12);
    Run(0x82317FA8, changes, count + 1, 0xFFFFFFFFu);
    const uint32_t element = ReadU32(changes + 16) + 8 * count;
    WriteU32(element, operation);
    Run(0x8208F770, element + 4, Slot(view));
  };
  calls.clear();
  queue(3, a);
  Run(kApply, kRenderer);
  EXPECT_EQ(ViewList(), (Names{"B", "C", "A"}));
  queue(4, c);
  queue(4, c);  // already first: no callback
  Run(kApply, kRenderer);
  EXPECT_EQ(ViewList(), (Names{"C", "B", "A"}));
  // Removing a view that is not in the list changes nothing.
  Run(kQueueRemove, kRenderer, Slot(stranger));
  Run(kQueueRemove, kRenderer, Slot(b));
  Run(kApply, kRenderer);
  EXPECT_EQ(ViewList(), (Names{"C", "A"}));
  EXPECT_EQ(ReadU32(b + 4), 1u);
  EXPECT_EQ(ReadU32(stranger + 4), 1u);
  Run(kQueueRemoveAll, kRenderer);
  Run(kApply, kRenderer);
  EXPECT_EQ(ViewList(), Names{});
  EXPECT_EQ(ReadU32(kRenderer + 788), 0u);
  const std::vector<std::pair<uint32_t, std::string>> expected = {{3, "A"}, {3, "C"}, {2, "B"}, {2, "C"}, {2, "A"}};
  EXPECT_EQ(calls, expected);
}

TEST_F(RendererTest, ViewsAreGroupedByLayerAndTheFirstDrawViewIsTheLastOpaqueOne) {
  Construct();
  const uint32_t v0 = MakeView("L2a", 0x2, 2), v1 = MakeView("L0", 0, 0), v2 = MakeView("L2b", 0x2, 2),
                 v3 = MakeView("L1", 0, 1);
  for (uint32_t view : {v0, v1, v2, v3}) Run(kQueueAdd, kRenderer, Slot(view));
  Run(kApply, kRenderer);
  EXPECT_EQ(ViewList(), (Names{"L0", "L1", "L2a", "L2b"}));
  EXPECT_EQ(ReadU32(kRenderer + 792), v2);
  WriteU32(v0 + 2272, 0);
  WriteU32(v2 + 2272, 0);
  Run(kApply, kRenderer);
  EXPECT_EQ(ReadU32(kRenderer + 792), v1);  // none opaque: the first view
  EXPECT_EQ(ReadU8(kRenderer + 796), 1);
  EXPECT_EQ(ReadU8(kRenderer + 797), 1);
}

TEST_F(RendererTest, AFrameRunsTheViewsBetweenItsFencesInOrder) {
  Construct();
  Fake(0x82325880, "HandleManager::Step");
  Fake(0x8238DAB0, "QueryManager::RunPending");
  const uint32_t a = MakeView("A", 0x1), b = MakeView("B", 0x2 | 0x1);
  for (uint32_t view : {a, b}) Run(kQueueAdd, kRenderer, Slot(view));
  WriteU8(0x82643B4D, 7);
  ClearCallLog();
  Run(kFrameStep, kRenderer);
  Names calls;
  for (const auto& call : call_log()) {
    if (call.name.rfind("JobQueue::", 0) == 0 || call.name.find(".slot") != std::string::npos ||
        call.name.find("Run") != std::string::npos || call.name == "HandleManager::Step") {
      calls.push_back(call.name);
    }
  }
  const Names expected = {
      "JobQueue::Wait",                             // B, signalled at construction
      "HandleManager::Step", "JobQueue::Push",      // D
      "A.slot13", "B.slot13", "B.slot16",
      "JobQueue::Push",                             // C
      "B.slot17",
      "JobQueue::Push",                             // B
      "JobQueue::Wait",                             // A, signalled at construction
      "JobQueue::Push",                             // A
      "JobQueue::Flush",                            // no worker: every queued job runs
      "FenceD::Run", "Job::Run", "Job::Run", "FenceA::Run",
      "JobQueue::Wait", "QueryManager::RunPending", "JobQueue::Wait",
  };
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(ReadU8(0x82643B4C), 7);
  EXPECT_EQ(ReadU8(0x82643B4D), 0);
  // The next frame starts again: B and A were signalled by the previous frame's queue run.
  ClearCallLog();
  Run(kFrameStep, kRenderer);
  EXPECT_EQ(CallCount("B.slot17"), 1u);
}

TEST_F(RendererTest, PacedFramesAreSkippedWhileFenceAIsBusyAndEvery120thFrameIsMarked) {
  Construct();
  Fake(0x8238DAB0, "QueryManager::RunPending");
  Fake(0x82325880, "HandleManager::Step");
  WriteU8(kRenderer + 1013, 1);
  WriteU8(kRenderer + 981, 1);
  Run(kFrameStep, kRenderer);
  EXPECT_EQ(CallCount("JobQueue::Wait"), 0u);
  EXPECT_EQ(CallCount("QueryManager::RunPending"), 1u);
  WriteU8(kRenderer + 1013, 0);
  WriteU8(kRenderer + 1032, 1);
  WriteU32(0x825BE320, 118);
  Run(kFrameStep, kRenderer);
  EXPECT_EQ(ReadU8(kRenderer + 1033), 0);
  Run(kFrameStep, kRenderer);
  EXPECT_EQ(ReadU32(0x825BE320), 120u);
  EXPECT_EQ(ReadU8(kRenderer + 1033), 1);
}

TEST_F(RendererTest, KeyedTargetsAreMadeOnceAndAgeFiveFramesAfterRelease) {
  Construct();
  std::vector<uint32_t> made;
  const uint32_t target_vtable = Allocate(12);
  WriteVtable(target_vtable, {0, 0, 0x82537200});
  Fake(0x82537200, "Target::Release");
  Fake(kTargetJobRun, "RenderTargetSpec::CreateTarget", [&, target_vtable](kit::PPCContext& c, uint8_t* b) {
    const uint32_t target = Allocate(16);
    kit::StoreU32(b, target, target_vtable);
    kit::StoreU32(b, c.r3.u32 + 24, target);
    kit::StoreU32(b, target + 4, 1);  // the job's reference
    made.push_back(target);
  });
  const uint32_t out = Allocate(4);
  Run(kGetTarget, out, kRenderer, 0x1234u, 1u, 2u, 3u, 4u);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(ReadU32(out), made[0]);
  Run(kGetTarget, out, kRenderer, 0x1234u, 1u, 2u, 3u, 4u);
  EXPECT_EQ(made.size(), 1u);
  Run(kFindByKey, out, kRenderer, 0x1234u);
  EXPECT_EQ(ReadU32(out), made[0]);
  Run(kReleaseTarget, kRenderer, 0x1234u);
  Run(kReleaseTarget, kRenderer, 0x9999u);  // an absent key does nothing
  EXPECT_EQ(ReadU32(kRenderer + 876 + 12), 1u);
  for (int frame = 1; frame <= 4; ++frame) Run(kAgeTargets, kRenderer);
  EXPECT_EQ(ReadU32(kRenderer + 876 + 12), 1u);
  Run(kAgeTargets, kRenderer);
  EXPECT_EQ(ReadU32(kRenderer + 876 + 12), 0u);
  Run(kGetTarget, out, kRenderer, 0x1234u, 1u, 2u, 3u, 4u);
  EXPECT_EQ(made.size(), 2u);
}

TEST_F(RendererTest, OverlappingViewsAreMarkedUnlessTheyOnlyTouch) {
  Construct();
  Fake(0x8232E158, "ViewHasContent", [](kit::PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  auto place = [&](uint32_t view, float x, float y, float w, float h) {
    WriteFloats(view + 2280, {x, y, w, h});
  };
  const uint32_t a = MakeView("A", 0x2), b = MakeView("B", 0x2), c = MakeView("C", 0x2), d = MakeView("D", 0x2);
  place(a, 0, 0, 10, 10);
  place(b, 10, 0, 10, 10);  // touches A
  place(c, 5, 5, 10, 10);   // overlaps A and B
  place(d, 15, 0, 2, 2);    // overlaps B only, whose top byte covers nothing
  WriteU32(b + 2296, 0xFF000000);
  for (uint32_t view : {a, b, c, d}) Run(kQueueAdd, kRenderer, Slot(view));
  Run(kApply, kRenderer);
  Run(kUpdateViewStates, kRenderer);
  EXPECT_EQ(ReadU32(a + 2272) & 0x20000, 0u);
  EXPECT_EQ(ReadU32(b + 2272) & 0x20000, 0u);
  EXPECT_EQ(ReadU32(c + 2272) & 0x20000, 0x20000u);
  EXPECT_EQ(ReadU32(d + 2272) & 0x20000, 0u);
  EXPECT_EQ(ReadU8(kRenderer + 797), 0);
  // Without the changed byte nothing is recomputed.
  WriteU32(c + 2272, 0x2);
  Run(kUpdateViewStates, kRenderer);
  EXPECT_EQ(ReadU32(c + 2272), 0x2u);
}

TEST_F(RendererTest, ViewsAreFoundByNameInTheListBeforeQueuedAdditions) {
  Construct();
  const uint32_t listed = MakeView("hud"), queued = MakeView("hud"), other = MakeView("menu");
  Run(kQueueAdd, kRenderer, Slot(listed));
  Run(kApply, kRenderer);
  Run(kQueueAdd, kRenderer, Slot(queued));
  Run(kQueueAdd, kRenderer, Slot(other));
  const uint32_t out = Allocate(4);
  Run(kFindViewByName, out, kRenderer, CString("hud"));
  EXPECT_EQ(ReadU32(out), listed);
  Run(kFindViewByName, out, kRenderer, CString("menu"));
  EXPECT_EQ(ReadU32(out), other);
  Run(kFindViewByName, out, kRenderer, CString("Menu"));
  EXPECT_EQ(ReadU32(out), 0u);
}

TEST_F(RendererTest, SettingsRegisterInOrderThroughTheAdderOfTheirType) {
  struct Record {
    std::string adder;
    uint32_t name;
    uint64_t getter, setter;
    uint32_t kind, second;
  };
  std::vector<Record> records;
  const uint32_t table = Allocate(16);
  WriteU32(0x8263FCC8, table);
  for (const auto& [address, adder] : std::vector<std::pair<uint32_t, std::string>>{
           {0x8237C4B0, "byte"}, {0x82310178, "word"}, {0x82305010, "float"}}) {
    Fake(address, adder, [&, adder = adder](kit::PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, table);
      records.push_back({adder, c.r4.u32, c.r5.u64, c.r6.u64, c.r7.u32, c.r8.u32});
    });
  }
  Run(0x82314D40);
  ASSERT_EQ(records.size(), 36u);
  EXPECT_EQ(records[0].adder, "byte");
  EXPECT_EQ(records[0].name, 0x8200D46Cu);
  EXPECT_EQ(records[0].getter, 0x82312DB000000000u);
  EXPECT_EQ(records[0].setter, 0x82312DB800000000u);
  EXPECT_EQ(records[1].adder, "word");
  EXPECT_EQ(records[27].adder, "float");
  EXPECT_EQ(records[33].second, 0x8200D120u);
  // Records 11 and 16 bind one member with the same accessors, apart in kind and second text.
  EXPECT_EQ(records[10].getter, records[15].getter);
  EXPECT_EQ(records[10].setter, records[15].setter);
  EXPECT_EQ(records[10].kind, 0u);
  EXPECT_EQ(records[15].kind, 1u);
  EXPECT_EQ(records[15].second, 0x8200D310u);
}

TEST_F(RendererTest, AccessorsReadAndWriteTheirMember) {
  const uint32_t object = Allocate(1100);
  WriteU8(object + 969, 0xFF);
  EXPECT_EQ(Run(0x82312DB0, object), 255u);
  Run(0x82312DB8, object, 0x1234u);
  EXPECT_EQ(ReadU8(object + 969), 0x34);
  Run(0x82312DC8, object + 0, 0xCAFEF00Du);  // the word at +976
  EXPECT_EQ(ReadU32(object + 976), 0xCAFEF00Du);
  ctx.f1.f64 = 0.1;
  kit::Call(ctx, base, 0x82312F18, object, 0.1);
  EXPECT_EQ(ReadF32(object + 1024), 0.1f);
  EXPECT_EQ(RunF(0x82312F10, object), static_cast<double>(0.1f));
}

TEST_F(RendererTest, BufferIndicesCycle) {
  WriteWords(0x82558D70, {1});
  WriteWords(0x825BDB74, {0});
  Run(kAdvance);
  EXPECT_EQ(ReadU32(0x82558D70), 0u);
  EXPECT_EQ(ReadU32(0x825BDB74), 1u);
  Run(kAdvance);
  EXPECT_EQ(ReadU32(0x82558D70), 1u);
  EXPECT_EQ(ReadU32(0x825BDB74), 0u);
  EXPECT_EQ(ReadU32(0x825BDB6C), 0u);
  EXPECT_EQ(ReadU32(0x825BDB70), 0u);
}

}  // namespace
}  // namespace veskara::testing
