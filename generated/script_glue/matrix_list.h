#pragma once
// Matrix lists: positioned objects carrying an ordered list of 64-byte entries (and, in the C
// form, 12-byte pair entries), their own copies or read in place from a description inside
// their source's data block when the shared byte is set.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct MatrixList {
  static constexpr uint32_t kSource = 28;        // the object whose +32 is the data block
  static constexpr uint32_t kSourceBlock = 32;
  static constexpr uint32_t kShared = 512;       // byte
  static constexpr uint32_t kScriptValue = 514;  // u16
  static constexpr uint32_t kEntries = 516;      // record vector: count +528, data +532
  static constexpr uint32_t kEntryCount = 528;
  static constexpr uint32_t kEntryData = 532;
  static constexpr uint32_t kKind = 576;         // u16
  static constexpr uint32_t kFlags = 578;        // byte
  static constexpr uint32_t kScriptFlag = 0x2;
  static constexpr uint32_t kEntrySize = 64;
  static constexpr uint32_t kPairSize = 12;

  // The shared description at block +48 (self-relative links).
  static constexpr uint32_t kDescriptionEntries = 80;  // link to the entries
  static constexpr uint32_t kDescriptionPairs = 84;    // link to the pair entries
  static constexpr uint32_t kDescriptionEntryCount = 92;
  static constexpr uint32_t kDescriptionPairCount = 96;
  static constexpr uint32_t kDescriptionKind = 100;   // u16
  static constexpr uint32_t kDescriptionFlags = 102;  // byte

  // Virtual slots of the generic item accessors.
  static constexpr uint32_t kSlotIndexBound = 35;
  static constexpr uint32_t kSlotItemAt = 37;
  static constexpr uint32_t kItemWord0 = 0;
  static constexpr uint32_t kItemWord2 = 2;
  static constexpr uint32_t kItemByte8 = 8;

  static constexpr uint32_t kClassInfoAddress = 0x8255BC00;
  static constexpr uint32_t kValueNameAddress = 0x820136B8;
  static constexpr uint32_t kFlagNameAddress = 0x820136C0;

  KIT_GUEST_METHOD(Count, 0x8237B430);          // (list) -> entries
  KIT_GUEST_METHOD(LastIndex, 0x8237B578);      // (list) -> entries - 1
  KIT_GUEST_METHOD(At, 0x8237B488);             // (list, index) -> entry or 0
  KIT_GUEST_METHOD(First, 0x8237B8D0);          // (list) -> entry 0 or 0
  KIT_GUEST_METHOD(GetFirstRow, 0x8237B538);    // (list, index, 16-byte out) -> 1
  KIT_GUEST_METHOD(GetKind, 0x8237B3D8);        // (list) -> kind, -1 shared without a description
  KIT_GUEST_METHOD(IsScriptFlagSet, 0x8237B358);
  KIT_GUEST_METHOD(GetScriptFlag, 0x8237B3B8);  // (list) -> 0 or 1
  KIT_GUEST_METHOD(SetScriptFlag, 0x8237ADF0);  // (list, byte)
  KIT_GUEST_METHOD(GetScriptValue, 0x8237ACF0); // (list) -> u16
  KIT_GUEST_METHOD(SetScriptValue, 0x8237ACF8); // (list, value)
  KIT_GUEST_METHOD(AttachSharedDescription, 0x8237B328);  // (list) -> 1
  KIT_GUEST_METHOD(PairAt, 0x8237B5E0);         // (list, index) -> pair entry or 0
  KIT_GUEST_METHOD(PassValue, 0x8237AE20);      // (list, value) -> value
  KIT_GUEST_METHOD(NextIndex, 0x8237AE28);      // (list, index) -> the cyclic successor
  KIT_GUEST_METHOD(FirstItem, 0x8237AE70);      // (list) -> item or 0
  KIT_GUEST_METHOD(ItemWord0, 0x8237AEE0);      // (list, index) -> u16
  KIT_GUEST_METHOD(ItemWord2, 0x8237AF10);      // (list, index) -> u16
  KIT_GUEST_METHOD(ItemByte8, 0x8237AF40);      // (list, index) -> signed byte
  KIT_GUEST_METHOD(RegisterBindings, 0x8237C850);  // ()
};

struct MatrixListA {
  static constexpr uint32_t kClassInfoAddress = 0x8255BC28;
  KIT_GUEST_METHOD(RegisterBindings, 0x8237CA50);  // (), also for MatrixListB (0x8255BC50)
};

struct MatrixListC {
  static constexpr uint32_t kPairCount = 636;
  static constexpr uint32_t kPairData = 640;
  KIT_GUEST_METHOD(PairCount, 0x8237B680);  // (list) -> pair entries
  KIT_GUEST_METHOD(PairAt, 0x8237B6D8);     // (list, index) -> pair entry or 0
};

}  // namespace veskara::guest
