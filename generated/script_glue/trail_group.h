#pragma once
// Trail groups: positioned scene objects grouping the segments of one trail, with three lists
// of counted scene objects, children built from their source's data, and a manager that maps
// each group to a slot of its entry table.

#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// The global manager of the trail groups (a Manager with an entry table beside its members).
struct TrailGroupManager {
  static constexpr uint32_t kAddress = 0x82644EA0;
  static constexpr uint32_t kScriptFlag = 128;   // byte bound to scripts: the members' flag 0x800
  static constexpr uint32_t kRenderFlag = 129;   // byte: groups made current pick their record
  static constexpr uint32_t kEntries = 132;      // record vector {vtable, capacity, step, count, data}
  static constexpr uint32_t kEntryCount = 144;
  static constexpr uint32_t kEntryData = 148;
  static constexpr uint32_t kSerialCounter = 152;
  static constexpr uint32_t kFirstSerial = 0x00010000;
  static constexpr uint32_t kFlagsConstructorCleared = 0x80;
  static constexpr uint32_t kMemberFlag = 0x800;

  // An entry: the source's key, the group's serial and the group (0 when none).
  static constexpr uint32_t kEntryKey = 0;
  static constexpr uint32_t kEntrySerial = 4;
  static constexpr uint32_t kEntryGroup = 8;
  static constexpr uint32_t kEntrySize = 12;

  // The record lists handed to ApplyMemberFlags: count +32, records +36 of 1296 bytes whose
  // first word is an entry index.
  static constexpr uint32_t kRecordListCount = 32;
  static constexpr uint32_t kRecordListData = 36;
  static constexpr uint32_t kRecordSize = 1296;

  static constexpr uint32_t kVtableAddress = 0x82013298;
  static constexpr uint32_t kEntriesVtableAddress = 0x8201522C;
  static constexpr uint32_t kNameAddress = 0x8201328C;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8201320C;
  static constexpr uint32_t kClassInfoAddress = 0x8255BAB8;
  static constexpr uint32_t kStaticWordAddress = 0x82644E94;
  static constexpr uint32_t kBoundNameAddress = 0x820132F0;
  static constexpr uint32_t kBoundTypeAddress = 0x82013308;

  // Virtual slots of a created member.
  static constexpr uint32_t kSlotMemberInitialise = 9;
  static constexpr uint32_t kSlotMemberStart = 6;

  KIT_GUEST_CONSTRUCTOR(0x82378F78);  // (manager) -> manager
  KIT_GUEST_DESTRUCTOR(0x823794E0);   // (manager, flags)
  KIT_GUEST_METHOD(GetType, 0x82379010);
  KIT_GUEST_METHOD(GetClassInfo, 0x82379020);
  KIT_GUEST_METHOD(GetStaticWord, 0x82379030);
  KIT_GUEST_METHOD(GetClassWord, 0x82379040);
  // (slot, manager, first initialisation argument, creation argument, second argument) -> slot
  KIT_GUEST_METHOD(CreateMember, 0x82379550);
  KIT_GUEST_METHOD(ApplyMemberFlags, 0x82378818);  // (manager, record list, bool byte address)
  KIT_GUEST_METHOD(ClearEntry, 0x823789A0);        // (group) -> 0
  KIT_GUEST_METHOD(RegisterGroup, 0x8237A208);     // (manager, group, key) -> entry index
  KIT_GUEST_METHOD(RegisterBindings, 0x8237A190);  // ()
};

struct TrailGroupEntryVector {
  KIT_GUEST_METHOD(Resize, 0x82379308);  // (vector, count, growth step or -1): entries not prepared
};

// The 208-byte shape record a group copies from its source's data: two matrices, then data kept
// as it is.
struct TrailShapeRecord {
  static constexpr uint32_t kFirstMatrix = 0;
  static constexpr uint32_t kSecondMatrix = 64;
  static constexpr uint32_t kSize = 208;
  KIT_GUEST_METHOD(Transform, 0x82378558);  // (record, matrix): both matrices := M x matrix
  KIT_GUEST_METHOD(Copy, 0x82378B30);       // (destination, source)
};

struct TrailGroup {
  static constexpr uint32_t kFlags = 8;
  static constexpr uint32_t kSource = 28;
  static constexpr uint32_t kState = 36;
  static constexpr uint32_t kParent = 64;
  static constexpr uint32_t kFirstChild = 68;
  static constexpr uint32_t kDrawOrder = 92;   // PtrArray
  static constexpr uint32_t kSecondBase = 108;
  static constexpr uint32_t kPlacement = 128;  // 4x4 matrix
  static constexpr uint32_t kWorldTransform = 192;
  static constexpr uint32_t kBoxMin = 512;
  static constexpr uint32_t kBoxMax = 528;
  static constexpr uint32_t kInverse = 544;    // inverse of the placement matrix
  static constexpr uint32_t kSerial = 608;
  static constexpr uint32_t kSourceValue = 612;
  static constexpr uint32_t kBuilt = 616;      // byte
  static constexpr uint32_t kList0Filled = 618;  // byte
  static constexpr uint32_t kList1Filled = 619;  // byte
  static constexpr uint32_t kSlot = 620;       // entry index in the manager, -1 until registered
  static constexpr uint32_t kList0 = 624;      // RefPtrVector
  static constexpr uint32_t kList1 = 644;      // RefPtrVector
  static constexpr uint32_t kListStride = 20;
  static constexpr uint32_t kSegments = 664;   // PtrArray of counted segments
  static constexpr uint32_t kShapeBuffer = 680;  // counted
  static constexpr uint32_t kShapeOffset = 684;
  static constexpr uint32_t kMembers = 688;    // RefPtrVector
  static constexpr uint32_t kShapeRecord = 720;
  static constexpr uint32_t kSize = 928;
  static constexpr uint32_t kListGrowthStep = 4;

  static constexpr uint32_t kStateShown = 0x100;
  static constexpr uint32_t kStateInactive = 0x200;
  static constexpr uint32_t kFlagsShapeStale = 0x80;
  static constexpr uint32_t kNoEntry = 0xFFFFFFFF;

  // The source object: its id, its data (0 until loaded), its resource with an id table at +64.
  static constexpr uint32_t kSourceId = 16;
  static constexpr uint32_t kSourceData = 32;
  static constexpr uint32_t kSourceResource = 36;
  static constexpr uint32_t kResourceIdTable = 64;
  static constexpr uint32_t kIdEntryValue = 8;
  // The source's data object: schema, child records, and slot 19 filling a box with its bounds.
  static constexpr uint32_t kDataSchema = 24;
  static constexpr uint32_t kDataRecordCount = 96;
  static constexpr uint32_t kDataRecords = 100;
  static constexpr uint32_t kDataSlotBounds = 19;
  static constexpr uint32_t kChildRecordSize = 56;
  static constexpr uint32_t kChildRecordParent = 2;  // s16, negative for none
  static constexpr uint32_t kMarkField = 0;
  static constexpr uint32_t kMarkFieldValue = 4;
  static constexpr uint32_t kChildStateMarked = 0x20;
  static constexpr uint32_t kChildMapGrowthStep = 4;
  // A data channel's buffer: its data pointer.
  static constexpr uint32_t kBufferData = 32;
  // The shape data holder's buffer.
  static constexpr uint32_t kHolderBuffer = 20;

  // A member's view position and depth key.
  static constexpr uint32_t kMemberPosition = 336;
  static constexpr uint32_t kDrawMaskCleared = 0x4000;

  // The render object (the draw context) and its per-slot record table.
  static constexpr uint32_t kContextDrawMask = 3648;
  static constexpr uint32_t kContextRecordIndices = 3692;
  static constexpr uint32_t kContextRecords = 3712;
  static constexpr uint32_t kRenderRecordSize = 1296;
  static constexpr uint32_t kViewMatrixAddress = 0x8263F9C0;  // the scene's view rows
  static constexpr kit::ImageConstant<float> kBoxMargin{0x82000734};

  static constexpr uint32_t kVtableAddress = 0x82013340;
  static constexpr uint32_t kSecondVtableAddress = 0x82013328;
  static constexpr uint32_t kListVtableAddress = 0x82017AAC;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8201322C;
  static constexpr uint32_t kClassInfoAddress = 0x8255BB08;
  static constexpr uint32_t kStaticWordAddress = 0x82644E9C;
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x82644F44};
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x82644F48};

  KIT_GUEST_CONSTRUCTOR(0x8237A4B8);  // (group)
  KIT_GUEST_DESTRUCTOR(0x8237A2C8);   // (group)
  KIT_GUEST_METHOD(Destroy, 0x8237A648);                // (group, flags): slot 1
  KIT_GUEST_METHOD(DestroyFromSecondBase, 0x8237A370);  // (group + 108, flags)
  KIT_GUEST_METHOD(Register, 0x8237A388);               // (group) -> entry index
  KIT_GUEST_METHOD(Activate, 0x8237A698);               // (group) -> 1
  KIT_GUEST_METHOD(Deactivate, 0x8237A6F0);             // (group)
  KIT_GUEST_METHOD(AppendToList, 0x8237A780);           // (group, list 0 or 1, object or 0)
  KIT_GUEST_METHOD(ClearLists, 0x8237A3D0);             // (group)
  KIT_GUEST_METHOD(AddMember, 0x8237A848);              // (group, object or 0)
  KIT_GUEST_METHOD(RemoveMember, 0x8237A418);           // (group, member)
  KIT_GUEST_METHOD(ReleaseMembers, 0x8237A458);         // (group)
  KIT_GUEST_METHOD(SubmitMembers, 0x8237AB08);          // (group)
  KIT_GUEST_METHOD(New, 0x8237A9E8);                    // () -> group or 0
  KIT_GUEST_METHOD(PoolCreate, 0x8237AA30);             // (0 or group) -> group or 0
  KIT_GUEST_METHOD(GetType, 0x8237A340);
  KIT_GUEST_METHOD(GetClassInfo, 0x8237A350);
  KIT_GUEST_METHOD(GetStaticWord, 0x8237A360);
  KIT_GUEST_METHOD(GetClassWord, 0x8237A378);

  // Shape, transforms and queries.
  KIT_GUEST_METHOD(MakeCurrent, 0x82379108);         // (group)
  KIT_GUEST_METHOD(RefreshShapeRecord, 0x823798D8);  // (group)
  KIT_GUEST_METHOD(UpdateSegments, 0x823789D0);      // (group)
  KIT_GUEST_METHOD(GetWorldBounds, 0x82378AC0);      // (group, box) -> 1
  // (group, point in and out, best distance f32 address) -> 1 when a closer point was found
  KIT_GUEST_METHOD(FindNearestPoint, 0x82378D20);
  KIT_GUEST_METHOD(GetRenderRecord, 0x82378DC0);  // (group, render object) -> record or 0
  KIT_GUEST_METHOD(ContainsPoint, 0x82379AA8);    // (group, point, precise byte) -> 1 or 0
  KIT_GUEST_METHOD(SetShapeData, 0x82379678);     // (group, data holder, data address)

  // Segments and children.
  KIT_GUEST_METHOD(AddSegment, 0x823796B0);       // (group, a, b) -> the new segment's update result
  KIT_GUEST_METHOD(ClearSegments, 0x82379050);    // (group)
  KIT_GUEST_METHOD(IndexOfMember, 0x823797F8);    // (group, object) -> index or -1
  KIT_GUEST_METHOD(BuildChildren, 0x82379C28);    // (group) -> 1 built, 0 no data
  KIT_GUEST_METHOD(RefreshChildren, 0x8237A098);  // (group)
};

}  // namespace veskara::guest
