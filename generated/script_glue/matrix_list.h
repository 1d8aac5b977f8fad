#pragma once
// Matrix lists: positioned objects carrying an ordered list of 64-byte entries (and, in the C
// form, 12-byte pair entries), their own copies or read in place from a description inside
// their source's data block when the shared byte is set.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct MatrixList {
  static constexpr uint32_t kSecondBase = 108;
  static constexpr uint32_t kState = 36;
  static constexpr uint32_t kStateHandleMirrored = 0x200;
  static constexpr uint32_t kSource = 28;        // the object whose +32 is the data block
  static constexpr uint32_t kSourceBlock = 32;
  static constexpr uint32_t kShared = 512;       // byte
  static constexpr uint32_t kScriptValue = 514;  // u16
  static constexpr uint32_t kEntries = 516;      // record vector: count +528, data +532
  static constexpr uint32_t kEntryVector = 516;   // record vector {vtable, capacity, step, count, data}
  static constexpr uint32_t kEntryCount = 528;
  static constexpr uint32_t kEntryData = 532;
  static constexpr uint32_t kByte513 = 513;
  static constexpr uint32_t kVectorA = 544;      // 16 bytes, then vector B at +560
  static constexpr uint32_t kVectorsSize = 32;
  static constexpr uint32_t kKind = 576;         // u16
  static constexpr uint32_t kFlags = 578;        // byte
  static constexpr uint32_t kScriptFlag = 0x2;
  static constexpr uint32_t kFlagB = 0x1;        // every MatrixListB
  static constexpr uint32_t kWord580 = 580;
  static constexpr uint32_t kWord584 = 584;
  static constexpr uint32_t kWord588 = 588;
  static constexpr uint32_t kRefs = 592;         // RefPtrVector
  static constexpr uint32_t kRefsGrowthStep = 4;
  static constexpr uint32_t kSize = 624;
  static constexpr uint32_t kRecordVectorVtableAddress = 0x8201522C;
  static constexpr uint32_t kKindC = 256;
  static constexpr uint32_t kEntrySize = 64;
  static constexpr uint32_t kPairSize = 12;

  // The shared description at block +48 (self-relative links); offsets within the block.
  static constexpr uint32_t kDescription = 48;
  // Offsets within the description itself.
  static constexpr uint32_t kDescEntries = 32;
  static constexpr uint32_t kDescPairs = 36;
  static constexpr uint32_t kDescEntryCount = 44;
  static constexpr uint32_t kDescPairCount = 48;
  static constexpr uint32_t kDescKind = 52;
  static constexpr uint32_t kDescFlags = 54;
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

  static constexpr uint32_t kVtableAddress = 0x820136D0;
  static constexpr uint32_t kSecondVtableAddress = 0x82013820;
  static constexpr uint32_t kTypeDescriptorAddress = 0x820134C8;
  static constexpr uint32_t kClassInfoAddress = 0x8255BC00;
  static constexpr uint32_t kStaticWordAddress = 0x82644F60;
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x82645018};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x8264501C};
  // Virtual slots used by the creation routines.
  static constexpr uint32_t kSlotDestroy = 1;
  static constexpr uint32_t kSlotManager = 3;
  static constexpr uint32_t kSlotInitialise = 6;
  static constexpr uint32_t kSlotSetName = 9;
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
  KIT_GUEST_CONSTRUCTOR(0x8237CB58);                      // (object)
  KIT_GUEST_METHOD(Destroy, 0x8237CC80);                  // (object, flags): slot 1
  KIT_GUEST_METHOD(DestroyFromSecondBase, 0x8237CC68);    // (object + 108, flags)
  KIT_GUEST_METHOD(CopyFromDescription, 0x8237C8C0);      // (object, description or 0)
  // (out slot, source, init value, creation argument, init value) -> out slot
  KIT_GUEST_METHOD(CreateForSource, 0x8237BE68);
  KIT_GUEST_METHOD(New, 0x8237D388);                      // () -> object or 0
  KIT_GUEST_METHOD(PoolCreate, 0x8237D3D0);               // (0 or object) -> object or 0
  KIT_GUEST_METHOD(GetType, 0x8237CC38);
  KIT_GUEST_METHOD(GetClassInfo, 0x8237CC48);
  KIT_GUEST_METHOD(GetStaticWord, 0x8237CC58);
  KIT_GUEST_METHOD(GetClassWord, 0x8237CC70);
};

struct MatrixListA {
  static constexpr uint32_t kVtableAddress = 0x82013778;
  static constexpr uint32_t kTypeDescriptorAddress = 0x820134D8;
  static constexpr uint32_t kClassInfoAddress = 0x8255BC28;
  static constexpr uint32_t kStaticWordAddress = 0x82644F64;
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x82645020};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x82645024};
  KIT_GUEST_METHOD(RegisterBindings, 0x8237CA50);  // (), also for MatrixListB (0x8255BC50)
  KIT_GUEST_CONSTRUCTOR(0x8237CCF0);
  KIT_GUEST_METHOD(Create, 0x8237C040);  // as MatrixList::CreateForSource, for this class
  KIT_GUEST_METHOD(New, 0x8237D4A8);
  KIT_GUEST_METHOD(PoolCreate, 0x8237D528);
  KIT_GUEST_METHOD(GetType, 0x8237CD40);
  KIT_GUEST_METHOD(GetClassInfo, 0x8237CD50);
  KIT_GUEST_METHOD(GetStaticWord, 0x8237CD60);
  KIT_GUEST_METHOD(GetClassWord, 0x8237CD70);
};

struct MatrixListB {
  static constexpr uint32_t kVtableAddress = 0x82013838;
  static constexpr uint32_t kTypeDescriptorAddress = 0x820134E8;
  static constexpr uint32_t kClassInfoAddress = 0x8255BC50;
  static constexpr uint32_t kStaticWordAddress = 0x82644F68;
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x82645028};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x8264502C};
  KIT_GUEST_CONSTRUCTOR(0x8237CD80);
  KIT_GUEST_METHOD(Create, 0x8237C170);
  KIT_GUEST_METHOD(New, 0x8237D600);
  KIT_GUEST_METHOD(PoolCreate, 0x8237D688);
  KIT_GUEST_METHOD(GetType, 0x8237CDD8);
  KIT_GUEST_METHOD(GetClassInfo, 0x8237CDE8);
  KIT_GUEST_METHOD(GetStaticWord, 0x8237CDF8);
  KIT_GUEST_METHOD(GetClassWord, 0x8237CE08);
};

struct MatrixListC {
  static constexpr uint32_t kPairs = 624;  // record vector: count +636, data +640
  static constexpr uint32_t kPointers = 644;  // PtrArray {capacity, step 8, count, data +656}
  static constexpr uint32_t kPointersGrowthStep = 8;
  static constexpr uint32_t kSize = 672;
  static constexpr uint32_t kVtableAddress = 0x820138F8;
  static constexpr uint32_t kSecondVtableAddress = 0x820138E0;
  static constexpr uint32_t kTypeDescriptorAddress = 0x820134F8;
  static constexpr uint32_t kClassInfoAddress = 0x8255BC78;
  static constexpr uint32_t kStaticWordAddress = 0x82644F6C;
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x82645030};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x82645034};
  KIT_GUEST_CONSTRUCTOR(0x8237CE18);
  KIT_GUEST_DESTRUCTOR(0x8237CF18);
  KIT_GUEST_METHOD(Destroy, 0x8237CF98);
  KIT_GUEST_METHOD(DestroyFromSecondBase, 0x8237CF00);
  KIT_GUEST_METHOD(CopyFromDescription, 0x8237CAC0);
  KIT_GUEST_METHOD(Create, 0x8237C2A0);
  KIT_GUEST_METHOD(New, 0x8237D760);
  KIT_GUEST_METHOD(PoolCreate, 0x8237D7A8);
  KIT_GUEST_METHOD(GetType, 0x8237CED0);
  KIT_GUEST_METHOD(GetClassInfo, 0x8237CEE0);
  KIT_GUEST_METHOD(GetStaticWord, 0x8237CEF0);
  KIT_GUEST_METHOD(GetClassWord, 0x8237CF08);
  static constexpr uint32_t kPairCount = 636;
  static constexpr uint32_t kPairData = 640;
  KIT_GUEST_METHOD(PairCount, 0x8237B680);  // (list) -> pair entries
  KIT_GUEST_METHOD(PairAt, 0x8237B6D8);     // (list, index) -> pair entry or 0
};

}  // namespace veskara::guest
