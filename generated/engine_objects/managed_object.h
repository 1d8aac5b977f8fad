#pragma once
// The engine object that managers keep: list links for a manager's owned entries, a counted
// handle object that points back at it, a source, an attachment, a use count and a second
// counted reference.

#include <cstdint>

#include "heap/chunk_pool.h"
#include "kit/ppc/guest.h"

namespace veskara::guest {

struct ManagedObject {
  static constexpr uint32_t kEntryNext = 20;  // in a handle object: the back pointer to its owner
  static constexpr uint32_t kEntryPrevious = 24;
  static constexpr uint32_t kSource = 28;
  static constexpr uint32_t kHandle = 32;
  static constexpr uint32_t kAttachment = 36;
  static constexpr uint32_t kUseCount = 40;
  static constexpr uint32_t kSecondRef = 44;
  static constexpr uint32_t kSize = 48;
  static constexpr uint32_t kHandleOwner = 20;  // a handle object's back pointer

  static constexpr uint32_t kSlotSourceChanged = 28;
  static constexpr uint32_t kSourceSlotAsked = 11;  // the source's slot told by NotifySource
  static constexpr uint32_t kHandleSlotClassInfo = 4;
  // Handle objects of this class id sit in the draw-object list as well.
  static constexpr uint32_t kDrawObjectClassId = 0xAF000008;
  static constexpr uint32_t kClassIdOffset = 12;  // in a ClassInfo

  static constexpr uint32_t kVtableAddress = 0x8200FBA0;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8200F9FC;
  static constexpr uint32_t kClassInfoAddress = 0x82550AC0;
  static constexpr kit::GuestGlobal<uint32_t> kStaticPointer{0x82559AC0};
  static constexpr kit::GuestGlobal<uint32_t> kDrawObjectListOwner{0x8265E300};
  // The class pool: a guard word (bit 0x1 once created) and the 28-byte pool object.
  static constexpr kit::GuestGlobal<uint32_t> kPoolGuard{0x8263FDDC};
  static constexpr kit::GuestGlobal<uint32_t> kPool{0x8263FDD8};
  static constexpr uint32_t kPoolElementsPerChunk = 8;

  KIT_GUEST_METHOD(SetHandle, 0x82336348);            // (object, handle object or 0)
  KIT_GUEST_METHOD(SetHandleUncounted, 0x823363C8);   // (object, handle object) -> object
  KIT_GUEST_METHOD(ReleaseUse, 0x823363D8);           // (object)
  KIT_GUEST_METHOD(NotifySource, 0x82336AC8);         // (object)
  KIT_GUEST_METHOD(SetSource, 0x823373E0);            // (object, source)
  KIT_GUEST_CONSTRUCTOR(0x82339378);            // (object)
  KIT_GUEST_METHOD(GetType, 0x823393D0);
  KIT_GUEST_METHOD(GetClassInfo, 0x823393E0);
  KIT_GUEST_METHOD(GetStaticPointer, 0x823393F0);
  KIT_GUEST_DESTRUCTOR(0x82339400);             // (object) -> object
  KIT_GUEST_METHOD(SetAttachment, 0x82339518);        // (object, attachment or 0)
  KIT_GUEST_METHOD(CreateOnHeap, 0x8233A4A8);         // (ignored) -> object or 0
  KIT_GUEST_METHOD(PoolCreateOrDestroy, 0x8233AA90);  // (0 or object) -> object or 0
};

// A counted reference slot.
struct RefPtr {
  KIT_GUEST_METHOD(Assign, 0x8232EAC0);      // (slot, object or 0)
  KIT_GUEST_METHOD(CopyAssign, 0x8208F770);  // (slot, source slot) -> slot
  KIT_GUEST_METHOD(Reset, 0x82355AD8);       // (slot): releases and stores 0
};

struct DrawObjectList {
  KIT_GUEST_METHOD(Remove, 0x823D2838);  // (list owner, object)
};

}  // namespace veskara::guest
