#include "app_loop/application.h"

#include <utility>

#include "engine_objects/engine_object.h"
#include "engine_objects/ref_counting.h"
#include "heap/heap.h"
#include "lists/intrusive_list.h"
#include "managers/handle_table.h"
#include "managers/manager.h"
#include "render_states/render_state_cache.h"
#include "scene/scene.h"
#include "script_manager/script_manager.h"
#include "strings/string.h"
#include "strings/string_array.h"
#include "veskara_pch.h"
#include "xlib/crt/crt.h"

namespace veskara::guest {
namespace {


std::string& CommandLineText() {
  static std::string text;
  return text;
}

uint32_t ManagerOfLink(uint32_t link) { return link - Manager::kListNode; }
uint32_t ManagerList(const uint8_t* base, uint32_t application) {
  return kit::LoadU32(base, application + Application::kManagerList);
}

// Calls one virtual slot of every manager of the list, first to last.
void ForEachManager(kit::PPCContext& ctx, uint8_t* base, uint32_t application, uint32_t slot,
                    uint32_t required_flags = 0) {
  for (uint32_t link = kit::LoadU32(base, ManagerList(base, application) + IntrusiveList::kFirst); link != 0;) {
    const uint32_t manager = ManagerOfLink(link);
    if ((kit::LoadU32(base, manager + Manager::kFlags) & required_flags) == required_flags) {
      kit::CallVirtual(ctx, base, manager, slot);
    }
    link = kit::LoadU32(base, link + ListNode::kNext);
  }
}

// Builds an application job for one phase, pushes it on the engine's job queue and waits until
// the queue has run it (and everything queued before it).
void RunApplicationJob(kit::PPCContext& ctx, uint8_t* base, uint32_t application, uint8_t phase) {
  const uint32_t job = kit::CallU32(ctx, base, Heap::Alloc_address, ApplicationJob::kSize, 0u);
  if (job != 0) {
    kit::Call(ctx, base, Job::Construct_address, job);
    kit::StoreU32(base, job + ApplicationJob::kApplication, application);
    kit::StoreU8(base, job + ApplicationJob::kPhase, phase);
    kit::StoreU32(base, job, ApplicationJob::kVtableAddress);
    PushJobOnMainQueue(ctx, base, job);
  }
  kit::Call(ctx, base, JobQueue::Flush_address, JobQueue::kMainQueueAddress);
}

}  // namespace

void SetGameCommandLine(std::string text) { CommandLineText() = std::move(text); }
const std::string& GameCommandLine() { return CommandLineText(); }

KIT_GUEST_DEFINE(GameMain) {
  const uint32_t application = Application::kInstancePointer.Get(base);
  if (application != 0) kit::Call(ctx, base, Application::Run_address, application);
  ctx.r3.u64 = 0;
}

KIT_GUEST_DEFINE_CONSTRUCTOR(Application) {
  const uint32_t app = ctx.r3.u32;
  kit::StoreU32(base, app, Application::kVtableAddress);
  for (uint32_t slot = Application::kText4; slot <= Application::kText16; slot += 4) kit::StoreU32(base, app + slot, 0);
  kit::Call(ctx, base, StringArray::Init_address, app + Application::kStrings, 0, -1);
  kit::StoreU32(base, app + Application::kCommandLine, 0);
  kit::StoreU32(base, app + Application::kWord116, 0);
  kit::StoreU32(base, app + Application::kWord120, 4);
  Application::kInstancePointer.Set(base, app);
  kit::Call(ctx, base, String::Assign_address, app + Application::kText4, Application::kText4Address);
  kit::Call(ctx, base, String::Assign_address, app + Application::kText12, Application::kText12Address);
  kit::Call(ctx, base, String::AssignCStr_address, app + Application::kText8, Application::kText8Address);
  kit::StoreU32(base, app + Application::kStopWord, 1);
  kit::StoreU8(base, app + Application::kLanguage, 255);
  kit::StoreU8(base, app + Application::kByte41, 0);
  kit::StoreU8(base, app + Application::kByte42, 0);
  kit::StoreU16(base, app + Application::kHalf44, 0);
  kit::StoreU16(base, app + Application::kHalf46, 0);
  kit::StoreF32(base, app + Application::kFloat48, Application::kInitialFloat48.Get(base));
  kit::StoreU8(base, app + Application::kByte52, 0);
  kit::StoreU32(base, app + Application::kExitCode, 1);
  kit::StoreU8(base, app + Application::kByte96, 0);
  kit::StoreU32(base, app + Application::kWord100, 0);
  kit::StoreU32(base, app + Application::kWord104, 0);
}

KIT_GUEST_DEFINE_DESTRUCTOR(Application) {
  const uint32_t app = ctx.r3.u32;
  kit::StoreU32(base, app, Application::kVtableAddress);
  kit::Call(ctx, base, String::Release_address, app + Application::kCommandLine);
  kit::Call(ctx, base, StringArray::Destroy_address, app + Application::kStrings);
  for (uint32_t slot : {Application::kText16, Application::kText12, Application::kText8, Application::kText4}) {
    kit::Call(ctx, base, String::Release_address, app + slot);
  }
}

KIT_GUEST_DEFINE(Application::DestroyAndFree) { RunDeletingDestructor(ctx, base, Application::Destruct_address); }

KIT_GUEST_DEFINE_CONSTRUCTOR(GameApplication) {
  const uint32_t app = ctx.r3.u32;
  kit::Call(ctx, base, Application::Construct_address, app);
  kit::StoreU32(base, app, GameApplication::kVtableAddress);
  kit::StoreU32(base, app + GameApplication::kWord124, 0);
  for (uint32_t i = 0; i < 3; ++i) kit::StoreU8(base, app + GameApplication::kFlagBytes + i, 1);
  const std::string& text = GameCommandLine();
  kit::GuestFrame frame(ctx, base, static_cast<uint32_t>(text.size()) + 1);
  const uint32_t source = frame.Local(0);
  for (size_t i = 0; i < text.size(); ++i) kit::StoreU8(base, source + static_cast<uint32_t>(i), static_cast<uint8_t>(text[i]));
  kit::StoreU8(base, source + static_cast<uint32_t>(text.size()), 0);
  const uint32_t slot = app + Application::kCommandLine;
  const uint32_t buffer =
      kit::CallU32(ctx, base, String::GetBuffer_address, slot, GameApplication::kCommandLineCapacity);
  if (buffer != 0) {
    kit::Call(ctx, base, Crt::StrncpyS_address, buffer, GameApplication::kCommandLineCapacity, source,
              GameApplication::kCommandLineCapacity);
    kit::Call(ctx, base, String::ReleaseBuffer_address, slot);
  }
  kit::Call(ctx, base, Crt::Memset_address, GameApplication::kClearedRecordAddress, 0u,
            GameApplication::kClearedRecordSize);
}

KIT_GUEST_DEFINE_DESTRUCTOR(GameApplication) {
  const uint32_t app = ctx.r3.u32;
  const uint32_t flag = ctx.r4.u32;
  kit::StoreU32(base, app, GameApplication::kVtableAddress);
  kit::Call(ctx, base, Application::Destruct_address, app);
  if (flag & 1) kit::Call(ctx, base, Heap::Free_address, app);
  ctx.r3.u64 = app;
}

KIT_GUEST_DEFINE(GameApplication::DestroyInPlace) {
  const uint32_t app = ctx.r3.u32;
  kit::StoreU32(base, app, GameApplication::kVtableAddress);
  kit::Call(ctx, base, Application::Destruct_address, app);
}

// The console's network library has no counterpart on this host: there is nothing to shut down.
KIT_GUEST_DEFINE(GameApplication::CleanupNetwork) { ctx.r3.u64 = 1; }

KIT_GUEST_DEFINE(StartupSettings::SetEntry) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t entry = record + StartupSettings::kEntries + StartupSettings::kEntrySize * ctx.r4.u32;
  kit::StoreU32(base, entry, ctx.r5.u32);
  kit::StoreU32(base, entry + 4, ctx.r6.u32);
  kit::StoreU8(base, record + StartupSettings::kFilled, 1);
}

KIT_GUEST_DEFINE(Application::Configure) {
  const uint32_t record = ctx.r4.u32;
  kit::Call(ctx, base, StartupSettings::SetEntry_address, record, 1u, 1u, 1024u);
  kit::Call(ctx, base, StartupSettings::SetEntry_address, record, 2u, 0u, 1u);
  kit::Call(ctx, base, StartupSettings::SetEntry_address, record, 4u, 0u, 1u);
  for (uint32_t offset : {208u, 212u, 210u, 209u}) kit::StoreU8(base, record + offset, 0);
}

KIT_GUEST_DEFINE(Application::SetUp) {
  const uint32_t app = ctx.r3.u32;
  kit::StoreU32(base, app + Application::kManagerList, Manager::kListAddress);
  kit::StoreU32(base, app + Application::kListFollowingWord, Manager::kListFollowingWord.Get(base));
  kit::GuestFrame frame(ctx, base, IntrusiveList::kSize);
  const uint32_t sorted = frame.Local(0);
  kit::StoreU32(base, sorted + IntrusiveList::kFirst, 0);
  kit::StoreU32(base, sorted + IntrusiveList::kLast, 0);
  // Insertion before the first manager with a greater ordering value: ascending, and equal
  // values keep their enrolment order.
  for (;;) {
    const uint32_t link = kit::CallU32(ctx, base, IntrusiveList::PopFront_address, Manager::kListAddress);
    if (link == 0) break;
    const int32_t ordering = kit::LoadS32(base, ManagerOfLink(link) + Manager::kOrdering);
    uint32_t position = kit::LoadU32(base, sorted + IntrusiveList::kFirst);
    while (position != 0 && kit::LoadS32(base, ManagerOfLink(position) + Manager::kOrdering) <= ordering) {
      position = kit::LoadU32(base, position + ListNode::kNext);
    }
    if (position != 0) {
      kit::Call(ctx, base, IntrusiveList::InsertBefore_address, sorted, position, link);
    } else {
      kit::Call(ctx, base, IntrusiveList::PushBack_address, sorted, link);
    }
  }
  for (;;) {
    const uint32_t link = kit::CallU32(ctx, base, IntrusiveList::PopFront_address, sorted);
    if (link == 0) break;
    const uint32_t manager = ManagerOfLink(link);
    if (!kit::CallVirtualBool(ctx, base, manager, Manager::kSlotInitialise)) {
      kit::Call(ctx, base, Application::PostStopJob_address, app);
      ctx.r3.u64 = 0;
      return;
    }
    kit::Call(ctx, base, IntrusiveList::PushBack_address, Manager::kListAddress, link);
    AddRef(base, manager);
  }
  ctx.r3.u64 = 1;
}

KIT_GUEST_DEFINE(Application::BeginFrame) {
  const uint32_t app = ctx.r3.u32;
  for (uint32_t link = kit::LoadU32(base, ManagerList(base, app) + IntrusiveList::kFirst); link != 0;) {
    const uint32_t manager = ManagerOfLink(link);
    kit::Call(ctx, base, Manager::UpdateKeyTable_address, manager);
    kit::CallVirtual(ctx, base, manager, Manager::kSlotUpdate);
    link = kit::LoadU32(base, link + ListNode::kNext);
  }
}

KIT_GUEST_DEFINE(Application::PostStopJob) {
  const uint32_t app = ctx.r3.u32;
  RunApplicationJob(ctx, base, app, 0);
  for (uint32_t link = kit::LoadU32(base, ManagerList(base, app) + IntrusiveList::kLast); link != 0;) {
    const uint32_t manager = ManagerOfLink(link);
    kit::CallVirtual(ctx, base, manager, Manager::kSlotDeactivate);
    const uint32_t previous = kit::LoadU32(base, link + ListNode::kPrevious);
    ReleaseRef(ctx, base, manager);
    link = previous;
  }
}

KIT_GUEST_DEFINE(Application::RunWorkerStartHooks) {
  ForEachManager(ctx, base, ctx.r3.u32, Manager::kSlotWorkerStart);
}

KIT_GUEST_DEFINE(Application::RunWorkerStopHooks) {
  const uint32_t app = ctx.r3.u32;
  kit::Call(ctx, base, RenderStateCache::UnbindAll_address, RenderStateCache::kInstancePointer.Get(base));
  ForEachManager(ctx, base, app, Manager::kSlotWorkerStop);
}

KIT_GUEST_DEFINE(Application::CallFlaggedManagers) {
  ForEachManager(ctx, base, ctx.r3.u32, Manager::kSlotFlagged, Manager::kFlagCallFlagged);
}

KIT_GUEST_DEFINE(ApplicationJob::Run) {
  const uint32_t job = ctx.r3.u32;
  const uint32_t app = kit::LoadU32(base, job + ApplicationJob::kApplication);
  if (kit::LoadU8(base, job + ApplicationJob::kPhase) != 0) {
    kit::Call(ctx, base, Application::RunWorkerStartHooks_address, app);
  } else {
    kit::Call(ctx, base, Application::RunWorkerStopHooks_address, app);
  }
}

KIT_GUEST_DEFINE(Application::Run) {
  const uint32_t app = ctx.r3.u32;
  if (!kit::CallVirtualBool(ctx, base, app, Application::kSlotInit)) {
    ctx.r3.u64 = 0;
    return;
  }
  kit::CallVirtual(ctx, base, app, Application::kSlotConfigure, Application::kStartupSettingsAddress);
  if (!kit::CallBool(ctx, base, Application::SetUp_address, app)) {
    kit::CallVirtual(ctx, base, app, Application::kSlotExit);
    ctx.r3.u64 = 0;
    return;
  }
  RunApplicationJob(ctx, base, app, 1);
  kit::Call(ctx, base, ShapeQuery::InitDispatchTable_address);
  kit::Call(ctx, base, ScriptManager::RegisterManagers_address, ScriptManager::kInstanceAddress);
  if ((kit::CallVirtual(ctx, base, app, Application::kSlotStart) & 0xFF) == 1 &&
      (kit::CallVirtual(ctx, base, app, Application::kSlotStartLoop) & 0xFF) == 1) {
    kit::StoreU32(base, app + Application::kStopWord, 0);
  }
  const uint32_t loop_word = FrameMemory::kAddress + FrameMemory::kLoopWord;
  kit::StoreU32(base, loop_word, 1);
  const uint32_t services = EngineServices::kAddress;
  while (kit::LoadU32(base, app + Application::kStopWord) == 0) {
    kit::Call(ctx, base, Application::BeginFrame_address, app);
    kit::Call(ctx, base, FrameMemory::Step_address, FrameMemory::kAddress, 12u);
    if (!(kit::LoadU32(base, services + EngineServices::kFlags) & 1)) {
      const double frame_time = kit::LoadF32(base, services + EngineServices::kFrameTime);
      kit::Call(ctx, base, EngineServices::UpdateFrame_address, services, frame_time, uint8_t{1});
    }
    kit::Call(ctx, base, EventDispatcher::Update_address, EventDispatcher::kAddress);
    kit::Call(ctx, base, Scene::UpdateTree_address, Application::kSceneAddress);
    kit::Call(ctx, base, CameraSystem::UpdatePending_address);
    kit::Call(ctx, base, FrameMemory::Step_address, FrameMemory::kAddress, 0u);
    kit::Call(ctx, base, RendererBase::FrameStep_address, Application::kRendererBaseAddress);
    kit::CallVirtual(ctx, base, app, Application::kSlotTick);
    if (kit::LoadU8(base, FrameSequence::kAddress + FrameSequence::kEnabled) != 0 &&
        kit::Call(ctx, base, FrameSequence::Step_address, FrameSequence::kAddress) == 0) {
      kit::Call(ctx, base, FrameSequence::Finish_address, FrameSequence::kAddress);
      kit::StoreU32(base, app + Application::kStopWord, 1);
    }
    kit::Call(ctx, base, FrameMemory::Step_address, FrameMemory::kAddress, 0u);
    kit::StoreU32(base, services + EngineServices::kFrameCounter, kit::LoadU32(base, services + EngineServices::kFrameCounter) + 1);
  }
  kit::Call(ctx, base, JobQueue::Flush_address, JobQueue::kMainQueueAddress);
  kit::StoreU32(base, loop_word, kit::LoadU32(base, loop_word) ^ 1);
  kit::CallVirtual(ctx, base, app, Application::kSlotStop);
  kit::CallVirtual(ctx, base, app, Application::kSlotShutdown);
  kit::Call(ctx, base, Application::PostStopJob_address, app);
  kit::CallVirtual(ctx, base, app, Application::kSlotExit);
  ctx.r3.u64 = kit::LoadU32(base, app + Application::kExitCode);
}

KIT_GUEST_DEFINE(EarlyServiceManager::DestroyAndFree) {
  RunDeletingDestructor(ctx, base, EarlyServiceManager::Destruct_address);
}

KIT_GUEST_DEFINE(EarlyServiceManager::GetType) { ctx.r3.u64 = EarlyServiceManager::kTypeDescriptorAddress; }
KIT_GUEST_DEFINE(EarlyServiceManager::GetClassRecord) { ctx.r3.u64 = EarlyServiceManager::kClassInfoAddress; }
KIT_GUEST_DEFINE(EarlyServiceManager::GetClassRecordHead) { ctx.r3.u64 = kit::LoadU32(base, EarlyServiceManager::kClassInfoAddress); }
KIT_GUEST_DEFINE(EarlyServiceManager::GetClassWord) { ctx.r3.u64 = EarlyServiceManager::kClassWord.Get(base); }
KIT_GUEST_DEFINE(SecondServiceClass::GetType) { ctx.r3.u64 = SecondServiceClass::kTypeDescriptorAddress; }
KIT_GUEST_DEFINE(SecondServiceClass::GetClassRecord) { ctx.r3.u64 = SecondServiceClass::kClassInfoAddress; }
KIT_GUEST_DEFINE(SecondServiceClass::GetClassRecordHead) { ctx.r3.u64 = kit::LoadU32(base, SecondServiceClass::kClassInfoAddress); }
KIT_GUEST_DEFINE(SecondServiceClass::GetClassWord) { ctx.r3.u64 = SecondServiceClass::kClassWord.Get(base); }

KIT_GUEST_DEFINE(AsyncRequestHold::Set) { AsyncRequestHold::kByte.Set(base, 1); }

KIT_GUEST_DEFINE(AsyncRequestHold::ClearIf) {
  if (ctx.r4.u8 == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  AsyncRequestHold::kByte.Set(base, 0);
  ctx.r3.u64 = 1;
}

}  // namespace veskara::guest
