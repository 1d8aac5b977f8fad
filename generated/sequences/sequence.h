#pragma once
// Timeline sequences: positioned objects that play a timeline of frame-numbered events from game
// data. Each event occupies a slot for a range of frames and gives it a target object; the
// slot's channel commands drive the target, and the sequence reports its progress to one
// owner-supplied callback.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// A 12-byte entry {key word, counted reference, value word}.
struct RefEntry {
  static constexpr uint32_t kKey = 0;
  static constexpr uint32_t kReference = 4;
  static constexpr uint32_t kValue = 8;
  static constexpr uint32_t kSize = 12;
  KIT_GUEST_CONSTRUCTOR(0x8230BDD8);      // (entry)
  KIT_GUEST_DESTRUCTOR(0x823916E8);       // (entry)
  KIT_GUEST_METHOD(Set, 0x8230B028);      // (entry, key, value, source reference slot)
  KIT_GUEST_METHOD(Copy, 0x8230B048);     // (destination entry, source entry)
};

// The message a sequence hands its callback, built on the caller's stack.
struct CallbackMessage {
  static constexpr uint32_t kFlag = 0;      // byte
  static constexpr uint32_t kSender = 4;    // reference
  static constexpr uint32_t kWord1 = 8;
  static constexpr uint32_t kWord2 = 12;
  static constexpr uint32_t kSecond = 16;   // reference
  static constexpr uint32_t kWord3 = 20;
  static constexpr uint32_t kSize = 24;
  KIT_GUEST_METHOD(Set, 0x8230BE68);   // (message, word 3, sender, word 1, word 2, second)
  KIT_GUEST_DESTRUCTOR(0x8230B188);    // (message)
};

struct CallbackSpatialObject {
  static constexpr uint32_t kCallback = 512;      // RefEntry: function, context, code mask
  static constexpr uint32_t kCallbackFunction = 512;
  static constexpr uint32_t kCallbackContext = 516;
  static constexpr uint32_t kCallbackMask = 520;
  static constexpr uint32_t kSecondBase = 108;
  static constexpr uint32_t kVtableAddress = 0x8200C768;
  static constexpr uint32_t kSecondVtableAddress = 0x8200C754;
  static constexpr uint32_t kTypeDescriptorAddress = 0x820101D4;
  static constexpr uint32_t kClassInfoAddress = 0x82559CBC;
  static constexpr kit::GuestGlobal<uint32_t> kClassGlobal{0x82642C80};
  KIT_GUEST_METHOD(DestroyAndFree, 0x8230BF00);  // (object, flags)
};

struct Sequence {
  static constexpr uint32_t kSlotBlock = 528;
  static constexpr uint32_t kCounters = 532;
  static constexpr uint32_t kLinked = 536;  // reference
  static constexpr uint32_t kCursor = 540;
  static constexpr uint32_t kPlayMode = 544;
  static constexpr uint32_t kEnabledKinds = 548;
  static constexpr uint32_t kSlotCount = 552;  // byte
  static constexpr uint32_t kSelfSlot = 553;   // byte
  static constexpr uint32_t kEndReached = 554; // byte
  static constexpr uint32_t kTime = 556;       // f32, frames
  static constexpr uint32_t kFrameRate = 560;  // f32
  static constexpr uint32_t kHasTarget = 568;  // 2 x u64
  static constexpr uint32_t kActive = 584;     // 2 x u64
  static constexpr uint32_t kSize = 608;
  static constexpr uint32_t kMaxSlots = 128;
  // Fields of the scene object and its source.
  static constexpr uint32_t kSource = 28;
  static constexpr uint32_t kSourceTimeline = 32;  // in the source
  static constexpr uint32_t kTimeStep = 44;         // f32 seconds
  // Play modes.
  static constexpr uint32_t kStopped = 1;
  static constexpr uint32_t kCatchUp = 3;
  // Callback codes.
  static constexpr uint32_t kCodeEventBegins = 0;
  static constexpr uint32_t kCodeDriven = 1;
  static constexpr uint32_t kCodeReleased = 2;
  static constexpr uint32_t kCodeMarker = 3;
  static constexpr uint32_t kCodeFlaggedMarker = 4;
  static constexpr uint32_t kCodeAttached = 5;
  static constexpr uint32_t kCodeJump = 6;
  // Virtual slots.
  static constexpr uint32_t kSlotDestroy = 1;
  static constexpr uint32_t kSlotAfterInit = 6;
  static constexpr uint32_t kSlotInit = 9;
  static constexpr uint32_t kSlotMakeInstance = 16;
  static constexpr uint32_t kSlotGetMember = 29;
  static constexpr uint32_t kSlotSetTime = 30;
  // Image records and globals.
  static constexpr uint32_t kVtableAddress = 0x8200C808;
  static constexpr uint32_t kSecondVtableAddress = 0x8200C7F4;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8200C668;
  static constexpr uint32_t kClassInfoAddress = 0x82558C10;
  static constexpr kit::GuestGlobal<uint32_t> kClassGlobal{0x825BD9E0};
  static constexpr kit::ImageConstant<float> kTimeZero{0x82000734};
  static constexpr kit::ImageConstant<float> kOne{0x82001ED0};
  static constexpr uint32_t kKindTableAddress = 0x8200C688;  // instance kind by record kind
  static constexpr uint32_t kMemberDescriptorAddress = 0x8200C894;
  static constexpr uint32_t kNodeInitTextAddress = 0x8200C744;
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x825BDA6C};
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x825BDA68};

  KIT_GUEST_CONSTRUCTOR(0x8230C538);                 // (object) -> object
  KIT_GUEST_DESTRUCTOR(0x8230CDA8);                  // (object)
  KIT_GUEST_METHOD(Create, 0x8230CC80);              // () -> sequence or 0
  KIT_GUEST_METHOD(CreateForSource, 0x8230B070);     // (out slot, source, a, b, c)
  KIT_GUEST_METHOD(RegisterBindings, 0x8230CE50);    // ()
  KIT_GUEST_METHOD(SetLinked, 0x8230BDD0);           // (sequence, reference slot)
  KIT_GUEST_METHOD(Deactivate, 0x8230C6C0);          // slot 7 (sequence)
  KIT_GUEST_METHOD(ClearSlots, 0x8230C638);          // (sequence)
  KIT_GUEST_METHOD(DestroyAndFree, 0x8230DA08);      // (sequence, flags)
  KIT_GUEST_METHOD(InitFromData, 0x8230DA58);        // (sequence) -> 1 or 0
  KIT_GUEST_METHOD(ReserveSelfSlot, 0x8230D6F0);     // (sequence, first record, data) -> 1
  KIT_GUEST_METHOD(PoolCreate, 0x8230E4F8);          // (0 or sequence) -> sequence or 0
  // Slots and their evaluation.
  KIT_GUEST_METHOD(EvaluateSlot, 0x8230BF60);   // (slot, sequence, data, -, flags; time f)
  KIT_GUEST_METHOD(UpdateSlots, 0x8230C7A0);    // (sequence, data)
  KIT_GUEST_METHOD(StartSlot, 0x8230CCC8);      // (slot, sequence, data, record, run-now)
  KIT_GUEST_METHOD(AttachTarget, 0x8230C850);   // (sequence, reference slot, record)
  KIT_GUEST_METHOD(ReleaseSlot, 0x8230BC88);    // (sequence, slot, keep byte)
  KIT_GUEST_METHOD(DispatchMarker, 0x8230B258); // (sequence, marker) -> 1, 0 or -1
  // Playback.
  KIT_GUEST_METHOD(EvaluateAt, 0x8230E018);     // (sequence, time f, flags)
  KIT_GUEST_METHOD(Advance, 0x8230E840);        // (sequence, data; step f)
  KIT_GUEST_METHOD(RunJumpEvent, 0x8230E6B8);   // (sequence, jump record, data) -> 1, 0 or -1
  KIT_GUEST_METHOD(SetTime, 0x8230EC78);        // slot 30 (sequence, time f, flags)
  KIT_GUEST_METHOD(Tick, 0x8230ED90);           // (sequence)
  KIT_GUEST_METHOD(SeekTo, 0x8230EAF8);         // (sequence, data, flags, target f)
  // Slot events and their instances.
  KIT_GUEST_METHOD(BeginSlotEvent, 0x8230DC20);         // (sequence, data, record, slot) -> 1
  KIT_GUEST_METHOD(MakeSlotInstance, 0x8230CEC0);       // (out slot, sequence, slot, record)
  KIT_GUEST_METHOD(BeginFoundObjectEvent, 0x8230D7C0);  // (sequence, data, record, slot) -> 1 or 0
  KIT_GUEST_METHOD(AttachInstance, 0x8230D5A0);  // (out slot, sequence, slot, record, instance slot)
  KIT_GUEST_METHOD(AttachInstanceById, 0x8230DD78);  // (out slot, sequence, slot, record, id, argument)
  KIT_GUEST_METHOD(MakeNodeInstance, 0x8230BBC8);    // (out slot, sequence)
  KIT_GUEST_METHOD(ReadInstance1, 0x8230B778);       // (out slot, sequence, parameter block)
  KIT_GUEST_METHOD(ReadInstance2, 0x8230B628);
  KIT_GUEST_METHOD(ReadInstance3, 0x8230B4E8);
  KIT_GUEST_METHOD(ReadInstance5, 0x8230BA58);
  KIT_GUEST_METHOD(ReadInstance6, 0x8230B9A0);
  KIT_GUEST_METHOD(ReadInstance7, 0x8230B3A8);
  KIT_GUEST_METHOD(ReadInstance8, 0x8230B830);
  KIT_GUEST_METHOD(ReadInstance13, 0x8230B8E8);
  KIT_GUEST_METHOD(ReadInstance15, 0x8230BB10);
};

struct SequenceSlot {
  static constexpr uint32_t kTarget = 0;       // reference
  static constexpr uint32_t kLocalTime = 4;    // f32
  static constexpr uint32_t kStartOffset = 8;  // f32
  static constexpr uint32_t kInstanceKind = 12;
  static constexpr uint32_t kAttached = 13;
  static constexpr uint32_t kIndex = 14;
  static constexpr uint32_t kParent = 15;
  static constexpr uint32_t kFrozen = 16;
  static constexpr uint32_t kFromParent = 17;
  static constexpr uint32_t kStateOffset = 18;  // u16
  static constexpr uint32_t kStateCount = 20;   // u16
  static constexpr uint32_t kRecord = 24;
  static constexpr uint32_t kChannelMask = 28;
  static constexpr uint32_t kSize = 32;
  static constexpr uint32_t kStateEntrySize = 8;
  static constexpr uint8_t kNone = 0xFF;
};

// The timeline data block a sequence reaches through its source.
struct Timeline {
  static constexpr uint32_t kFrameCount = 36;
  static constexpr uint32_t kSlotCount = 40;     // byte
  static constexpr uint32_t kCounterCount = 41;  // byte
  static constexpr uint32_t kFlags = 42;         // u16; bit 0: hand to the scene at the end
  static constexpr uint32_t kFlagRequests = 44;  // u16
  static constexpr uint32_t kFrameRate = 48;     // f32
  static constexpr uint32_t kWrapMode = 52;
  static constexpr uint32_t kTimeScale = 56;     // f32
  static constexpr uint32_t kLength = 60;        // f32 seconds
  static constexpr uint32_t kStateEntries = 66;  // u16
  static constexpr uint32_t kSetUpFlags = 68;    // bit 1: self slot
  static constexpr uint32_t kSlotEntryCounts = 76;  // self-relative
  static constexpr uint32_t kJumpTable = 80;        // self-relative
  static constexpr uint32_t kRecords = 84;
  static constexpr uint32_t kRecordSize = 16;
};

struct EventRecord {
  static constexpr uint32_t kKind = 0;
  static constexpr uint32_t kSlot = 1;
  static constexpr uint32_t kParentSlot = 2;
  static constexpr uint32_t kStart = 4;   // s16
  static constexpr uint32_t kLength = 6;  // u16
  static constexpr uint32_t kFlags = 8;   // u16
  static constexpr uint32_t kFlagRequests = 10;  // u16
  static constexpr uint32_t kParameters = 12;    // self-relative
  // Record flags.
  static constexpr uint32_t kFlagMarkerCode4 = 0x1;
  static constexpr uint32_t kFlagParentIsSequence = 0x2;
  static constexpr uint32_t kFlagHidden = 0x4;
  // Kinds.
  static constexpr uint8_t kFoundObject = 7;
  static constexpr uint8_t kSound = 8;
  static constexpr uint8_t kMarker = 10;
  static constexpr uint8_t kJump = 16;
  static constexpr uint8_t kRelease = 17;
  static constexpr uint8_t kEnd = 18;
  // Parameter block: +0 the channel list, +8 the script block (both self-relative), data at +12.
  static constexpr uint32_t kParamChannels = 0;
  static constexpr uint32_t kParamScript = 8;
  static constexpr uint32_t kParamData = 12;
};

struct JumpEntry {
  static constexpr uint32_t kRepeat = 4;   // s32
  static constexpr uint32_t kCounter = 9;  // byte
  static constexpr uint32_t kTarget = 10;  // u16 frame
  static constexpr uint32_t kSize = 12;
};

// Channel lists and the evaluators of their channels.
struct ChannelList {
  static constexpr uint32_t kCount = 2;  // u16
  static constexpr uint32_t kMask = 8;
  static constexpr uint32_t kFirst = 12;
  static constexpr uint32_t kCommandOperation = 0;  // u16
  static constexpr uint32_t kCommandNext = 2;       // s16, from this field
  static constexpr uint32_t kPayload = 4;
  static constexpr uint32_t kWrapMode = 4;   // time remap: wrap mode
  static constexpr uint32_t kSpeed = 8;      // f32
  static constexpr uint32_t kRemapLength = 12;  // f32 seconds
  static constexpr uint32_t kCurve = 16;
  static constexpr uint32_t kChannelRecordSize = 8;
};

struct ChannelEvaluators {
  KIT_GUEST_METHOD(TimeCurveApply, 0x823E16A8);    // (command, state entry, time f) -> f
  KIT_GUEST_METHOD(TimeWrap, 0x823E07A0);          // (mode, start f, end f, t f) -> f
  KIT_GUEST_METHOD(RotationEvaluate, 0x823E1200);  // (channel record, state entry, out, time f)
  KIT_GUEST_METHOD(VectorEvaluate, 0x823E1010);    // (channel record, state entry, out, time f)
  // (slot, command, cursor address, mask, [parameter block for 2 and 3], time f)
  KIT_GUEST_METHOD(Command2, 0x823E16E8);
  KIT_GUEST_METHOD(Command3, 0x823E1868);
  KIT_GUEST_METHOD(Command4, 0x823E19E8);
  KIT_GUEST_METHOD(Command5, 0x823E1B20);
  KIT_GUEST_METHOD(Command6, 0x823E1B88);
};

// Readers of event data and helpers of the pool-and-schema code.
struct EventReaders {
  KIT_GUEST_METHOD(ApplyFlagRequests, 0x823457F0);  // (object, requests)
  KIT_GUEST_METHOD(ApplyScriptBlock, 0x82362588);   // (script block, object)
  KIT_GUEST_METHOD(FindEventObject, 0x823626C8);    // (out slot, data)
  KIT_GUEST_METHOD(PickEntry, 0x82360BF8);          // (entry list) -> entry
  KIT_GUEST_METHOD(Reader1, 0x823622D0);
  KIT_GUEST_METHOD(Reader2, 0x82362E08);
  KIT_GUEST_METHOD(Reader5, 0x82361CB8);
  KIT_GUEST_METHOD(Reader6, 0x82360C88);
  KIT_GUEST_METHOD(Reader7, 0x823630E0);
  KIT_GUEST_METHOD(Reader8, 0x82362B38);
  KIT_GUEST_METHOD(Reader13, 0x82362948);
  KIT_GUEST_METHOD(Reader15, 0x823630D0);
};



// A time truncated toward zero to a 32-bit frame as the console's conversion does: NaN and
// values below the range give 0x80000000, values at or above it 0x7FFFFFFF.
inline int32_t FrameOf(double time) {
  if (time != time || time < -2147483648.0) return INT32_MIN;
  if (time >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(time);
}

// A data-driven action record (16-bit type at +0).
struct ActionRecord {
  KIT_GUEST_METHOD(Run, 0x823632E8);  // (out slot, record): a created object lands in the slot
};

}  // namespace veskara::guest
