#pragma once
// The render view: the 4000-byte counted engine object on which the renderer's view classes
// build, with its camera, projection view, the objects it holds while it draws them, and its
// draw lists.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct RenderView {
  static constexpr uint32_t kName = 12;
  static constexpr uint32_t kFlags = 2272;
  static constexpr uint32_t kLayer = 2276;
  static constexpr uint32_t kX = 2280;
  static constexpr uint32_t kY = 2284;
  static constexpr uint32_t kWidth = 2288;
  static constexpr uint32_t kHeight = 2292;
  static constexpr uint32_t kCoverWord = 2296;  // top byte 0xFF: covers nothing
  static constexpr uint32_t kHidden = 3216;     // byte
  static constexpr uint32_t kCamera = 3584;        // RefPtr
  static constexpr uint32_t kVectorSource = 3588;  // the projection view
  static constexpr uint32_t kHeldRefs = 3596;      // RefPtrVector of the objects the view draws
  static constexpr uint32_t kSourceVector = 352;  // in the vector source
  static constexpr uint32_t kNoOverlapTest = 3620;
  static constexpr uint32_t kNext = 3660;
  static constexpr uint32_t kPrevious = 3664;
  static constexpr uint32_t kFlagFirstUpdate = 0x1;
  static constexpr uint32_t kFlagOpaque = 0x2;
  static constexpr uint32_t kFlagAlwaysShown = 0x8000;
  static constexpr uint32_t kFlagCovered = 0x20000;
  static constexpr uint32_t kLayers = 4;
  static constexpr uint32_t kSlotFirstUpdate = 13;
  static constexpr uint32_t kSlotUpdate = 16;
  static constexpr uint32_t kSlotLateUpdate = 17;

  // The draw-record vectors of the view, one per frame-list index (20 bytes apart), and the
  // paged pools (24 bytes apart).
  static constexpr uint32_t kMainList = 3220;       // DrawRecordVector
  static constexpr uint32_t kFarToNearList = 3240;  // DrawRecordVector
  static constexpr uint32_t kSpecialEntries = 3260; // DrawEntryVector
  static constexpr uint32_t kExtraList = 3280;      // DrawRecordVector
  static constexpr uint32_t kMainLightEntries = 3336;
  static constexpr uint32_t kLightEntries = 3356;
  static constexpr uint32_t kEntries = 3376;
  static constexpr uint32_t kPooledEntries = 3456;  // PtrVector
  static constexpr uint32_t kMergedList = 3476;     // PtrVector: the draw list
  static constexpr uint32_t kDrawables = 3496;      // PtrVector
  static constexpr uint32_t kEntryPool = 3516;      // PagedPool of DrawEntry
  static constexpr uint32_t kBlockPool = 3540;      // PagedPool of 832-byte blocks
  static constexpr uint32_t kViewLights = 3716;     // two counted references
  static constexpr uint32_t kEntries3396 = 3396;
  static constexpr uint32_t kEntries3416 = 3416;
  static constexpr uint32_t kEntries3436 = 3436;
  static constexpr uint32_t kIndexList3300 = 3300;  // {capacity, step, count, data}
  static constexpr uint32_t kIndexList3316 = 3316;
  static constexpr uint32_t kKeyedParameters = 3564;  // ParamRecordVector
  static constexpr uint32_t kPerPage = 32;
  // Further fields and their initial values.
  static constexpr uint32_t kParams256 = 256;    // ViewParams
  static constexpr uint32_t kParams1376 = 1376;
  static constexpr uint32_t kParams2336 = 2336;
  static constexpr uint32_t kVector2304 = 2304;  // three floats
  static constexpr uint32_t kFloat2320 = 2320;
  static constexpr uint32_t kFloat2324 = 2324;
  static constexpr uint32_t kByte2328 = 2328;
  static constexpr uint32_t kFloat2332 = 2332;
  static constexpr uint32_t kWord3580 = 3580;
  static constexpr uint32_t kFlags3624 = 3624;
  static constexpr uint32_t kByte3636 = 3636;
  static constexpr uint32_t kPassMaskA = 3640;
  static constexpr uint32_t kPassMaskB = 3644;
  static constexpr uint32_t kFrameTime = 3652;   // f32
  static constexpr uint32_t kFirstJob = 3668;    // RefPtr to a RenderViewJob
  static constexpr uint32_t kSecondJob = 3672;
  static constexpr uint32_t kZoneSlots = 3676;   // PtrVector
  static constexpr uint32_t kZoneLists = 3696;   // PtrVector
  static constexpr uint32_t kDrawSubmission = 3744;
  static constexpr uint32_t kByte3752 = 3752;
  static constexpr uint32_t kWord3984 = 3984;
  static constexpr uint32_t kSize = 4000;
  static constexpr uint32_t kFlagsInitial = 0x4003;
  static constexpr uint32_t kPassMaskAInitial = 0x9801;
  static constexpr uint32_t kPassMaskBInitial = 0xB001;
  static constexpr uint32_t kDrawSubmissionCapacity = 1024;
  static constexpr uint32_t kSlotRender = 21;
  static constexpr uint32_t kFlagPassLights = 0x4000;
  static constexpr uint32_t kSlotUpdateBody = 18;
  static constexpr uint32_t kSlotBeforeDraw = 19;
  static constexpr uint32_t kSlotAfterDraw = 20;
  static constexpr uint32_t kFrameMemoryCount = 10;
  static constexpr uint32_t kHeld3592 = 3592;  // RefPtr
  static constexpr uint32_t kHeld3656 = 3656;  // RefPtr
  static constexpr uint32_t kRefListEntry = 2360;
  static constexpr uint32_t kParamsHeld = 52;  // a parameter object's counted reference
  static constexpr uint32_t kHeld3616 = 3616;  // RefPtr
  static constexpr uint32_t kHeld3620 = 3620;  // RefPtr
  static constexpr uint32_t kTargetA = 3628;   // RefPtr to a RenderTarget, exchanged each frame
  static constexpr uint32_t kTargetB = 3632;
  static constexpr uint32_t kTargetClearColour = 0xFFFFFFFF;
  // The jobs: two 12-byte view jobs and the 16-byte start job {byte +8 create, +12 view}.
  static constexpr uint32_t kFirstJobVtable = 0x8200F7E0;
  static constexpr uint32_t kSecondJobVtable = 0x8200F7FC;
  static constexpr uint32_t kStartJobVtable = 0x8200F7C4;
  static constexpr uint32_t kStartJobSize = 16;
  static constexpr uint32_t kStartJobCreate = 8;
  static constexpr uint32_t kStartJobView = 12;

  static constexpr uint32_t kVtableAddress = 0x8200F818;
  static constexpr uint32_t kTypeAddress = 0x8200F7A4;
  static constexpr uint32_t kAllocTagAddress = 0x82559A68;
  static constexpr uint32_t kStaticWordAddress = 0x8263FCB8;
  static constexpr uint32_t kEmptyOperationAddress = 0x82330474;
  static constexpr uint32_t kBindingNameAddress = 0x8200F870;
  static constexpr uint32_t kBindingTypeAddress = 0x8200F880;
  static constexpr uint32_t kBindingGetterAddress = 0x82299FB0;
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x8263FCBC};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x8263FCC0};
  static constexpr kit::ImageConstant<float> kZero{0x82000734};
  static constexpr kit::ImageConstant<float> kOne{0x82001ED0};
  static constexpr kit::ImageConstant<float> kFloat2324Default{0x82000730};
  static constexpr kit::ImageConstant<float> kVectorX{0x82059C04};
  static constexpr kit::ImageConstant<float> kVectorY{0x82059C00};
  static constexpr kit::ImageConstant<float> kVectorZ{0x8200134C};
  static constexpr kit::GuestGlobal<uint32_t> kDefaultWidth{0x825BDF44};
  static constexpr kit::GuestGlobal<uint32_t> kDefaultHeight{0x825BDF48};
  static constexpr uint32_t kListStride = 20;
  static constexpr uint32_t kPoolStride = 24;
  // A draw record's routing byte and the extra list's group bits.
  static constexpr uint8_t kRouteSpecial = 0x04;
  static constexpr uint8_t kRouteFarToNear = 0x02;
  static constexpr uint8_t kExtraGroupMask = 0x07;
  static constexpr kit::GuestGlobal<uint32_t> kFrameListIndex{0x825BDB6C};

  KIT_GUEST_METHOD(SetFlags, 0x8232DFB8);             // (view, flags word)
  // The main list of the current frame-list index, as the scene's draw walk reads it.
  KIT_GUEST_METHOD(GetDrawRecordCount, 0x8232E038);   // (view) -> count
  KIT_GUEST_METHOD(GetDrawRecord, 0x8232E060);        // (view, index) -> record
  KIT_GUEST_METHOD(AppendHeldReference, 0x82333218);  // (view, source slot)
  KIT_GUEST_METHOD(GetHeldReference, 0x82330198);     // (out slot, view, index) -> out slot

  KIT_GUEST_CONSTRUCTOR(0x82332B80);                   // (storage) -> view
  KIT_GUEST_DESTRUCTOR(0x82331880);                    // (view)
  KIT_GUEST_METHOD(DeletingDestructor, 0x823331C8);    // (view, flag) -> view
  KIT_GUEST_METHOD(Create, 0x82333EE0);                // () -> view or 0
  KIT_GUEST_METHOD(PoolCreateOrDestroy, 0x82333F28);   // (0 or view) -> view or 0
  KIT_GUEST_METHOD(GetType, 0x82331F68);
  KIT_GUEST_METHOD(GetAllocTag, 0x82331F78);
  KIT_GUEST_METHOD(ReadStaticWordA, 0x82331F88);
  KIT_GUEST_METHOD(ReadStaticWordB, 0x82331F98);
  KIT_GUEST_METHOD(ReleaseHeldReferences, 0x82331FA8); // (view)
  KIT_GUEST_METHOD(RegisterBinding, 0x823320C8);       // ()
  KIT_GUEST_METHOD(SetKeyedParameter, 0x82330478);     // (view, key byte, 16-byte value)
  // (view, slot): the camera becomes a copy of the slot. Elsewhere said to take the object.
  KIT_GUEST_METHOD(AssignHeldReference, 0x8232EB70);
  KIT_GUEST_METHOD(UpdateCamera, 0x82330450);          // (view) -> the camera walk's result or 0
  KIT_GUEST_METHOD(RenderPass, 0x823301D8);            // (view): the default render routine
  KIT_GUEST_METHOD(QueueFirstFrameJob, 0x82330058);    // (view)
  KIT_GUEST_METHOD(QueueSecondFrameJob, 0x8232FF20);   // (view)
  KIT_GUEST_METHOD(CreateTargets, 0x8232FCA8);         // (view)
  KIT_GUEST_METHOD(ReleaseTargets, 0x8232FDA0);        // (view)
  KIT_GUEST_METHOD(RunResourceJob, 0x82331450);        // (start job): targets made or released
  KIT_GUEST_METHOD(HasPendingWork, 0x8232E158);        // (view) -> 1 when a list of the slot has work

  // Filing the frame's draw work.
  KIT_GUEST_METHOD(AddDrawRecord, 0x82334828);         // (view, record): routed by its flags
  KIT_GUEST_METHOD(AddEntry, 0x82333A98);              // (view, record)
  KIT_GUEST_METHOD(AppendLightEntry, 0x82333998);      // (view, record)
  KIT_GUEST_METHOD(AppendMainLightEntry, 0x82333A18);  // (view, record)
  KIT_GUEST_METHOD(AppendFlaggedEntry, 0x82333B18);    // (view, record): the special records
  KIT_GUEST_METHOD(AddPooledEntry, 0x82331FB8);        // (view, record)
  KIT_GUEST_METHOD(AppendPooledEntry, 0x82332040);     // (view, record): onto the draw list
  KIT_GUEST_METHOD(AllocLightPass, 0x82331520);        // (view) -> 832-byte block or 0
  KIT_GUEST_METHOD(MergeFarToNear, 0x82333260);        // (view)
  KIT_GUEST_METHOD(OrderMainList, 0x82334A50);         // (view)
  KIT_GUEST_METHOD(SortLists, 0x82334930);    // (view)
  KIT_GUEST_METHOD(BuildDrawList, 0x82333488);         // (view): records, drawables and lights
  KIT_GUEST_METHOD(AssignLights, 0x82334000);          // (view)
};

// A view's queued job: +8 holds the view, counted, while the job waits or runs.
struct RenderViewJob {
  static constexpr uint32_t kView = 8;
  static constexpr uint32_t kSize = 12;
  KIT_GUEST_METHOD(Run, 0x82331468);                  // (job)
  KIT_GUEST_METHOD(RunUpdate, 0x8232FAD8);            // (job)
  KIT_GUEST_DESTRUCTOR(0x8232FC20);                   // (job)
  KIT_GUEST_METHOD(DeletingDestructor, 0x823314D0);   // (job, flag) -> job
};

// A vector {capacity, step, count, data} of 32-byte keyed parameters {key byte, flag byte, -,
// 16-byte value at +16}.
struct ParamRecordVector {
  static constexpr uint32_t kCapacity = 0;
  static constexpr uint32_t kCount = 8;
  static constexpr uint32_t kData = 12;
  static constexpr uint32_t kRecordSize = 32;
  static constexpr uint32_t kKey = 0;
  static constexpr uint32_t kFlag = 1;
  static constexpr uint32_t kValue = 16;
  KIT_GUEST_METHOD(AppendCopies, 0x8232EB78);  // (vector, record, n) -> index of the first copy
  KIT_GUEST_METHOD(Grow, 0x8240A628);          // (vector, required count)
};

// The renderer's pass-state record (the global at 0x825BE2F0).
struct PassState {
  static constexpr uint32_t kAddress = 0x825BE2F0;
  static constexpr uint32_t kWord0 = 0;
  static constexpr uint32_t kWord4 = 4;
  static constexpr uint32_t kWord8 = 8;
  static constexpr uint32_t kFloat12 = 12;
  static constexpr uint32_t kFloat16 = 16;
  static constexpr uint32_t kHeld = 20;  // RefPtr
  static constexpr uint32_t kFloat24 = 24;
  static constexpr uint32_t kFloat28 = 28;
  static constexpr kit::ImageConstant<float> kZero{0x82000734};
  KIT_GUEST_METHOD(Reset, 0x8232F948);  // (record)
};

// The views a view depends on, drawn before it.
struct ViewDependencyRegistry {
  static constexpr uint32_t kAddress = 0x8265F204;
  KIT_GUEST_METHOD(Update, 0x823EE200);              // (registry)
  KIT_GUEST_METHOD(RenderDependencies, 0x823EDEF8);  // (registry, slot holding the view)
};

// Two reference slots and a word, cleared.
struct RefPtrPair {
  KIT_GUEST_METHOD(Construct, 0x8232F9F8);  // (record) -> record
  KIT_GUEST_METHOD(Reset, 0x823B80B8);      // (record): both released and cleared
};

// The embedded parameter objects of a render view and its draw-submission object.
// An entry of a reference list: its counted reference at +28.
struct RefListEntry {
  KIT_GUEST_METHOD(ReleaseRef, 0x82289CB0);  // (entry)
};

struct ViewParams {
  KIT_GUEST_CONSTRUCTOR(0x82294DE0);  // (storage) -> object
};
struct DrawSubmission {
  KIT_GUEST_CONSTRUCTOR(0x82410960);  // (storage, capacity)
};

}  // namespace veskara::guest
