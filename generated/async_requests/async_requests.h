#pragma once
// What the resource manager needs of the asynchronous request system: counted read requests,
// their submission and cancellation, the load records that data-block objects queue with the
// resource manager, and rounded arena allocations. This is the least of that system: a
// submitted read is carried out at once through the kernel's file services and its request is
// marked done, so the resource manager's next pump collects it.
#include <cstdint>

#include "kit/ppc/guest.h"

namespace veskara::guest {

struct AsyncRequest {
  static constexpr uint32_t kVtable = 0;
  static constexpr uint32_t kRefCount = 4;
  static constexpr uint32_t kFile = 8;          // 0xFFFFFFFF when none
  static constexpr uint32_t kDestination = 12;  // current destination
  static constexpr uint32_t kDestinationStart = 16;
  static constexpr uint32_t kDone = 20;         // byte, 1 once finished
  static constexpr uint32_t kKind = 21;         // byte
  static constexpr uint32_t kFlags = 22;        // byte
  static constexpr uint32_t kReadOffset = 24;   // u64
  static constexpr uint32_t kReadLength = 32;   // u32, whole sectors
  static constexpr uint32_t kTransferred = 36;  // u32: the bytes the destination takes, then those delivered
  static constexpr uint32_t kDataFileOffset = 40;
  static constexpr uint32_t kState = 48;  // byte
  static constexpr uint32_t kSize = 96;
  static constexpr uint32_t kNoFile = 0xFFFFFFFF;
  static constexpr uint8_t kStateCompleted = 1;
  static constexpr uint8_t kStateFailed = 8;
  static constexpr uint32_t kSectorSize = 2048;
  static constexpr uint32_t kVtableAddress = 0x820194E8;
  KIT_GUEST_METHOD(Create, 0x823FE358);  // () -> request (count 0) or 0
};

struct AsyncRequestSystem {
  static constexpr uint32_t kAddress = 0x8265E57C;
  static constexpr kit::GuestGlobal<uint32_t> kWakeEvent{0x8265EBAC};  // a handle
  // Both submissions take over the reference held by the slot.
  KIT_GUEST_METHOD(Submit, 0x823FEEB8);             // (system, request slot) -> 0 queued, 1 refused
  KIT_GUEST_METHOD(SubmitFileRequest, 0x823FFFA8);  // (system, path, packed byte, request slot) -> 0, 1
  KIT_GUEST_METHOD(Cancel, 0x823FED38);             // (system, request slot) -> 0; takes the reference
};

// The 80-byte file read request that a data-block object queues with the resource manager.
struct LoadRecord {
  static constexpr uint32_t kLocations = 0;  // 4 x {path text, offset}
  static constexpr uint32_t kLocationCount = 4;
  static constexpr uint32_t kLocationSize = 8;
  static constexpr uint32_t kLocationPath = 0;
  static constexpr uint32_t kLocationOffset = 4;
  static constexpr uint32_t kCount = 32;
  static constexpr uint32_t kStart = 36;
  static constexpr uint32_t kBuffer = 40;
  static constexpr uint32_t kBufferOffset = 44;
  static constexpr uint32_t kFile = 48;
  static constexpr uint32_t kKey = 56;  // u64
  static constexpr uint32_t kFlagBits = 66;
  static constexpr uint32_t kCallbackArgument = 68;
  static constexpr uint32_t kCallback = 72;
  static constexpr uint32_t kRequest = 76;
  static constexpr uint32_t kSize = 80;
  KIT_GUEST_METHOD(Init, 0x82400ED0);               // (record)
  KIT_GUEST_METHOD(ReleaseAttachment, 0x82400F30);  // (record)
  KIT_GUEST_METHOD(GetFileSize, 0x82401588);        // (record) -> size of location 0's file or 0
};

struct DataBlockObject {
  static constexpr uint32_t kRecord = 48;
  static constexpr uint32_t kData = 52;
  static constexpr uint32_t kStatus = 56;        // byte
  static constexpr uint32_t kRequestFlags = 57;  // byte; 0x2 the requester's no-wait flag
  static constexpr uint32_t kSize = 60;
  static constexpr uint32_t kSlotSetName = 9;
  static constexpr uint32_t kVtableAddress = 0x820198E8;
  static constexpr uint32_t kClassInfoAddress = 0x8255E2C8;
  KIT_GUEST_CONSTRUCTOR(0x82400DA0);  // (object)
  KIT_GUEST_DESTRUCTOR(0x82401160);   // (object)
  KIT_GUEST_METHOD(DetachData, 0x82400D50);        // (object)
  KIT_GUEST_METHOD(ReleaseData, 0x82401018);       // (object, tell-manager byte)
  // (object, name, count, offset, destination block or 0, event function or 0)
  KIT_GUEST_METHOD(PrepareLoad, 0x824011A8);
  KIT_GUEST_METHOD(OnLoadEvent, 0x824010C0);      // (object, event) -> 1
  KIT_GUEST_METHOD(AdoptLoadedData, 0x82400FA8);  // (object)
};

// (size, arena index, flags) -> a block of the size rounded up to whole sectors, or 0
KIT_GUEST_FUNCTION(AllocArenaBlockRounded, 0x82400E30);

}  // namespace veskara::guest
