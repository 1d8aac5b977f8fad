#pragma once
// The resource manager: the engine's file system front. It mounts packages (an index file and
// numbered data files), finds files by id or name in their directories, schedules every file
// read (a pending list sorted by data file and offset, at most 32 reads in flight) and owns the
// resources it creates by id.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

// One directory entry of a mounted package.
struct PackageEntry {
  static constexpr uint32_t kSize = 0;
  static constexpr uint32_t kId = 4;
  static constexpr uint32_t kVersion = 8;
  static constexpr uint32_t kFlags = 12;  // bit 31: valid
  static constexpr uint32_t kStoredLength = 16;
  static constexpr uint32_t kExtra = 20;
  static constexpr uint32_t kName = 24;
  static constexpr uint32_t kLocations = 28;  // 4 x {offset, data-file number}
  static constexpr uint32_t kLocationOffset = 0;
  static constexpr uint32_t kLocationFile = 4;
  static constexpr uint32_t kLocationSize = 8;
  static constexpr uint32_t kLocationCount = 4;
  static constexpr uint32_t kEntrySize = 60;
  static constexpr uint32_t kValid = 0x80000000;
};

// A mounted package: its data-file names and its directory, sorted by id.
struct Package {
  static constexpr uint32_t kVtable = 0;
  static constexpr uint32_t kRefCount = 4;
  static constexpr uint32_t kDescriptor = 8;  // three words copied from the descriptor
  static constexpr uint32_t kDataFileNames = 20;  // StringArray
  static constexpr uint32_t kEntries = 36;        // entry array {capacity, step, count, data}
  static constexpr uint32_t kEntryCapacity = 36;
  static constexpr uint32_t kEntryStep = 40;
  static constexpr uint32_t kEntryCount = 44;
  static constexpr uint32_t kEntryData = 48;
  static constexpr uint32_t kSorted = 52;  // s32: -1 while loading, 1 once sorted
  static constexpr uint32_t kNames = 56;
  static constexpr uint32_t kTotalSize = 60;
  static constexpr uint32_t kLastDataFile = 64;
  static constexpr uint32_t kLowestId = 68;
  static constexpr uint32_t kHighestId = 72;
  static constexpr uint32_t kSize = 76;
  static constexpr uint32_t kEntryStepDefault = 16;
  static constexpr uint32_t kVtableAddress = 0x8200D534;
  // Package (package, descriptor); leaves 1 in r3 when the index was taken, 0 when it was
  // missing or refused (the package is then empty).
  KIT_GUEST_CONSTRUCTOR(0x823185D8);
  KIT_GUEST_DESTRUCTOR(0x823173D8);  // the deleting form (package, flags)
  KIT_GUEST_METHOD(FindById, 0x82316F80);    // (package, id) -> entry or 0
  KIT_GUEST_METHOD(FindByName, 0x82317068);  // (package, name text) -> entry or 0
};

struct PackageEntryArray {
  KIT_GUEST_METHOD(Reserve, 0x82316F18);  // (entry array at package +36, count)
};

// The 12-byte package descriptor of the game's image.
struct PackageDescriptor {
  static constexpr uint32_t kIndexPath = 0;
  static constexpr uint32_t kSize = 12;
  static constexpr uint32_t kMainAddress = 0x8255DAFC;
};

struct ResourceManager {
  static constexpr uint32_t kPackages = 128;  // RefPtrVector of mounted packages
  static constexpr uint32_t kPackageCount = 140;
  static constexpr uint32_t kPackageData = 144;
  static constexpr uint32_t kPending = 148;  // PtrArray of queued requests
  static constexpr uint32_t kPendingCount = 156;
  static constexpr uint32_t kPendingData = 160;
  static constexpr uint32_t kSlots = 164;  // 32 in-flight requests
  static constexpr uint32_t kSlotCount = 32;
  static constexpr uint32_t kUnused292 = 292;
  static constexpr uint32_t kFirstSlot = 296;
  static constexpr uint32_t kInFlight = 300;
  static constexpr uint32_t kLock = 304;
  static constexpr uint32_t kNeedsSort = 333;  // byte
  static constexpr uint32_t kSize = 336;
  static constexpr int32_t kOrdering = -967;
  static constexpr uint32_t kPathBufferSize = 260;
  // Virtual slots of the resources it owns.
  static constexpr uint32_t kResourceSlotShutdown = 7;
  static constexpr uint32_t kResourceSlotLoad = 9;
  static constexpr uint32_t kResourceSlotUpdate = 13;
  // Request callback codes.
  static constexpr uint32_t kCodeStarting = 1;
  static constexpr uint32_t kCodeCompleted = 3;
  static constexpr uint32_t kCodeCancelled = 4;
  static constexpr uint32_t kCodeStartFailed = 5;
  // Globals and image records.
  static constexpr uint32_t kAddress = 0x825BE32C;
  static constexpr uint32_t kVtableAddress = 0x8200D568;
  static constexpr uint32_t kPackageVectorVtableAddress = 0x820136B4;
  static constexpr uint32_t kNameAddress = 0x8200D5C0;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8200D518;
  static constexpr uint32_t kClassInfoAddress = 0x82558DF8;
  static constexpr kit::GuestGlobal<uint32_t> kClassStatic{0x825BE324};
  static constexpr uint32_t kCategory2DListAddress = 0x825BE810;  // KeyedRefVector
  static constexpr uint32_t kApplicationSlotPrepare = 7;
  // The class records that create resources: category 1, and every other category.
  static constexpr uint32_t kCategory1ClassInfoAddress = 0x82559800;

  KIT_GUEST_CONSTRUCTOR(0x82318248);  // (manager)
  KIT_GUEST_DESTRUCTOR(0x82318328);   // the deleting form (manager, flags)
  KIT_GUEST_METHOD(MountPackage, 0x82318E08);      // (manager, descriptor)
  KIT_GUEST_METHOD(ListCategory2DEntries, 0x82318490);  // (manager)
  KIT_GUEST_METHOD(FindEntryById, 0x823170D8);     // (manager, id) -> valid entry or 0
  KIT_GUEST_METHOD(FindEntryByName, 0x82317148);   // (manager, name) -> valid entry or 0
  // (manager, id, flag byte out, offset out, length out, path buffer, buffer size) -> 1 or 0
  KIT_GUEST_METHOD(LocateFile, 0x823171B8);
  // (manager, request, name, id or 0xFFFFFFFF) -> 1
  KIT_GUEST_METHOD(FillRequestLocations, 0x82317288);
  KIT_GUEST_METHOD(FindInFlightRequest, 0x82317398);  // (manager, request reference address) -> request
  KIT_GUEST_METHOD(GetFileSize, 0x82317540);     // (manager, name) -> size or 0
  KIT_GUEST_METHOD(QueueRequest, 0x82317F18);    // (manager, request, no-wait byte)
  KIT_GUEST_METHOD(QueueDataBlock, 0x82318450);  // (manager, data-block object, no-wait byte)
  // (manager, name, size or 0, start offset, buffer or 0) -> buffer or 0
  KIT_GUEST_METHOD(LoadFile, 0x82318398);
  KIT_GUEST_METHOD(StartRequest, 0x823175C8);    // (manager, request) -> 1 started, 0 not
  KIT_GUEST_METHOD(Pump, 0x82317848);            // (manager, request or 0) -> 1 when it completed
  KIT_GUEST_METHOD(WaitForRequest, 0x82317CB0);  // (manager, request)
  KIT_GUEST_METHOD(WaitForAll, 0x82317D20);      // (manager)
  KIT_GUEST_METHOD(CancelRequest, 0x82317DD8);   // (manager, request or 0)
  KIT_GUEST_METHOD(Update, 0x82317C30);          // (manager)
  KIT_GUEST_METHOD(Shutdown, 0x82317460);        // (manager)
  KIT_GUEST_METHOD(PreparePackages, 0x82316E38); // (manager) -> the application's answer
  KIT_GUEST_METHOD(FindOrLoad, 0x82317A10);      // (out slot, manager, id)
  KIT_GUEST_METHOD(GetType, 0x82317D98);
  KIT_GUEST_METHOD(GetClassInfo, 0x82317DA8);
  KIT_GUEST_METHOD(GetClassStatic, 0x82317DB8);
  KIT_GUEST_METHOD(GetClassInfoWord, 0x82317DC8);
};

KIT_GUEST_FUNCTION(NotifyRequestCallback, 0x82316DD8);     // (request, code) -> byte
KIT_GUEST_FUNCTION(CompareRequestsByKey, 0x82316EA8);      // (slot a, slot b) -> -1, 0, 1
KIT_GUEST_FUNCTION(ComparePackageEntriesById, 0x82316EF0); // (entry a, entry b) -> -1, 0, 1
KIT_GUEST_FUNCTION(FormatFilePath, 0x82316ED8);            // (buffer, name, size) -> sprintf_s result

}  // namespace veskara::guest
