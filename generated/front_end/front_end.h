#pragma once
// The front end's element events: the installed handler, its dispatch to the element handlers,
// the pending requests served every pass, the behaviour objects' methods of this code and the
// front-end spatial object's class records.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct FrontEndElements {
  static constexpr uint32_t kFirstElement = 0x19000001;
  static constexpr uint32_t kElementCount = 52;
  static constexpr uint32_t kActivated = 5;  // the event kind the handlers act on
  static constexpr uint32_t kFactoryListAddress = 0x82553114;
  static constexpr uint32_t kBehaviourFactory = 0x8209FC70;
  static constexpr uint32_t kPairTableAddress = 0x82030F00;
  static constexpr uint32_t kSectionKeysAddress = 0x82564C34;  // 11 screen ids
  static constexpr uint32_t kSectionScreensAddress = 0x82564CE4;  // 11 object ids, -1 none
  static constexpr uint32_t kSectionCount = 11;
  static constexpr uint32_t kScreenFlagTableAddress = 0x826A8C18;  // 64 entries of 20 bytes
  static constexpr uint32_t kScreenFlagEntries = 64;
  static constexpr uint32_t kSectionFlagsPerSection = 8;
  static constexpr uint32_t kSounds[3] = {0xED70006F, 0xED70006E, 0xED70006D};
  static constexpr kit::GuestGlobal<uint8_t> kStartedFromBeginning{0x826AB6EC};
  static constexpr kit::GuestGlobal<uint8_t> kResumeMarker{0x826AB708};
  static constexpr kit::GuestGlobal<uint32_t> kStartScreen{0x826A97F8};
  static constexpr kit::GuestGlobal<uint32_t> kResumeCondition{0x82642978};
  static constexpr uint32_t kStartVariant = 168;   // of the registry
  static constexpr uint32_t kStartListIndex = 172;  // of the registry
};

KIT_GUEST_FUNCTION(InstallFrontEndHandlers, 0x82098A28);  // ()
KIT_GUEST_FUNCTION(HandleElementEvent, 0x82098EF8);       // (screen, element id, kind, argument)
KIT_GUEST_FUNCTION(UpdatePendingFrontEndRequests, 0x82098B70);  // ()
KIT_GUEST_FUNCTION(HandleElement19000002, 0x8209A5D0);  // (screen, argument)
KIT_GUEST_FUNCTION(HandleElement19000003, 0x8209A6E8);  // (argument, argument)
KIT_GUEST_FUNCTION(HandleElement1900000B, 0x8209A810);  // (screen, argument)
KIT_GUEST_FUNCTION(HandleElement19000012, 0x8209A488);  // (argument, argument)
KIT_GUEST_FUNCTION(HandleElement19000014, 0x8209A030);  // (screen, argument)
KIT_GUEST_FUNCTION(HandleElement19000019, 0x82099C18);  // (section index, argument)
KIT_GUEST_FUNCTION(HandleElement1900001A, 0x82099850);  // (screen, argument)
KIT_GUEST_FUNCTION(HandleElement19000021, 0x82099410);  // (screen, argument)
KIT_GUEST_FUNCTION(HandleElement19000022, 0x820995E8);  // (argument, argument)
KIT_GUEST_FUNCTION(HandleElement1900002E, 0x82099DE8);  // (screen, argument)
KIT_GUEST_FUNCTION(HandleElement1900002F, 0x82099F10);  // (screen, argument)
KIT_GUEST_FUNCTION(HandleElement19000034, 0x82099220);  // (screen, argument)

// The prompt's requests left for the front end's update.
struct FrontEndRequests {
  static constexpr kit::GuestGlobal<uint8_t> kSequenceRestartA{0x826AB6F0};
  static constexpr kit::GuestGlobal<uint8_t> kSequenceRestartB{0x826AB6F1};
  static constexpr kit::GuestGlobal<uint8_t> kPromptMusic{0x826A8C10};
  static constexpr kit::GuestGlobal<uint8_t> kPromptReturnA{0x826AB6EE};
  static constexpr kit::GuestGlobal<uint8_t> kPromptReturnB{0x826AB6EF};
  static constexpr uint32_t kItemParametersAddress = 0x825659A8;  // {id, a, b, c}, id -1 ends
  static constexpr uint32_t kRunningItem = 0xEB000031;
  static constexpr uint32_t kPromptItem = 0xEB000030;
  static constexpr uint32_t kPromptTrack = 0xED600013;
  static constexpr uint32_t kReturnObject = 0xF2100197;
  static constexpr uint32_t kSecondObject = 0xF2100066;
  static constexpr uint32_t kPromptElement = 0x1900001A;
  static constexpr uint32_t kRestartElement = 0x19000023;
  static constexpr uint32_t kPromptChild = 10;
  static constexpr uint32_t kPromptKind = 0xC4300009;
  static constexpr uint32_t kListChild = 100;
  static constexpr uint32_t kListKind = 0xC4300006;
};

struct FrontEndSequencer {
  static constexpr uint32_t kAddress = 0x82578B74;
  KIT_GUEST_METHOD(CanStart, 0x8229F5E0);     // (sequencer, 0) -> boolean byte
  KIT_GUEST_METHOD(FindItem, 0x8229F3D8);     // (out slot, sequencer, item id)
  KIT_GUEST_METHOD(Play, 0x8229F030);         // (sequencer, item, word, word, word, 64-bit value)
  KIT_GUEST_METHOD(ResetPlayer, 0x8229F4B0);  // (sequencer)
};

struct FrontEndObject {
  static constexpr uint32_t kFlagActive = 0x1;
  KIT_GUEST_METHOD(Activate, 0x82218D08);  // (object)
};
KIT_GUEST_FUNCTION(FindFrontEndObject, 0x82224A80);  // (out slot, -, key)

// The behaviour objects' methods of this code, reached through their classes' tables.
struct BehaviourObject {
  static constexpr uint32_t kVtableAddress = 0x82033828;
  static constexpr uint32_t kKind = 8;
  static constexpr uint32_t kScreen = 20;
  static constexpr uint32_t kOwnedBlock = 40;
  static constexpr uint32_t kFirstField = 52;
  static constexpr uint32_t kListEntries = 60;  // list kind: 12-byte entries from here
  static constexpr uint32_t kListEntrySize = 12;
  static constexpr uint32_t kSlotDelete = 0;
  static constexpr uint32_t kSlotRelease = 7;
  static constexpr kit::ImageConstant<uint32_t> kResetFloat{0x82030918};
  static constexpr kit::ImageConstant<uint32_t> kZeroFloat{0x8202EA68};
  static constexpr uint32_t kResetBytesAddress = 0x826AB6F2;  // two bytes
  KIT_GUEST_METHOD(DestroyTwoRefs, 0x82098570);
  KIT_GUEST_METHOD(DeleteTwoRefs, 0x82098520);
  KIT_GUEST_METHOD(DestroyFourRefs, 0x82098818);
  KIT_GUEST_METHOD(DeleteFourRefs, 0x820987C8);
  KIT_GUEST_METHOD(DeleteWithSounds72, 0x82098650);
  KIT_GUEST_METHOD(DeleteWithSounds52, 0x820986C0);
  KIT_GUEST_METHOD(DeletePlain, 0x82098730);
  KIT_GUEST_METHOD(Dispose, 0x820984D0);
  KIT_GUEST_METHOD(ClearTwoBytes, 0x820984B8);
  KIT_GUEST_METHOD(ClearWord52, 0x82098990);
  KIT_GUEST_METHOD(ClearByte52, 0x820989F8);
  KIT_GUEST_METHOD(ResetRestartBytes, 0x820989A8);
  KIT_GUEST_METHOD(ResetFloatAndBytes, 0x82098790);
  KIT_GUEST_METHOD(ResetFloat52, 0x82098A10);
};

// (first element, element size, count, function): from the last element to the first.
KIT_GUEST_FUNCTION(DestroyArrayElements, 0x820983C0);

struct FrontEndSpatialObject {
  static constexpr uint32_t kVtableAddress = 0x820333C0;
  static constexpr uint32_t kSecondVtableAddress = 0x8203344C;
  static constexpr uint32_t kSecondBase = 108;
  static constexpr uint32_t kTypeDescriptorAddress = 0x82031354;
  static constexpr uint32_t kClassInfoAddress = 0x82566598;
  static constexpr uint32_t kStaticWordAddress = 0x826AB6F4;
  KIT_GUEST_METHOD(GetType, 0x82098410);
  KIT_GUEST_METHOD(GetClassInfo, 0x82098430);
  KIT_GUEST_METHOD(GetClassInfoHead, 0x82098420);
  KIT_GUEST_METHOD(GetStaticWord, 0x82098440);
  KIT_GUEST_METHOD(Destroy, 0x82098450);  // (object, flags): the deleting form
};

}  // namespace veskara::guest
