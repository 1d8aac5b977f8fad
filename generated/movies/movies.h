#pragma once
// The movie base object that plays a playlist of clips (its scene children) through the
// decoding operations of a derived player, the clips, their factories and their manager.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct MovieBase {
  static constexpr uint32_t kCurrentClip = 512;  // reference
  static constexpr uint32_t kMaterial = 516;     // reference
  static constexpr uint32_t kWord520 = 520;
  static constexpr uint32_t kState = 524;
  static constexpr uint32_t kSavedState = 528;
  static constexpr uint32_t kFloat532 = 532;
  static constexpr uint32_t kByte536 = 536;
  static constexpr uint32_t kOpened = 537;
  static constexpr uint32_t kByte538 = 538;
  static constexpr uint32_t kOpenDelay = 540;
  static constexpr uint32_t kMaterialKey = 576;
  static constexpr uint32_t kBound = 580;
  static constexpr uint32_t kBlock35 = 584;
  static constexpr uint32_t kBlock35Size = 116;
  static constexpr uint32_t kBlock36 = 700;
  static constexpr uint32_t kBlock36Size = 52;
  static constexpr uint32_t kPlanes = 752;  // RefPtrVector of plane textures
  static constexpr uint32_t kSize = 784;
  static constexpr uint32_t kSecondBase = 108;
  // States.
  static constexpr uint32_t kSelect = 1;
  static constexpr uint32_t kPlaying = 3;
  static constexpr uint32_t kPaused = 5;
  static constexpr uint32_t kStopped = 7;
  // Virtual slots the derived player supplies.
  static constexpr uint32_t kSlotBlock35 = 35;
  static constexpr uint32_t kSlotBlock36 = 36;
  static constexpr uint32_t kSlotStart = 37;
  static constexpr uint32_t kSlotStop = 39;
  static constexpr uint32_t kSlotPause = 40;
  static constexpr uint32_t kSlotPosition = 42;
  static constexpr uint32_t kSlotLength = 44;
  static constexpr uint32_t kSlotOpen = 45;
  static constexpr uint32_t kSlotStep = 46;
  static constexpr uint32_t kSlotFinish = 47;
  static constexpr uint32_t kVtableAddress = 0x8200CB48;
  static constexpr uint32_t kSecondVtableAddress = 0x8200CB34;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8200C910;
  static constexpr uint32_t kClassInfoAddress = 0x82558CB8;
  static constexpr kit::GuestGlobal<uint32_t> kClassGlobal{0x825BDA80};
  static constexpr kit::ImageConstant<float> kFloat532Default{0x8200CC78};
  static constexpr uint32_t kPlaneVectorVtableAddress = 0x82017AAC;
  static constexpr uint32_t kMaterialManagerAddress = 0x8265DBCC;
  // The plane parameters' names, planes 0 to 3.
  static constexpr uint32_t kPlaneNameAddresses[4] = {0x8200CB24, 0x8200CB14, 0x8200CB04, 0x8200CAF4};
  static constexpr uint32_t kPlaneFlags = 0x10000000;
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x825BDB1C};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x825BDB20};

  KIT_GUEST_CONSTRUCTOR(0x82311490);                 // (object) -> object
  KIT_GUEST_DESTRUCTOR(0x82310898);                  // (object)
  KIT_GUEST_METHOD(DestroyAndFree, 0x82311560);      // (object, flags)
  KIT_GUEST_METHOD(DeleteThroughLink, 0x823109C0);   // (second base, flags)
  KIT_GUEST_METHOD(CreateOnHeap, 0x82311698);        // () -> object or 0
  KIT_GUEST_METHOD(CreateOrDestroy, 0x823116E0);     // (0 or object) -> object or 0
  KIT_GUEST_METHOD(Update, 0x82310B40);              // (object)
  KIT_GUEST_METHOD(Stop, 0x8230F968);
  KIT_GUEST_METHOD(SetPaused, 0x8230F000);           // (object, bool)
  KIT_GUEST_METHOD(Resume, 0x8230EFC8);
  KIT_GUEST_METHOD(Reset, 0x82310AF8);
  KIT_GUEST_METHOD(RunBlocks, 0x8230F040);
  KIT_GUEST_METHOD(OpenClipById, 0x8230EFA8);        // (object, id) -> bool
  KIT_GUEST_METHOD(IsPlaying, 0x8230EEB0);
  KIT_GUEST_METHOD(SetPlaying, 0x8230EE88);
  KIT_GUEST_METHOD(IsPaused, 0x8230EEF0);
  KIT_GUEST_METHOD(SetPausedFlag, 0x8230EED0);
  KIT_GUEST_METHOD(SetMaterialKey, 0x8230EF98);
  KIT_GUEST_METHOD(IsLiveClip, 0x8230F2A8);          // (player, slot) -> bool
  KIT_GUEST_METHOD(NextLiveClip, 0x8230F9F8);        // (out, player, slot)
  KIT_GUEST_METHOD(FirstLiveClip, 0x823105A0);       // (out, player)
  KIT_GUEST_METHOD(FindClipAtOrAfter, 0x82310258);   // (out, player, key, start slot)
  KIT_GUEST_METHOD(SetMaterial, 0x82310730);         // (player, key, clear) -> bool
  KIT_GUEST_METHOD(BindPlanes, 0x8230FBE0);          // (player, material slot, clear) -> bool
  KIT_GUEST_METHOD(GetType, 0x82310990);
  KIT_GUEST_METHOD(GetClassInfo, 0x823109A0);
  KIT_GUEST_METHOD(GetClassGlobal, 0x823109B0);
  KIT_GUEST_METHOD(GetManager, 0x823109C8);
};

struct MovieClip {
  static constexpr uint32_t kKey = 512;
  static constexpr uint32_t kName = 516;     // String
  static constexpr uint32_t kMovieId = 520;
  static constexpr uint32_t kSize = 528;
  static constexpr uint32_t kSecondBase = 108;
  static constexpr uint32_t kVtableAddress = 0x8200CA68;
  static constexpr uint32_t kSecondVtableAddress = 0x8200CA50;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8200C930;
  static constexpr uint32_t kClassInfoAddress = 0x82558D08;
  static constexpr kit::GuestGlobal<uint32_t> kClassGlobal{0x825BDA88};
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x825BDB2C};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x825BDB30};
  KIT_GUEST_CONSTRUCTOR(0x8230F3B0);
  KIT_GUEST_DESTRUCTOR(0x8230F468);
  KIT_GUEST_METHOD(Delete, 0x8230F630);             // (clip, flags)
  KIT_GUEST_METHOD(DeleteThroughLink, 0x8230F450);  // (second base, flags)
  KIT_GUEST_METHOD(CreateOnHeap, 0x8230F5E8);
  KIT_GUEST_METHOD(CreateOrDestroy, 0x823118A0);
  KIT_GUEST_METHOD(GetType, 0x8230F420);
  KIT_GUEST_METHOD(GetClassInfo, 0x8230F430);
  KIT_GUEST_METHOD(GetClassGlobal, 0x8230F440);
  KIT_GUEST_METHOD(GetManager, 0x8230F458);
};

struct MovieFactoryManager {
  static constexpr uint32_t kAddress = 0x825BDA8C;
  static constexpr uint32_t kVtableAddress = 0x8200C948;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8200C8F0;
  static constexpr uint32_t kClassInfoAddress = 0x82558C68;
  static constexpr kit::GuestGlobal<uint32_t> kClassGlobal{0x825BDA78};
  KIT_GUEST_METHOD(Initialise, 0x8230F128);  // slot 6 (manager) -> 1
  KIT_GUEST_METHOD(Delete, 0x8230F0C8);      // (manager, flags)
  KIT_GUEST_METHOD(GetType, 0x8230EF08);
  KIT_GUEST_METHOD(GetClassInfo, 0x8230EF18);
  KIT_GUEST_METHOD(GetClassGlobal, 0x8230EF28);
  KIT_GUEST_METHOD(GetManager, 0x8230F0B8);
};

struct MoviePlayerFactory {
  static constexpr uint32_t kKey = 0xAE000023;
  static constexpr uint32_t kNameAddress = 0x8200CA40;
  static constexpr uint32_t kVtableAddress = 0x8200C9A0;
  static constexpr uint32_t kPlayerClassInfoAddress = 0x8255CFF4;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8200C900;
  static constexpr uint32_t kClassInfoAddress = 0x82558C90;
  static constexpr kit::GuestGlobal<uint32_t> kClassGlobal{0x825BDA7C};
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x825BDB14};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x825BDB18};
  KIT_GUEST_METHOD(CreateOnHeap, 0x8230F228);
  KIT_GUEST_METHOD(Create, 0x8230F7D8);  // slot 16 (out, factory, id, hint, name)
  KIT_GUEST_METHOD(CreateOrDestroy, 0x823115B0);
  KIT_GUEST_METHOD(GetType, 0x8230EF38);
  KIT_GUEST_METHOD(GetClassInfo, 0x8230EF48);
  KIT_GUEST_METHOD(GetClassGlobal, 0x8230EF58);
  KIT_GUEST_METHOD(GetManager, 0x8230F0A8);
};

struct MovieClipFactory {
  static constexpr uint32_t kKey = 0xAE000024;
  static constexpr uint32_t kNameAddress = 0x8200CA34;
  static constexpr uint32_t kVtableAddress = 0x8200C9E8;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8200C920;
  static constexpr uint32_t kClassInfoAddress = 0x82558CE0;
  static constexpr kit::GuestGlobal<uint32_t> kClassGlobal{0x825BDA84};
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x825BDB24};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x825BDB28};
  KIT_GUEST_METHOD(CreateOnHeap, 0x8230F348);
  KIT_GUEST_METHOD(Create, 0x82310028);  // slot 16 (out, factory, id, hint, name)
  KIT_GUEST_METHOD(CreateOrDestroy, 0x823117B8);
  KIT_GUEST_METHOD(GetType, 0x8230EF68);
  KIT_GUEST_METHOD(GetClassInfo, 0x8230EF78);
  KIT_GUEST_METHOD(GetClassGlobal, 0x8230EF88);
  KIT_GUEST_METHOD(GetManager, 0x8230F098);
};

struct MovieMembers {
  KIT_GUEST_METHOD(RegisterMovieBase, 0x823109D8);  // ()
  KIT_GUEST_METHOD(RegisterMovieClip, 0x823113C0);  // ()
};

KIT_GUEST_FUNCTION(AllocFromSecondArena, 0x8230F290);  // (size) -> block or 0

// Material lookups of the renderer.
struct ParamTable {
  KIT_GUEST_METHOD(FindByName, 0x823E1FF0);  // (description, String slot) -> handle or -1
};
struct ParamBlock {
  static constexpr uint32_t kMaterialBlock = 32;   // in a material
  static constexpr uint32_t kEffectRef = 36;       // in a parameter block
  static constexpr uint32_t kDescription = 32;     // in the referenced object
  KIT_GUEST_METHOD(SetTexture, 0x823BAA60);  // (block, handle, texture)
  KIT_GUEST_METHOD(SetFlags, 0x823BA3E0);    // (block, handle, flags)
};

}  // namespace veskara::guest
