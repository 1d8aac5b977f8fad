#pragma once
// Scripted game objects and the interface screens derived from them: identification words,
// three counted references, a key list and a registered entry list on top of the scripted scene
// object; a screen adds its ids, a text and a mode word.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ScriptedObject {
  static constexpr uint32_t kWord188 = 188;
  static constexpr uint32_t kWord192 = 192;
  static constexpr uint32_t kId196 = 196;
  static constexpr uint32_t kStateStoreId = 200;  // the object's id in the object state store
  static constexpr uint32_t kId204 = 204;
  static constexpr uint32_t kId208 = 208;
  static constexpr uint32_t kId216 = 216;
  static constexpr uint32_t kId220 = 220;
  static constexpr uint32_t kId224 = 224;
  static constexpr uint32_t kRef264 = 264;
  static constexpr uint32_t kRef268 = 268;
  static constexpr uint32_t kRef272 = 272;
  static constexpr uint32_t kKeyList = 276;  // KeyList
  static constexpr uint32_t kWord304 = 304;
  static constexpr uint32_t kEntryList = 308;  // RegisteredEntryList
  static constexpr uint32_t kLink = 120;       // the +120 base the reset entry is given

  static constexpr uint32_t kVtableAddress = 0x82032720;
  static constexpr uint32_t kInterfaceVtableAddress = 0x820327B4;
  static constexpr uint32_t kLinkVtableAddress = 0x820327E4;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8202E8FC;
  static constexpr uint32_t kClassInfoAddress = 0x8256BF50;

  // (object): stores its state in the current record's object state store under its id.
  KIT_GUEST_METHOD(SaveState, 0x82272A38);
  KIT_GUEST_METHOD(Start, 0x82271CA8);  // (object, key list, flag, flag): starts or restarts it
  KIT_GUEST_CONSTRUCTOR(0x820903B0);  // (object)
  KIT_GUEST_DESTRUCTOR(0x82090620);   // (object)
  KIT_GUEST_METHOD(Destroy, 0x820904A0);               // (object, flags) -> object
  KIT_GUEST_METHOD(DestroyFromInterface, 0x82090528);  // this + 108
  KIT_GUEST_METHOD(DestroyFromLink, 0x82090530);       // this + 120
  KIT_GUEST_METHOD(ResetScriptState, 0x82090538);      // (this + 120) -> 1
  KIT_GUEST_METHOD(GetType, 0x82090490);
  KIT_GUEST_METHOD(GetTypeOfInterface, 0x82090520);
  KIT_GUEST_METHOD(GetClassInfo, 0x82090500);
  KIT_GUEST_METHOD(GetClassInfoHead, 0x820904F0);
  KIT_GUEST_METHOD(GetStaticWord, 0x82090510);
};

struct GameUiScreen {
  static constexpr uint32_t kWord352 = 352;
  static constexpr uint32_t kFocusTargetId = 356;
  static constexpr uint32_t kScreenId = 360;  // 0xF340xxxx, -1 none
  static constexpr uint32_t kText = 364;      // String, 0 none
  static constexpr uint32_t kMode = 368;
  static constexpr uint32_t kSize = 384;
  static constexpr uint32_t kResetMode = 1025;

  static constexpr uint32_t kVtableAddress = 0x820328F0;
  static constexpr uint32_t kInterfaceVtableAddress = 0x82032984;
  static constexpr uint32_t kLinkVtableAddress = 0x820329B4;
  static constexpr uint32_t kTypeDescriptorAddress = 0x820317F4;
  static constexpr uint32_t kClassInfoAddress = 0x825664B0;
  static constexpr uint32_t kEmptyTextAddress = 0x820323A0;

  KIT_GUEST_CONSTRUCTOR(0x82090350);                   // (screen)
  KIT_GUEST_METHOD(Create, 0x820902D8);                // (RefPtr slot) -> slot
  KIT_GUEST_METHOD(Destroy, 0x82090790);               // (screen, flags) -> screen
  KIT_GUEST_METHOD(DestroyFromInterface, 0x82090828);  // this + 108
  KIT_GUEST_METHOD(DestroyFromLink, 0x82090830);       // this + 120
  KIT_GUEST_METHOD(ResetScriptState, 0x82090838);      // (this + 120) -> 1
  KIT_GUEST_METHOD(SetWord352, 0x820902C0);
  KIT_GUEST_METHOD(GetWord352, 0x820902C8);
  KIT_GUEST_METHOD(SetFocusTargetId, 0x82090288);
  KIT_GUEST_METHOD(GetFocusTargetId, 0x82090290);
  KIT_GUEST_METHOD(SetScreenId, 0x82090298);
  KIT_GUEST_METHOD(GetScreenId, 0x820912A8);
  KIT_GUEST_METHOD(SetText, 0x820902A0);  // (screen, C string)
  KIT_GUEST_METHOD(GetText, 0x820902A8);  // (screen) -> the text, or the shared empty text
  KIT_GUEST_METHOD(SetMode, 0x820902D0);
  KIT_GUEST_METHOD(GetMode, 0x820912B8);
  KIT_GUEST_METHOD(GetType, 0x82090780);
  KIT_GUEST_METHOD(GetTypeOfInterface, 0x82090820);
  KIT_GUEST_METHOD(GetClassInfo, 0x82090800);
  KIT_GUEST_METHOD(GetClassInfoHead, 0x820907F0);
  KIT_GUEST_METHOD(GetStaticWord, 0x82090810);
};

}  // namespace veskara::guest
