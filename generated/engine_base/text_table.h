#pragma once
// Text table objects: the engine's handle on one loaded table of localised texts, with one
// section per language, and the lookups by id in the current language's section. The START
// button's word passes through the port's patch point on its way out.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct TextTable {
  static constexpr uint32_t kData = 32;     // the loaded table data, 0 while none
  static constexpr uint32_t kSection = 48;  // s32: the current language's section, < 0 unresolved
  static constexpr uint32_t kSize = 52;
  static constexpr uint32_t kVtableAddress = 0x82010AC0;
  static constexpr uint32_t kTypeDescriptorAddress = 0x82010A4C;
  static constexpr uint32_t kClassInfoAddress = 0x82559D5C;
  static constexpr uint32_t kClassWordAddress = 0x826432F4;
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x82643378};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x8264337C};
  static constexpr uint32_t kElementsPerChunk = 8;

  KIT_GUEST_METHOD(GetText, 0x82348D28);              // (table, id) -> text record or 0
  KIT_GUEST_METHOD(IsTextId, 0x82348CC0);             // (table, id) -> 1 or 0
  KIT_GUEST_METHOD(GetTextByKey, 0x82348D90);         // (table, key) -> text record or 0
  KIT_GUEST_METHOD(GetEntryObject, 0x82348C50);       // (table, a, b) -> entry object or 0
  KIT_GUEST_METHOD(Create, 0x82348B80);               // () -> table or 0
  KIT_GUEST_METHOD(PoolCreateOrDestroy, 0x82348F28);  // (0 or table) -> table or 0
  // Class identity (virtual).
  static constexpr uint32_t GetType_address = 0x82348B30;
  static constexpr uint32_t GetClassInfo_address = 0x82348B40;
  static constexpr uint32_t GetClassWord_address = 0x82348B50;
  static constexpr uint32_t GetClassInfoWord_address = 0x82348B70;

  // The lookups on the table data (the save-game code's).
  KIT_GUEST_METHOD(FindLanguage, 0x82426950);        // (data, language) -> section index or 0
  KIT_GUEST_METHOD(IsTextEntry, 0x82426A70);         // (data, section, id) -> 1 or 0
  KIT_GUEST_METHOD(FindText, 0x82426AE8);            // (data, section, id) -> record or 0
  KIT_GUEST_METHOD(FindTextByKey, 0x82426BC0);       // (data, section, key) -> record or 0
  KIT_GUEST_METHOD(AcquireEntryObject, 0x82426D70);  // (data, section, a, b) -> object
};

// The manager class of the text tables: only its deleting destructor and identity live here.
struct TextTableManager {
  static constexpr uint32_t kVtableAddress = 0x82010A68;
  static constexpr uint32_t kTypeDescriptorAddress = 0x82010A3C;
  static constexpr uint32_t kClassInfoAddress = 0x82559D34;
  static constexpr uint32_t kClassWordAddress = 0x826432F0;
  KIT_GUEST_METHOD(DeletingDestructor, 0x82348BF0);  // (manager, flags) -> manager
  static constexpr uint32_t GetType_address = 0x82348B00;
  static constexpr uint32_t GetClassInfo_address = 0x82348B10;
  static constexpr uint32_t GetClassWord_address = 0x82348B20;
  static constexpr uint32_t GetClassInfoWord_address = 0x82348B60;
};

// The port's patch point for the START button's word: given the guest address of the slot that
// holds the text record a lookup found (0 for none) and the text id, it may store a replacement
// in the slot. The game patches install it; without one the text passes unchanged.
using StartWordHook = void (*)(kit::PPCContext& ctx, uint8_t* base, uint32_t text_slot, uint32_t id);
void SetStartWordHook(StartWordHook hook);

}  // namespace veskara::guest
