#pragma once
// The handle table: the singleton manager through which any thread gives up objects whose
// destruction must wait for the job queue's worker (after the render device's bindings are
// cleared). Deferred work collects in a counted pending job of tagged object pointers, which
// the table's sweep or an explicit submission hands to the main job queue.

#include <cstdint>

#include "kit/ppc/guest.h"
#include "managers/data_load.h"

namespace veskara::guest {

struct HandleTable {
  static constexpr uint32_t kRetainedCapacity = 128;
  static constexpr uint32_t kRetainedGrowthStep = 132;
  static constexpr uint32_t kRetainedCount = 136;
  static constexpr uint32_t kRetainedData = 140;
  static constexpr uint32_t kByte144 = 144;
  static constexpr uint32_t kByte145 = 145;
  static constexpr uint32_t kPendingJob = 148;
  static constexpr uint32_t kTableLock = 152;
  static constexpr uint32_t kSize = 180;

  static constexpr int32_t kOrdering = -966;
  static constexpr uint32_t kRetainedStep = 4096;
  static constexpr uint32_t kConstructorClearedFlags = 0x8;

  // Tags in the low two bits of a pending job's elements.
  static constexpr uint32_t kTagCompleteLoad = 0;
  static constexpr uint32_t kTagLink = 1;
  static constexpr uint32_t kTagReleaseHandle = 2;
  static constexpr uint32_t kTagReleaseUse = 3;
  static constexpr uint32_t kTagMask = 3;

  static constexpr uint32_t kAddress = 0x8263F7B0;
  static constexpr uint32_t kVtableAddress = 0x8200EE90;
  static constexpr uint32_t kNameAddress = 0x8200EE80;
  static constexpr uint32_t kTypeDescriptorAddress = 0x8200ED18;
  static constexpr uint32_t kClassInfoAddress = 0x82559850;
  static constexpr kit::GuestGlobal<uint32_t> kClassStatic{0x8263F7AC};
  static constexpr uint32_t kByte144NameAddress = 0x8200EF34;
  static constexpr uint32_t kByte145NameAddress = 0x8200EF14;
  static constexpr kit::GuestGlobal<uint32_t> kCurrentBindingTable{0x8263FCC8};

  KIT_GUEST_METHOD(GetByte144, 0x82324BF0);        // (table) -> byte +144
  KIT_GUEST_METHOD(SetByte144, 0x82324BF8);        // (table, byte)
  KIT_GUEST_METHOD(GetByte145, 0x82324C00);        // (table) -> byte +145
  KIT_GUEST_METHOD(SetByte145, 0x82324C08);        // (table, byte)
  KIT_GUEST_DESTRUCTOR(0x823257F8);          // (table)
  KIT_GUEST_METHOD(SubmitPending, 0x82325880);     // (table, flush byte)
  KIT_GUEST_CONSTRUCTOR(0x82325F48);         // (table)
  KIT_GUEST_METHOD(GetType, 0x82325FF0);
  KIT_GUEST_METHOD(GetClassInfo, 0x82326000);
  KIT_GUEST_METHOD(GetClassStatic, 0x82326010);
  KIT_GUEST_METHOD(GetClassInfoWord, 0x82326020);
  KIT_GUEST_METHOD(Destroy, 0x82326030);           // (table, flag) -> table
  KIT_GUEST_METHOD(Sweep, 0x82326080);             // (table)
  KIT_GUEST_METHOD(EnsurePendingJob, 0x823265D8);  // (table) -> 1 when a job is held
  KIT_GUEST_METHOD(RegisterBindings, 0x82326648);  // ()
  KIT_GUEST_METHOD(DeferTag1, 0x82326718);         // (table, object)
  KIT_GUEST_METHOD(Free, 0x82326778);              // (table, handle object)
  KIT_GUEST_METHOD(ReleaseUse, 0x82326868);        // (table, object)
  KIT_GUEST_METHOD(DeferUseRelease, 0x823268E8);   // (table, object)
};

// The job that carries deferred work: a Job {vtable, count} and a pointer array of tagged
// object addresses.
struct PendingJob {
  static constexpr uint32_t kArray = 8;  // PtrArray {capacity, step, count, data}
  static constexpr uint32_t kSize = 24;
  static constexpr uint32_t kGrowthStep = 4;
  static constexpr uint32_t kVtableAddress = 0x8200EE64;

  KIT_GUEST_METHOD(AddUseRelease, 0x823250B0);  // (job, object) -> index
  KIT_GUEST_CONSTRUCTOR(0x82325E90);      // (block) -> job
  KIT_GUEST_METHOD(Destroy, 0x82325EE8);        // (job, flag) -> job
  KIT_GUEST_METHOD(Run, 0x82326178);            // (job)
};

struct PtrArrayOps {
  // (array, address of a word, n) -> the old count; registered as PtrArray::AppendCopies.
  KIT_GUEST_METHOD(AppendCopies, 0x82325038);
  // (array, needed count); registered as PtrArray::Grow.
  KIT_GUEST_METHOD(Grow, 0x820A7DE8);
};

// The queued-job base: a counted object whose slot 3 runs it and slot 4 follows the run.
struct Job {
  static constexpr uint32_t kVtableAddress = 0x82018614;
  KIT_GUEST_CONSTRUCTOR(0x823ED2D8);  // (job)
};

struct JobQueue {
  static constexpr uint32_t kMainQueueAddress = 0x825BDCE4;
  static constexpr uint32_t kHasWorker = 28;  // byte
  static constexpr uint32_t kWorker = 32;     // the worker thread's identity
  static constexpr uint32_t kRing = 40;       // 128 job references
  static constexpr uint32_t kRingSlots = 128;
  static constexpr uint32_t kPending = 560;   // CountedSemaphore of pending jobs
  static constexpr uint32_t kMarker = 568;    // reference to the marker SemaphoreJob
  static constexpr uint32_t kSize = 572;

  KIT_GUEST_CONSTRUCTOR(0x823ED530);                 // (queue)
  KIT_GUEST_DESTRUCTOR(0x82314730);                  // (queue)
  KIT_GUEST_METHOD(ReleaseRing, 0x82313E80);         // (first ring slot)
  KIT_GUEST_METHOD(Wait, 0x823ED8C8);                // (queue, slot holding the job)
  KIT_GUEST_METHOD(StopWorker, 0x823ED9B0);          // (queue)

  KIT_GUEST_METHOD(IsWorkerThread, 0x823ED198);  // (queue) -> 1 or 0
  KIT_GUEST_METHOD(Push, 0x823ED5E8);            // (queue, slot holding the job)
  KIT_GUEST_METHOD(Flush, 0x823ED968);           // (queue)
};

// Pushes a job on the main job queue the way the engine does: the job sits in a local counted
// slot for the push (the queue takes a reference of its own) and the slot's reference goes back
// afterwards, destroying a job the queue did not keep.
void PushJobOnMainQueue(kit::PPCContext& ctx, uint8_t* base, uint32_t job);

struct BindingTable {
  // (table, name, getter pair, setter pair, flag word, value type, third accessor pair)
  KIT_GUEST_METHOD(AddByteRecord, 0x8237C4B0);
  // The same arguments: a 64-byte matrix member and a byte member (the positioned object's
  // kinds; its registration calls the second one its byte record, the yes/no kind above).
  KIT_GUEST_METHOD(AddMatrixRecord, 0x823472F0);
  KIT_GUEST_METHOD(AddByteMemberRecord, 0x823473D0);
};

}  // namespace veskara::guest
