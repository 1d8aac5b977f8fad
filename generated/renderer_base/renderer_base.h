#pragma once
// The renderer base: the engine's render manager. It keeps the views in one doubly linked list
// (with a separate first view to draw), queued changes to that list, a worker job queue with
// four frame fences, keyed render targets and vectors of references whose release is deferred.
#include <cstdint>

#include "kit/ppc/guest.h"
#include "scene/render_view.h"

namespace veskara::guest {

struct RendererBase {
  static constexpr uint32_t kHeld128 = 128;  // reference
  static constexpr uint32_t kJobQueue = 132;
  static constexpr uint32_t kFenceA = 704;
  static constexpr uint32_t kFenceB = 708;
  static constexpr uint32_t kFenceC = 712;
  static constexpr uint32_t kFenceD = 716;
  static constexpr uint32_t kString = 720;
  static constexpr uint32_t kWidth = 728;
  static constexpr uint32_t kHeight = 732;
  static constexpr uint32_t kFloat740 = 740;
  static constexpr uint32_t kFloat744 = 744;
  static constexpr uint32_t kHeld748 = 748;  // reference
  static constexpr uint32_t kCurrentView = 752;
  static constexpr uint32_t kCurrentVector = 768;  // 16 bytes
  static constexpr uint32_t kFirstView = 784;
  static constexpr uint32_t kLastView = 788;
  static constexpr uint32_t kFirstDrawView = 792;
  static constexpr uint32_t kListChanged = 796;   // byte
  static constexpr uint32_t kViewsChanged = 797;  // byte
  static constexpr uint32_t kViewLock = 800;
  static constexpr uint32_t kChanges = 828;  // KeyedRefVector {operation, view}
  static constexpr uint32_t kRegroupPending = 848;  // byte
  static constexpr uint32_t kChangeCallback = 852;
  static constexpr uint32_t kTargets = 856;  // KeyedRefVector {key, target}
  static constexpr uint32_t kReleasedTargets = 876;  // RefPtrVector
  static constexpr uint32_t kReleasedFrames = 896;
  static constexpr uint32_t kTargetLock = 900;
  static constexpr uint32_t kHeldRefs = 928;        // RefPtrVector
  static constexpr uint32_t kHeldRefsSecond = 948;  // RefPtrVector
  static constexpr uint32_t kBytes724 = 724;  // four bytes, 0 at construction
  static constexpr uint32_t kSetting736 = 736;  // byte
  static constexpr uint32_t kSettings = 968;
  static constexpr uint32_t kSetting972 = 972;
  static constexpr uint32_t kSetting982 = 982;   // byte
  static constexpr uint32_t kSetting984 = 984;   // float
  static constexpr uint32_t kSetting1034 = 1034; // byte
  static constexpr uint32_t kSkipWhileBusy = 981;  // byte setting
  static constexpr uint32_t kPaceFrames = 1013;    // byte setting
  static constexpr uint32_t kCountFrames = 1032;   // byte setting
  static constexpr uint32_t kEvery120thFrame = 1033;  // byte
  static constexpr uint32_t kSize = 1060;
  static constexpr int32_t kOrdering = -970;
  static constexpr uint32_t kTargetGrowthStep = 4;
  static constexpr uint32_t kReleaseAge = 4;  // frames a released target waits beyond
  static constexpr uint32_t kSlotShutdown = 23;
  // View-list change operations and callback codes.
  static constexpr uint32_t kOpAdd = 0;
  static constexpr uint32_t kOpRemove = 1;
  static constexpr uint32_t kOpRemoveAll = 2;
  static constexpr uint32_t kOpToBack = 3;
  static constexpr uint32_t kOpToFront = 4;
  static constexpr uint32_t kCodeAdded = 1;
  static constexpr uint32_t kCodeRemoved = 2;
  static constexpr uint32_t kCodeMoved = 3;
  // Globals and image records.
  static constexpr uint32_t kAddress = 0x825BDC60;
  static constexpr uint32_t kVtableAddress = 0x8200D060;
  static constexpr uint32_t kNameAddress = 0x8200D500;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8200CEBC;
  static constexpr uint32_t kClassRecordAddress = 0x82558D7C;
  static constexpr kit::GuestGlobal<uint32_t> kClassWord{0x825BDB60};
  static constexpr uint32_t kRefPtrVectorVtableAddress = 0x82017AAC;
  static constexpr kit::ImageConstant<float> kDefaultFloat{0x820013BC};
  static constexpr kit::ImageConstant<float> kSetting984Default{0x8205A038};
  static constexpr kit::ImageConstant<float> kNoViewComponent{0x82000734};
  static constexpr kit::GuestGlobal<uint32_t> kFrameCounter{0x825BE320};
  static constexpr kit::GuestGlobal<uint8_t> kFrameByte{0x82643B4D};
  static constexpr kit::GuestGlobal<uint8_t> kPreviousFrameByte{0x82643B4C};
  static constexpr uint32_t kQueryManagerAddress = 0x82645BB4;
  static constexpr uint32_t kQueryCategory = 2;
  // The per-frame buffer indices and their cycle lengths.
  static constexpr kit::GuestGlobal<uint32_t> kBufferIndexA{0x82558D70};
  static constexpr kit::GuestGlobal<uint32_t> kBufferIndexB{0x825BDB74};
  static constexpr kit::GuestGlobal<uint32_t> kBufferIndexC{0x825BDB6C};
  static constexpr kit::GuestGlobal<uint32_t> kBufferIndexD{0x825BDB70};

  KIT_GUEST_CONSTRUCTOR(0x82315938);                    // (renderer)
  KIT_GUEST_DESTRUCTOR(0x823149E8);                     // (renderer)
  KIT_GUEST_METHOD(Delete, 0x82315C58);                 // (renderer, flags)
  KIT_GUEST_METHOD(GetType, 0x82314C80);
  KIT_GUEST_METHOD(GetClassRecord, 0x82314C90);
  KIT_GUEST_METHOD(GetClassWord, 0x82314CA0);
  KIT_GUEST_METHOD(GetClassRecordHead, 0x82314CB0);
  KIT_GUEST_METHOD(Nothing, 0x82314D3C);                // returns at once
  KIT_GUEST_METHOD(ReleaseRenderTargets, 0x82314CC0);   // (renderer)
  KIT_GUEST_METHOD(AdvanceBufferIndices, 0x82312C08);   // ()
  KIT_GUEST_METHOD(UpdateViewStates, 0x82313700);       // (renderer)
  KIT_GUEST_METHOD(FindByKey, 0x823138B0);              // (out slot, renderer, key)
  KIT_GUEST_METHOD(FindViewByName, 0x82313FA0);         // (out slot, renderer, name)
  KIT_GUEST_METHOD(SetCurrentView, 0x82313F00);         // (renderer, slot holding the view)
  KIT_GUEST_METHOD(FrameStep, 0x823169C8);              // (renderer)
  KIT_GUEST_METHOD(ApplyViewChanges, 0x82316458);       // (renderer)
  KIT_GUEST_METHOD(QueueAddView, 0x82316BE8);           // (renderer, slot holding the view)
  KIT_GUEST_METHOD(QueueRemoveView, 0x82316C70);        // (renderer, slot holding the view)
  KIT_GUEST_METHOD(QueueRemoveAllViews, 0x82316D00);    // (renderer)
  KIT_GUEST_METHOD(Shutdown, 0x82316D78);               // (renderer)
  // (out slot, renderer, key, four construction words)
  KIT_GUEST_METHOD(GetKeyedRenderTarget, 0x82315CA8);
  KIT_GUEST_METHOD(ReleaseKeyedRenderTarget, 0x82316010);  // (renderer, key)
  KIT_GUEST_METHOD(AgeReleasedTargets, 0x82314D10);        // (renderer)
  KIT_GUEST_METHOD(HoldReference, 0x82316130);             // (renderer, slot holding the object)
  KIT_GUEST_METHOD(ReleaseHeldReferences, 0x82316190);     // (renderer)
};

// The render-target job: builds a target from its four words on the job queue.
struct RenderTargetSpec {
  static constexpr uint32_t kWord8 = 8;
  static constexpr uint32_t kWord12 = 12;
  static constexpr uint32_t kWord16 = 16;
  static constexpr uint32_t kWord20 = 20;
  static constexpr uint32_t kTarget = 24;
  static constexpr uint32_t kSize = 28;
  static constexpr uint32_t kVtableAddress = 0x8200D040;
  static constexpr uint32_t kTargetSize = 484;
  KIT_GUEST_METHOD(CreateTarget, 0x82314138);  // (description)
  KIT_GUEST_DESTRUCTOR(0x823141B0);            // (description)
  KIT_GUEST_METHOD(Delete, 0x823147B8);        // (description, flags)
};

struct RenderTarget {
  static constexpr uint32_t kSize = 484;
  // (target, byte, word, word, word, byte, byte, byte, word)
  KIT_GUEST_CONSTRUCTOR(0x823FC280);
  KIT_GUEST_METHOD(Clear, 0x823FAC28);  // (target, packed colour)
};

// Forwards a call to a plain target or to a target that takes a stored context word.
struct CallbackHolder {
  static constexpr uint32_t kPlainTarget = 20;
  static constexpr uint32_t kContext = 28;
  static constexpr uint32_t kContextTarget = 36;
  KIT_GUEST_METHOD(Invoke1, 0x82313DE8);  // (holder, a, b)
  KIT_GUEST_METHOD(Invoke2, 0x82313E30);  // (holder, a, b, c)
  KIT_GUEST_METHOD(EmptyA, 0x82313E2C);
  KIT_GUEST_METHOD(EmptyB, 0x82313E78);
};

struct QueryManager {
  KIT_GUEST_METHOD(RunPending, 0x8238DAB0);  // (manager, category)
};

// The static render-state record whose reference goes when the program exits.
struct RenderStateRecord {
  static constexpr uint32_t kReference = 20;
  static constexpr uint32_t kAddress = 0x825BE2F0;
};
KIT_GUEST_FUNCTION(ReleaseRenderStateRecord, 0x823135A8);  // (record)

}  // namespace veskara::guest
