#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app_loop/application.h"
#include "engine_objects/engine_object.h"
#include "managers/handle_table.h"
#include "managers/manager.h"
#include "strings/string.h"
#include "strings/tests/engine_test.h"

namespace veskara::guest {
namespace {

using Names = std::vector<std::string>;
constexpr uint32_t kAppSlots = 0x82140000;
constexpr uint32_t kManagerSlots = 0x82141000;

// The application loop over fakes of every neighbour, real managers in the real manager list,
// and a job queue without a worker, which runs its jobs when flushed.
class ApplicationTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    InstallModelHeap();
    WriteCString(0x8200CE0Cu, "four");
    WriteCString(0x8200CDE4u, "eight");
    WriteCString(0x8200CDF4u, "twelve");
    WriteF32(0x82001ED0u, 1.5f);
    app = Allocate(132u, 16);
    Run(0x82312118, app);
    app_vtable = FakeVtable(kAppSlots, 16);
    WriteU32(app, app_vtable);
    manager_vtable = FakeVtable(kManagerSlots);
    FakeApplication();
    FakeManagers();
    FakeNeighbours();
    ClearCallLog();
  }

  void FakeApplication() {
    auto byte_result = [this](const char* name, uint32_t slot, uint64_t* value) {
      Fake(kAppSlots + 4 * slot, name, [value](kit::PPCContext& c, uint8_t*) { c.r3.u64 = *value; });
    };
    byte_result("Init", 4u, &init_result);
    byte_result("Start", 8u, &start_result);
    byte_result("StartLoop", 10u, &start_loop_result);
    Fake(kAppSlots + 4 * 3u, "Configure");
    Fake(kAppSlots + 4 * 5u, "Exit");
    Fake(kAppSlots + 4 * 12u, "Stop");
    Fake(kAppSlots + 4 * 11u, "Shutdown");
    Fake(kAppSlots + 4 * 6u, "Tick", [this](kit::PPCContext&, uint8_t*) {
      if (++ticks >= frames_to_run) WriteU32(app + 20u, 1);
    });
  }

  void FakeManagers() {
    const std::pair<uint32_t, const char*> slots[] = {
        {6u, "init"}, {7u, "deactivate"},
        {13u, "update"},   {16u, "start hook"},
        {17u, "stop hook"}, {2u, "delete"},
        {11u, "flagged"}};
    for (const auto& [slot, name] : slots) {
      Fake(kManagerSlots + 4 * slot, std::string("manager ") + name, [this, slot](kit::PPCContext& c, uint8_t*) {
        c.r3.u64 = (slot == 6u && c.r3.u32 == failing_manager) ? 0 : 1;
      });
    }
    Spy(0x82327F00, "manager key table");
  }

  void FakeNeighbours() {
    Fake(0x823ED2D8, "Job::Job", [](kit::PPCContext& c, uint8_t* b) { kit::StoreU32(b, c.r3.u32 + 4, 0); });
    WriteU32(0x8200CDC8u + 4 * 2, 0x82142000);
    WriteU32(0x8200CDC8u + 4 * 3, 0x82312548);
    Fake(0x82142000, "job deleted");
    Fake(0x823ED5E8, "JobQueue::Push", [this](kit::PPCContext& c, uint8_t* b) {
      queued.push_back(kit::LoadU32(b, c.r4.u32));
      kit::AtomicFetchAdd32(b, queued.back() + 4, 1);
    });
    // Without a worker, the queue runs its jobs on the thread that flushes it.
    Fake(0x823ED968, "JobQueue::Flush", [this](kit::PPCContext& c, uint8_t* b) {
      for (uint32_t job : std::exchange(queued, {})) {
        kit::CallVirtual(c, b, job, 3);
        if (static_cast<int32_t>(kit::AtomicFetchAdd32(b, job + 4, -1)) - 1 < 1) kit::CallVirtual(c, b, job, 2, 0u);
      }
    });
    Fake(0x823E47C0, "ShapeQuery::InitDispatchTable");
    Fake(0x823403C8, "ScriptManager::RegisterManagers");
    Fake(0x823F81F8, "FrameMemory::Step");
    Fake(0x823422D0, "EngineServices::UpdateFrame");
    Fake(0x823E4D58, "EventDispatcher::Update");
    Fake(0x82329828, "Scene::UpdateTree");
    Fake(0x82269998, "CameraSystem::UpdatePending");
    Fake(0x823169C8, "RendererBase::FrameStep");
    Fake(0x823F4ED8, "FrameSequence::Step", [this](kit::PPCContext& c, uint8_t*) {
      c.r3.u64 = ++sequence_steps < sequence_end ? 1 : 0;
    });
    Fake(0x823F4E80, "FrameSequence::Finish");
    Fake(0x823F4D30, "RenderStateCache::UnbindAll");
  }

  uint32_t NewManager(const std::string& label, int32_t ordering) {
    const uint32_t manager = Allocate(128u, 16);
    Run(0x823274C0, manager, 0u);
    WriteU32(manager, manager_vtable);
    WriteU32(manager + 28u, static_cast<uint32_t>(ordering));
    labels[manager] = label;
    return manager;
  }

  // The call log with manager calls labelled by manager, optionally only some names.
  Names Events(const std::function<bool(const std::string&)>& keep = {}) const {
    Names out;
    for (const auto& call : call_log()) {
      std::string name = call.name;
      if (name.rfind("manager ", 0) == 0) {
        const auto it = labels.find(static_cast<uint32_t>(call.r3));
        name = name.substr(8) + " " + (it == labels.end() ? "?" : it->second);
      }
      if (!keep || keep(name)) out.push_back(name);
    }
    return out;
  }
  static std::function<bool(const std::string&)> Starting(std::vector<std::string> prefixes) {
    return [prefixes](const std::string& name) {
      for (const auto& p : prefixes) {
        if (name.rfind(p, 0) == 0) return true;
      }
      return false;
    };
  }
  uint32_t RunApp() {
    ClearCallLog();
    return static_cast<uint32_t>(Run(0x82312880, app));
  }
  uint32_t Count(uint32_t object) const { return ReadU32(object + 4); }

  uint32_t app = 0, app_vtable = 0, manager_vtable = 0;
  uint64_t init_result = 1, start_result = 1, start_loop_result = 1;
  uint32_t failing_manager = 0;
  int ticks = 0, frames_to_run = 1;
  int sequence_steps = 0, sequence_end = 1000;
  std::vector<uint32_t> queued;
  std::map<uint32_t, std::string> labels;
};

TEST_F(ApplicationTest, ConstructionFillsTheDocumentedFields) {
  EXPECT_EQ(ReadU32(0x825BDB34u), app);
  EXPECT_EQ(ReadCString(ReadU32(app + 4)), "four");
  const uint32_t wide = ReadU32(app + 8);  // the third text is kept in 16-bit characters
  std::string eight;
  for (uint32_t i = 0; kit::LoadU16(base, wide + 2 * i) != 0; ++i) eight.push_back(static_cast<char>(kit::LoadU16(base, wide + 2 * i)));
  EXPECT_EQ(eight, "eight");
  EXPECT_EQ(ReadCString(ReadU32(app + 12)), "twelve");
  EXPECT_EQ(ReadU32(app + 16), 0u);
  EXPECT_EQ(ReadU32(app + 20u), 1u);
  EXPECT_EQ(ReadU32(app + 92u), 1u);
  EXPECT_EQ(ReadU32(app + 24u + 4), 8u);  // the string array's step
  EXPECT_EQ(kit::LoadU8(base, app + 40u), 255u);
  EXPECT_EQ(ReadF32(app + 48u), 1.5f);
  EXPECT_EQ(ReadU32(app + 120u), 4u);
  const size_t blocks = LiveBlocks();
  EXPECT_GT(blocks, 0u);
  Run(0x823121F8, app, 0u);
  EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(ApplicationTest, GameApplicationKeepsACopyOfAShortCommandLineOnly) {
  struct Case { std::string line; std::string kept; };
  const Case cases[] = {{"default.xex -windowed", "default.xex -windowed"},
                        {std::string(259, 'c'), std::string(259, 'c')},
                        {std::string(260, 'c'), ""}};
  for (const Case& c : cases) {
    SetGameCommandLine(c.line);
    WriteU32(0x825BD5E0u + 1016, 0x5555);
    const uint32_t game = Allocate(132u, 16);
    Run(0x823092B0, game);
    EXPECT_EQ(ReadU32(game), 0x8200C5A4u);
    EXPECT_EQ(kit::LoadU8(base, game + 130), 1u);
    EXPECT_EQ(Run(0x82309588, game + 88u), c.kept.size());
    EXPECT_EQ(ReadCString(ReadU32(game + 88u)), c.kept);
    EXPECT_EQ(ReadU32(0x825BD5E0u + 1016), 0u);
    Run(0x82309338, game, 0u);
  }
  SetGameCommandLine("");
}

TEST_F(ApplicationTest, ManagersStartInAscendingOrderAndStopInReverse) {
  NewManager("A", -600);
  NewManager("B", -200);
  NewManager("C", -600);
  NewManager("D", -998);
  RunApp();
  EXPECT_EQ(Events(Starting({"init", "start hook", "stop hook", "deactivate"})),
            (Names{"init D", "init A", "init C", "init B",
                   "start hook D", "start hook A", "start hook C", "start hook B",
                   "stop hook D", "stop hook A", "stop hook C", "stop hook B",
                   "deactivate B", "deactivate C", "deactivate A", "deactivate D"}));
}

TEST_F(ApplicationTest, LateManagersStartAfterEveryDefaultOneWhateverTheConstructionOrder) {
  const uint32_t late = Allocate(128u, 16);
  Run(0x823274C0, late, 1u);
  WriteU32(late, manager_vtable);
  labels[late] = "late";
  NewManager("default", -600);
  RunApp();
  EXPECT_EQ(Events(Starting({"init"})), (Names{"init default", "init late"}));
}

TEST_F(ApplicationTest, EachFrameRunsTheEngineInItsOrder) {
  const uint32_t m = NewManager("M", -600);
  frames_to_run = 2;
  WriteF32(0x82642A5Cu + 480u, 0.25f);
  EXPECT_EQ(RunApp(), 1u);
  const Names frame = {"key table M", "update M", "FrameMemory::Step", "EngineServices::UpdateFrame",
                       "EventDispatcher::Update", "Scene::UpdateTree", "CameraSystem::UpdatePending",
                       "FrameMemory::Step", "RendererBase::FrameStep", "Tick", "FrameMemory::Step"};
  Names expected = {"Init", "Configure", "init M", "Heap::Alloc", "Job::Job", "JobQueue::Push",
                    "JobQueue::Flush", "start hook M", "job deleted",
                    "ShapeQuery::InitDispatchTable", "ScriptManager::RegisterManagers", "Start", "StartLoop"};
  for (int i = 0; i < 2; ++i) expected.insert(expected.end(), frame.begin(), frame.end());
  const Names after = {"JobQueue::Flush", "Stop", "Shutdown", "Heap::Alloc", "Job::Job", "JobQueue::Push",
                       "JobQueue::Flush", "RenderStateCache::UnbindAll", "stop hook M", "job deleted",
                       "deactivate M", "delete M", "Exit"};
  expected.insert(expected.end(), after.begin(), after.end());
  EXPECT_EQ(Events(), expected);
  for (const auto& call : call_log()) {
    if (call.name == "EngineServices::UpdateFrame") {
      // (services, frame time, flag): the float takes the second place, so the flag is in r5.
      EXPECT_EQ(call.r3, 0x82642A5Cu);
      EXPECT_EQ(call.f1, 0.25);
      EXPECT_EQ(call.r5, 1u);
    }
    if (call.name == "Configure") {
      EXPECT_EQ(call.r4, 0x825BDB78u);
    }
  }
  EXPECT_EQ(ReadU32(0x82642A5Cu + 540u), 2u);
  EXPECT_EQ(ReadU32(0x8265F738u + 74300u), 0u);
  EXPECT_EQ(Count(m), 0u);  // the reference added at start-up went back, deleting it
  EXPECT_EQ(ReadU32(app + 112u), 0x826433C8u);
}

TEST_F(ApplicationTest, FrameMemoryStepsTakeTheirArguments) {
  RunApp();
  std::vector<uint64_t> steps;
  for (const auto& call : call_log()) {
    if (call.name == "FrameMemory::Step") {
      EXPECT_EQ(call.r3, 0x8265F738u);
      steps.push_back(call.r4);
    }
  }
  EXPECT_EQ(steps, (std::vector<uint64_t>{12, 0, 0}));
}

TEST_F(ApplicationTest, AFailingManagerStopsStartUpAndOnlyEarlierOnesAreDeactivated) {
  const uint32_t first = NewManager("first", -900);
  const uint32_t failing = NewManager("failing", -800);
  NewManager("later", -700);
  failing_manager = failing;
  EXPECT_EQ(RunApp(), 0u);
  EXPECT_EQ(Events(Starting({"init", "deactivate", "Exit", "stop hook", "Tick"})),
            (Names{"init first", "init failing", "stop hook first", "deactivate first", "Exit"}));
  EXPECT_EQ(Count(first), 0u);
  EXPECT_EQ(Count(failing), 0u);
}

TEST_F(ApplicationTest, InitFailureEndsTheRunAtOnce) {
  init_result = 0x100;  // only the low byte counts
  EXPECT_EQ(RunApp(), 0u);
  EXPECT_EQ(CallNames(), (Names{"Init"}));
}

TEST_F(ApplicationTest, OnlyAStartLoopOfExactly1StartsTheFrames) {
  NewManager("M", -600);
  start_loop_result = 2;
  WriteU32(app + 92u, 7);
  EXPECT_EQ(RunApp(), 7u);
  EXPECT_EQ(CallCount("Tick"), 0u);
  EXPECT_EQ(Events(Starting({"Stop", "Shutdown", "deactivate", "Exit"})),
            (Names{"Stop", "Shutdown", "deactivate M", "Exit"}));
}

TEST_F(ApplicationTest, AStopWordSetByTickLetsTheFrameFinish) {
  frames_to_run = 1;
  RunApp();
  const Names tail = Events(Starting({"Tick", "FrameSequence", "FrameMemory", "Stop"}));
  EXPECT_EQ(Names(tail.end() - 3, tail.end()), (Names{"Tick", "FrameMemory::Step", "Stop"}));
  EXPECT_EQ(ReadU32(0x82642A5Cu + 540u), 1u);
}

TEST_F(ApplicationTest, WithTheServicesFlagSetFramesSkipOnlyTheServicesUpdate) {
  frames_to_run = 3;
  WriteU32(0x82642A5Cu + 148u, 1);
  RunApp();
  EXPECT_EQ(CallCount("EngineServices::UpdateFrame"), 0u);
  EXPECT_EQ(CallCount("Scene::UpdateTree"), 3u);
  EXPECT_EQ(ReadU32(0x82642A5Cu + 540u), 3u);
}

TEST_F(ApplicationTest, TheFrameSequenceEndsTheLoopInTheFrameItFirstEnds) {
  frames_to_run = 100;
  sequence_end = 3;
  WriteU8(0x8255E1F8u + 32u, 1);
  RunApp();
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(CallCount("FrameSequence::Finish"), 1u);
  const Names seq = Events(Starting({"Tick", "FrameSequence", "Stop"}));
  EXPECT_EQ(Names(seq.end() - 4, seq.end()),
            (Names{"Tick", "FrameSequence::Step", "FrameSequence::Finish", "Stop"}));
}

TEST_F(ApplicationTest, FlaggedManagersAndTheMainFunction) {
  const uint32_t plain = NewManager("plain", -600);
  const uint32_t flagged = NewManager("flagged", -600);
  WriteU32(flagged + 8, ReadU32(flagged + 8) | 0x100);
  (void)plain;
  WriteU32(app + 112u, 0x826433C8u);
  ClearCallLog();
  Run(0x82311E70, app);
  EXPECT_EQ(Events(), (Names{"flagged flagged"}));
  ClearCallLog();
  WriteU32(app + 92u, 5);
  EXPECT_EQ(Run(0x82309278, 1u, 0u), 0u);  // whatever the run returned
  EXPECT_EQ(CallCount("Exit"), 1u);
  WriteU32(0x825BDB34u, 0);
  ClearCallLog();
  EXPECT_EQ(Run(0x82309278, 1u, 0u), 0u);
  EXPECT_TRUE(CallNames().empty());
}

TEST_F(ApplicationTest, ConfigureFillsTheStartUpSettings) {
  const uint32_t record = Allocate(216);
  for (uint32_t i = 208; i <= 212; ++i) WriteU8(record + i, 1);
  Run(0x82311CF0, app, record);
  EXPECT_EQ(kit::LoadU8(base, record), 1u);
  EXPECT_EQ(ReadU32(record + 4 + 8), 1u);
  EXPECT_EQ(ReadU32(record + 4 + 12), 1024u);
  EXPECT_EQ(ReadU32(record + 4 + 16), 0u);
  EXPECT_EQ(ReadU32(record + 4 + 20), 1u);
  EXPECT_EQ(ReadU32(record + 4 + 36), 1u);
  EXPECT_EQ(ReadBytes(record + 208, 5), std::string("\0\0\0\1\0", 5));
}

TEST_F(ApplicationTest, SmallOperationsKeptWithTheApplicationCode) {
  WriteU32(0x8255D298u, 0x1111);
  WriteU32(0x8265EC8Cu, 0x2222);
  WriteU32(0x8255D2C0u, 0x3333);
  WriteU32(0x8265ED40u, 0x4444);
  EXPECT_EQ(Run(0x82311BF8), 0x82017D44u);
  EXPECT_EQ(Run(0x82311C08), 0x8255D298u);
  EXPECT_EQ(Run(0x82312108), 0x1111u);
  EXPECT_EQ(Run(0x82311C18), 0x2222u);
  EXPECT_EQ(Run(0x82311978), 0x82017EC4u);
  EXPECT_EQ(Run(0x82311988), 0x8255D2C0u);
  EXPECT_EQ(Run(0x82311C28), 0x3333u);
  EXPECT_EQ(Run(0x82311998), 0x4444u);
  Run(0x82311BC0, app);
  EXPECT_EQ(kit::LoadU8(base, 0x8265E622u), 1u);
  EXPECT_EQ(Run(0x82311BD8, app, 0u), 0u);
  EXPECT_EQ(kit::LoadU8(base, 0x8265E622u), 1u);
  Run(0x82311BD8, app, 1u);
  EXPECT_EQ(kit::LoadU8(base, 0x8265E622u), 0u);
  Fake(0x823E2AA8, "services destructor");
  const uint32_t manager = static_cast<uint32_t>(Run(0x82335C38, 64u, 0u));
  EXPECT_EQ(Run(0x82311C38, manager, 1u), manager);
  EXPECT_EQ(BlockSize(manager), 0u);
}

}  // namespace
}  // namespace veskara::guest
