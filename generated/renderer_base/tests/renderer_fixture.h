#pragma once
// A renderer base at its global address over the model heap, with a model of the engine's job
// queue without a worker thread: pushed jobs run when something waits for them or flushes.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine_objects/ref_counting.h"
#include "strings/tests/engine_test.h"

namespace veskara::testing {

class RendererTest : public EngineTest {
 protected:
  static constexpr uint32_t kRenderer = 0x825BDC60;
  static constexpr uint32_t kQueue = 0x825BDC60 + 132;
  static constexpr uint32_t kSemaphoreJobVtable = 0x8200CFC4;
  static constexpr uint32_t kFenceAVtable = 0x8200CFF0;
  static constexpr uint32_t kFenceDVtable = 0x8200D00C;
  static constexpr uint32_t kJobRelease = 0x82535000;
  static constexpr uint32_t kJobRun = 0x82535010;
  static constexpr uint32_t kFenceARun = 0x82535020;
  static constexpr uint32_t kFenceDRun = 0x82535030;
  static constexpr uint32_t kTargetJobRun = 0x82535040;

  void SetUp() override {
    InstallModelHeap();
    Fake(0x823ED530, "JobQueue::JobQueue");
    Fake(0x823ED5E8, "JobQueue::Push", [this](kit::PPCContext& c, uint8_t* b) {
      const uint32_t job = kit::LoadU32(b, c.r4.u32);
      veskara::guest::AddRef(b, job);
      queued_.push_back(job);
    });
    Fake(0x823ED8C8, "JobQueue::Wait", [this](kit::PPCContext& c, uint8_t* b) {
      const uint32_t job = kit::LoadU32(b, c.r4.u32);
      while (!(kit::CallVirtual(c, b, job, 6) & 0xFF) && !queued_.empty()) RunOne(c, b);
      kit::CallVirtual(c, b, job, 5);
    });
    Fake(0x823ED968, "JobQueue::Flush", [this](kit::PPCContext& c, uint8_t* b) {
      while (!queued_.empty()) RunOne(c, b);
    });
    WriteVtable(kSemaphoreJobVtable, {0, 0, kJobRelease, kJobRun, 0x82313190, 0x823131E8, 0x823131F8});
    WriteVtable(kFenceAVtable, {0, 0, kJobRelease, kFenceARun, 0x82313190, 0x823131E8, 0x823131F8});
    WriteVtable(kFenceDVtable, {0, 0, kJobRelease, kFenceDRun, 0x82313190, 0x823131E8, 0x823131F8});
    WriteVtable(0x8200D040, {0, 0, kJobRelease, kTargetJobRun, kJobRun});
    Fake(kJobRelease, "Job::Release", [this](kit::PPCContext& c, uint8_t*) { ModelFree(c.r3.u32); });
    Fake(kJobRun, "Job::Run");
    Fake(kFenceARun, "FenceA::Run");
    Fake(kFenceDRun, "FenceD::Run");
  }

  void RunOne(kit::PPCContext& c, uint8_t* b) {
    const uint32_t job = queued_.front();
    queued_.pop_front();
    kit::CallVirtual(c, b, job, 3);
    kit::CallVirtual(c, b, job, 4);
    veskara::guest::ReleaseRef(c, b, job);
  }

  void Construct() { Run(0x82315938, kRenderer); }

  // A view: a 3.7 KB object with a vtable of fakes named "<name>.slot<n>".
  uint32_t MakeView(const std::string& name, uint32_t flags = 0, uint32_t layer = 0) {
    const uint32_t view = Allocate(3700);
    const uint32_t vtable = Allocate(4 * 20);
    const uint32_t functions = next_function_;
    next_function_ += 0x100;
    for (uint32_t s = 0; s < 20; ++s) WriteU32(vtable + 4 * s, functions + 4 * s);
    for (uint32_t s : {13u, 16u, 17u}) Fake(functions + 4 * s, name + ".slot" + std::to_string(s));
    Fake(functions + 8, name + ".release");
    WriteU32(view, vtable);
    WriteU32(view + 4, 1);  // the test's own reference
    WriteU32(view + 12, CString(name));
    WriteU32(view + 2272, flags);
    WriteU32(view + 2276, layer);
    names_[view] = name;
    return view;
  }

  // The view list from first to last, by name.
  std::vector<std::string> ViewList() {
    std::vector<std::string> names;
    for (uint32_t view = ReadU32(kRenderer + 784); view != 0 && names.size() < 16; view = ReadU32(view + 3660)) {
      names.push_back(names_[view]);
    }
    return names;
  }

  uint32_t Slot(uint32_t object) {
    const uint32_t slot = Allocate(4);
    WriteU32(slot, object);
    return slot;
  }

  uint8_t ReadU8(uint32_t a) const { return kit::LoadU8(base, a); }

  std::deque<uint32_t> queued_;
  std::map<uint32_t, std::string> names_;
  uint32_t next_function_ = 0x82536000;
};

}  // namespace veskara::testing
