#pragma once
// Two containers that scripted classes embed: the list of 12-byte resource-key entries and the
// registered entry list of the world queries (only its destruction lives here).

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct KeyList {
  static constexpr uint32_t kCapacity = 4;
  static constexpr uint32_t kGrowthStep = 8;
  static constexpr uint32_t kCount = 12;
  static constexpr uint32_t kData = 16;
  static constexpr uint32_t kApplyCount = 20;  // signed: how many entries ApplyTo hands on
  static constexpr uint32_t kWord24 = 24;
  static constexpr uint32_t kSize = 28;
  static constexpr uint32_t kVtableAddress = 0x8201522C;

  // Entries: a 64-bit key and two flag bytes.
  static constexpr uint32_t kEntrySize = 12;
  static constexpr uint32_t kEntryKey = 0;
  static constexpr uint32_t kEntryFlagA = 8;
  static constexpr uint32_t kEntryFlagB = 9;
  // The entry handed on past the count: key all ones, flags 0, filled on first use.
  static constexpr uint32_t kDefaultEntryAddress = 0x82FCFA00;
  static constexpr kit::GuestGlobal<uint32_t> kDefaultEntryGuard{0x82FCFA0C};
  static constexpr uint32_t kGuardFilled = 0x1;

  KIT_GUEST_DESTRUCTOR(0x82091380);          // (list)
  KIT_GUEST_METHOD(Clear, 0x82091250);       // (list)
  KIT_GUEST_METHOD(CopyFrom, 0x820912D0);    // (destination, source)
  KIT_GUEST_METHOD(ApplyTo, 0x82091198);     // (target, list)
  KIT_GUEST_METHOD(Resize, 0x8208D820);      // (list, count, growth step or -1 to keep it)
};

struct RegisteredEntryList {
  static constexpr uint32_t kFlags = 12;
  static constexpr uint32_t kRegistered = 0x1;  // in the world queries' global list
  static constexpr uint32_t kWord16 = 16;
  static constexpr uint32_t kGrowthStep = 20;
  static constexpr uint32_t kInitialGrowthStep = 16;
  static constexpr uint32_t kCount = 24;
  static constexpr uint32_t kData = 28;
  static constexpr uint32_t kSize = 32;
  static constexpr uint32_t kVtableAddress = 0x82032718;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8202E558;

  KIT_GUEST_DESTRUCTOR(0x820905A0);        // (list)
  KIT_GUEST_METHOD(Destroy, 0x82090550);   // (list, flags) -> list: the deleting form
  KIT_GUEST_METHOD(GetType, 0x82090540);
};

}  // namespace veskara::guest
